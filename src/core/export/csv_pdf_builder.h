#pragma once

#include "export/chinese_font_loader.h"
#include "export/pdf_table_renderer.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

// Builds the PDF document of a report from its CSV text: loads the regular and then the bold
// font, sorts the lines and lays out the table.
class CsvPdfBuilder {
public:
    // Fails with ApiError(ChineseFontLoader::failureMessage) when either font cannot be had; then
    // nothing is built.
    static QCoro::Task<QByteArray> createPdfFromCsv(QString csvText, QString title, ChineseFontLoader loader,
                                                     PdfTableRenderer::RowObserver observer = {});
};
