// The PDF of a 10,000-row report: classifying the text and laying out the document, with the
// document size, its page count and the peak memory of the process.

#include "export/pdf_table_model.h"
#include "export/pdf_table_renderer.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

QString reportText(int rows) {
    QString text = QStringLiteral("销售统计 - 用户: 张三\n导出时间: 2024-03-05 14:07:09\n\n"
                                  "日期,类型,产品,数量,单位,客户,金额,备注\n");
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("2024-03-05,销售,复合肥 %1 号,%1,袋,农户%1,\"1,%1.50\",第 %1 笔，按时付款\n").arg(i);
    text += QStringLiteral("\n总计,,,,,,%1,\n记录数,%2\n").arg(rows * 3).arg(rows);
    return text;
}

double peakMemoryMb() {
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
#else
    return 0;
#endif
}

PdfTableRenderer::Fonts fonts() {
    QFont regular(QStringLiteral("Noto Sans CJK SC"));
    QFont bold = regular;
    bold.setWeight(QFont::Bold);
    return {regular, bold};
}

void BM_ClassifyReport(benchmark::State &state) {
    const QString text = reportText(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PdfTableClassifier::classify(text, QStringLiteral("销售统计")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyReport)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RenderPdf(benchmark::State &state) {
    const PdfTableModel model = PdfTableClassifier::classify(reportText(static_cast<int>(state.range(0))),
                                                             QStringLiteral("销售统计"));
    int pages = 0;
    const PdfTableRenderer renderer(fonts(), [&pages](const PdfTableRenderer::Placement &placed) { pages = placed.page; });
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = renderer.render(model);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pages"] = pages;
    state.counters["pdf_kb"] = bytes / 1024.0;
    state.counters["peak_rss_mb"] = peakMemoryMb();
}
BENCHMARK(BM_RenderPdf)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")))
        qWarning("Noto Sans CJK SC is not installed; the layout falls back to another typeface");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
