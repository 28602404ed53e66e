/*
 * Builds PDFs from CSV text and checks them from two sides: the placements that the renderer hands
 * to an observer while it lays out rows, and what the poppler tools read back from the finished
 * bytes. Which font a document gets is steered through ChineseFontLoader::Options, where a case
 * starts from noSources() and adds asset folders, installed families or addresses on local
 * servers. The download cases also compare the requests those servers recorded. Checks that rest
 * on poppler are skipped when its tools are absent, while the placement checks still run.
 */
#include "books/statements/party_statement.h"
#include "database_test_support.h"
#include "export/chinese_font_loader.h"
#include "export/csv_pdf_builder.h"
#include "export/statement_csv.h"
#include "fake_business_server.h"
#include "test_support.h"

#include "constants/font_defaults.h"
#include "models/api_error.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QFontDatabase>
#include <QtTest>

#include <optional>

// noFontGivesTheFailureText passes FakeReply through data columns, which needs the type known to
// QVariant. The macro has to stand at global scope, hence before the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

using namespace std::chrono_literals;
using RowKind = PdfTableRenderer::RowKind;

namespace {

// Font files of fonts-dejavu-core, which scripts/install-deps.sh installs: two faces for the asset
// folder and a third, told apart from them in the document, as the downloaded file.
const QString dejaVuRegular = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
const QString dejaVuBold = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
const QString downloadedFont = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");

// The stdout of a poppler tool run on the PDF bytes.
QString popplerOutput(const QString &tool, const QByteArray &pdf, const QStringList &options = {}) {
    // An absent tool gives an empty string, the same as a tool that printed nothing. A caller that
    // checks for text being absent has to look for the tool first, or the check would pass without
    // a document having been read.
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return {};
    // The folder is removed when this function returns, so the tool has to finish before then;
    // waitForFinished() below sees to that.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing flushes the buffered bytes to disk, so the tool started below finds the whole
    // document.
    file.close();
    QProcess process;
    // Options come first and the document after them, the order the poppler tools expect. The "-"
    // that follows for pdftotext takes the place of its output file; without it the text would go
    // to a file beside the document and stdout would stay empty.
    QStringList arguments = options;
    arguments.append(path);
    if (tool == QStringLiteral("pdftotext"))
        arguments.append(QStringLiteral("-")); // text to stdout
    process.start(tool, arguments);
    // After a minute the wait gives up and the function returns whatever has been printed so far,
    // so a hanging tool shows up as missing text in the caller.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// With VALDRIN_KEEP_PDF set to a folder, the document is kept there to be looked at.
void keepForLooking(const QByteArray &pdf, const QString &name) {
    const QString dir = qEnvironmentVariable("VALDRIN_KEEP_PDF");
    if (dir.isEmpty())
        return;
    QFile file(QDir(dir).filePath(name + QStringLiteral(".pdf")));
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

// A report of `rows` data rows with a header, info lines and a summary.
QString report(int rows, const QString &extraRowText = {}) {
    // Two info lines and a blank line come before the header, whose eight columns are the ones
    // narrowReportKeepsItsLayout measures.
    QString text = QStringLiteral("销售统计 - 用户: 张三\n导出时间: 2024-03-05 14:07:09\n\n"
                                  "日期,类型,产品,数量,单位,客户,金额,备注\n");
    // The row number goes into several cells, so one row can be found again: row 1999 has the
    // customer 张三1999号 and the amount 1,1999.00. The amount is quoted because its comma would
    // otherwise start a new column.
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("2024-03-05,销售,尿素,%1,袋,张三%1号,\"1,%1.00\",备注%1\n").arg(i);
    // The extra row comes after all numbered ones, so the last data row an observer sees is the
    // one with the given note. Its text is not quoted, so a comma in it starts another field.
    if (!extraRowText.isEmpty())
        text += QStringLiteral("2024-03-06,销售,磷肥,1,袋,王五,1.00,%1\n").arg(extraRowText);
    // The total row has eight fields like the header, with the amount in the seventh; the count
    // row has two. For 3 rows they read 30.00 and 3, and the extra row is counted in neither.
    text += QStringLiteral("\n总计,,,,,,%1.00,\n记录数,%2\n").arg(rows * 10).arg(rows);
    return text;
}

// Both statements use each date twice, once for goods and once for money, so four dates give eight
// rows; datesAreNeverBroken relies on that when it counts them.
const QStringList statementDates{"2026-12-15", "2026-11-30", "2026-01-05", "2026-10-28"};

// A customer's statement in its export's own CSV: long product names, wide amounts and every
// optional column filled, so the date column gets the narrowest share.
QString customerStatementCsv() {
    QList<Json> rows;
    // The unit is looked up by product name, so the key has to be the same text as the productName
    // of the sales below.
    const QHash<QString, QString> units{{QStringLiteral("高效复合肥料（硫酸钾型）"), QStringLiteral("袋")}};
    for (qsizetype i = 0; i < statementDates.size(); ++i) {
        Sale sale;
        // Sales get the ids 1 to 4 and incomes 10 to 13, so no id occurs twice in the list.
        sale.id = i + 1;
        sale.productName = QStringLiteral("高效复合肥料（硫酸钾型）");
        sale.quantity = 1250.5;
        sale.customerId = 7;
        sale.saleDate = statementDates.at(i);
        // Each sale costs one more than the one before, from 12345678.9 to 12345681.9, so the
        // amounts differ but are equally wide.
        sale.totalSalePrice = 12345678.9 + double(i);
        sale.note = QStringLiteral("送货上门，月底结清");
        rows.append(PartyStatement::saleRow(sale, units));
        Income income;
        income.id = i + 10;
        income.customerId = 7;
        income.incomeDate = statementDates.at(i);
        income.amount = 1234567.8;
        income.discount = 12345.67;
        income.employeeId = 3;
        income.paymentMethod = PaymentMethod::wechat;
        // The map turns employee 3 into a name, which fills one more column and takes width from
        // the dates.
        rows.append(PartyStatement::incomeRow(income, {{3, QStringLiteral("王经理")}}));
    }
    StatementCsv::Input input;
    input.rows = rows;
    // The summary is calculated from the very rows that are exported, so the totals under the
    // table belong to it.
    input.summary = StatementRows::calculateSummary(rows);
    input.partyName = QStringLiteral("王大明");
    input.username = QStringLiteral("李四");
    return StatementCsv::build(input, systemClock());
}

// The supplier's counterpart of customerStatementCsv(): purchases and remittances over the same
// dates, without the unit map and the discount.
QString supplierStatementCsv() {
    QList<Json> rows;
    for (qsizetype i = 0; i < statementDates.size(); ++i) {
        Purchase purchase;
        purchase.id = i + 1;
        purchase.productName = QStringLiteral("高效复合肥料（硫酸钾型）");
        // The sign alternates, 1250.5 for the first purchase and -1250.5 for the second, so the
        // quantity column also has to make room for a minus.
        purchase.quantity = i % 2 ? -1250.5 : 1250.5;
        purchase.supplierId = 3;
        purchase.purchaseDate = statementDates.at(i);
        purchase.totalPurchasePrice = 12345678.9 + double(i);
        purchase.note = QStringLiteral("按合同价结算");
        rows.append(PartyStatement::purchaseRow(purchase, {}));
        Remittance remittance;
        remittance.id = i + 10;
        remittance.supplierId = 3;
        remittance.remittanceDate = statementDates.at(i);
        remittance.amount = 1234567.8;
        remittance.employeeId = 3;
        remittance.paymentMethod = PaymentMethod::bankCard;
        rows.append(PartyStatement::remittanceRow(remittance, {{3, QStringLiteral("王经理")}}));
    }
    StatementCsv::Input input;
    // The supplier side is named twice, here for the export and below for the summary; the two
    // have to agree. The customer statement names it in neither place and takes the defaults.
    input.party = StatementRows::Counterparty::supplier;
    input.rows = rows;
    input.summary = StatementRows::calculateSummary(rows, StatementRows::Counterparty::supplier);
    input.partyName = QStringLiteral("丰收农资");
    input.username = QStringLiteral("李四");
    return StatementCsv::build(input, systemClock());
}

// The font folder of the built application, where the build put the shipped Noto Sans SC files
// (ctest names it, so that this program is the same in every build folder).
const QString shippedFontDir = qEnvironmentVariable("VALDRIN_SHIPPED_FONT_DIR");

// A build on a machine that could not fetch the typeface carries none (the build said so).
bool fontShipped() { return QFile::exists(shippedFontDir + QStringLiteral("/NotoSansSC-Regular.ttf")); }

// The common starting point of the font options. The short timeout keeps a download that gets no
// answer from holding up the run; cases that expect a whole font to arrive raise it.
ChineseFontLoader::Options noSources() {
    ChineseFontLoader::Options options;
    options.timeout = 300ms;
    return options;
}

} // namespace

class TstPdfExport : public QObject {
    Q_OBJECT
private slots:
    // Unnamed, every case of the shipped font would be skipped as if the build carried none.
    void initTestCase() { QVERIFY2(!shippedFontDir.isEmpty(), "VALDRIN_SHIPPED_FONT_DIR is not set: run through ctest"); }

    // Qt Test calls this before each test function and again for each of its data rows, and
    // cleanup() after it, so no row sees the environment of the one before.
    void init() { _env = std::make_unique<TestEnvironment>(); }
    void cleanup() { _env.reset(); }

    void largeReportSpansPagesWithTheHeaderOnce() {
        // 2000 rows force many page breaks, which is where a repeated header or a lost row would
        // show. The installed families are the only font source added.
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        int headers = 0, dataRows = 0, totals = 0, lastPage = 0, headerPage = 0;
        // Counts rows by kind while the document is laid out. The counters are captured by
        // reference, which works because await() returns only when the build has ended, while they
        // are still in scope.
        auto observer = [&](const PdfTableRenderer::Placement &placed) {
            const RowKind kind = placed.kind;
            const int page = placed.page;
            if (kind == RowKind::Header) {
                ++headers;
                headerPage = page;
            }
            // A comparison adds 1 when the kind matches and 0 otherwise.
            dataRows += kind == RowKind::Data;
            totals += kind == RowKind::Total;
            lastPage = std::max(lastPage, page);
        };
        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(report(2000), QStringLiteral("销售统计"),
                                                                     ChineseFontLoader(options), observer));
        QVERIFY(pdf.startsWith("%PDF"));
        keepForLooking(pdf, QStringLiteral("large"));
        QCOMPARE(headers, 1);
        QCOMPARE(headerPage, 1);
        QCOMPARE(dataRows, 2000);
        QCOMPARE(totals, 1); // "总计" as wide as the header: a one-row total table
        // A loose lower bound: 2000 rows on fewer than 20 pages would take more than 100 rows a
        // page, over 1850 pt at the 18.5 pt of a one-line row.
        QVERIFY2(lastPage >= 20, qPrintable(QString::number(lastPage)));

        const QString fonts = popplerOutput(QStringLiteral("pdffonts"), pdf);
        if (fonts.isEmpty())
            QSKIP("pdffonts is not installed");
        // Without assets or downloads the installed TrueType fallback serves both weights, embedded.
        QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("DroidSansFallback\\s.*TrueType.*\\byes\\b"))),
                 qPrintable(fonts));
        QVERIFY2(!fonts.contains(QStringLiteral("NotoSansCJK")), qPrintable(fonts));

        // Row 1999 is the last but one, so finding its cells shows that the text layer reaches the
        // late pages and that the quoted amount stayed in one cell.
        const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf);
        QVERIFY(text.contains(QStringLiteral("张三1999号")));
        QVERIFY(text.contains(QStringLiteral("1,1999.00")));
        QVERIFY(text.contains(QStringLiteral("导出时间: 2024-03-05 14:07:09")));
        QVERIFY(text.contains(QStringLiteral("汇总信息")));
        QVERIFY(text.contains(QStringLiteral("记录数")));
        QCOMPARE(text.count(QStringLiteral("数量")), 1); // the header is not repeated on later pages
    }

    // Search and copy find what was written: common characters, not the Kangxi radicals that share
    // their shapes, and digits beside Latin letters.
    void textLayerReadsBackAsWritten_data() {
        QTest::addColumn<bool>("shipped");
        QTest::newRow("the shipped Noto Sans SC") << true;
        QTest::newRow("the installed fallback") << false;
    }
    void textLayerReadsBackAsWritten() {
        QFETCH(bool, shipped);
        if (shipped && !fontShipped())
            QSKIP("this build carries no Noto Sans SC (scripts/install-fonts.sh could not fetch it)");
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        if (shipped)
            options.assetDirs = {shippedFontDir};
        // The single characters are ones that have a radical of the same shape; the others mix
        // digits, Latin letters, points, hyphens and a slash, where an extracted text could gain a
        // space or lose a sign.
        const QStringList texts{"客户", "金额", "王大明", "户", "用", "日", "行", "门",
                                "50kg/袋", "A1", "500ml", "1.5L", "15-15-15"};
        QString csv = QStringLiteral("日期,客户,产品,规格,金额\n");
        // Each text gets a row of its own in the fourth column, so in the extracted text it stands
        // apart from its neighbours.
        for (const QString &text : texts)
            csv += QStringLiteral("2024-03-05,王大明,复合肥,%1,1.00\n").arg(text);
        const QByteArray pdf =
            await(CsvPdfBuilder::createPdfFromCsv(csv, QStringLiteral("客户金额"), ChineseFontLoader(options)));
        keepForLooking(pdf, QStringLiteral("read-back"));
        const QString read = popplerOutput(QStringLiteral("pdftotext"), pdf);
        // White space is required on both sides. Without it 户 would be found inside 客户, and a text
        // with something stuck to it would still pass. The escape keeps the point in 1.5L from
        // matching any character.
        for (const QString &text : texts)
            QVERIFY2(read.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(text) +
                                                      QStringLiteral("(\\s|$)"))),
                     qPrintable(text + QStringLiteral(" in:\n") + read));
        // The range 2E80 to 2FDF covers the Unicode blocks CJK Radicals Supplement and Kangxi
        // Radicals. For example 用 has to come back as U+7528, not as its lookalike U+2F64.
        for (const QChar c : read)
            QVERIFY2(c.unicode() < 0x2E80 || c.unicode() > 0x2FDF, qPrintable(QStringLiteral("radical in: ") + read));
    }

    // A report whose numbers fit in equal columns keeps the layout it always had: equal columns,
    // the data font at 8 pt, every row and the summary heading in the same place. The places were
    // taken from the renderer before numeric columns could widen, with the installed fallback font.
    void narrowReportKeepsItsLayout() {
        // One placed row as the renderer reports it; the measures are in points and the size is
        // that of the row's font.
        struct Expected {
            RowKind kind;
            double top, height, size;
        };
        // The tops follow from the heights: 84.22 + 23.82 = 108.04 for the first data row, then
        // 18.5 for each one-line row. The second line of the note adds 10.5. The heading starts 20
        // below the table's end at 192.54, and the total row 14 below the heading's: 212.54 + 22.8
        // + 14 = 249.34.
        const QList<Expected> expected{{RowKind::Header, 84.22, 23.82, 9},         {RowKind::Data, 108.04, 18.5, 8},
                                       {RowKind::Data, 126.54, 18.5, 8},           {RowKind::Data, 145.04, 18.5, 8},
                                       {RowKind::Data, 163.54, 29.0, 8}, // a note of two lines, cut
                                       {RowKind::SummaryHeading, 212.54, 22.8, 14}, {RowKind::Total, 249.34, 23.82, 9}};
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        QList<PdfTableRenderer::Placement> placed;
        const QString longNote = QStringLiteral("一段很长的备注文字，需要换到第二行甚至更多行才能写完");
        await(CsvPdfBuilder::createPdfFromCsv(report(3, longNote), QStringLiteral("销售统计"), ChineseFontLoader(options),
                                              [&placed](const PdfTableRenderer::Placement &p) { placed.append(p); }));
        // The sizes are compared first, because the loop below indexes both lists by the same
        // position.
        QCOMPARE(placed.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const PdfTableRenderer::Placement &p = placed.at(i);
            const QString where = QStringLiteral("row %1: top %2 height %3").arg(i).arg(p.top).arg(p.height);
            QCOMPARE(p.kind, expected.at(i).kind);
            QCOMPARE(p.page, 1);
            // The expected places are rounded to two decimals, so a difference below 0.01 counts
            // as equal.
            QVERIFY2(qAbs(p.top - expected.at(i).top) < 0.01 && qAbs(p.height - expected.at(i).height) < 0.01,
                     qPrintable(where));
            QCOMPARE(p.fontPointSize, expected.at(i).size);
            // The heading is a line of text between two tables, so the column check is left to the
            // table rows.
            if (p.kind == RowKind::SummaryHeading)
                continue;
            // Eight columns have nine edges. Equal shares of 515 pt are 64.375 each, so the edges
            // run 0, 64.375, 128.75 and so on up to 515.
            QCOMPARE(p.columnEdges.size(), 9);
            for (qsizetype c = 0; c < 9; ++c)
                QVERIFY2(qAbs(p.columnEdges.at(c) - c * 515.0 / 8) < 0.001, qPrintable(where));
        }
    }

    // "汇总信息" and its rule never stand alone at the foot of a page: when the 总计 table does not
    // fit under them, they start the next page with it. With the installed fallback font, 31 to 35
    // and 72 to 76 rows are the reports whose heading would otherwise be left behind.
    void summaryHeadingStaysWithItsTable_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("moved");
        // With the heights from narrowReportKeepsItsLayout, 30 rows end at 663.04, the heading and
        // its gaps take 56.8 and the total row 23.82, which gives 743.66. One row more makes it
        // 762.16, and the next case expects that not to fit.
        QTest::newRow("30 rows: all on the first page") << 30 << false;
        QTest::newRow("31 rows") << 31 << true;
        QTest::newRow("35 rows") << 35 << true;
        // 35 rows end at 755.54 and a 36th would end at 774.04, so the table itself goes on to
        // page 2. Heading and total follow it there, on the page of the last data row, which does
        // not count as moved.
        QTest::newRow("36 rows: the table already went on") << 36 << false;
        // The same limit one page on: with 35 rows on the first page, 37 are left for the second.
        // They take 684.5, and the 80.62 for heading and total bring it to 765.12, too much again.
        QTest::newRow("72 rows") << 72 << true;
    }
    void summaryHeadingStaysWithItsTable() {
        QFETCH(int, rows);
        QFETCH(bool, moved);
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        int lastDataPage = 0, totalPage = 0;
        // Stays empty when no heading is reported, so that case fails at the check below instead
        // of comparing default values.
        std::optional<PdfTableRenderer::Placement> heading;
        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(
            report(rows), QStringLiteral("销售统计"), ChineseFontLoader(options),
            [&](const PdfTableRenderer::Placement &p) {
                // Rows are reported in the order they are placed, so the last assignment leaves
                // the page on which the data ended.
                if (p.kind == RowKind::Data)
                    lastDataPage = p.page;
                else if (p.kind == RowKind::SummaryHeading)
                    heading = p;
                else if (p.kind == RowKind::Total)
                    totalPage = p.page;
            }));
        QVERIFY(heading);
        QCOMPARE(heading->page, totalPage);
        // A heading counts as moved when it stands on a later page than the last data row; for 36
        // rows both are on page 2, so it has not moved.
        QCOMPARE(heading->page > lastDataPage, moved);
        // A heading that opens a page starts at its very top, without the 20 pt gap it has under a
        // table.
        if (moved)
            QCOMPARE(heading->top, 0.0);

        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
        // The observer counts pages from 1, as pdftotext does, so the number can be passed on
        // unchanged; -f and -l with the same value limit the output to that page.
        const QString page = QString::number(totalPage);
        const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf, {"-f", page, "-l", page});
        QVERIFY2(text.contains(QStringLiteral("汇总信息")) && text.contains(QStringLiteral("总计")), qPrintable(text));
        // The page before must not carry a second copy of the heading. When everything is on page
        // 1 there is no such page to read.
        if (totalPage > 1) {
            const QString before = QString::number(totalPage - 1);
            QVERIFY(!popplerOutput(QStringLiteral("pdftotext"), pdf, {"-f", before, "-l", before})
                         .contains(QStringLiteral("汇总信息")));
        }
    }

    // A text longer than two lines of its cell is cut after the second, and the cut shows: the
    // second line ends with "…".
    void cellTextIsCutAfterTwoLines_data() {
        QTest::addColumn<QString>("longText");
        QTest::addColumn<QString>("shownEnd"); // what the second line ends with
        // Chinese text may break between any two characters, so the second line is filled up to
        // some 长 and the mark follows it directly. The marker at the end of the text must not
        // appear in the document.
        QTest::newRow("chinese") << QStringLiteral("开头") + QString(400, u'长') + QStringLiteral("结尾标记")
                                 << QStringLiteral("长…");
        // Latin text breaks between words, and which word comes last depends on the font's widths,
        // so only the mark itself is expected.
        QTest::newRow("latin words")
            << QStringLiteral("Urea granular fertiliser for spring planting, ").repeated(20) + QStringLiteral("结尾标记")
            << QStringLiteral("…");
    }
    void cellTextIsCutAfterTwoLines() {
        QFETCH(QString, longText);
        QFETCH(QString, shownEnd);
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        double noteRowHeight = 0;
        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(
            report(1, longText), QStringLiteral("销售统计"), ChineseFontLoader(options),
            [&](const PdfTableRenderer::Placement &p) {
                // The extra row comes after the numbered one, so its height overwrites the first
                // and is the one left at the end.
                if (p.kind == RowKind::Data)
                    noteRowHeight = p.height; // the last data row holds the long text
            }));
        keepForLooking(pdf, QStringLiteral("long-cell"));
        QCOMPARE(noteRowHeight, 29.0); // two lines of 8 pt and the padding, as for any two-line cell
        const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        // The first two characters, 开头 or Ur, show that the cell was drawn from its beginning and
        // only the rest was dropped.
        QVERIFY(text.contains(longText.left(2)));
        QVERIFY(!text.contains(QStringLiteral("结尾标记")));
        QCOMPARE(text.count(QStringLiteral("…")), 1);
        // White space right after the mark shows that nothing follows it on its line.
        QVERIFY2(text.contains(QRegularExpression(QRegularExpression::escape(shownEnd) + QStringLiteral("\\s"))),
                 qPrintable(text));
    }

    // Money and quantities are never broken inside or cut: their columns widen to the widest
    // number, the other columns share the rest equally, and when the numbers alone are too wide
    // the data font steps down, not below 6 pt.
    void numbersAreNeverBrokenOrCut_data() {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<bool>("smallerFont");
        // Ten equal columns would be 51.5 pt wide. The amounts here need widened columns, but
        // enough is left over for the text columns to keep the 8 pt font.
        QTest::newRow("10 columns") << QStringLiteral(
            "日期,类型,产品,数量,单位,客户,金额,优惠,付款方式,备注\n"
            "2024-03-05,销售,复合肥,50,袋,王大明,\"1,567,800.00\",0.00,银行卡,老客户\n"
            "2024-03-06,销售,尿素,1200,袋,李四,\"27,013,500.00\",\"1,000.00\",现金,\n"
            "总计,,,1250,,,\"28,581,300.00\",\"1,000.00\",,\n")
                                    << QStringList{"1,567,800.00", "27,013,500.00", "28,581,300.00"} << false;
        // Twelve equal columns would be just under 43 pt. The amounts with a currency sign hold a
        // space, at which an ordinary line break could split them, yet they have to stay whole
        // like the others.
        QTest::newRow("12 columns with the total") << QStringLiteral(
            "日期,类型,产品,数量,单位,客户,供应商,金额,优惠,付款方式,进价,备注\n"
            "2024-03-05,销售,复合肥,500,袋,王大明,丰收农资,\"7,845,000.00\",0,银行卡,¥ 120.50,\n"
            "2024-03-06,销售,复合肥,500,袋,李四,丰收农资,\"7,845,000.00\",-¥ 35.00,现金,¥ 120.50,\n"
            "总计,,,1000,,,,\"15,690,000.00\",-35.00,,,\n")
                                                   << QStringList{"7,845,000.00", "15,690,000.00", "-¥ 35.00",
                                                                  "¥ 120.50"}
                                                   << false;
        // Eight of the ten columns hold a wide amount, so there is little text width to take from
        // and only a smaller font makes the numbers fit.
        QString wide = QStringLiteral("日期,产品,一月,二月,三月,四月,五月,六月,七月,八月\n");
        for (int i = 0; i < 3; ++i)
            wide += QStringLiteral("2024-03-05,尿素") + QStringLiteral(",\"12,345,678.90\"").repeated(8) + u'\n';
        QTest::newRow("numbers alone too wide") << wide << QStringList{"12,345,678.90"} << true;
    }
    void numbersAreNeverBrokenOrCut() {
        QFETCH(QString, csv);
        QFETCH(QStringList, amounts);
        QFETCH(bool, smallerFont);
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        QList<PdfTableRenderer::Placement> rows;
        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(
            csv, QStringLiteral("销售统计"), ChineseFontLoader(options),
            [&rows](const PdfTableRenderer::Placement &p) {
                // The heading belongs to no table, so it is left out of the comparison of columns
                // and heights below.
                if (p.kind != RowKind::SummaryHeading)
                    rows.append(p);
            }));
        keepForLooking(pdf, QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(!rows.isEmpty());
        for (const PdfTableRenderer::Placement &row : rows) {
            QCOMPARE(row.columnEdges, rows.first().columnEdges); // header, data and total share the columns
            // However the widths are shared out, the table still ends at the full 515 pt: widening
            // one column takes from the others, never from the margin.
            QVERIFY(qAbs(row.columnEdges.last() - 515.0) < 0.01);
            if (row.kind == RowKind::Data) {
                // Where the numbers fit, the size has to be exactly 8; where they do not, it has
                // to be below 8 but not below 6.
                QVERIFY2(smallerFont ? row.fontPointSize < 8 && row.fontPointSize >= 6 : row.fontPointSize == 8,
                         qPrintable(QString::number(row.fontPointSize)));
                // Position 0 is the header, so position 1 is the first data row and the measure
                // for the others; a number wrapped in a single row would make that row higher.
                QCOMPARE(row.height, rows.at(1).height); // every number on one line
            }
        }
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
        const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf);
        // The amount has to stand between white space. One broken over two lines, or cut at its
        // end, would not match.
        for (const QString &amount : amounts)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(amount) +
                                                      QStringLiteral("(\\s|$)"))),
                     qPrintable(amount + QStringLiteral(" in:\n") + text));
        if (!smallerFont) // there the few text columns left are narrow and may be cut
            QVERIFY(!text.contains(QStringLiteral("…")));
    }

    // A date is never broken across lines either: in both statements, beside wide amounts and
    // long names, every date reads back whole and every data row is one line high.
    void datesAreNeverBroken_data() {
        QTest::addColumn<QString>("csv");
        QTest::newRow("customer statement") << customerStatementCsv();
        QTest::newRow("supplier statement") << supplierStatementCsv();
    }
    void datesAreNeverBroken() {
        QFETCH(QString, csv);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (scripts/install-deps.sh installs poppler-utils)");
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(csv, QStringLiteral("对账单"), ChineseFontLoader(options)));
        keepForLooking(pdf, QString::fromUtf8(QTest::currentDataTag()));
        const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf);
        // A date occurs on one goods row and one money row, so two whole matches are the least.
        // One broken after a hyphen, such as 2026-12- and 15, would not match. More than two are
        // accepted, as a date may also stand outside the table.
        for (const QString &date : statementDates)
            QVERIFY2(text.count(QRegularExpression(QStringLiteral("(^|\\s)") + date + QStringLiteral("(\\s|$)"))) >= 2,
                     qPrintable(date + QStringLiteral(" in:\n") + text));
    }

    void textWithoutATableStillGivesADocument() {
        ChineseFontLoader::Options options = noSources();
        options.systemFamilies = FontDefaults::systemFamilies;
        // Counts everything placed except the summary heading, so 0 means that neither a header
        // nor a data or total row was drawn.
        int rows = 0;
        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(
            QStringLiteral("客户: 李四\n只有一行\n汇总统计\n记录数,0\n"), QStringLiteral("空报表"), ChineseFontLoader(options),
            [&rows](const PdfTableRenderer::Placement &placed) { rows += placed.kind != RowKind::SummaryHeading; }));
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(rows, 0);
        const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        // The title, the value of the info line and both summary lines have to be there; the loose
        // line 只有一行 is expected to be left out, as checked below.
        for (const QString &expected : {QStringLiteral("空报表"), QStringLiteral("李四"), QStringLiteral("汇总统计"),
                                        QStringLiteral("记录数")})
            QVERIFY2(text.contains(expected), qPrintable(expected));
        QVERIFY(!text.contains(QStringLiteral("只有一行")));
    }

    void fontsFromTheAssetFolder() {
        FakeBusinessServer server;
        server.start(0);
        QTemporaryDir assets;
        // The loader finds asset files by name, so DejaVu faces are copied under the Noto names. A
        // DejaVu name in the finished PDF then proves that the folder was used and not an
        // installed family.
        QVERIFY(QFile::copy(dejaVuRegular, assets.filePath(QStringLiteral("NotoSansSC-Regular.ttf"))));
        QVERIFY(QFile::copy(dejaVuBold, assets.filePath(QStringLiteral("NotoSansSC-Bold.ttf"))));
        ChineseFontLoader::Options options = noSources();
        // The folders are tried in order and one that does not exist is passed over. Installed
        // families and a download address are offered too, so the case also shows that the assets
        // come first.
        options.assetDirs = {QStringLiteral("/nonexistent"), assets.path()};
        options.systemFamilies = FontDefaults::systemFamilies;
        options.fontUrl = server.baseUrl() + QStringLiteral("/fonts/all.ttf");

        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(QStringLiteral("产品,数量\nUrea,1\n"),
                                                                     QStringLiteral("Report"), ChineseFontLoader(options)));
        QVERIFY(pdf.startsWith("%PDF"));
        QVERIFY(server.requests().isEmpty());
        const QString fonts = popplerOutput(QStringLiteral("pdffonts"), pdf);
        if (fonts.isEmpty())
            QSKIP("pdffonts is not installed");
        // The space after DejaVuSans matters: without it the bold face's name would satisfy both
        // checks and a missing regular face would go unnoticed.
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSans ")) && fonts.contains(QStringLiteral("DejaVuSans-Bold")),
                 qPrintable(fonts));
    }

    // The shipped files are read in the background from program start; the export's load takes
    // what that reading gives. A file that holds no font is passed over for the next folder.
    void shippedFontsReadInTheBackground() {
        QTemporaryDir damaged;
        QTemporaryDir assets;
        for (const char *name : {"NotoSansSC-Regular.ttf", "NotoSansSC-Bold.ttf"}) {
            QFile broken(damaged.filePath(QLatin1String(name)));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not a font");
        }
        QVERIFY(QFile::copy(dejaVuRegular, assets.filePath(QStringLiteral("NotoSansSC-Regular.ttf"))));
        QVERIFY(QFile::copy(dejaVuBold, assets.filePath(QStringLiteral("NotoSansSC-Bold.ttf"))));
        // Fonts read by earlier cases in this process would otherwise answer the load, and the
        // damaged folder would not be looked at.
        ChineseFontLoader::forgetLoadedFontsForTests();
        ChineseFontLoader::Options options = noSources();
        options.assetDirs = {damaged.path(), assets.path()};
        // The same list goes to the background reading and to the loader, so that the load asks
        // for just what is being read. It comes before the first load, as at program start.
        ChineseFontLoader::startLoadingShippedFonts(options.assetDirs);
        const ChineseFontLoader loader(options);
        const LoadedFont regular = await(loader.load(false));
        const LoadedFont bold = await(loader.load(true));
        QCOMPARE(regular.font().family(), QStringLiteral("DejaVu Sans"));
        // The weight is what tells the two faces apart here, since only the regular one's family
        // name is compared.
        QCOMPARE(bold.font().weight(), QFont::Bold);
        // The font has to be registered with Qt as well, or text drawn with this family would fall
        // back to another one.
        QVERIFY(QFontDatabase::families().contains(bold.font().family()));
    }

    // With the font at hand no download is tried, so a missing or filtered network costs nothing:
    // the shipped files first, then an installed family, both download addresses on a closed port.
    void noDownloadWhileAFontIsAtHand_data() {
        QTest::addColumn<bool>("shipped");
        QTest::addColumn<QStringList>("embedded"); // names pdffonts lists, embedded
        QTest::newRow("the shipped asset") << true << QStringList{"NotoSansSC-Regular", "NotoSansSC-Bold"};
        QTest::newRow("no asset: the installed family") << false << QStringList{"DroidSansFallback"};
    }
    void noDownloadWhileAFontIsAtHand() {
        QFETCH(bool, shipped);
        QFETCH(QStringList, embedded);
        if (shipped && !fontShipped())
            QSKIP("this build carries no Noto Sans SC (scripts/install-fonts.sh could not fetch it)");
        ChineseFontLoader::Options options = noSources();
        // The row without the asset names a folder that does not exist, so the loader has to go on
        // to the installed families.
        options.assetDirs = {shipped ? shippedFontDir : QStringLiteral("/nonexistent")};
        options.systemFamilies = FontDefaults::systemFamilies;
        // A closed port refuses the connection, so an attempted download could not supply a font;
        // the counter below would still show that it had been started.
        options.fontUrl = closedPortUrl() + QStringLiteral("/all.ttf");
        options.weightFontUrl = closedPortUrl() + QStringLiteral("/{weight}.ttf");
        int downloads = 0;
        options.onDownload = [&downloads](const FontDownloadProgress &) { ++downloads; };

        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(report(3), QStringLiteral("销售统计"),
                                                                     ChineseFontLoader(options)));
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(downloads, 0);
        keepForLooking(pdf, QString::fromUtf8(QTest::currentDataTag()));
        const QString fonts = popplerOutput(QStringLiteral("pdffonts"), pdf);
        if (fonts.isEmpty())
            QSKIP("pdffonts is not installed");
        for (const QString &name : embedded)
            QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("\\b") + name +
                                                       QStringLiteral("\\s.*TrueType.*\\byes\\b"))),
                     qPrintable(name + QStringLiteral(" in:\n") + fonts));
    }

    // A download that stalls can be stopped: the cancel ends it at once, nothing further is
    // tried, and the failure says it was cancelled.
    void stalledDownloadCanBeCancelled() {
        // Accepts connections but sends nothing, so the first download neither fails nor ends by
        // itself. The second server stands ready to record whether the next address is tried.
        SilentServer silent;
        FakeBusinessServer server;
        server.start(0);
        ChineseFontLoader::Options options = noSources();
        options.assetDirs = {QStringLiteral("/nonexistent")};
        options.fontUrl = silent.baseUrl() + QStringLiteral("/all.ttf");
        options.weightFontUrl = server.baseUrl() + QStringLiteral("/fonts/{weight}.ttf");
        // Twice the 30 seconds allowed below, so an end within that limit comes from the cancel
        // and not from the timeout.
        options.timeout = 60s;
        options.cancelCheckInterval = 5ms;
        QList<FontDownloadProgress> reports;
        options.onDownload = [&reports](const FontDownloadProgress &progress) { reports.append(progress); };
        // The user cancels once the stalled connection is open.
        QTimer cancel;
        // The cancel goes through this function's options after the loader was built from them, so
        // the case depends on both sharing one cancel state. Waiting for a connection makes sure
        // that a running download is stopped, not one that has yet to begin.
        QObject::connect(&cancel, &QTimer::timeout, &silent, [&silent, &options] {
            if (silent.connectionCount() > 0)
                options.cancel.cancel();
        });
        // The timer repeats each millisecond and fires only while the wait below runs the event
        // loop; further calls after the first cancel change nothing that is checked.
        cancel.start(1);

        QElapsedTimer timer;
        timer.start();
        const ApiError error = errorOf(ChineseFontLoader(options).load(false));
        QCOMPARE(error.errorCode, ChineseFontLoader::cancelledCode);
        QCOMPARE(error.message, QStringLiteral("已取消下载中文字体，PDF 未导出"));
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(server.requests().isEmpty()); // the second address is not tried
        QCOMPARE(reports.size(), 1);          // shown as waiting from the start, before any byte
        // Addresses are counted from 1, the first being fontUrl.
        QCOMPARE(reports.first().address, 1);
        QCOMPARE(reports.first().received, 0);
        QVERIFY(!reports.first().bold);
    }

    void fontsDownloadedWhenAssetsAreMissing_data() {
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QStringList>("paths");
        // The file is requested once for each weight, although both requests name the same
        // address.
        QTest::newRow("first address serves both weights") << 200 << QStringList{"/fonts/all.ttf", "/fonts/all.ttf"};
        // The {weight} in the second address becomes 400 for the regular font and 700 for the bold
        // one. The bold font starts over at the first address, even though that has just failed
        // for the regular one.
        QTest::newRow("second address per weight")
            << 404 << QStringList{"/fonts/all.ttf", "/fonts/400.ttf", "/fonts/all.ttf", "/fonts/700.ttf"};
    }
    void fontsDownloadedWhenAssetsAreMissing() {
        QFETCH(int, firstStatus);
        QFETCH(QStringList, paths);
        FakeBusinessServer server;
        server.start(0);
        const QByteArray font = fileBytes(downloadedFont);
        // Stops here when the font file is not installed; with an empty body the downloads would
        // fail for a reason that has nothing to do with this case.
        QVERIFY(!font.isEmpty());
        // With -1 the reply stands for repeated requests, which this path needs because each
        // weight asks for it. The two per-weight paths are asked for once at most.
        server.script("GET", QStringLiteral("/fonts/all.ttf"), FakeReply::raw(firstStatus, font, "font/ttf"), -1);
        server.script("GET", QStringLiteral("/fonts/400.ttf"), FakeReply::raw(200, font, "font/ttf"));
        server.script("GET", QStringLiteral("/fonts/700.ttf"), FakeReply::raw(200, font, "font/ttf"));
        ChineseFontLoader::Options options = noSources();
        options.assetDirs = {QStringLiteral("/nonexistent")};
        options.fontUrl = server.baseUrl() + QStringLiteral("/fonts/all.ttf");
        options.weightFontUrl = server.baseUrl() + QStringLiteral("/fonts/{weight}.ttf");
        // A whole font file has to arrive, which the 300 ms of noSources() might not allow on a
        // busy machine.
        options.timeout = 10s;
        QList<FontDownloadProgress> reports;
        options.onDownload = [&reports](const FontDownloadProgress &progress) { reports.append(progress); };

        const QByteArray pdf = await(CsvPdfBuilder::createPdfFromCsv(QStringLiteral("产品,数量\n尿素,1\n"),
                                                                     QStringLiteral("库存"), ChineseFontLoader(options)));
        QVERIFY(pdf.startsWith("%PDF"));
        QStringList requested;
        for (const FakeRequest &request : server.requests())
            requested.append(request.path);
        // The whole list is compared in order, so an extra attempt or a changed sequence fails as
        // surely as a missing one.
        QCOMPARE(requested, paths);
        // Each weight's download is shown from its start to its last byte, at the address it comes from.
        for (const bool bold : {false, true}) {
            // Reports of both weights arrive in one list and are separated by their flag, keeping
            // their order, so first and last are the start and the end of one weight's download.
            QList<FontDownloadProgress> weight;
            for (const FontDownloadProgress &progress : reports)
                if (progress.bold == bold)
                    weight.append(progress);
            // At least the opening report with 0 bytes and the closing one with the full size; how
            // many come between depends on how the data arrives.
            QVERIFY(weight.size() >= 2);
            QCOMPARE(weight.first().received, 0);
            QCOMPARE(weight.last().received, font.size());
            QCOMPARE(weight.last().total, font.size());
            // When the first address answers 404, the final report has to name the second, the one
            // the bytes really came from.
            QCOMPARE(weight.last().address, firstStatus == 200 ? 1 : 2);
        }
        const QString fonts = popplerOutput(QStringLiteral("pdffonts"), pdf);
        if (fonts.isEmpty())
            QSKIP("pdffonts is not installed");
        QVERIFY2(fonts.contains(QStringLiteral("DejaVuSerif")), qPrintable(fonts));
    }

    void noFontGivesTheFailureText_data() {
        QTest::addColumn<FakeReply>("first");
        QTest::addColumn<FakeReply>("second");
        QTest::newRow("both not found") << FakeReply::raw(404, "missing") << FakeReply::raw(404, "missing");
        // The silent address ends only through the 300 ms timeout, after which the second one
        // still has to be tried.
        QTest::newRow("first silent, second not found") << FakeReply::silence() << FakeReply::raw(404, "");
        // A status of 200 is not enough: an empty body counts as a failure and leads on to the
        // next address.
        QTest::newRow("empty bodies") << FakeReply::raw(200, "") << FakeReply::raw(200, "");
        // The same for a body that is no font, such as an error page sent with status 200.
        QTest::newRow("not font data") << FakeReply::raw(200, "<html>no</html>") << FakeReply::silence();
    }
    void noFontGivesTheFailureText() {
        QFETCH(FakeReply, first);
        QFETCH(FakeReply, second);
        FakeBusinessServer server;
        server.start(0);
        // No installed families are offered and the asset folder does not exist, so these two
        // scripted replies decide the outcome.
        server.script("GET", QStringLiteral("/fonts/all.ttf"), first, -1);
        server.script("GET", QStringLiteral("/fonts/400.ttf"), second, -1);
        ChineseFontLoader::Options options = noSources();
        options.assetDirs = {QStringLiteral("/nonexistent")};
        options.fontUrl = server.baseUrl() + QStringLiteral("/fonts/all.ttf");
        options.weightFontUrl = server.baseUrl() + QStringLiteral("/fonts/{weight}.ttf");

        QElapsedTimer timer;
        timer.start();
        // The loader's failure has to come through the whole PDF build as an ApiError with its
        // message unchanged, since that is the text compared below.
        try {
            await(CsvPdfBuilder::createPdfFromCsv(QStringLiteral("产品,数量\n尿素,1\n"), QStringLiteral("库存"),
                                                  ChineseFontLoader(options)));
            QFAIL("the build should fail");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, QStringLiteral("无法加载中文字体，PDF 导出失败。请将字体文件放到 assets/fonts/ 目录。"));
        }
        // The loader's own limit, not the default minutes: room for a loaded machine.
        QVERIFY(timer.elapsed() < 15000);
        QStringList requested;
        for (const FakeRequest &request : server.requests())
            requested.append(request.path);
        QCOMPARE(requested, (QStringList{"/fonts/all.ttf", "/fonts/400.ttf"})); // the bold font is not tried
    }

    // Font downloads follow redirects within the rules: to https addresses or within the same
    // loopback origin, a few hops at most, without credentials, and no file past the size limit.
    void fontDownloadRedirectsAndLimits_data() {
        QTest::addColumn<QString>("location"); // "-": no redirect; "other": a second server over plain http
        QTest::addColumn<qint64>("slack");     // the size limit minus the font's size
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("loads");
        // With a slack of 0 the limit equals the font's size, so a file of exactly that size still
        // loads. The two requests are the original and the redirected one.
        QTest::newRow("one redirect in the origin") << "/fonts/real.ttf" << qint64(0) << 2 << true;
        // Only the first server's requests are counted, so 1 means that the redirect was received
        // and not followed.
        QTest::newRow("redirect to another http origin") << "other" << qint64(0) << 1 << false;
        // The path redirects to itself: the first request and five redirects make 6, and then the
        // loader gives up.
        QTest::newRow("redirect loop") << "/fonts/all.ttf" << qint64(0) << 6 << false;
        // The limit is one byte below the font's size, so together with the first row this pins it
        // to the byte.
        QTest::newRow("file past the limit") << "-" << qint64(-1) << 1 << false;
    }
    void fontDownloadRedirectsAndLimits() {
        QFETCH(QString, location);
        QFETCH(qint64, slack);
        QFETCH(int, requests);
        QFETCH(bool, loads);
        FakeBusinessServer server;
        FakeBusinessServer other;
        QVERIFY(server.start() != 0 && other.start() != 0);
        const QByteArray font = fileBytes(downloadedFont);
        // The font really is available at both redirect targets, so a failed load comes from the
        // loader's rules and not from a missing file.
        server.script("GET", QStringLiteral("/fonts/real.ttf"), FakeReply::raw(200, font, "font/ttf"), -1);
        other.script("GET", QStringLiteral("/real.ttf"), FakeReply::raw(200, font, "font/ttf"), -1);
        if (location == QLatin1String("-")) {
            server.script("GET", QStringLiteral("/fonts/all.ttf"), FakeReply::raw(200, font, "font/ttf"), -1);
        } else {
            FakeReply redirect = FakeReply::raw(302, "");
            const QString target = location == QLatin1String("other") ? other.baseUrl() + QStringLiteral("/real.ttf") : location;
            redirect.extraHeaders.append(qMakePair(QByteArray("Location"), target.toUtf8()));
            server.script("GET", QStringLiteral("/fonts/all.ttf"), redirect, -1);
        }
        // Signs in first, so there is a token that could be sent along; otherwise the check for an
        // Authorization header at the end would pass without proving anything.
        ApiService::instance().setToken(QStringLiteral("secret-token"));
        ChineseFontLoader::Options options = noSources();
        options.assetDirs = {QStringLiteral("/nonexistent")};
        options.fontUrl = server.baseUrl() + QStringLiteral("/fonts/all.ttf");
        options.maxFontBytes = font.size() + slack;
        options.timeout = 10s;

        const ChineseFontLoader loader(options);
        // Both outcomes end in a check of the expected one: a load that succeeds must have been
        // meant to, and so must one that throws.
        try {
            const LoadedFont loaded = await(loader.load(false));
            QVERIFY(loads);
            // The family name shows that the bytes received were read as the served font.
            QCOMPARE(loaded.font().family(), QStringLiteral("DejaVu Serif"));
        } catch (const ApiError &e) {
            QVERIFY2(!loads, qPrintable(e.message));
            QCOMPARE(e.errorCode, ChineseFontLoader::failureCode);
        }
        QCOMPARE(server.requests().size(), requests);
        // The other server must not even be contacted, so the target is judged before a request
        // goes out.
        QVERIFY(other.requests().isEmpty());
        for (const FakeRequest &request : server.requests())
            QVERIFY(!request.hasHeader("Authorization"));
    }

private:
    // Set by init() and released by cleanup(), so it exists just while a case runs.
    std::unique_ptr<TestEnvironment> _env;
};

// Needs the variant with a GUI application, because QFontDatabase and QFont do not work without
// one.
QTEST_MAIN(TstPdfExport)
#include "tst_pdf_export.moc"
