#pragma once

#include "export/chinese_font_loader.h"
#include "export/export_text.h"
#include "exporting/export_action.h"
#include "exporting/save_file_dialog.h"
#include "exporting/share_service.h"
#include "utils/json_utils.h"

#include <QFuture>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

// Turns the text of an export into a CSV, PDF or JSON file, writes it to the temporary folder
// and then saves a copy where the user chooses or shares it. No state and no instances: every
// operation is static. `context` is a widget of the calling screen; sheets, dialogs and messages
// are shown over it, and nothing is shown once it is gone.
//
// A CSV or PDF export takes its text as an ExportText, which is written on the background pool:
// no screen writes an export on the window's thread. While the text is being written for longer
// than `buildProgressDelay`, a dialog ("exportTextDialog") says so with "取消".
class ExportService {
public:
    // Format sheet, then the action sheet of the chosen format. The text starts being written at
    // once, while the user chooses. Completes when the format sheet closes; the export itself
    // goes on by itself.
    static QCoro::Task<> showExportOptions(QString baseName, QWidget *context, ExportText text);
    // Action sheet for a workspace data file. Completes when the sheet closes.
    static QCoro::Task<> showJSONExportOptions(QWidget *context, QString fileName, QString jsonText);

    static QCoro::Task<> exportCSV(ExportAction action, QString baseName, QWidget *context, ExportText text);
    static QCoro::Task<> exportPDF(ExportAction action, QString baseName, QWidget *context, ExportText text);
    static QCoro::Task<> exportJSON(ExportAction action, QWidget *context, QString fileName, QString jsonText);

    // What the exports use of the platform. Tests replace it through the hooks below.
    struct Environment {
        std::shared_ptr<SaveFileDialog> saveDialog;
        std::shared_ptr<ShareService> share;
        Clock clock;
        QString tempDir;
        std::function<ChineseFontLoader::Options()> fontOptions;
        // An export whose text or PDF takes longer than this to make shows its progress dialog,
        // updated this often.
        std::chrono::milliseconds buildProgressDelay{300};
        std::chrono::milliseconds buildProgressInterval{100};
    };
    static Environment defaultEnvironment();
    static void setEnvironmentForTests(Environment environment);
    static void resetEnvironmentForTests();

private:
    static QCoro::Task<> _showCSVExportOptions(QString baseName, QPointer<QWidget> context, QFuture<QString> text);
    static QCoro::Task<> _showPDFExportOptions(QString baseName, QPointer<QWidget> context, QFuture<QString> text);
    static QCoro::Task<std::optional<ExportAction>> _chooseAction(QPointer<QWidget> context);
    static QCoro::Task<> _exportPDFAfterFrame(ExportAction action, QString baseName, QPointer<QWidget> context,
                                              QFuture<QString> text);
    // The exports proper, on a text whose writing has started.
    static QCoro::Task<> _exportCSV(ExportAction action, QString baseName, QWidget *context, QFuture<QString> text);
    static QCoro::Task<> _exportPDF(ExportAction action, QString baseName, QWidget *context, QFuture<QString> text);
    // Asks for a place and copies the temporary file there; the success or cancel message
    // follows. Throws ApiError when the dialog or the copy fails.
    static QCoro::Task<> _saveCopy(QPointer<QWidget> context, QString tempPath, QString title, QString suggestion,
                                   QString extension, QString successText);
    static Environment &_environment();
};
