#pragma once

#include "export/chinese_font_loader.h"
#include "export/pdf_table_renderer.h"
#include "utils/background_work.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <atomic>
#include <memory>

// How far a PDF build has come: written by the thread that lays the document out, read by
// whoever shows it meanwhile.
struct PdfBuildProgress {
    std::atomic<int> rows{0};      // the data rows of the table; 0 until the text is read
    std::atomic<int> rowsDrawn{0}; // those laid out so far
};

// Builds the PDF document of a report from its CSV text: loads the regular and then the bold
// font (on the calling thread, where the font database is), then reads the lines and lays out
// the table on a background thread, so that a long document never holds the window.
class CsvPdfBuilder {
public:
    // What the caller watches and stops the build with.
    struct Watch {
        CancelFlag cancel;                          // set: the build ends with WorkCancelled
        std::shared_ptr<PdfBuildProgress> progress; // none: not reported
    };

    // Fails with ApiError(ChineseFontLoader::failureMessage) when either font cannot be had; then
    // nothing is built. `observer` is told of every row placed, on the building thread.
    static QCoro::Task<QByteArray> createPdfFromCsv(QString csvText, QString title, ChineseFontLoader loader,
                                                     PdfTableRenderer::RowObserver observer = {}, Watch watch = {});
};
