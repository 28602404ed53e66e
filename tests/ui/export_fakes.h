#pragma once

// Stand-ins for the platform's save dialog and share service, for tests of the exports.

#include "export/export_text.h"
#include "exporting/save_file_dialog.h"
#include "exporting/share_service.h"
#include "models/api_error.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QtTest>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Answers with a fixed path, a cancel or a failure, and records how it was asked.
class FakeSaveDialog : public SaveFileDialog {
public:
    struct Call {
        QString title;
        QString suggestion;
        QStringList extensions;
    };
    QList<Call> calls;
    std::optional<QString> answer;
    std::optional<QString> failure;

    QCoro::Task<std::optional<QString>> chooseSavePath(QWidget *, QString title, QString suggestedName,
                                                       QStringList extensions) override {
        calls.append({title, suggestedName, extensions});
        if (failure)
            throw ApiError(*failure);
        co_return std::optional<QString>(answer); // a copy: every call gets the same answer
    }
};

// Records every file shared, or fails.
class FakeShare : public ShareService {
public:
    QList<std::pair<QString, QString>> shared; // path, text
    std::optional<QString> failure;

    QCoro::Task<> shareFile(QWidget *, QString path, QString text) override {
        if (failure)
            throw ApiError(*failure);
        shared.append({path, text});
        co_return;
    }
};

// Clicks an export button and goes through the export sheets over `window` as a user who
// wants the CSV file shared: "CSV", then "分享". The share service records the file.
inline void shareCsvExport(QWidget *window, QAbstractButton *exportButton) {
    const auto shown = [window](const char *name) -> QDialog * {
        for (QDialog *dialog : window->findChildren<QDialog *>(QString::fromLatin1(name)))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    exportButton->click();
    QDialog *format = nullptr;
    QTRY_VERIFY((format = shown("exportFormatSheet")));
    QTest::mouseClick(format->findChild<QPushButton *>(QStringLiteral("csvRow")), Qt::LeftButton);
    QDialog *action = nullptr;
    QTRY_VERIFY((action = shown("exportActionSheet")));
    QTest::mouseClick(action->findChild<QPushButton *>(QStringLiteral("shareRow")), Qt::LeftButton);
}

// An export text that is a text at hand, handed over as a screen hands over what it loaded.
inline ExportText exportTextOf(const QString &text) {
    return ExportText::of([](const QString &value) { return value; }, text);
}

// The text that an export writes, written as the export service writes it (on the background pool).
inline QString writtenText(const ExportText &text) { return await(text.written()); }
