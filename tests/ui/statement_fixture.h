#pragma once

// What the statement screen tests share beyond the record screens' fixture (fixed clock,
// scripted date-range picker, row texts): a window to open a statement in, and readers of
// what the screen shows (figures, amounts, headings, the exported file).

#include "export_fakes.h"
#include "exporting/export_service.h"
#include "feedback/snack_bar.h"
#include "records_screen_fixture.h"
#include "views/statements/statement_screen.h"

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

using RecordsFixture::fixedClock;
using RecordsFixture::kNow;
using RecordsFixture::kPastOnePage;
using RecordsFixture::rowTexts;
using RecordsFixture::ScriptedRanges;
using RecordsFixture::scriptedOpener;
using RecordsFixture::storePastOnePage;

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

inline void clickRangeBox(StatementScreen *screen) { RecordsFixture::clickBox(screen, "dateRangeBox"); }

inline QStringList figureTexts(StatementScreen *screen) { return RecordsFixture::figureTexts(screen->summaryStrip()); }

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

} // namespace StatementFixture
