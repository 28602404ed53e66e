// The PDF export of a 10,000-row report as the user meets it: in a window of 1280x800 themed as
// the application's, with the typeface it ships, through the export service (its progress
// dialog, its spinner and all), while the window keeps drawing text at 60 frames a second, as
// it does under a moving pointer. Reported beside the time: "stall_ms", the longest wait of the
// window's thread meanwhile (a timer asked for every millisecond).
//
// Before the benchmarks, the first export of the process, measured from before the program
// started anything for it (see firstExportOfTheRun): the shipped typeface started at program
// start as main() does, the window shown, the user's export of 10,000 rows a moment later
// (VALDRIN_BENCH_EXPORT_AFTER_MS, 0 by default: the worst case, the reading still under way),
// saved to a file as "保存到本地" saves it.
//
// Then the parts: classifying the text, laying out the document, the whole build of a 10,000-row
// customer statement (with the shipped typeface and with the installed fallback), loading the
// shipped font files, and the same rows drawn by a minimal QPainter-on-QPdfWriter program
// ("minimal_ms", "x_minimal": the export's time over that floor).
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_pdf_export

#include "books/statements/party_statement.h"
#include "constants/font_defaults.h"
#include "export/chinese_font_loader.h"
#include "export/csv_pdf_builder.h"
#include "export/pdf_table_model.h"
#include "export/pdf_table_renderer.h"
#include "export/pdf_text_layer.h"
#include "export/statement_csv.h"
#include "exporting/export_service.h"
#include "exporting/save_file_dialog.h"
#include "styling/app_theme_applier.h"

#include "fixtures/bench_stall_meter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#if defined(Q_OS_UNIX)
#include <sys/resource.h>
#endif

namespace {

constexpr int kRows = 10000;

QString reportText(int rows) {
    QString text = QStringLiteral("销售统计 - 用户: 张三\n导出时间: 2024-03-05 14:07:09\n\n"
                                  "日期,类型,产品,数量,单位,客户,金额,备注\n");
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("2024-03-05,销售,复合肥 %1 号,%1,袋,农户%1,\"1,%1.50\",第 %1 笔，按时付款\n").arg(i);
    text += QStringLiteral("\n总计,,,,,,%1,\n记录数,%2\n").arg(rows * 3).arg(rows);
    return text;
}

QString reportTextOf(int rows) { return reportText(rows); }

double peakMemoryMb() {
#if defined(Q_OS_UNIX)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
#else
    return 0;
#endif
}

ChineseFontLoader::Options shippedFontOptions() {
    ChineseFontLoader::Options options;
    options.assetDirs = {QStringLiteral(VALDRIN_SHIPPED_FONT_DIR)};
    options.systemFamilies = FontDefaults::systemFamilies;
    return options;
}

// The window the user exports from: the application's theme and typeface, a list of report
// rows, and a line of text redrawn at every frame.
class ExportWindow {
public:
    ExportWindow() {
        window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&window);
        frameLabel = new QLabel(&window);
        layout->addWidget(frameLabel);
        auto *rows = new QListWidget(&window);
        for (int i = 1; i <= 200; ++i)
            rows->addItem(QStringLiteral("2024-03-05  销售  复合肥 %1 号  农户%1  ¥1,%1.50  第 %1 笔，按时付款").arg(i));
        layout->addWidget(rows, 1);
        screen = new QWidget(&window);
        layout->addWidget(screen);
        window.show();
        frames.setInterval(16);
        QObject::connect(&frames, &QTimer::timeout, &window, [this] {
            ++frame;
            frameLabel->setText(QStringLiteral("第 %1 帧：正在查看销售统计").arg(frame));
            window.update();
        });
        frames.start();
    }

    // Returns once the window has been exposed and drawn.
    void waitUntilShown() {
        while (!window.windowHandle() || !window.windowHandle()->isExposed() || frame < 2)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    QWidget window;
    QWidget *screen = nullptr;
    QLabel *frameLabel = nullptr;
    QTimer frames;
    int frame = 0;
};

ExportWindow *exportWindow = nullptr;
QTemporaryDir *exportFolder = nullptr;

// The save dialog answered at once with a file of the export folder; the saved file is
// measured and removed.
class AnsweredSaveDialog : public SaveFileDialog {
public:
    QCoro::Task<std::optional<QString>> chooseSavePath(QWidget *, QString, QString, QStringList) override {
        if (!saved.isEmpty()) {
            bytes = QFileInfo(saved).size();
            QFile::remove(saved);
        }
        saved = exportFolder->filePath(QStringLiteral("saved_%1.pdf").arg(++asked));
        co_return QString(saved); // a copy: QCoro moves from what it returns
    }
    // The size of the last file saved.
    qint64 lastBytes() {
        if (!saved.isEmpty() && QFileInfo::exists(saved)) {
            bytes = QFileInfo(saved).size();
            QFile::remove(saved);
            saved.clear();
        }
        return bytes;
    }
    QString saved;
    qint64 bytes = 0;
    int asked = 0;
};

std::shared_ptr<AnsweredSaveDialog> useAnsweredSaveDialog() {
    ExportService::Environment environment = ExportService::defaultEnvironment();
    auto dialog = std::make_shared<AnsweredSaveDialog>();
    environment.saveDialog = dialog;
    environment.tempDir = exportFolder->path();
    environment.fontOptions = &shippedFontOptions;
    ExportService::setEnvironmentForTests(environment);
    return dialog;
}

// One export of the report as the user's "保存到本地" runs it, the way a screen hands it over:
// the text written, the document built, the file saved where the dialog said.
void exportReport(int rows) {
    QCoro::waitFor(ExportService::exportPDF(ExportAction::saveToLocal, QStringLiteral("销售统计"), exportWindow->screen,
                                            ExportText::of(&reportTextOf, rows)));
}

PdfTableRenderer::Fonts fonts() {
    const LoadedFont regular = QCoro::waitFor(ChineseFontLoader(shippedFontOptions()).load(false));
    const LoadedFont bold = QCoro::waitFor(ChineseFontLoader(shippedFontOptions()).load(true));
    return {regular.font(), bold.font()};
}

void BM_ClassifyReport(benchmark::State &state) {
    const QString text = reportText(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PdfTableClassifier::classify(text, QStringLiteral("销售统计")));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ClassifyReport)->Arg(kRows)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_RenderPdf)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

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
        records.append(PartyStatement::saleRow(sale, units));
        Income income;
        income.id = i + 1;
        income.customerId = 7;
        income.incomeDate = day;
        income.amount = 100 + i % 500;
        income.employeeId = 3;
        income.paymentMethod = PaymentMethod::wechat;
        records.append(PartyStatement::incomeRow(income, employees));
    }
    StatementCsv::Input input;
    input.rows = records;
    input.summary = StatementRows::calculateSummary(records);
    input.partyName = QStringLiteral("王大明");
    input.username = QStringLiteral("李四");
    return StatementCsv::build(input, systemClock());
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
BENCHMARK(BM_StatementPdf)->Args({kRows, 1})->Args({kRows, 0})->Unit(benchmark::kMillisecond)->Iterations(3);

// Its parts that do not grow with the rows: loading the two shipped font files, and the map of
// the radicals that share glyphs with common characters, which the text layer is mended with.
void BM_LoadShippedFonts(benchmark::State &state) {
    const ChineseFontLoader loader(shippedFontOptions());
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

// The whole export in the window, as the user runs it, again and again.
void BM_ReportPdfExport(benchmark::State &state) {
    const auto dialog = useAnsweredSaveDialog();
    const int rows = static_cast<int>(state.range(0));
    qint64 stall = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        StallMeter meter;
        exportReport(rows);
        stall = std::max(stall, meter.longestMs());
        total += double(timer.nsecsElapsed()) / 1e6;
    }
    if (dialog->asked != state.iterations())
        state.SkipWithError("an export did not reach its save");
    ExportService::resetEnvironmentForTests();
    const PdfTableModel model = PdfTableClassifier::classify(reportText(rows), QStringLiteral("销售统计"));
    QElapsedTimer minimal;
    minimal.start();
    benchmark::DoNotOptimize(minimalPdf(model, fonts().regular).size());
    const double minimalMs = double(minimal.nsecsElapsed()) / 1e6;
    state.counters["stall_ms"] = double(stall);
    state.counters["pdf_kb"] = double(dialog->lastBytes()) / 1024.0;
    state.counters["minimal_ms"] = minimalMs;
    state.counters["x_minimal"] = total / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) / minimalMs;
}
BENCHMARK(BM_ReportPdfExport)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first export of the process, as the application makes it: the shipped typeface is started
// at program start (unless VALDRIN_BENCH_NO_EARLY_FONTS is set), the window shown, and the user's
// export of 10,000 rows made a moment later (VALDRIN_BENCH_EXPORT_AFTER_MS). Prints the time
// from the export's start to its end, the longest stall of the window's thread meanwhile, and the
// longest since the start-up (`sinceStart`, which also holds the window's own first showing).
void firstExportOfTheRun(StallMeter &sinceStart) {
    const bool early = qEnvironmentVariableIsEmpty("VALDRIN_BENCH_NO_EARLY_FONTS");
    if (early)
        ChineseFontLoader::startLoadingShippedFonts(shippedFontOptions().assetDirs);
    ExportWindow window;
    exportWindow = &window;
    // The user exports from a window already on the screen: its first showing is not the export's.
    window.waitUntilShown();
    const auto dialog = useAnsweredSaveDialog();
    const int after = qEnvironmentVariableIntValue("VALDRIN_BENCH_EXPORT_AFTER_MS");
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < after)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer timer;
    timer.start();
    StallMeter duringExport;
    exportReport(kRows);
    std::printf("first PDF export of the run (%d rows, fonts %s, export after %d ms): %lld ms, longest stall %lld ms "
                "during the export, %lld ms since start-up, %lld bytes\n",
                kRows, early ? "started at program start" : "read at the export", after, (long long)timer.elapsed(),
                (long long)duringExport.longestMs(), (long long)sinceStart.longestMs(), (long long)dialog->lastBytes());
    std::fflush(stdout);
    ExportService::resetEnvironmentForTests();
    exportWindow = nullptr;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setUpHeap(); // as the application does
    QApplication app(argc, argv);
    QTemporaryDir folder;
    exportFolder = &folder;
    {
        // The window's own typeface, registered before the window shows, as the start-up does.
        const QDir shipped(QStringLiteral(VALDRIN_SHIPPED_FONT_DIR));
        for (const QString &file : {FontDefaults::regularAsset, FontDefaults::boldAsset})
            QFontDatabase::addApplicationFont(shipped.filePath(file));
        AppThemeApplier::install();
        StallMeter meter;
        firstExportOfTheRun(meter);
    }
    ExportWindow window;
    exportWindow = &window;
    window.waitUntilShown();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    exportWindow = nullptr;
    return 0;
}
