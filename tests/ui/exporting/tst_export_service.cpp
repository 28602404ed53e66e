/*
 * Runs CSV, PDF and JSON exports through the export service and checks the file written, the save
 * dialog or share call made, and the message shown. init() puts two fakes, a fixed clock, a
 * temporary folder and a font source into the service's process-wide environment, so that has to
 * happen before an export starts, and cleanup() takes it out again. Short cases await the whole
 * export. Cases with a sheet or progress dialog start the coroutine, click in the dialog it opened
 * and then await or poll for the end. One test reads the source tree instead of running an export.
 */
#include "export/csv_reader.h"
#include "export/csv_writer.h"
#include "export_fakes.h"
#include "exporting/desktop_save_file_dialog.h"
#include "exporting/export_service.h"
#include "exporting/export_sheet.h"
#include "fake_business_server.h"
#include "feedback/snack_bar.h"
#include "source_files.h"
#include "test_support.h"

#include "models/api_error.h"

#include <QDateTime>
#include <QDir>
#include <QSemaphore>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

// 2024-03-05 14:07:09 local time.
Clock fixedClock() {
    // Built from local date and time, so the expected names carry 20240305_140709 in whatever time
    // zone the test runs.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
    // The time is captured by value, so the clock stands still and two exports of one test get the
    // same time in their names.
    return [at] { return at; };
}

// A file that cannot be opened gives "<missing>" rather than an empty array, so a failed
// comparison tells a missing file from an empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Covers what the CSV writing must keep: a title line with a single field, text outside ASCII, a
// quoted field with a comma in it ("1,200" is one value), an empty field in the total line, and
// CRLF line ends.
const QString reportCsv = QStringLiteral("采购统计 - 用户: 张三\r\n日期,产品,数量\r\n2024-03-05,尿素,\"1,200\"\r\n总计,,1200\r\n");
// The reason alone; pdfWithoutFontsFails() puts the prefix "导出失败：" before it.
const QString fontFailure = QStringLiteral("无法加载中文字体，PDF 导出失败。请将字体文件放到 assets/fonts/ 目录。");

// The colours of a success message and of a failure message.
const QColor successGreen(0x4C, 0xAF, 0x50);
const QColor failureRed(0xF4, 0x43, 0x36);

// One row for each format an export test runs in.
void addFormats(const QStringList &formats) {
    // Has to be called from a _data() function, since Qt Test takes columns and rows there. The
    // row is named after its format, so a failure report shows which format broke.
    QTest::addColumn<QString>("format");
    for (const QString &format : formats)
        QTest::newRow(qPrintable(format)) << format;
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and again for each data row,
// so the folders, fakes and window below are new for every row. The private helpers start exports
// on _screen and look for sheets and messages under _window.
class TstExportService : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // Comes first because the temporary, font and document folders all lie under its path.
        _env = std::make_unique<TestEnvironment>();
        SnackBar::setDurationScaleForTests(100.0); // messages stay while the test reads them
        QDir(_env->path()).mkpath(QStringLiteral("tmp"));
        // The service puts its temporary files here. Starting from an empty folder lets a test
        // prove with isEmpty() that an export left nothing behind.
        _tempDir = QDir(_env->path()).filePath(QStringLiteral("tmp"));
        _dialog = std::make_shared<FakeSaveDialog>();
        _share = std::make_shared<FakeShare>();

        // Fonts from a font folder of two small TrueType files, nothing else.
        QDir(_env->path()).mkpath(QStringLiteral("fonts"));
        _fontDir = QDir(_env->path()).filePath(QStringLiteral("fonts"));
        // The copies are DejaVu files under NotoSansSC names. DejaVu Sans has no Chinese glyphs,
        // so the check of a PDF's text looks for Latin text alone.
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                    QDir(_fontDir).filePath(QStringLiteral("NotoSansSC-Regular.ttf")));
        QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
                    QDir(_fontDir).filePath(QStringLiteral("NotoSansSC-Bold.ttf")));
        ChineseFontLoader::Options fonts;
        fonts.assetDirs = {_fontDir};
        fonts.timeout = 300ms;
        _useFonts(fonts);

        // Messages and sheets are looked up under this window, while the exports are given its
        // child _screen. That split lets a test delete a screen and still ask the window whether a
        // message appeared.
        _window = std::make_unique<QWidget>();
        _window->resize(600, 400);
        auto *layout = new QVBoxLayout(_window.get());
        _screen = new QWidget(_window.get());
        layout->addWidget(_screen);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup() {
        // The window goes first, with the screen and any sheet left open in it, while the
        // environment they were opened under is still in place. The service's environment and the
        // message duration are static, so they are put back for the next test. _env goes last
        // because the others use paths under it.
        _window.reset();
        ExportService::resetEnvironmentForTests();
        SnackBar::setDurationScaleForTests(1.0);
        _env.reset();
    }

    // Saved where the user chose, under the name offered in the save dialog; the temporary file
    // is gone once saved.
    void savedWhereChosen_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name"); // of what is exported
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<QString>("message");
        // The suggested name is trimmed, gets "_" for characters a file name cannot hold, and then
        // the time and extension: " a/b:c " becomes "a_b_c" and then "a_b_c_20240305_140709.csv".
        QTest::newRow("csv") << "csv" << " a/b:c " << "保存 CSV 文件" << "a_b_c_20240305_140709.csv" << "导出成功";
        QTest::newRow("pdf") << "pdf" << "采购统计" << "保存 PDF 文件" << "采购统计_20240305_140709.pdf" << "导出成功";
        // JSON gets no time in its name, just the extension. It also has its own dialog title and
        // success message.
        QTest::newRow("json") << "json" << "backup" << "保存数据备份" << "backup.json" << "数据导出成功";
    }
    void savedWhereChosen() {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, suggestion);
        QFETCH(QString, message);
        // Differs from the suggested name, so finding the file here proves that the dialog's
        // answer decides the path.
        const QString chosen = QDir(_env->documentsPath()).filePath(QStringLiteral("chosen.") + format);
        _dialog->answer = chosen;
        const QString json = QStringLiteral("{\"version\":\"2.4.0\",\"名称\":\"张三\"}");
        if (format == QStringLiteral("csv"))
            await(ExportService::exportCSV(ExportAction::saveToLocal, name, _screen, exportTextOf(reportCsv)));
        else if (format == QStringLiteral("pdf"))
            await(ExportService::exportPDF(ExportAction::saveToLocal, name, _screen, exportTextOf(reportCsv)));
        else
            await(ExportService::exportJSON(ExportAction::saveToLocal, _screen, name, json));

        QCOMPARE(_dialog->calls.size(), 1);
        QCOMPARE(_dialog->calls.at(0).title, title);
        QCOMPARE(_dialog->calls.at(0).suggestion, suggestion);
        // One extension without a dot, for example "csv"; the dialog makes its filter from it.
        QCOMPARE(_dialog->calls.at(0).extensions, QStringList{format});
        const QByteArray bytes = readAll(chosen);
        if (format == QStringLiteral("csv")) {
            // The UTF-8 byte-order mark, so that a spreadsheet does not take the file for GBK,
            // then the text as UTF-8 with its CRLF; it reads back as the text.
            QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF") + reportCsv.toUtf8());
            // QString::fromUtf8() drops a leading byte-order mark, so the decoded file equals the
            // text without the mark being cut off first.
            QCOMPARE(QString::fromUtf8(bytes), reportCsv);
            QCOMPARE(CsvReader::readRecords(QString::fromUtf8(bytes)).size(), CsvReader::readRecords(reportCsv).size());
        } else if (format == QStringLiteral("pdf")) {
            // The PDF is checked by its file header alone, not compared byte by byte.
            QVERIFY(bytes.startsWith("%PDF"));
        } else {
            // JSON is written without a byte-order mark, so the bytes have to match the UTF-8 text
            // exactly.
            QCOMPARE(bytes, json.toUtf8());
        }
        QVERIFY(QDir(_tempDir).isEmpty());
        _expectMessage(message, successGreen);
    }

    void cancelWritesNothing_data() { addFormats({"csv", "pdf", "json"}); }
    void cancelWritesNothing() {
        QFETCH(QString, format);
        // An empty answer is how the save dialog reports a cancel. It is shown in green like a
        // success, since nothing failed.
        _dialog->answer = std::nullopt;
        _export(format, ExportAction::saveToLocal);
        QCOMPARE(_dialog->calls.size(), 1);
        QVERIFY(QDir(_env->documentsPath()).isEmpty());
        QVERIFY(QDir(_tempDir).isEmpty()); // the temporary file goes as well
        _expectMessage(QStringLiteral("已取消保存"), successGreen);
    }

    void failedSaveShowsTheReason_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("csv") << "csv" << "导出失败：";
        // PDF has a prefix of its own for a failure in the save step. A PDF that fails earlier, or
        // while being shared, shows "导出失败：" like the other formats; see pdfWithoutFontsFails() and
        // shareHandsOverTheTemporaryFile().
        QTest::newRow("pdf") << "pdf" << "保存失败：";
        QTest::newRow("json") << "json" << "导出失败：";
    }
    void failedSaveShowsTheReason() {
        QFETCH(QString, format);
        QFETCH(QString, prefix);
        // The folder "missing" is not created, so opening the file for writing fails.
        const QString chosen = QDir(_env->documentsPath()).filePath(QStringLiteral("missing/file"));
        _dialog->answer = chosen;
        _export(format, ExportAction::saveToLocal);
        SnackBar *bar = SnackBar::current(_window.get());
        QVERIFY(bar);
        // Compares just the start of the message, up to the path, and leaves open what follows it.
        QVERIFY2(bar->message().startsWith(prefix + QStringLiteral("无法写入文件 ") + chosen), qPrintable(bar->message()));
        QCOMPARE(bar->backgroundColor(), failureRed);
        QVERIFY(!QFile::exists(chosen));

        // The second export fails in the dialog itself. The fake looks at failure before answer,
        // so the path set above no longer matters, and the new message has to take the place of
        // the first.
        _dialog->failure = QStringLiteral("对话框无法打开");
        _export(format, ExportAction::saveToLocal);
        _expectMessage(prefix + QStringLiteral("对话框无法打开"), failureRed);
    }

    void shareHandsOverTheTemporaryFile_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::newRow("csv") << "csv" << "采购统计_20240305_140709.csv" << "导出的 CSV 文件";
        QTest::newRow("pdf") << "pdf" << "采购统计_20240305_140709.pdf" << "导出的 PDF 文件";
        QTest::newRow("json") << "json" << "backup.json" << "Valdrin数据备份文件";
    }
    void shareHandsOverTheTemporaryFile() {
        QFETCH(QString, format);
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        _export(format, ExportAction::share);
        QCOMPARE(_share->shared.size(), 1);
        // Handed over under its own name from a folder of its own, and left for the receiver.
        QCOMPARE(QFileInfo(_share->shared.at(0).first).fileName(), fileName);
        // The slash after the folder makes sure the file lies inside _tempDir, not in a sibling
        // whose name merely starts the same.
        QVERIFY(_share->shared.at(0).first.startsWith(_tempDir + u'/'));
        QCOMPARE(_share->shared.at(0).second, text);
        // Unlike a save, a share keeps its temporary file: the receiving application may read it
        // after the call has returned.
        QVERIFY(QFile::exists(_share->shared.at(0).first));
        QVERIFY(_dialog->calls.isEmpty());
        QVERIFY(!SnackBar::current(_window.get())); // sharing shows no message of its own

        // The fake throws before it records the file. A failed share shows a message although a
        // successful one shows none, and the prefix is the same for all three formats.
        _share->failure = QStringLiteral("没有可以打开此文件的应用");
        _export(format, ExportAction::share);
        _expectMessage(QStringLiteral("导出失败：没有可以打开此文件的应用"), failureRed);
    }

    void pdfWithoutFontsFails() {
        FakeBusinessServer server;
        server.start(0);
        // Both download addresses fail, each in its own way: the full font is answered with 404,
        // and the font for weight 400 gets no answer until the 300 ms timeout. The export has to
        // try both and then end with the font message.
        server.script("GET", QStringLiteral("/fonts/all.ttf"), FakeReply::raw(404, "missing"), -1);
        server.script("GET", QStringLiteral("/fonts/400.ttf"), FakeReply::silence(), -1);
        ChineseFontLoader::Options fonts = _downloadedFonts(server.baseUrl() + QStringLiteral("/fonts/all.ttf"));
        fonts.weightFontUrl = server.baseUrl() + QStringLiteral("/fonts/{weight}.ttf");
        fonts.timeout = 300ms;
        _useFonts(fonts);

        _export(QStringLiteral("pdf"), ExportAction::saveToLocal);
        _expectMessage(QStringLiteral("导出失败：") + fontFailure, failureRed);
        // No save dialog was asked either, so the fonts are loaded before the user is asked for a
        // path.
        _expectNothingSaved();
    }

    // Names and notes that would be formulas in a spreadsheet are made text in the CSV file only:
    // the PDF of the same text shows them as typed.
    void formulaTextsAreGuardedInTheCsvFileOnly() {
        const QString csv = CsvWriter::write({{"日期", "客户", "金额", "备注"}, {"2024-03-05", "=HYPERLINK(\"x\")", "-450.00", "@SUM(1)"}});
        // Both exports get the same CSV text, so any difference between the two files comes from
        // the export service.
        _export(QStringLiteral("csv"), ExportAction::share, csv);
        _export(QStringLiteral("pdf"), ExportAction::share, csv);
        QCOMPARE(_share->shared.size(), 2);
        // The guard is an apostrophe before the text: =HYPERLINK("x") becomes '=HYPERLINK("x"),
        // and since it holds quotes the field is then quoted with them doubled. -450.00 is a
        // number and stays as it is, although it starts with "-". The byte-order mark is missing
        // here because fromUtf8() drops it.
        QCOMPARE(QString::fromUtf8(readAll(_share->shared.at(0).first)),
                 QStringLiteral("日期,客户,金额,备注\r\n2024-03-05,\"'=HYPERLINK(\"\"x\"\")\",-450.00,'@SUM(1)"));
        const QString pdf = _pdfText(_share->shared.at(1).first);
        if (pdf.isEmpty())
            QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
        // Neither the title nor the rows contain an apostrophe, so one found in the PDF could only
        // be a guard that got through.
        QVERIFY2(pdf.contains(QStringLiteral("=HYPERLINK(")) && pdf.contains(QStringLiteral("@SUM(1)")) &&
                     pdf.contains(QStringLiteral("-450.00")) && !pdf.contains(u'\''),
                 qPrintable(pdf));
    }

    // A font download shows itself over the screen with its progress, and the user can stop a
    // stalled one: the export then ends, says so, and saves nothing.
    void stalledFontDownloadCanBeCancelled() {
        SilentServer silent;
        ChineseFontLoader::Options fonts = _downloadedFonts(silent.baseUrl() + QStringLiteral("/all.ttf"));
        // Far longer than the test should take, so the export ends through the click on "取消" and
        // not through a timeout.
        fonts.timeout = 60s;
        fonts.cancelCheckInterval = 5ms;
        _useFonts(fonts);
        _dialog->answer = QDir(_env->documentsPath()).filePath(QStringLiteral("report.pdf"));

        // A QCoro task starts running when it is called, so the export goes on to its first wait
        // and the test can work its dialog. The task is kept and awaited below, once the dialog
        // has been answered.
        QCoro::Task<> running = ExportService::exportPDF(ExportAction::saveToLocal, QStringLiteral("采购统计"), _screen, exportTextOf(reportCsv));
        QDialog *busy = _sheet(QStringLiteral("fontDownloadDialog"));
        QVERIFY(busy);
        QCOMPARE(busy->findChild<QLabel *>(QStringLiteral("progressText"))->text(),
                 QStringLiteral("正在下载中文字体（常规）…\n第 1 个下载地址，已下载 0.0 MB"));
        // Waits until the download has reached the server, so that the click stops a request under
        // way and not one still to be sent.
        QTRY_COMPARE(silent.connectionCount(), 1);
        QTest::mouseClick(busy->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        await(std::move(running));

        _expectMessage(QStringLiteral("已取消下载中文字体，PDF 未导出"), successGreen);
        // A wait of 0 ms asks about the present state: the dialog has to be gone when the export
        // ends, not some time later.
        QVERIFY(!_sheet(QStringLiteral("fontDownloadDialog"), 0ms));
        _expectNothingSaved();
    }

    void pdfEndsQuietlyWhenTheScreenClosesDuringTheBuild() {
        FakeBusinessServer server;
        server.start(0);
        FakeReply slowFont = FakeReply::raw(200, readAll(QDir(_fontDir).filePath(QStringLiteral("NotoSansSC-Regular.ttf"))));
        // The order of times matters: the screen is deleted after 50 ms, the font arrives after
        // 200 ms and the timeout is 5 s. The build therefore gets its font, but finds the screen
        // gone when it resumes.
        slowFont.delayMs = 200;
        server.script("GET", QStringLiteral("/fonts/all.ttf"), slowFont, -1);
        ChineseFontLoader::Options fonts;
        fonts.fontUrl = server.baseUrl() + QStringLiteral("/fonts/all.ttf");
        fonts.timeout = 5s;
        _useFonts(fonts);
        _dialog->answer = QDir(_env->documentsPath()).filePath(QStringLiteral("report.pdf"));

        for (ExportAction action : {ExportAction::saveToLocal, ExportAction::share}) {
            ChineseFontLoader::forgetLoadedFontsForTests(); // each build waits for the slow font
            // A screen made for this round, because _screen is still needed by the other code of
            // the fixture. The window as its parent would delete it if the timer did not.
            auto *screen = new QWidget(_window.get());
            // With the screen as the timer's context, the callback is dropped if the screen is
            // deleted earlier, so the pointer is not deleted twice.
            QTimer::singleShot(50, screen, [screen] { delete screen; });
            await(ExportService::exportPDF(action, QStringLiteral("采购统计"), screen, exportTextOf(reportCsv)));
        }
        // An answer was set above, so an export that went on after the screen closed would have
        // been recorded here.
        QVERIFY(_dialog->calls.isEmpty());
        QVERIFY(_share->shared.isEmpty());
        QVERIFY(!SnackBar::current(_window.get()));
        QVERIFY(QDir(_env->documentsPath()).isEmpty());
    }

    // A long PDF is laid out off the window's thread: its dialog counts the rows laid out, and
    // "取消" stops the build with nothing written or saved.
    void longPdfShowsItsProgressAndCanBeCancelled() {
        ExportService::Environment environment = _environmentWithFonts();
        // Shows the dialog at once, however fast the layout is, and refreshes its count every
        // millisecond.
        environment.buildProgressDelay = 0ms;
        environment.buildProgressInterval = 1ms;
        ExportService::setEnvironmentForTests(environment);
        _dialog->answer = QDir(_env->documentsPath()).filePath(QStringLiteral("report.pdf"));
        QString csv = QStringLiteral("日期,产品,数量\n");
        // Both %1 of a row take the same number: row 0 reads "2024-03-05,尿素 0 号,0". The heading
        // line is not counted in the progress, so the total shown is 20000 and not 20001.
        for (int i = 0; i < 20000; ++i)
            csv += QStringLiteral("2024-03-05,尿素 %1 号,%1\n").arg(i);

        QCoro::Task<> running = ExportService::exportPDF(ExportAction::saveToLocal, QStringLiteral("采购统计"), _screen, exportTextOf(csv));
        QDialog *busy = _sheet(QStringLiteral("pdfBuildDialog"));
        QVERIFY(busy);
        const QString text = busy->findChild<QLabel *>(QStringLiteral("progressText"))->text();
        // How many rows are laid out by now depends on timing, so any number passes, while the
        // total has to be exact.
        QVERIFY2(QRegularExpression(QStringLiteral("^正在生成 PDF 文件…\n已排版 \\d+ / 20000 行$")).match(text).hasMatch(),
                 qPrintable(text));
        QTest::mouseClick(busy->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        await(std::move(running));

        _expectMessage(QStringLiteral("已取消导出"), successGreen);
        QVERIFY(!_sheet(QStringLiteral("pdfBuildDialog"), 0ms));
        // The save dialog would come after the build, so a cancelled build must not have asked it,
        // although an answer was ready.
        _expectNothingSaved();
    }

    // The text of a CSV or PDF export is written on the background pool, never on the window's
    // thread; a failure of the writing ends the export with its reason.
    void textWrittenOffTheWindowThread_data() { addFormats({"csv", "pdf"}); }
    void textWrittenOffTheWindowThread() {
        QFETCH(QString, format);
        // Written on a pool thread and read on the test's thread, hence atomic; shared, so that it
        // lives as long as either side uses it.
        auto writtenOn = std::make_shared<std::atomic<QThread *>>(nullptr);
        const ExportText text = ExportText::of(
            [](const QString &csv, const std::shared_ptr<std::atomic<QThread *>> &thread) {
                thread->store(QThread::currentThread());
                return csv;
            },
            reportCsv, writtenOn);
        _exportText(format, ExportAction::share, text);
        QCOMPARE(_share->shared.size(), 1);
        // First that the function ran at all, then that it ran on another thread. The test itself
        // runs on the window's thread, so currentThread() here is the thread to avoid.
        QVERIFY(writtenOn->load());
        QVERIFY(writtenOn->load() != QThread::currentThread());
        QVERIFY(!_sheet(QStringLiteral("exportTextDialog"), 0ms)); // a short text shows no dialog

        // The return type is written out because a body that just throws would be deduced as
        // returning void. The exception starts on the pool thread and has to reach the export,
        // which shows its reason.
        const ExportText failing = ExportText::of(
            [](const QString &) -> QString { throw ApiError(QStringLiteral("记录有误")); }, reportCsv);
        _exportText(format, ExportAction::share, failing);
        _expectMessage(QStringLiteral("导出失败：记录有误"), failureRed);
        // Still the one file of the first export: the failed one shared nothing.
        QCOMPARE(_share->shared.size(), 1);
    }

    // A text that takes long shows a dialog with "取消"; "取消" ends the export at once, with
    // nothing written or saved, while the writing thread is still busy.
    void longTextShowsItsProgressAndCanBeCancelled_data() { addFormats({"csv", "pdf"}); }
    void longTextShowsItsProgressAndCanBeCancelled() {
        QFETCH(QString, format);
        ExportService::Environment environment = _environmentWithFonts();
        environment.buildProgressDelay = 0ms;
        ExportService::setEnvironmentForTests(environment);
        _dialog->answer = QDir(_env->documentsPath()).filePath(QStringLiteral("report.") + format);
        // Starts at zero, so the writing function blocks until the test releases it. The export is
        // then certain to be still writing when the dialog is checked and "取消" is clicked.
        auto gate = std::make_shared<QSemaphore>(0);
        const ExportText text = ExportText::of(
            [](const QString &csv, const std::shared_ptr<QSemaphore> &open) {
                open->acquire();
                return csv;
            },
            reportCsv, gate);

        QCoro::Task<> running = format == QStringLiteral("csv")
                                    ? ExportService::exportCSV(ExportAction::saveToLocal, QStringLiteral("采购统计"), _screen, text)
                                    : ExportService::exportPDF(ExportAction::saveToLocal, QStringLiteral("采购统计"), _screen, text);
        QDialog *busy = _sheet(QStringLiteral("exportTextDialog"));
        QVERIFY(busy);
        QCOMPARE(busy->findChild<QLabel *>(QStringLiteral("progressText"))->text(),
                 QStringLiteral("正在生成 %1 文件…").arg(format.toUpper()));
        QTest::mouseClick(busy->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
        await(std::move(running));
        // Releasing after the await proves that the export did not wait for its writer; an earlier
        // release would prove nothing. Without a release the pool thread would stay blocked. The
        // function holds the semaphore through its own shared pointer, so it outlives the test if
        // need be.
        gate->release(); // the writing ends after the export has

        _expectMessage(QStringLiteral("已取消导出"), successGreen);
        QVERIFY(!_sheet(QStringLiteral("exportTextDialog"), 0ms));
        _expectNothingSaved();
    }

    // Every CSV and PDF export of every screen goes through ExportText, whose text is written on
    // the background pool: no file under src/ui outside the export service writes CSV or PDF
    // itself or calls a writer of export text, other than inside an ExportText::of(...) that
    // hands the writer to the background pool.
    void noScreenWritesAnExportOnTheWindowThread() {
        // The writers of export text: the functions of the core that return a CSV text.
        QStringList writers;
        // Matches a function returning QString with csv, Csv, exportText or ExportText in its
        // name: "QString csvText(" gives csvText. "QStringList csvText(" does not match, since
        // white space must follow QString.
        const QRegularExpression declared(QStringLiteral(R"(\bQString\s+(\w*(?:[Cc]sv|[Ee]xportText)\w*)\s*\()"));
        // A namespace whose name ends in Csv has a writer called build, which the first pattern
        // cannot see: StatementCsv gives "StatementCsv::build".
        const QRegularExpression csvNamespace(QStringLiteral(R"(\bnamespace\s+(\w+Csv)\b)"));
        for (const SourceFile &file : sourceFiles({QStringLiteral("src/core")}, {QStringLiteral(".h")})) {
            const QString text = file.codeText();
            for (auto m = declared.globalMatch(text); m.hasNext();)
                writers << QRegularExpression::escape(m.next().captured(1));
            for (auto m = csvNamespace.globalMatch(text); m.hasNext();)
                writers << m.next().captured(1) + QStringLiteral("::build");
        }
        // Overloads and names found in more than one header would otherwise repeat in the search
        // pattern.
        writers.removeDuplicates();
        // Known writers have to be in the list, because a scan with an incomplete list would miss
        // calls and still pass.
        for (const char *known : {"exportText", "csvText", "exportCsv", "StatementCsv::build"})
            QVERIFY2(writers.contains(QLatin1String(known)), known); // the writers were found

        // A screen that writes a PDF itself, one that calls a writer, and one that hands the
        // writer to the background pool.
        const QStringList planted = exportsWrittenOnTheWindowThread(
            {{QStringLiteral("src/ui/screens/planted.cpp"),
              QStringLiteral("QPdfWriter writer(path);\n"
                             "// csvText(rows) in a comment\n"
                             "const QString text = csvText(rows);\n"
                             "co_await ExportService::save(ExportText::of([rows] { return csvText(rows); }));\n")},
             {QStringLiteral("src/ui/exporting/export_service.cpp"), QStringLiteral("QPdfWriter writer(path);\n")}},
            writers);
        QCOMPARE(planted, QStringList({QStringLiteral("src/ui/screens/planted.cpp:1: QPdfWriter"),
                                       QStringLiteral("src/ui/screens/planted.cpp:3: csvText(")}));

        const QList<SourceFile> ui = sourceFiles({QStringLiteral("src/ui")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        // An empty or wrong source folder would give no findings and pass, so the number of files
        // is checked first.
        QVERIFY2(ui.size() > 100, qPrintable(sourceRoot())); // the tree was found
        const QStringList found = exportsWrittenOnTheWindowThread(ui, writers);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void formatSheetThenActionSheet() {
        bool optionsDone = false;
        // The coroutine reaches optionsDone and this object through the captures of the lambda,
        // which live in run itself. So run has to stay in scope until the coroutine has ended;
        // calling a temporary lambda would leave it with dangling captures.
        auto run = [&]() -> QCoro::Task<> {
            co_await ExportService::showExportOptions(QStringLiteral("采购统计"), _screen, exportTextOf(reportCsv));
            optionsDone = true;
        };
        QCoro::Task<> running = run();

        QDialog *format = _sheet(QStringLiteral("exportFormatSheet"));
        QVERIFY(format);
        QCOMPARE(format->findChild<QLabel *>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("选择导出格式"));
        QCOMPARE(format->findChild<QPushButton *>(QStringLiteral("csvRow"))->text(), QStringLiteral("CSV 文件"));
        QPushButton *pdfRow = format->findChild<QPushButton *>(QStringLiteral("pdfRow"));
        QCOMPARE(pdfRow->text(), QStringLiteral("PDF 文件"));
        QTest::mouseClick(pdfRow, Qt::LeftButton);
        QTRY_VERIFY(optionsDone); // the call ends with the format sheet, before the file is made

        QDialog *action = _sheet(QStringLiteral("exportActionSheet"));
        QVERIFY(action);
        QCOMPARE(action->findChild<QPushButton *>(QStringLiteral("saveRow"))->text(), QStringLiteral("保存到本地"));
        QPushButton *shareRow = action->findChild<QPushButton *>(QStringLiteral("shareRow"));
        QCOMPARE(shareRow->text(), QStringLiteral("分享给其他应用"));
        QTest::mouseClick(shareRow, Qt::LeftButton);
        // The export goes on by itself after showExportOptions() has returned, so its result is
        // polled for and not awaited.
        QTRY_COMPARE(_share->shared.size(), 1);
        QCOMPARE(_share->shared.at(0).second, QStringLiteral("导出的 PDF 文件"));
        QVERIFY(readAll(_share->shared.at(0).first).startsWith("%PDF"));
    }

    void jsonActionSheetSaves() {
        _dialog->answer = QDir(_env->documentsPath()).filePath(QStringLiteral("张三_工作区数据.json"));
        QCoro::Task<> running =
            ExportService::showJSONExportOptions(_screen, QStringLiteral("张三_工作区数据.json"), QStringLiteral("{}"));
        QDialog *action = _sheet(QStringLiteral("exportActionSheet"));
        QVERIFY(action);
        // JSON has one format, so the action sheet comes first, without the format sheet and
        // without a title.
        QVERIFY(!action->findChild<QLabel *>(QStringLiteral("sheetTitle")));
        QTest::mouseClick(action->findChild<QPushButton *>(QStringLiteral("saveRow")), Qt::LeftButton);
        QTRY_COMPARE(_dialog->calls.size(), 1);
        // The name already ends in ".json" and is offered unchanged, whereas "backup" in
        // savedWhereChosen() gets the extension added.
        QCOMPARE(_dialog->calls.at(0).suggestion, QStringLiteral("张三_工作区数据.json"));
        // _expectMessage() does not wait, so the message has to be there before it is called.
        QTRY_VERIFY(SnackBar::current(_window.get()));
        _expectMessage(QStringLiteral("数据导出成功"), successGreen);
    }

    void closingASheetDoesNothing_data() {
        QTest::addColumn<QString>("way");
        for (const char *way : {"取消", "Escape", "press outside"})
            QTest::newRow(way) << QString::fromUtf8(way);
    }
    // The format sheet dims the screen behind it, and "取消", Escape or a press outside it end the
    // export with nothing chosen.
    void closingASheetDoesNothing() {
        QFETCH(QString, way);
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await ExportService::showExportOptions(QStringLiteral("采购统计"), _screen, exportTextOf(reportCsv));
            done = true;
        };
        QCoro::Task<> running = run();
        QDialog *format = _sheet(QStringLiteral("exportFormatSheet"));
        QVERIFY(format);
        // The scrim belongs to the window, not to the sheet, so it is looked up there.
        QWidget *scrim = _window->findChild<QWidget *>(QStringLiteral("dialogScrim"));
        QVERIFY(scrim && scrim->isVisible());
        QPushButton *cancel = format->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        // The last way presses the screen near its top left corner, outside the sheet.
        if (way == QStringLiteral("取消"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else if (way == QStringLiteral("Escape"))
            QTest::keyClick(format, Qt::Key_Escape);
        else
            QTest::mouseClick(_screen, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(done);
        // Gives a sheet that was wrongly queued a chance to open before the next line looks for
        // one.
        QCoreApplication::processEvents();
        QVERIFY(!_sheet(QStringLiteral("exportActionSheet"), 0ms));
        QVERIFY(_dialog->calls.isEmpty());
        QVERIFY(_share->shared.isEmpty());
        QVERIFY(QDir(_tempDir).isEmpty());
    }

    void desktopSaveDialogAsksAndAnswers() {
        // The real dialog this time, not the fake that the other tests put into the service.
        DesktopSaveFileDialog desktop;
        // Two levels, because "no answer yet" and "cancelled" differ: the outer value is empty
        // until the call returns, the inner one is empty when the user cancelled.
        std::optional<std::optional<QString>> answer;
        const QStringList extensions{"csv"};
        // Called twice below. As with run above, the lambda has to outlive both coroutines because
        // they use its captures.
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await desktop.chooseSavePath(_screen, QStringLiteral("保存 CSV 文件"),
                                                     QStringLiteral("销售统计_20240305_140709.csv"), extensions);
        };

        QCoro::Task<> first = ask();
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _screen->findChild<QFileDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("保存 CSV 文件"));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The filter is made from the extension: "csv" gives "CSV (*.csv)".
        QCOMPARE(dialog->nameFilters(), QStringList{"CSV (*.csv)"});
        QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/销售统计_20240305_140709.csv")));
        dialog->reject();
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::nullopt);

        // Without this the wait below would be satisfied at once by the answer of the first
        // dialog.
        answer.reset();
        QCoro::Task<> second = ask();
        // The visibility check keeps the first dialog, closed but perhaps not yet deleted, from
        // being taken for the second.
        QTRY_VERIFY((dialog = _screen->findChild<QFileDialog *>()) && dialog->isVisible());
        const QString chosen = QDir(_env->documentsPath()).filePath(QStringLiteral("选定.csv"));
        dialog->selectFile(chosen);
        QPushButton *save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
        QVERIFY(save && save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(answer.has_value());
        QCOMPARE(*answer, std::optional<QString>(chosen));
    }

private:
    void _useFonts(const ChineseFontLoader::Options &fonts) {
        // The values fill the environment's members in order, and the remaining ones, such as the
        // progress delay, keep their defaults. The fakes are passed as shared pointers, so an
        // answer or failure set later in a test still reaches the service.
        ExportService::setEnvironmentForTests({_dialog, _share, fixedClock(), _tempDir, [fonts] { return fonts; }});
    }

    // Runs one export to its end under a fixed name, so it suits exports that need no click on the
    // way. JSON ignores `csv` and writes "{}".
    void _export(const QString &format, ExportAction action, const QString &csv = reportCsv) {
        if (format == QStringLiteral("csv"))
            await(ExportService::exportCSV(action, QStringLiteral("采购统计"), _screen, exportTextOf(csv)));
        else if (format == QStringLiteral("pdf"))
            await(ExportService::exportPDF(action, QStringLiteral("采购统计"), _screen, exportTextOf(csv)));
        else
            await(ExportService::exportJSON(action, _screen, QStringLiteral("backup"), QStringLiteral("{}")));
    }

    void _exportText(const QString &format, ExportAction action, const ExportText &text) {
        if (format == QStringLiteral("csv"))
            await(ExportService::exportCSV(action, QStringLiteral("采购统计"), _screen, text));
        else
            await(ExportService::exportPDF(action, QStringLiteral("采购统计"), _screen, text));
    }

    // Fonts only from `url`: the font folder is an empty one.
    ChineseFontLoader::Options _downloadedFonts(const QString &url) const {
        ChineseFontLoader::Options fonts;
        // init() creates no folder of this name, so no font can come from it.
        fonts.assetDirs = {QDir(_env->path()).filePath(QStringLiteral("no-fonts"))};
        fonts.fontUrl = url;
        return fonts;
    }

    ExportService::Environment _environmentWithFonts() const {
        // Starts from the defaults so that a test can change single values, such as the progress
        // times. The result has no effect until it is passed to setEnvironmentForTests().
        ExportService::Environment environment = ExportService::defaultEnvironment();
        ChineseFontLoader::Options fonts;
        fonts.assetDirs = {_fontDir};
        environment.saveDialog = _dialog;
        environment.share = _share;
        environment.clock = fixedClock();
        environment.tempDir = _tempDir;
        environment.fontOptions = [fonts] { return fonts; };
        return environment;
    }

    // Each place in `files` outside the export service that writes CSV or PDF itself or calls
    // one of `writers` (patterns) other than inside an ExportText::of(...), as "path:line: what".
    static QStringList exportsWrittenOnTheWindowThread(const QList<SourceFile> &files, const QStringList &writers) {
        // The names become alternatives in one pattern, as in
        // \b(?:csvText|StatementCsv::build)\s*\(. They are inserted as patterns, so a caller has
        // to escape them beforehand. The \b keeps a longer name that merely ends in a writer's
        // name from matching.
        const QRegularExpression call(QStringLiteral(R"(\b(?:%1)\s*\()").arg(writers.join(u'|')));
        const QRegularExpression ownWriting(QStringLiteral(R"(\bCsvWriter::|\bQPdfWriter\b|\bCsvPdfBuilder\b|\bPdfTableRenderer\b)"));
        QStringList found;
        for (const SourceFile &file : files) {
            if (file.path.startsWith(QStringLiteral("src/ui/exporting/")))
                continue; // the export service itself
            const QString text = file.codeText();
            for (auto m = ownWriting.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                found << file.where(hit.capturedStart()) + QStringLiteral(": ") + hit.captured();
            }
            for (auto m = call.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                // Looks back from the call to the nearest "ExportText::of(". With no ";" in
                // between, the call belongs to the same statement and is allowed, as in
                // ExportText::of([rows] { return csvText(rows); }). A function passed to
                // ExportText therefore has to call the writer in its first statement, or the call
                // is reported.
                const qsizetype handedOver = text.lastIndexOf(QStringLiteral("ExportText::of("), hit.capturedStart());
                if (handedOver >= 0 && !text.mid(handedOver, hit.capturedStart() - handedOver).contains(u';'))
                    continue; // written by the function handed to ExportText
                found << file.where(hit.capturedStart()) + QStringLiteral(": ") + hit.captured();
            }
        }
        return found;
    }

    // The text layer of a PDF file; empty without pdftotext.
    static QString _pdfText(const QString &path) {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return {};
        QProcess process;
        // The "-" makes pdftotext print the text to standard output, which is read once the
        // process has ended, after 60 seconds at most.
        process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        process.waitForFinished(60000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Nothing was saved: no save dialog asked, no temporary file left, nothing in the documents.
    void _expectNothingSaved() {
        // Fits exports that end before the save dialog. A cancel inside the dialog is recorded as
        // a call, so cancelWritesNothing() checks the folders itself.
        QVERIFY(_dialog->calls.isEmpty());
        QVERIFY(QDir(_tempDir).isEmpty());
        QVERIFY(QDir(_env->documentsPath()).isEmpty());
    }

    // Looks at the message shown now, without waiting, so the export has to have ended. A failed
    // check leaves just this helper: the test is marked as failed, but its next lines still run.
    void _expectMessage(const QString &text, const QColor &colour) {
        SnackBar *bar = SnackBar::current(_window.get());
        QVERIFY2(bar, qPrintable(text));
        QCOMPARE(bar->message(), text);
        QCOMPARE(bar->backgroundColor(), colour);
    }

    // The visible sheet of that name, waited for up to `wait`.
    QDialog *_sheet(const QString &name, std::chrono::milliseconds wait = std::chrono::milliseconds(kPatientWaitMs)) {
        QDialog *shown = nullptr;
        auto visible = [&] {
            // Closed dialogs can remain as hidden children for a while, so a matching name is not
            // enough. If none is visible in time the result is null, which callers have to check
            // before using it.
            for (QDialog *dialog : _window->findChildren<QDialog *>(name))
                if (dialog->isVisible()) {
                    shown = dialog;
                    return true;
                }
            return false;
        };
        (void)QTest::qWaitFor(visible, int(wait.count()));
        return shown;
    }

    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    // Owned by _window and deleted with it in cleanup().
    QWidget *_screen = nullptr;
    QString _tempDir;
    QString _fontDir;
    // Shared with the service's environment, so the test sets answers and reads the recorded calls
    // on the same objects the service uses.
    std::shared_ptr<FakeSaveDialog> _dialog;
    std::shared_ptr<FakeShare> _share;
};

// Provides main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstExportService)
#include "tst_export_service.moc"
