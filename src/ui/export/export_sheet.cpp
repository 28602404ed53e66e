/*
 * Builds a frameless popup from a title and a list of rows, and turns a click on a row into that
 * row's index. The click stores the index and accepts the dialog, which ends the wait in choose();
 * that coroutine then reads the index and disposes of the sheet. The index starts empty and only a
 * click sets it, so a sheet dismissed in another way yields none.
 */
#include "export/export_sheet.h"

#include "app/component_styles.h"
#include "app/dialog_waiter.h"
#include "widgets/bottom_sheet_placement.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ExportSheet::ExportSheet(QWidget *context, const QString &objectName, const QString &title, const QList<Row> &rows)
    : QDialog(context ? context->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(objectName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);

    if (!title.isEmpty()) {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("sheetTitle"));
        // Shows a title holding characters such as "<" as it is, instead of reading it as rich
        // text.
        heading->setTextFormat(Qt::PlainText);
        QFont font = heading->font();
        font.setPointSize(18);
        font.setBold(true);
        heading->setFont(font);
        heading->setContentsMargins(16, 8, 16, 8);
        layout->addWidget(heading);
    }
    for (int i = 0; i < rows.size(); ++i) {
        auto *button = new QPushButton(rows.at(i).icon, rows.at(i).text, this);
        button->setObjectName(rows.at(i).objectName);
        button->setFlat(true);
        button->setIconSize(QSize(24, 24));
        ComponentStyles::setRole(button, "sheetRow");
        // `i` is captured by value, so the third button stores 2 whatever the loop does later. It
        // is stored before accept(), since the waiter reads it once the dialog has finished.
        connect(button, &QPushButton::clicked, this, [this, i] {
            _chosen = i;
            accept();
        });
        layout->addWidget(button);
    }
}

void ExportSheet::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Across the bottom of the calling window, as wide as the window.
    placeAcrossBottom(this, parentWidget());
}

QCoro::Task<std::optional<int>> ExportSheet::choose(QWidget *context, QString objectName, QString title,
                                                    QList<Row> rows) {
    // The sheet is a child of the window and can be destroyed with it during the wait; the guarded
    // pointer then turns null.
    QPointer<ExportSheet> sheet = new ExportSheet(context, objectName, title, rows);
    sheet->open();
    co_await DialogWaiter::finished(sheet);
    if (!sheet)
        co_return std::nullopt; // its window was closed
    const std::optional<int> chosen = sheet->chosen();
    // Deletion is left to the event loop, so the sheet is not destroyed under a signal of its own
    // that may still be running.
    sheet->deleteLater();
    co_return chosen;
}
