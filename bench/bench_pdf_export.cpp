// The PDF of a 10,000-row report: classifying the text and laying out the document, with the
// document size, its page count and the peak memory of the process. And the whole PDF build of
// a 10,000-row customer statement with the typeface the application ships: loading its two
// files, classifying, laying out and mending the text layer. BM_ReportPdfExport builds the
// 10,000-row report as the export does (fonts on the UI thread, the document on a background
// thread) with the longest stall of the UI thread meanwhile ("stall_ms"), beside the same rows
// drawn by a minimal QPainter-on-QPdfWriter program in the same run ("minimal_ms", "x_minimal").
// Before them, the first export of the run with its longest stall (see firstExportOfTheRun).

#include "books/customer_statement.h"
#include "constants/font_defaults.h"
#include "export/chinese_font_loader.h"
#include "export/csv_pdf_builder.h"
#include "export/customer_statement_csv.h"
#include "export/pdf_table_model.h"
#include "export/pdf_table_renderer.h"
#include "export/pdf_text_layer.h"

#include "bench_stall_meter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>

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

// A customer's statement of 5,000 sales and 5,000 payments, in its export's own CSV.
QString statementCsv(int rows) {
    QList<Json> records;
    const QHash<QString, QString> units{{QStringLiteral("复合肥 50kg/袋"), QStringLiteral("袋")}};
    const QHash<qint64, QString> employees{{3, QStringLiteral("王经理")}};
    for (int i = 0; i < rows / 2; ++i) {
        const QString day = QDate(2024, 1, 1).addDays(i % 365).toString(Qt::ISODate);
        Sale sale;
        sale.id = i + 1;
        sale.productName = QStringLiteral("复合肥 50kg/袋");
        sale.quantity = 1 + i % 40;
        sale.customerId = 7;
        sale.saleDate = day;
        sale.totalSalePrice = 125.5 * (1 + i % 40);
        sale.note = QStringLiteral("第 %1 笔，送货上门").arg(i + 1);
        records.append(CustomerStatement::saleRow(sale, units));
        Income income;
        income.id = i + 1;
        income.customerId = 7;
        income.incomeDate = day;
        income.amount = 100 + i % 500;
        income.employeeId = 3;
        income.paymentMethod = PaymentMethod::wechat;
        records.append(CustomerStatement::incomeRow(income, employees));
    }
    CustomerStatementCsv::Input input;
    input.rows = records;
    input.summary = StatementRows::calculateSummary(records);
    input.customerName = QStringLiteral("王大明");
    input.username = QStringLiteral("李四");
    return CustomerStatementCsv::build(input, systemClock());
}

// Second argument 1: the shipped Noto Sans SC; 0: no asset, the installed fallback (Droid Sans
// Fallback), for comparison.
void BM_StatementPdf(benchmark::State &state) {
    const QString csv = statementCsv(static_cast<int>(state.range(0)));
    ChineseFontLoader::Options options;
    if (state.range(1) == 1)
        options.assetDirs = {QStringLiteral(VALDRIN_SHIPPED_FONT_DIR)};
    else
        options.systemFamilies = FontDefaults::systemFamilies;
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf =
            QCoro::waitFor(CsvPdfBuilder::createPdfFromCsv(csv, QStringLiteral("王大明_对账单"), ChineseFontLoader(options)));
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pdf_kb"] = bytes / 1024.0;
    state.counters["peak_rss_mb"] = peakMemoryMb();
}
BENCHMARK(BM_StatementPdf)->Args({10000, 1})->Args({10000, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

// Its parts that do not grow with the rows: loading the two shipped font files, and the map of
// the radicals that share glyphs with common characters, which the text layer is mended with.
void BM_LoadShippedFonts(benchmark::State &state) {
    ChineseFontLoader::Options options;
    options.assetDirs = {QStringLiteral(VALDRIN_SHIPPED_FONT_DIR)};
    const ChineseFontLoader loader(options);
    for (auto _ : state) {
        const LoadedFont regular = QCoro::waitFor(loader.load(false));
        const LoadedFont bold = QCoro::waitFor(loader.load(true));
        benchmark::DoNotOptimize(PdfTextLayer::radicalsSharingGlyphs({regular.font(), bold.font()}).size());
    }
}
BENCHMARK(BM_LoadShippedFonts)->Unit(benchmark::kMillisecond)->Iterations(5);

// The rows of the report drawn with nothing but QPainter on a QPdfWriter: A4, 40 pt margins,
// every cell's text at its column's left edge, a new page when one is full. What any PDF of
// these rows costs at the least, with the same typeface.
QByteArray minimalPdf(const PdfTableModel &model, const QFont &font) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(40, 40, 40, 40), QPageLayout::Point));
    QPainter painter(&writer);
    QFont cell = font;
    cell.setPointSizeF(8);
    painter.setFont(cell);
    const QRectF area = writer.pageLayout().paintRect(QPageLayout::Point);
    const double scale = writer.resolution() / 72.0;
    const double width = area.width() * scale, height = area.height() * scale, line = 14 * scale;
    double y = 0;
    for (const QStringList &row : model.rows) {
        if (y + line > height) {
            writer.newPage();
            y = 0;
        }
        const double columnWidth = width / std::max<qsizetype>(row.size(), 1);
        for (qsizetype c = 0; c < row.size(); ++c)
            painter.drawText(QPointF(c * columnWidth, y + line * 0.8), row.at(c));
        y += line;
    }
    painter.end();
    return bytes;
}

void BM_ReportPdfExport(benchmark::State &state) {
    const QString csv = reportText(static_cast<int>(state.range(0)));
    ChineseFontLoader::Options options;
    options.assetDirs = {QStringLiteral(VALDRIN_SHIPPED_FONT_DIR)};
    options.systemFamilies = FontDefaults::systemFamilies;
    qint64 stall = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        StallMeter meter;
        const QByteArray pdf =
            QCoro::waitFor(CsvPdfBuilder::createPdfFromCsv(csv, QStringLiteral("销售统计"), ChineseFontLoader(options)));
        stall = std::max(stall, meter.longestMs());
        total += double(timer.nsecsElapsed()) / 1e6;
        benchmark::DoNotOptimize(pdf.data());
    }
    const LoadedFont regular = QCoro::waitFor(ChineseFontLoader(options).load(false));
    const PdfTableModel model = PdfTableClassifier::classify(csv, QStringLiteral("销售统计"));
    QElapsedTimer minimal;
    minimal.start();
    benchmark::DoNotOptimize(minimalPdf(model, regular.font()).size());
    const double minimalMs = double(minimal.nsecsElapsed()) / 1e6;
    state.counters["stall_ms"] = double(stall);
    state.counters["minimal_ms"] = minimalMs;
    state.counters["x_minimal"] = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) / minimalMs;
}
BENCHMARK(BM_ReportPdfExport)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first export of a run, as the application makes it: the shipped typeface started at
// program start (unless VALDRIN_BENCH_NO_EARLY_FONTS is set), the user's export a moment later
// (VALDRIN_BENCH_EXPORT_AFTER_MS, 0 by default: the worst case, the reading still under way).
// Prints the longest stall of the UI thread from the start to the end of the export.
void firstExportOfTheRun() {
    ChineseFontLoader::Options options;
    options.assetDirs = {QStringLiteral(VALDRIN_SHIPPED_FONT_DIR)};
    options.systemFamilies = FontDefaults::systemFamilies;
    const bool early = qEnvironmentVariableIsEmpty("VALDRIN_BENCH_NO_EARLY_FONTS");
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    if (early)
        ChineseFontLoader::startLoadingShippedFonts(options.assetDirs);
    const int after = qEnvironmentVariableIntValue("VALDRIN_BENCH_EXPORT_AFTER_MS");
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < after)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QByteArray pdf =
        QCoro::waitFor(CsvPdfBuilder::createPdfFromCsv(reportText(100), QStringLiteral("销售统计"), ChineseFontLoader(options)));
    std::printf("first PDF export of the run (100 rows, fonts %s, export after %d ms): %lld ms, longest stall %lld ms, %lld bytes\n",
                early ? "started at program start" : "read at the export", after, (long long)timer.elapsed(),
                (long long)meter.longestMs(), (long long)pdf.size());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")))
        qWarning("Noto Sans CJK SC is not installed; the layout falls back to another typeface");
    firstExportOfTheRun();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
