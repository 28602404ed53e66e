#pragma once

// What the statement screen tests share: a fixed clock, a scripted date-range picker, a window
// to open a statement in, and readers of what the screen shows (table texts, figures, amounts).

#include "app/snack_bar.h"
#include "export/export_service.h"
#include "export_fakes.h"
#include "widgets/statement_screen.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include <chrono>
#include <memory>

namespace StatementFixture {

inline const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));

inline Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// The picker's answers, in order, and what it was asked.
struct ScriptedRanges {
    QList<std::optional<DayRange>> answers;
    QList<StatementRangeRequest> requests;
};
inline DateRangeOpener scriptedOpener(std::shared_ptr<ScriptedRanges> script) {
    return [script](QWidget *, StatementRangeRequest request) -> QCoro::Task<std::optional<DayRange>> {
        script->requests.append(request);
        co_return script->answers.isEmpty() ? std::nullopt : script->answers.takeFirst();
    };
}

// A shown window with a column to put a screen in; snack bars stay up long enough to be read.
inline std::unique_ptr<QWidget> makeWindow() {
    SnackBar::setDurationScaleForTests(100.0);
    auto window = std::make_unique<QWidget>();
    window->resize(1100, 800);
    new QVBoxLayout(window.get());
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->show();
    return window;
}
inline void resetEnvironment() {
    ExportService::resetEnvironmentForTests();
    SnackBar::setDurationScaleForTests(1.0);
}

// Puts the screen in the window and waits for its first load.
template <typename Screen>
Screen *open(QWidget *window, Screen *screen) {
    window->layout()->addWidget(screen);
    screen->show();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 30000); }();
    return screen;
}

inline void clickRangeBox(StatementScreen *screen) {
    QWidget *box = screen->findChild<QWidget *>(QStringLiteral("dateRangeBox"));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(20, box->height() / 2));
}

inline QStringList stripTexts(StatementScreen *screen, const char *name) {
    QStringList out;
    for (QLabel *label : screen->summaryStrip()->findChildren<QLabel *>(QLatin1String(name)))
        out << label->text();
    return out;
}
inline QStringList figureTexts(StatementScreen *screen) { return stripTexts(screen, "summaryItemValue"); }

// The amount text of each loaded row, in order.
inline QStringList amounts(StatementScreen *screen) {
    QStringList out;
    for (const Json &row : screen->records())
        out << StatementRows::formatRecordAmount(StatementRows::type(row), StatementRows::amount(row), true);
    return out;
}

// Runs the export action through the CSV entry to the share service and reads back the shared
// file: its name and its text.
struct SharedFile {
    QString name;
    QString text;
};
inline void shareExport(QWidget *window, StatementScreen *screen, SharedFile &shared) {
    QTemporaryDir temp;
    auto share = std::make_shared<FakeShare>();
    ExportService::setEnvironmentForTests(
        {std::make_shared<FakeSaveDialog>(), share, fixedClock(), temp.path(), [] { return ChineseFontLoader::Options(); }});
    shareCsvExport(window, screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
    QTRY_COMPARE(share->shared.size(), 1);
    QFile file(share->shared.first().first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    shared = {QFileInfo(file).fileName(), QString::fromUtf8(file.readAll())};
}

inline QStringList headers(const QAbstractItemModel *model) {
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    return out;
}
inline QStringList rowTexts(const QAbstractItemModel *model, int row, const QModelIndex &parent = {}) {
    QStringList out;
    for (int c = 0; c < model->columnCount(parent); ++c)
        out << model->index(row, c, parent).data().toString();
    return out;
}

} // namespace StatementFixture
