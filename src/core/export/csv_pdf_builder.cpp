/*
 * Loads two fonts, then turns CSV text into PDF bytes on a thread of the text drawing pool. The
 * fonts are awaited one after the other, and a cancel is checked after both, again after the text
 * is classified, and through the flag handed to the renderer. The row total is stored before
 * rendering starts, so drawn rows are counted against a known figure.
 */
#include "export/csv_pdf_builder.h"

#include "export/pdf_table_model.h"

namespace {
struct PdfSource {
    QString csvText;
    QString title;
};
} // namespace

QCoro::Task<QByteArray> CsvPdfBuilder::createPdfFromCsv(QString csvText, QString title, ChineseFontLoader loader,
                                                         PdfTableRenderer::RowObserver observer, Watch watch) {
    // The fonts stay registered while these live: until the document is done.
    const LoadedFont regular = co_await loader.load(false);
    const LoadedFont bold = co_await loader.load(true);
    watch.cancel.throwIfCancelled();
    const PdfTableRenderer::Fonts fonts{regular.font(), bold.font()};
    auto build = [fonts, observer = std::move(observer), watch](const PdfSource &source) {
        const PdfTableModel model = PdfTableClassifier::classify(source.csvText, source.title);
        watch.cancel.throwIfCancelled();
        const std::shared_ptr<PdfBuildProgress> progress = watch.progress;
        if (progress)
            progress->rows.store(int(model.rows.size()));
        // Placements of other kinds reach the observer but not the counter, which is measured
        // against the data rows alone.
        auto placed = [progress, &observer](const PdfTableRenderer::Placement &placement) {
            if (progress && placement.kind == PdfTableRenderer::RowKind::Data)
                progress->rowsDrawn.fetch_add(1, std::memory_order_relaxed);
            if (observer)
                observer(placement);
        };
        const PdfTableRenderer renderer(fonts, placed, watch.cancel);
        return renderer.render(model);
    };
    QCoro::Task<QByteArray> built = runInBackground(PdfSource{std::move(csvText), std::move(title)}, build, textDrawingThreadPool());
    co_return co_await std::move(built);
}
