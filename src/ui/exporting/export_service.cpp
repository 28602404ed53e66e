#include "exporting/export_service.h"

#include "export/csv_pdf_builder.h"
#include "export/export_files.h"
#include "exporting/desktop_save_file_dialog.h"
#include "exporting/desktop_share_service.h"
#include "exporting/export_sheet.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/dialogs/progress_dialog.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString cancelledText = QStringLiteral("已取消保存");

QString shareText(const QString &fileType) { return QStringLiteral("导出的 %1 文件").arg(fileType); }

// The text of a failure as the messages show it: the user's words, nothing of the code's.
QString shownText(const ApiError &error) { return error.message; }

// Rows of the sheets, built outside the coroutines (braced lists of them trip the compiler there).
QList<ExportSheet::Row> formatRows() {
    return {{QStringLiteral("csvRow"), MaterialIcons::icon("table_chart", MaterialColors::blue.primary(), 24),
             QStringLiteral("CSV 文件")},
            {QStringLiteral("pdfRow"), MaterialIcons::icon("picture_as_pdf", MaterialColors::red.primary(), 24),
             QStringLiteral("PDF 文件")}};
}

QList<ExportSheet::Row> actionRows() {
    const QColor grey = MaterialColors::grey.shade(700);
    return {{QStringLiteral("saveRow"), MaterialIcons::icon("folder", grey, 24), QStringLiteral("保存到本地")},
            {QStringLiteral("shareRow"), MaterialIcons::icon("share", grey, 24), QStringLiteral("分享给其他应用")}};
}

// Failures of an export step end in the error snack bar: `prefix` and the error's text.
ScreenActionOptions failureOptions(QWidget *context, const QString &failureText, const QString &prefix) {
    ScreenActionOptions options;
    options.failureText = failureText;
    options.failurePrefix = prefix;
    options.showApiError = [context = QPointer<QWidget>(context), prefix](const ApiError &error) {
        showErrorSnackBar(context, prefix + shownText(error));
    };
    return options;
}

ScreenActionOptions exportFailureOptions(QWidget *context) {
    ScreenActionOptions options = failureOptions(context, QStringLiteral("导出失败"), QStringLiteral("导出失败："));
    // A font download the user cancelled is no failure: it is said plainly, as a cancelled save is.
    options.showApiError = [context = QPointer<QWidget>(context), shown = options.showApiError](const ApiError &error) {
        if (error.errorCode == ChineseFontLoader::cancelledCode)
            showSnackBar(context, error.message);
        else
            shown(error);
    };
    return options;
}

// The PDF export's busy state while a font has to be downloaded: a progress dialog over the
// screen that tells which weight is coming from which address and how much of it has arrived,
// with a "取消" button that stops the download. Nothing shows while no download runs; the
// dialog goes with this object.
class FontDownloadBusyState {
public:
    explicit FontDownloadBusyState(QWidget *context) : _context(context) {}
    ~FontDownloadBusyState() {
        if (_dialog)
            _dialog->accept();
    }
    FontDownloadBusyState(const FontDownloadBusyState &) = delete;
    FontDownloadBusyState &operator=(const FontDownloadBusyState &) = delete;

    // The loader's options with this state watching their downloads and able to cancel them.
    ChineseFontLoader::Options watch(ChineseFontLoader::Options options) {
        options.cancel = _cancel;
        options.onDownload = [this](const FontDownloadProgress &progress) { _show(progress); };
        return options;
    }

private:
    static QString _megabytes(qint64 bytes) {
        return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    }

    static QString _text(const FontDownloadProgress &progress) {
        const QString weight = progress.bold ? QStringLiteral("粗体") : QStringLiteral("常规");
        QString amount = _megabytes(progress.received);
        if (progress.total >= 0)
            amount += QStringLiteral(" / ") + _megabytes(progress.total);
        return QStringLiteral("正在下载中文字体（%1）…\n第 %2 个下载地址，已下载 %3").arg(weight).arg(progress.address).arg(amount);
    }

    void _show(const FontDownloadProgress &progress) {
        if (_cancel.isCancelled())
            return; // the dialog says it is cancelling
        if (_dialog) {
            _dialog->setText(_text(progress));
            return;
        }
        if (!_context)
            return;
        auto *dialog = new ProgressDialog(_text(progress), _context);
        dialog->setObjectName(QStringLiteral("fontDownloadDialog"));
        dialog->addCancelButton();
        QObject::connect(dialog, &ProgressDialog::cancelRequested, dialog, [cancel = _cancel, dialog]() mutable {
            cancel.cancel();
            dialog->setText(QStringLiteral("正在取消下载…"));
        });
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->showOverWindow();
        _dialog = dialog;
    }

    QPointer<QWidget> _context;
    QPointer<ProgressDialog> _dialog;
    CancelFlag _cancel;
};

// The PDF build's busy state: once the document has been laid out for `delay` (its fonts are
// in by then), a progress dialog over the screen counts the rows laid out, with a "取消" button
// that stops the build. A short document is done before anything shows; the dialog goes with
// this object.
class PdfBuildBusyState : public QObject {
public:
    PdfBuildBusyState(QWidget *context, CsvPdfBuilder::Watch watch, std::chrono::milliseconds delay,
                      std::chrono::milliseconds interval)
        : _context(context), _watch(std::move(watch)), _delay(delay) {
        _building.start();
        _tick.setInterval(interval);
        QObject::connect(&_tick, &QTimer::timeout, this, [this] { _update(); });
        _tick.start();
    }
    ~PdfBuildBusyState() override {
        if (_dialog)
            _dialog->accept();
    }

private:
    QString _text() const {
        return QStringLiteral("正在生成 PDF 文件…\n已排版 %1 / %2 行")
            .arg(_watch.progress->rowsDrawn.load(std::memory_order_relaxed))
            .arg(_watch.progress->rows.load(std::memory_order_relaxed));
    }

    void _update() {
        if (_watch.cancel.isCancelled())
            return; // the dialog says it is cancelling
        if (_dialog) {
            _dialog->setText(_text());
            return;
        }
        // Until the text is read the fonts may still be loading, with a dialog of their own.
        if (!_context || _watch.progress->rows.load() == 0 || _building.elapsed() < _delay.count())
            return;
        auto *dialog = new ProgressDialog(_text(), _context);
        dialog->setObjectName(QStringLiteral("pdfBuildDialog"));
        dialog->addCancelButton();
        QObject::connect(dialog, &ProgressDialog::cancelRequested, dialog, [cancel = _watch.cancel, dialog]() mutable {
            cancel.cancel();
            dialog->setText(QStringLiteral("正在取消导出…"));
        });
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->showOverWindow();
        _dialog = dialog;
    }

    QPointer<QWidget> _context;
    CsvPdfBuilder::Watch _watch;
    std::chrono::milliseconds _delay;
    QElapsedTimer _building;
    QTimer _tick;
    QPointer<ProgressDialog> _dialog;
};

// Waits for the text of an export that is being written on the background pool. Once that
// has taken `delay`, a progress dialog over the screen says so, with a "取消" button: the wait
// then ends at once with WorkCancelled, and the text, when it comes, is dropped. A text that is
// ready in time shows nothing; the dialog goes with this object.
class ExportTextWait : public QObject {
public:
    ExportTextWait(QWidget *context, QFuture<QString> writing, QString format, std::chrono::milliseconds delay)
        : _context(context), _format(std::move(format)) {
        _outcome.start();
        QObject::connect(&_watcher, &QFutureWatcherBase::finished, this, [this] { _settle(); });
        _watcher.setFuture(writing);
        if (writing.isFinished())
            _settle();
        else
            QTimer::singleShot(delay, this, [this] { _show(); });
    }
    ~ExportTextWait() override {
        if (!_outcome.future().isFinished())
            _outcome.finish();
        _close();
    }

    // The text, or WorkCancelled once the user has cancelled; what the writing threw otherwise.
    QCoro::Task<QString> text() {
        QCoro::Task<QString> taken = takenResult(_outcome.future());
        co_return co_await std::move(taken);
    }
    // Whether the dialog has been shown: the build that follows then shows its own at once.
    bool shown() const { return _wasShown; }

private:
    void _settle() {
        if (_outcome.future().isFinished())
            return; // cancelled meanwhile, or already settled
        try {
            QFuture<QString> done = _watcher.future();
            done.waitForFinished(); // finished already; rethrows what the writing threw
            if (done.resultCount() == 0)
                throw WorkCancelled();
            _outcome.addResult(done.takeResult());
        } catch (...) {
            _outcome.setException(std::current_exception());
        }
        _outcome.finish();
        _close();
    }

    void _cancel() {
        if (_outcome.future().isFinished())
            return;
        _outcome.finish(); // without a result: the wait ends with WorkCancelled
        _close();
    }

    void _show() {
        if (_outcome.future().isFinished() || !_context)
            return;
        auto *dialog = new ProgressDialog(QStringLiteral("正在生成 %1 文件…").arg(_format), _context);
        dialog->setObjectName(QStringLiteral("exportTextDialog"));
        dialog->addCancelButton();
        QObject::connect(dialog, &ProgressDialog::cancelRequested, this, [this] { _cancel(); });
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->showOverWindow();
        _dialog = dialog;
        _wasShown = true;
    }

    void _close() {
        if (_dialog)
            _dialog->accept();
    }

    QPointer<QWidget> _context;
    QString _format;
    QFutureWatcher<QString> _watcher;
    QPromise<QString> _outcome;
    QPointer<ProgressDialog> _dialog;
    bool _wasShown = false;
};

// The text of an export once written, with the wait's dialog meanwhile; none when the user
// cancelled (the screen has been told so). `shown` tells whether the dialog was shown.
QCoro::Task<std::optional<QString>> awaitedText(QPointer<QWidget> context, QFuture<QString> writing, QString format,
                                               std::chrono::milliseconds delay, bool *shown = nullptr) {
    ExportTextWait wait(context, std::move(writing), std::move(format), delay);
    try {
        QString text = co_await wait.text();
        if (shown)
            *shown = wait.shown();
        co_return std::optional<QString>(std::move(text));
    } catch (const WorkCancelled &) {
    }
    if (context)
        showSnackBar(context, QStringLiteral("已取消导出"));
    co_return std::nullopt;
}

// Writes an export's temporary file on a background thread: a long report is megabytes.
QCoro::Task<ExportFiles::TempFile> writtenInBackground(QString dir, QString fileName, QByteArray bytes) {
    auto write = [dir, fileName](const QByteArray &content) { return ExportFiles::writeTempFile(dir, fileName, content); };
    QCoro::Task<ExportFiles::TempFile> written = runInBackground(std::move(bytes), write);
    co_return co_await std::move(written);
}

} // namespace

ExportService::Environment ExportService::defaultEnvironment() {
    Environment environment;
    environment.saveDialog = std::make_shared<DesktopSaveFileDialog>();
    environment.share = std::make_shared<DesktopShareService>();
    environment.clock = systemClock();
    environment.tempDir = ExportFiles::tempDir();
    environment.fontOptions = &ChineseFontLoader::Options::fromSettings;
    environment.buildProgressDelay = 300ms;
    environment.buildProgressInterval = 100ms;
    return environment;
}

ExportService::Environment &ExportService::_environment() {
    static Environment environment = defaultEnvironment();
    return environment;
}

void ExportService::setEnvironmentForTests(Environment environment) { _environment() = std::move(environment); }

void ExportService::resetEnvironmentForTests() { _environment() = defaultEnvironment(); }

QCoro::Task<> ExportService::showExportOptions(QString baseName, QWidget *context, ExportText text) {
    QPointer<QWidget> screen(context);
    // Written while the user chooses: a long text is often ready by the time it is needed.
    QFuture<QString> writing = text.start();
    const std::optional<int> format = co_await ExportSheet::choose(context, QStringLiteral("exportFormatSheet"),
                                                                   QStringLiteral("选择导出格式"), formatRows());
    if (!format || !screen)
        co_return;
    // The action sheet runs on by itself; this call ends with the format sheet.
    if (*format == 0)
        _showCSVExportOptions(baseName, screen, writing);
    else
        _showPDFExportOptions(baseName, screen, writing);
}

QCoro::Task<std::optional<ExportAction>> ExportService::_chooseAction(QPointer<QWidget> context) {
    const std::optional<int> row =
        co_await ExportSheet::choose(context, QStringLiteral("exportActionSheet"), QString(), actionRows());
    if (!row || !context)
        co_return std::nullopt;
    co_return *row == 0 ? ExportAction::saveToLocal : ExportAction::share;
}

QCoro::Task<> ExportService::_showCSVExportOptions(QString baseName, QPointer<QWidget> context, QFuture<QString> text) {
    if (const auto action = co_await _chooseAction(context))
        _exportCSV(*action, baseName, context, text); // runs on by itself
}

QCoro::Task<> ExportService::_showPDFExportOptions(QString baseName, QPointer<QWidget> context, QFuture<QString> text) {
    if (const auto action = co_await _chooseAction(context))
        _exportPDFAfterFrame(*action, baseName, context, text); // runs on by itself
}

QCoro::Task<> ExportService::showJSONExportOptions(QWidget *context, QString fileName, QString jsonText) {
    QPointer<QWidget> screen(context);
    if (const auto action = co_await _chooseAction(screen))
        exportJSON(*action, screen, fileName, jsonText); // runs on by itself
}

QCoro::Task<> ExportService::_exportPDFAfterFrame(ExportAction action, QString baseName, QPointer<QWidget> context,
                                                  QFuture<QString> text) {
    // Lets the closed sheet leave the screen before the export starts.
    co_await QCoro::sleepFor(0ms);
    if (context)
        co_await _exportPDF(action, baseName, context, text);
}

QCoro::Task<> ExportService::exportCSV(ExportAction action, QString baseName, QWidget *context, ExportText text) {
    co_await _exportCSV(action, std::move(baseName), context, text.start());
}

QCoro::Task<> ExportService::exportPDF(ExportAction action, QString baseName, QWidget *context, ExportText text) {
    co_await _exportPDF(action, std::move(baseName), context, text.start());
}

QCoro::Task<> ExportService::_exportCSV(ExportAction action, QString baseName, QWidget *context, QFuture<QString> text) {
    QPointer<QWidget> screen(context);
    const Environment environment = _environment();
    const ScreenActionOptions options = exportFailureOptions(context);
    const std::function<QCoro::Task<>()> run = [=]() -> QCoro::Task<> {
        const std::optional<QString> csvText =
            co_await awaitedText(screen, text, QStringLiteral("CSV"), environment.buildProgressDelay);
        if (!csvText || !screen)
            co_return; // cancelled, or the screen was closed meanwhile
        const QString fileName = ExportFiles::generateFileName(baseName, QStringLiteral("csv"), environment.clock);
        // The bytes of a long list are made and written on a background thread.
        auto write = [dir = environment.tempDir, fileName](const QString &csv) {
            return ExportFiles::writeTempFile(dir, fileName, ExportFiles::csvFileBytes(csv));
        };
        QCoro::Task<ExportFiles::TempFile> written = runInBackground(*csvText, write);
        ExportFiles::TempFile path = co_await std::move(written);
        if (!screen)
            co_return; // the screen was closed meanwhile
        if (action == ExportAction::share) {
            co_await environment.share->shareFile(screen, path.keep(), shareText(QStringLiteral("CSV")));
        } else {
            const QString extension = fileName.mid(fileName.lastIndexOf(u'.') + 1);
            co_await _saveCopy(screen, path, QStringLiteral("保存 CSV 文件"), fileName, extension,
                               QStringLiteral("导出成功"));
        }
    };
    co_await runScreenAction(context, options, run);
}

QCoro::Task<> ExportService::_exportPDF(ExportAction action, QString baseName, QWidget *context, QFuture<QString> text) {
    QPointer<QWidget> screen(context);
    const Environment environment = _environment();
    const ScreenActionOptions options = exportFailureOptions(context);
    const std::function<QCoro::Task<>()> run = [=]() -> QCoro::Task<> {
        bool textDialogShown = false;
        const std::optional<QString> csvText =
            co_await awaitedText(screen, text, QStringLiteral("PDF"), environment.buildProgressDelay, &textDialogShown);
        if (!csvText || !screen)
            co_return; // cancelled, or the screen was closed meanwhile
        const QString fileName = ExportFiles::generateFileName(baseName, QStringLiteral("pdf"), environment.clock);
        QByteArray pdf;
        {
            // Shows only while a font is being downloaded, with its progress and a way out; it
            // is gone before the save dialog opens.
            FontDownloadBusyState busy(screen);
            const ChineseFontLoader fonts(busy.watch(environment.fontOptions()));
            CsvPdfBuilder::Watch watch;
            watch.progress = std::make_shared<PdfBuildProgress>();
            // A long document shows how far it has come, and can be stopped; after the text's
            // own dialog it shows at once, so that the export does not seem to have ended.
            PdfBuildBusyState building(screen, watch, textDialogShown ? 0ms : environment.buildProgressDelay,
                                       environment.buildProgressInterval);
            try {
                pdf = co_await CsvPdfBuilder::createPdfFromCsv(*csvText, baseName, fonts, {}, watch);
            } catch (const WorkCancelled &) {
                if (screen)
                    showSnackBar(screen, QStringLiteral("已取消导出"));
                co_return;
            }
        }
        QCoro::Task<ExportFiles::TempFile> written = writtenInBackground(environment.tempDir, fileName, pdf);
        ExportFiles::TempFile path = co_await std::move(written);
        if (!screen)
            co_return; // the screen was closed during the build
        if (action == ExportAction::share) {
            co_await environment.share->shareFile(screen, path.keep(), shareText(QStringLiteral("PDF")));
            co_return;
        }
        // A failed save has its own message.
        const ScreenActionOptions saveOptions = failureOptions(screen, QStringLiteral("保存失败"), QStringLiteral("保存失败："));
        // The temporary file stays owned here and is removed once the save below has ended.
        const QString tempPath = path.path();
        const std::function<QCoro::Task<>()> save = [=]() -> QCoro::Task<> {
            co_await _saveCopy(screen, tempPath, QStringLiteral("保存 PDF 文件"), fileName, QStringLiteral("pdf"),
                               QStringLiteral("导出成功"));
        };
        co_await runScreenAction(screen, saveOptions, save);
    };
    co_await runScreenAction(context, options, run);
}

QCoro::Task<> ExportService::exportJSON(ExportAction action, QWidget *context, QString fileName, QString jsonText) {
    QPointer<QWidget> screen(context);
    const Environment environment = _environment();
    const ScreenActionOptions options = exportFailureOptions(context);
    const std::function<QCoro::Task<>()> run = [=]() -> QCoro::Task<> {
        const QString cleanName = ExportFiles::sanitizeFileNameWithExtension(fileName);
        // A workspace's data file is megabytes: written on a background thread.
        auto write = [dir = environment.tempDir, cleanName](const QString &text) {
            return ExportFiles::writeTempText(dir, cleanName, text);
        };
        QCoro::Task<ExportFiles::TempFile> written = runInBackground(jsonText, write);
        ExportFiles::TempFile path = co_await std::move(written);
        if (!screen)
            co_return; // the screen was closed meanwhile
        if (action == ExportAction::share)
            co_await environment.share->shareFile(screen, path.keep(), QStringLiteral("Valdrin数据备份文件"));
        else
            co_await _saveCopy(screen, path, QStringLiteral("保存数据备份"), cleanName, QStringLiteral("json"),
                               QStringLiteral("数据导出成功"));
    };
    co_await runScreenAction(context, options, run);
}

QCoro::Task<> ExportService::_saveCopy(QPointer<QWidget> context, QString tempPath, QString title, QString suggestion,
                                       QString extension, QString successText) {
    const std::shared_ptr<SaveFileDialog> dialog = _environment().saveDialog;
    const QStringList extensions{extension};
    const std::optional<QString> target = co_await dialog->chooseSavePath(context, title, suggestion, extensions);
    if (!target) {
        if (context)
            showSnackBar(context, cancelledText);
        co_return;
    }
    // Megabytes written, flushed and synced to a disk that may be slow: off the window's thread.
    auto copy = [to = *target](const QString &from) { ExportFiles::copyFile(from, to); };
    co_await runInBackground(tempPath, copy);
    if (context)
        showSuccessSnackBar(context, successText);
}
