#include "export/csv_pdf_builder.h"

#include "export/pdf_table_model.h"

QCoro::Task<QByteArray> CsvPdfBuilder::createPdfFromCsv(QString csvText, QString title, ChineseFontLoader loader,
                                                         PdfTableRenderer::RowObserver observer) {
    const LoadedFont regular = co_await loader.load(false);
    const LoadedFont bold = co_await loader.load(true);
    const PdfTableModel model = PdfTableClassifier::classify(csvText, title);
    const PdfTableRenderer renderer({regular.font(), bold.font()}, std::move(observer));
    co_return renderer.render(model);
}
