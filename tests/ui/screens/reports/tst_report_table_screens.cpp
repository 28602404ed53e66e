// The four report table screens built straight from fixtures: cells and their colours, the
// summary bands, the empty state, the CSV texts byte for byte with their base names, the
// export action through the export service, and a table of 10,000 records.

#include "export_fakes.h"
#include "exporting/export_service.h"
#include "screens/reports/report_table_screen.h"
#include "services/preferences.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The moment that fixedClock gives out, in local time. The CSV tests expect it literally as
// 2024-06-01 10:00:00, so a change here must be made in those texts too.
const QDateTime kNow(QDate(2024, 6, 1), QTime(10, 0, 0));

// Turns kNow into a system_clock time point through its milliseconds since the epoch and captures
// the result by value. However often the clock is asked, the answer is the same, so two CSV texts
// made at different times can be compared whole.
Clock fixedClock() {
    const auto now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kNow.toMSecsSinceEpoch()));
    return [now] { return now; };
}

// The same product name occurs twice with different units, and the tests expect 袋, so the first
// match must win. kParties does the same with id 1: rows must read 张三, not 重名.
const QList<Json> kProducts{{{"name", "尿素"}, {"unit", "袋"}}, {{"name", "尿素"}, {"unit", "吨"}}};
const QList<Json> kParties{{{"id", 1}, {"name", "张三"}}, {{"id", 1}, {"name", "重名"}}};
const QList<Party> kPartyModels{Party{1, 0, QStringLiteral("张三"), {}, {}, {}}};

// The braces fill the values by position: records, parties, products, quantity, amount, then four
// empty filters (product, party, start, end) and the party models. Quantity and amount are totals
// handed in by the caller and need not agree with the records, as the 10,000-record test shows by
// passing 0 for both.
SupplierReportTableValues purchases(QList<Json> records, double quantity, double amount) {
    return {std::move(records), kParties, kProducts, quantity, amount, {}, {}, {}, {}, kPartyModels};
}
CustomerReportTableValues customerValues(QList<Json> records, double quantity, double amount) {
    return {std::move(records), kParties, kProducts, quantity, amount, {}, {}, {}, {}, kPartyModels};
}

// Collects the display text of one row. A cell that holds no value becomes an empty string, so it
// still takes its place in the expected list.
QStringList rowTexts(const QAbstractItemModel *model, int row) {
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->index(row, c).data().toString();
    return out;
}
// A cell without a foreground colour yields an invalid QColor, which equals neither kRed nor
// kGreen, so a missing colour fails the comparison.
QColor colourAt(const QAbstractItemModel *model, int row, int column) {
    return model->index(row, column).data(Qt::ForegroundRole).value<QColor>();
}

// Both colours come from the model's own mapping, so the tests pin which tone a cell gets and not
// its exact shade. They are set during static initialisation, so toneColour has to work without an
// application object.
const QColor kRed = ReportTableModel::toneColour(RecordReportTable::Tone::red);
const QColor kGreen = ReportTableModel::toneColour(RecordReportTable::Tone::green);

} // namespace

// Most tests build a screen or a bare RecordReportTable from in-memory records and compare it with
// literal texts, while the export and large-table tests also place their screen in the shared
// window. QtTest calls init and cleanup around each test function and each data row, so a test
// starts with a new window and leaves no export environment behind.
class TstReportTableScreens : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(_prefs.isValid());
        // The switch to the temporary file must come before setString, or the user name would be
        // written to whatever store was in use before. exportAction relies on this name in the
        // exported title line.
        Preferences::useFileForTests(_prefs.filePath(QStringLiteral("prefs.ini")));
        Preferences::instance().setString(QStringLiteral("current_username"), QStringLiteral("李四"));
        _window = std::make_unique<QWidget>();
        _window->resize(1000, 700);
        // A layout constructed with a widget installs itself there and is owned by it, which is
        // why the pointer isn't kept. Tests reach it through _window->layout().
        new QVBoxLayout(_window.get());
        _window->show();
    }
    // Runs after failed tests as well. The window goes first, so the screens it owns are destroyed
    // while the export environment of the test is still in place.
    void cleanup() {
        _window.reset();
        ExportService::resetEnvironmentForTests();
    }

    // For purchases the sign of the quantity decides the type: -3 reads 退货 and 2.5 reads 采购, and
    // the records carry no type field. Supplier 9 isn't among the parties and falls back to 未知供应商,
    // and a null note becomes an empty cell.
    void purchaseReturnAndPurchase() {
        PurchaseTableScreen screen(purchases({{{"purchaseDate", "2024-05-01"}, {"productName", "尿素"}, {"quantity", -3},
                                                {"supplierId", 1}, {"totalPurchasePrice", -45}, {"note", nullptr}},
                                               {{"purchaseDate", "2024-05-02"}, {"productName", "尿素"}, {"quantity", 2.5},
                                                {"supplierId", 9}, {"totalPurchasePrice", 100}, {"note", "x"}}},
                                              -0.5, 55),
                                   fixedClock());
        // Stays attached to the model for the rest of the test and reports any breach of the item
        // model rules as a test failure.
        QAbstractItemModelTester tester(screen.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // On screen the amount has the opposite sign of the record: a return of -45 shows as
        // +¥45.00 and a purchase of 100 as -¥100.00.
        QCOMPARE(rowTexts(screen.model(), 0),
                 (QStringList{"2024-05-01", "退货", "尿素", "-3", "袋", "张三", "+¥45.00", ""}));
        QCOMPARE(rowTexts(screen.model(), 1),
                 (QStringList{"2024-05-02", "采购", "尿素", "2.5", "袋", "未知供应商", "-¥100.00", "x"}));
        QVERIFY(screen.model()->index(0, 1).data(ReportTableModel::BadgeRole).toBool());
        QCOMPARE(colourAt(screen.model(), 0, 3), kRed);
        QCOMPARE(colourAt(screen.model(), 0, 6), kRed);
        QCOMPARE(colourAt(screen.model(), 1, 3), kGreen);
        QCOMPARE(colourAt(screen.model(), 1, 6), kGreen);
        QVERIFY(screen.model()->index(1, 6).data(ReportTableModel::BoldRole).toBool());
        const QString text = screen.table().csvText(QStringLiteral("u"), fixedClock());
        // The CSV keeps the sign of the record, so the return that shows as +¥45.00 is written as
        // -45.00. The line feeds on both sides make this a match on a whole line.
        QVERIFY(text.contains(QStringLiteral("\n2024-05-01,退货,尿素,-3,袋,张三,-45.00,\n")));
        QVERIFY(text.contains(QStringLiteral("\n2024-05-02,采购,尿素,2.5,袋,未知供应商,100.00,x\n")));
        // The totals passed in match the rows: -3 + 2.5 = -0.5 and -45 + 100 = 55. The quantity
        // keeps its sign, while the amount is turned round as in the cells.
        QCOMPARE(_label(&screen, "summaryValue1"), QStringLiteral("-0.5"));
        QCOMPARE(_label(&screen, "summaryValue2"), QStringLiteral("-¥55.00"));
    }

    // Here the type field decides, not the sign of the quantity. A sale of 10 shows as -10 and a
    // return of 2 as +2, while the money goes the other way, +¥100.00 and -¥20.00. The second
    // record also covers gaps: 磷肥 isn't in the product list, so its unit is empty, a null customer
    // reads 未知客户, and the absent note is blank.
    void totalSalesSaleAndReturn() {
        TotalSalesTableScreen screen(
            customerValues({{{"date", "2024-05-01"}, {"type", "销售"}, {"productName", "尿素"}, {"quantity", 10},
                             {"customerId", 1}, {"totalPrice", 100}, {"note", ""}},
                            {{"date", "2024-05-02"}, {"type", "退货"}, {"productName", "磷肥"}, {"quantity", 2},
                             {"customerId", nullptr}, {"totalPrice", 20}}},
                           -8, 80),
            fixedClock());
        QCOMPARE(rowTexts(screen.model(), 0), (QStringList{"2024-05-01", "销售", "尿素", "-10", "袋", "张三", "+¥100.00", ""}));
        QCOMPARE(rowTexts(screen.model(), 1), (QStringList{"2024-05-02", "退货", "磷肥", "+2", "", "未知客户", "-¥20.00", ""}));
        QCOMPARE(colourAt(screen.model(), 0, 3), kGreen);
        QCOMPARE(colourAt(screen.model(), 1, 6), kRed);
        QCOMPARE(_label(&screen, "summaryLabel1"), QStringLiteral("净销量"));
        // The net quantity is shown as passed in, -8 for -10 + 2, and is green although it is
        // negative. The amount of 80 is 100 - 20 and gains a plus sign here, but not in the CSV
        // below.
        QCOMPARE(_label(&screen, "summaryValue1"), QStringLiteral("-8"));
        QVERIFY(_labelStyle(&screen, "summaryValue1").contains(kGreen.name()));
        QCOMPARE(_label(&screen, "summaryValue2"), QStringLiteral("+¥80.00"));
        QVERIFY(_labelStyle(&screen, "summaryValue2").contains(kGreen.name()));
        const QString text = screen.table().csvText(QStringLiteral("u"), fixedClock());
        QVERIFY(text.endsWith(QStringLiteral("\n总计,,,,,\n记录数,2\n净销量,-8\n净销售额,80.00\n")));
        QVERIFY(text.contains(QStringLiteral("\n2024-05-01,销售,尿素,-10,袋,张三,100.00,\n")));
        QVERIFY(text.contains(QStringLiteral("\n2024-05-02,退货,磷肥,+2,,未知客户,-20.00,\n")));
    }

    // Each screen's whole text: a note with a comma and one with a line break are quoted,
    // everything else stands as it is; whole quantities without decimals; the filter lines.
    void csvTexts_data() {
        // The kind travels as an int and is cast back to RecordReportTable::Kind in csvTexts.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("baseName");
        // The two lines that follow the title in all four texts. Being a QString, it also lets the
        // literals on either side be joined with +.
        const QString head = "导出时间: 2024-06-01 10:00:00\n筛选产品: 尿素\n";
        // The second record gives its quantity as the text "2.5" and has no total, hence 2.5 and
        // 0.00. Customer 5 is unknown in the row, while the filter on customer 1 still reads 张三.
        QTest::newRow("sales") << int(RecordReportTable::Kind::sales)
                               << "销售统计 - 用户: 李四\n" + head +
                                      "筛选客户: 张三\n日期范围: 2024-05-01 至 2024-05-31\n\n"
                                      "日期,产品,数量,单位,客户,总售价,备注\n"
                                      "2024-05-01,尿素,5,袋,张三,100.00,\"a,b\"\n"
                                      "2024-05-02,尿素,2.5,袋,未知客户,0.00,\"行一\n行二\"\n"
                                      "\n总计,,,,,\n记录数,2\n总数量,7.5\n总售价,100.00\n"
                               << "尿素_张三_销售统计";
        QTest::newRow("returns") << int(RecordReportTable::Kind::returns)
                                 << "退货统计 - 用户: 李四\n" + head +
                                        "筛选客户: 张三\n日期范围: 2024-05-01 至 2024-05-31\n\n"
                                        "日期,产品,数量,单位,客户,总退款,备注\n"
                                        "2024-05-01,尿素,5,袋,张三,100.00,\"a,b\"\n"
                                        "2024-05-02,尿素,2.5,袋,未知客户,0.00,\"行一\n行二\"\n"
                                        "\n总计,,,,,\n记录数,2\n总数量,7.5\n总退款,100.00\n"
                                 << "尿素_张三_退货统计";
        // Both records carry the type 销售, yet the rows must read 采购: the purchase table ignores
        // that field and goes by the positive quantity.
        QTest::newRow("purchases") << int(RecordReportTable::Kind::purchases)
                                   << "采购统计 - 用户: 李四\n" + head +
                                          "筛选供应商: 张三\n日期范围: 2024-05-01 至 2024-05-31\n\n"
                                          "日期,类型,产品,数量,单位,供应商,总进价,备注\n"
                                          "2024-05-01,采购,尿素,5,袋,张三,100.00,\"a,b\"\n"
                                          "2024-05-02,采购,尿素,2.5,袋,未知供应商,0.00,\"行一\n行二\"\n"
                                          "\n总计,,,,,,\n记录数,2\n净数量,7.5\n总进价,100.00\n"
                                   << "尿素_张三_采购统计";
        // The rows negate the quantities to -5 and -2.5, but the summary prints the passed total
        // of 7.5 unchanged. It is not a sum of the printed rows.
        QTest::newRow("total sales") << int(RecordReportTable::Kind::totalSales)
                                     << "销售汇总 - 用户: 李四\n" + head +
                                            "筛选客户: 张三\n日期范围: 2024-05-01 至 2024-05-31\n\n"
                                            "日期,类型,产品,数量,单位,客户,总金额,备注\n"
                                            "2024-05-01,销售,尿素,-5,袋,张三,100.00,\"a,b\"\n"
                                            "2024-05-02,销售,尿素,-2.5,袋,未知客户,0.00,\"行一\n行二\"\n"
                                            "\n总计,,,,,\n记录数,2\n净销量,7.5\n净销售额,100.00\n"
                                     << "尿素_张三_销售汇总";
    }
    void csvTexts() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QFETCH(QString, baseName);
        const auto k = RecordReportTable::Kind(kind);
        // Each kind reads its date, party and total under its own field names. Only the names for
        // the kind under test go into the records, so a table that looked up another kind's field
        // would lose the date, the name or the amount and fail the comparison.
        const char *dateKey = k == RecordReportTable::Kind::sales       ? "saleDate"
                              : k == RecordReportTable::Kind::returns   ? "returnDate"
                              : k == RecordReportTable::Kind::purchases ? "purchaseDate"
                                                                  : "date";
        const char *partyKey = k == RecordReportTable::Kind::purchases ? "supplierId" : "customerId";
        const char *totalKey = k == RecordReportTable::Kind::sales       ? "totalSalePrice"
                               : k == RecordReportTable::Kind::returns   ? "totalReturnPrice"
                               : k == RecordReportTable::Kind::purchases ? "totalPurchasePrice"
                                                                   : "totalPrice";
        // The filters only supply the header lines and the base name here; the totals 7.5 and 100
        // are given, not worked out by the test.
        ReportTableData data{{{{dateKey, "2024-05-01"}, {"type", "销售"}, {"productName", "尿素"}, {"quantity", 5.0},
                               {partyKey, 1}, {totalKey, 100}, {"note", "a,b"}},
                              {{dateKey, "2024-05-02"}, {"type", "销售"}, {"productName", "尿素"}, {"quantity", "2.5"},
                               {partyKey, 5}, {"note", "行一\n行二"}}},
                             kParties, kProducts, 7.5, 100, QStringLiteral("尿素"), 1, QDate(2024, 5, 1),
                             QDate(2024, 5, 31), kPartyModels};
        const RecordReportTable table(k, data);
        QCOMPARE(table.csvText(QStringLiteral("李四"), fixedClock()), expected);
        // The base name joins product, party and title with underscores. The date range is set but
        // doesn't appear in it.
        QCOMPARE(table.baseName(), baseName);
    }

    void baseNamesAndFilterLines_data() {
        QTest::addColumn<std::optional<QString>>("product");
        QTest::addColumn<std::optional<qint64>>("party");
        QTest::addColumn<std::optional<QDate>>("start");
        QTest::addColumn<std::optional<QDate>>("end");
        QTest::addColumn<QString>("filterLines");
        QTest::addColumn<QString>("baseName");
        // QtTest checks the type of each value against its column, so the empty filters need typed
        // variables; a bare std::nullopt wouldn't match.
        const std::optional<QString> noProduct;
        const std::optional<qint64> noParty;
        const std::optional<QDate> noDate;
        QTest::newRow("none") << noProduct << noParty << noDate << noDate << "" << "销售统计";
        // Customer 42 doesn't exist, and the fallback name has to appear in the base name as well
        // as in the filter line.
        QTest::newRow("unknown customer") << std::optional<QString>("尿素") << std::optional<qint64>(42) << noDate << noDate
                                          << "筛选产品: 尿素\n筛选客户: 未知客户\n" << "尿素_未知客户_销售统计";
        QTest::newRow("customer only") << noProduct << std::optional<qint64>(1) << noDate << noDate << "筛选客户: 张三\n"
                                       << "张三_销售统计";
        // With one end of the range set, the line is still written and the open side reads 无限制.
        // With neither set, as in the first row, the line is left out.
        QTest::newRow("start only") << noProduct << noParty << std::optional<QDate>(QDate(2024, 5, 1)) << noDate
                                    << "日期范围: 2024-05-01 至 无限制\n" << "销售统计";
        QTest::newRow("end only") << noProduct << noParty << noDate << std::optional<QDate>(QDate(2024, 5, 31))
                                  << "日期范围: 无限制 至 2024-05-31\n" << "销售统计";
    }
    void baseNamesAndFilterLines() {
        QFETCH(std::optional<QString>, product);
        QFETCH(std::optional<qint64>, party);
        QFETCH(std::optional<QDate>, start);
        QFETCH(std::optional<QDate>, end);
        QFETCH(QString, filterLines);
        QFETCH(QString, baseName);
        const RecordReportTable table(RecordReportTable::Kind::sales,
                                {{}, kParties, kProducts, 0, 0, product, party, start, end, kPartyModels});
        // The expected start runs on to the blank line and the first column heading, so an extra
        // or missing filter line fails. Without a user name the title says 未知用户.
        QVERIFY(table.csvText(std::nullopt, fixedClock())
                    .startsWith("销售统计 - 用户: 未知用户\n导出时间: 2024-06-01 10:00:00\n" + filterLines + "\n日期,"));
        QCOMPARE(table.baseName(), baseName);
    }

    // With no records the screen has neither summary band nor table view, so tableView() is null
    // and only the empty text is shown. Export stays enabled, and its CSV still has the headings
    // and zero totals.
    void emptyPurchaseTable() {
        PurchaseTableScreen screen(purchases({}, 0, 0), fixedClock());
        QVERIFY(!screen.findChild<QWidget *>(QStringLiteral("summaryBand")));
        QVERIFY(!screen.tableView());
        QCOMPARE(_label(&screen, "emptyText"), QStringLiteral("暂无采购数据"));
        QVERIFY(screen.findChild<QToolButton *>(QStringLiteral("exportButton"))->isEnabled());
        QCOMPARE(screen.table().csvText(QStringLiteral("u"), fixedClock()),
                 QStringLiteral("采购统计 - 用户: u\n导出时间: 2024-06-01 10:00:00\n\n"
                                "日期,类型,产品,数量,单位,供应商,总进价,备注\n\n"
                                "总计,,,,,,\n记录数,0\n净数量,0\n总进价,0.00\n"));
    }

    // Purchases and returns that cancel out; a missing date and total; a deleted customer and
    // product.
    void bandsAndMissingValues() {
        PurchaseTableScreen purchase(purchases({{{"productName", "尿素"}, {"quantity", 2}, {"supplierId", 1}},
                                                {{"productName", "尿素"}, {"quantity", -2}, {"supplierId", 1}}},
                                               0, 0),
                                     fixedClock());
        // Zero counts as non-negative for the quantity, giving +0 in green, but a zero amount gets
        // a plus sign in red. The two values follow different colour rules.
        QCOMPARE(_label(&purchase, "summaryValue1"), QStringLiteral("+0"));
        QVERIFY(_labelStyle(&purchase, "summaryValue1").contains(kGreen.name()));
        QCOMPARE(_label(&purchase, "summaryValue2"), QStringLiteral("+¥0.00"));
        QVERIFY(_labelStyle(&purchase, "summaryValue2").contains(kRed.name()));
        // Column 7, the note, is left out of this comparison. A purchase without a total shows
        // ¥0.00 with no sign, whereas the return in the next row shows +¥0.00.
        QCOMPARE(rowTexts(purchase.model(), 0).mid(0, 7),
                 (QStringList{"", "采购", "尿素", "2", "袋", "张三", "¥0.00"}));
        QCOMPARE(rowTexts(purchase.model(), 1).at(6), QStringLiteral("+¥0.00"));
        QVERIFY(purchase.table().csvText(QStringLiteral("u"), fixedClock()).contains("\n,采购,尿素,2,袋,张三,0.00,\n"));

        // A product and a customer that are no longer listed keep the row: the recorded product
        // name stays, the unit is empty and the customer reads 未知客户. Sales cells show the bare
        // 3.00, and only the summary adds the currency sign.
        SalesTableScreen sales(customerValues({{{"saleDate", "2024-05-01"}, {"productName", "旧货"}, {"quantity", 1},
                                                 {"customerId", 77}, {"totalSalePrice", 3}}},
                                               1, 3),
                               fixedClock());
        QCOMPARE(rowTexts(sales.model(), 0), (QStringList{"2024-05-01", "旧货", "1", "", "未知客户", "3.00", ""}));
        QCOMPARE(_label(&sales, "summaryValue2"), QStringLiteral("¥3.00"));
    }

    void reportNumberFormat_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "null" << "0";
        QTest::newRow("whole real") << "5.0" << "5";
        QTest::newRow("integer") << "-2" << "-2";
        // Negative zero must lose its sign, or a cell would read -0.
        QTest::newRow("minus zero") << "-0.0" << "0";
        QTest::newRow("fraction") << "0.75" << "0.75";
        // A number stored as text is parsed and formatted again, so its trailing zero goes; text
        // that can't be parsed counts as 0.
        QTest::newRow("text") << "\"2.50\"" << "2.5";
        QTest::newRow("unreadable") << "\"abc\"" << "0";
        // 1e20 is beyond the range of a 64-bit integer, so whole values can't simply be cast to
        // one, and the result must not use an exponent.
        QTest::newRow("large whole") << "1e20" << "100000000000000000000";
    }
    void reportNumberFormat() {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(ReportTableScreen::formatNumber(JsonUtils::parse(json)), text);
        QCOMPARE(ReportTableScreen::formatDate(QDate(2024, 5, 1)), QStringLiteral("2024-05-01"));
    }

    // The export button hands the text to the export service under the base name.
    void exportAction() {
        // Declared first so that the directory outlives the reading of the exported file below.
        QTemporaryDir temp;
        // The test keeps its own reference to the fake, so it can look at what was shared after
        // handing it to the service.
        auto share = std::make_shared<FakeShare>();
        ExportService::setEnvironmentForTests(
            {std::make_shared<FakeSaveDialog>(), share, fixedClock(), temp.path(), [] { return ChineseFontLoader::Options(); }});
        // Created on the heap with the window as parent, so cleanup deletes it along with the
        // window.
        auto *screen = new ReturnsTableScreen(
            customerValues({{{"returnDate", "2024-05-01"}, {"productName", "尿素"}, {"quantity", 1}, {"customerId", 1},
                             {"totalReturnPrice", 9}}},
                           1, 9),
            fixedClock(), _window.get());
        _window->layout()->addWidget(screen);
        shareCsvExport(_window.get(), screen->findChild<QToolButton *>(QStringLiteral("exportButton")));
        // Keeps the event loop running until one item has been shared or the wait times out, so
        // the export needn't finish within the call above.
        QTRY_COMPARE(share->shared.size(), 1);
        // Only the start of the file name is checked: no filter is set, so the base name is the
        // bare title, and what follows the underscore is left open.
        QVERIFY(QFileInfo(share->shared.first().first).fileName().startsWith(QStringLiteral("退货统计_")));
        QFile file(share->shared.first().first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The texts can only agree because init stored 李四 as the current user and the service runs
        // on the same fixed clock as this call.
        QCOMPARE(QString::fromUtf8(file.readAll()), screen->table().csvText(QStringLiteral("李四"), fixedClock()));
    }

    // 10,000 records through model/view: no widget per row or cell.
    void tenThousandRecords() {
        QList<Json> records;
        for (int i = 0; i < 10000; ++i)
            records.append(Json{{"purchaseDate", "2024-05-01"}, {"productName", "尿素"}, {"quantity", i % 7 - 3},
                            {"supplierId", 1}, {"totalPurchasePrice", i}, {"note", "n"}});
        auto *screen = new PurchaseTableScreen(purchases(records, 0, 0), fixedClock(), _window.get());
        _window->layout()->addWidget(screen);
        // The widgets are counted only once the window is on screen, when the view has been laid
        // out; counting earlier could miss widgets made on showing.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        QCOMPARE(screen->model()->rowCount(), 10000);
        // The table has 80,000 cells, so even one widget per visible row and cell would soon pass
        // this limit.
        QVERIFY(screen->findChildren<QWidget *>().size() < 100);
        // The nine extra line feeds are the title, export time, blank line and headings before the
        // records, then a blank line, the totals row, record count, net quantity and amount. The
        // notes contain no line breaks that would add to the count.
        QCOMPARE(screen->table().csvText(QStringLiteral("u"), fixedClock()).count(QLatin1Char('\n')), 10000 + 9);
    }

private:
    static QString _label(QWidget *screen, const char *name) {
        QLabel *label = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    // A missing label gives an empty style, which contains no colour name, so the check fails.
    static QString _labelStyle(QWidget *screen, const char *name) {
        QLabel *label = screen->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->styleSheet() : QString();
    }

    // Lives as long as the test object, so every init uses the same preferences file in it.
    QTemporaryDir _prefs;
    std::unique_ptr<QWidget> _window;
};

// Supplies main with an application object and runs the private slots. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstReportTableScreens)
#include "tst_report_table_screens.moc"
