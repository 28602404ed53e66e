// The typed rule of each numeric field at every write, as a table: the smallest and largest value
// each write accepts is read back by the list, and the first values beyond are refused at the
// write with the field named (before anything is sent). The whole-file check of an import or
// restore takes the held rule instead: what the books can hold.

#include "backup/workspace_data_check.h"
#include "books/book_field_rules.h"
#include "case_guard.h"
#include "dual_mode_workspace.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "utils/format_quantity.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kUrea = QStringLiteral("尿素");
const double kBelowSmallest = std::nextafter(kSmallestBookNumber, 0.0);
const double kAboveLargest = std::nextafter(kLargestBookNumber, std::numeric_limits<double>::infinity());

// The file's noun of a table, as the check names its rows.
QString nounOf(const QString &table) {
    static const QHash<QString, QString> nouns{{"products", "产品"},     {"purchases", "采购记录"}, {"sales", "销售记录"},
                                                {"returns", "退货记录"}, {"income", "进账记录"},    {"remittance", "汇款记录"}};
    return nouns.value(table);
}

// The stock the product needs before a write of `value` into `key` of `table` (a sale takes
// stock, a negative purchase sends stock back), and that a stock-raising write leaves room for.
double stockBefore(const QString &table, const QString &key, double value) {
    if (table == QLatin1String("sales"))
        return kLargestBookNumber;
    if (table == QLatin1String("purchases") && key == QLatin1String("quantity") && value < 0)
        return kLargestBookNumber;
    return 0;
}

// Writes `value` into the field through its repository; the figure as the list reads it back.
QCoro::Task<double> writeAndReadBack(QString table, QString key, double value) {
    const bool isQuantity = key == QLatin1String("quantity");
    const double quantity = isQuantity ? value : 1;
    const std::optional<double> total = isQuantity ? std::nullopt : std::optional<double>(value);
    if (table == QLatin1String("products")) {
        ProductCreate body;
        body.name = QStringLiteral("钾肥");
        body.stock = value;
        body.unit = ProductUnit::bag;
        const Product created = co_await ProductRepository().createProduct(body);
        co_return (co_await ProductRepository().getProduct(created.id)).stock;
    }
    if (table == QLatin1String("sales")) {
        co_await SaleRepository().createSale(SaleCreate{kUrea, quantity, std::nullopt, std::nullopt, total, std::nullopt});
        const Sale read = (co_await SaleRepository().getSales(1, 10)).items.first();
        co_return isQuantity ? read.quantity : read.totalSalePrice.value_or(NAN);
    }
    if (table == QLatin1String("purchases")) {
        co_await PurchaseRepository().createPurchase(PurchaseCreate{kUrea, quantity, std::nullopt, std::nullopt, total, std::nullopt});
        const Purchase read = (co_await PurchaseRepository().getPurchases(1, 10)).items.first();
        co_return isQuantity ? read.quantity : read.totalPurchasePrice.value_or(NAN);
    }
    if (table == QLatin1String("returns")) {
        co_await ReturnRepository().createReturn(ReturnCreate{kUrea, quantity, std::nullopt, std::nullopt, total, std::nullopt});
        const Return read = (co_await ReturnRepository().getReturns(1, 10)).items.first();
        co_return isQuantity ? read.quantity : read.totalReturnPrice.value_or(NAN);
    }
    if (table == QLatin1String("income")) {
        IncomeCreateFields fields;
        fields.incomeDate = QStringLiteral("2024-03-05");
        fields.amount = key == QLatin1String("amount") ? value : 1;
        fields.discount = key == QLatin1String("discount") ? value : 0;
        co_await IncomeRepository().createIncome(IncomeCreate(fields));
        const Income read = (co_await IncomeRepository().getIncomes(1, 10)).items.first();
        co_return key == QLatin1String("amount") ? read.amount : read.discount;
    }
    RemittanceCreateFields fields;
    fields.remittanceDate = QStringLiteral("2024-03-05");
    fields.amount = value;
    co_await RemittanceRepository().createRemittance(RemittanceCreate(fields));
    co_return (co_await RemittanceRepository().getRemittances(1, 10)).items.first().amount;
}

// Which values the books give a meaning to, per field: a sale or a customer's return of
// nothing or less is none, a purchase of 0 is none (one below 0 is stock sent back), a stock
// never falls below 0, and a total, an amount or a discount may take either sign.
enum class Takes { above0, not0, notNegative, anySign };
struct Field {
    const char *table;
    const char *key;
    const char *label; // as the refusal names it
    Takes takes;
};
const QList<Field> kFields{
    {"products", "stock", "库存", Takes::notNegative},
    {"purchases", "quantity", "数量", Takes::not0},
    {"purchases", "totalPurchasePrice", "总价", Takes::anySign},
    {"sales", "quantity", "数量", Takes::above0},
    {"sales", "totalSalePrice", "总价", Takes::anySign},
    {"returns", "quantity", "数量", Takes::above0},
    {"returns", "totalReturnPrice", "总价", Takes::anySign},
    {"income", "amount", "金额", Takes::anySign},
    {"income", "discount", "优惠", Takes::anySign},
    {"remittance", "amount", "金额", Takes::anySign},
};

// The values a field's write accepts at its bounds, and the first ones beyond. Money is
// written in cents, so its bounds are a cent inside and a cent beyond.
struct Bounds {
    QList<double> accepted;
    QList<std::pair<double, QString>> refused; // value, the problem after the field's label
};

Bounds boundsOf(const Field &field) {
    const QString range = BookFieldRules::outOfRangeProblem();
    const bool money = QByteArray(field.key) == "amount" || QByteArray(field.key) == "discount";
    const double smallest = money ? 0.01 : kSmallestBookNumber;
    const double beyond = money ? kLargestBookNumber + 0.01 : kAboveLargest;
    Bounds b;
    b.accepted = {smallest, kLargestBookNumber};
    b.refused = {{beyond, range}};
    if (!money)
        b.refused << std::pair(kBelowSmallest, range);
    switch (field.takes) {
    case Takes::above0:
        b.refused << std::pair(0.0, QStringLiteral("必须大于0")) << std::pair(-smallest, QStringLiteral("必须大于0"));
        break;
    case Takes::not0:
        b.accepted << -smallest << -kLargestBookNumber;
        b.refused << std::pair(0.0, QStringLiteral("不能为0")) << std::pair(-beyond, range);
        break;
    case Takes::notNegative:
        b.accepted << 0.0;
        b.refused << std::pair(-smallest, QStringLiteral("不能为负数"));
        break;
    case Takes::anySign:
        b.accepted << 0.0 << -smallest << -kLargestBookNumber;
        b.refused << std::pair(-beyond, range);
        break;
    }
    return b;
}

// A file of one row holding `value` in the field, with what the row needs besides.
Json fileWith(const BookFieldRules::NumberRule &rule, double value) {
    Json data = Json::object();
    data["products"] = Json::array({Json{{"id", 1}, {"name", "尿素"}, {"stock", 1}}});
    const std::string table = rule.table;
    Json row = Json::object();
    if (table == "products") {
        data["products"][0]["stock"] = value;
        return data;
    }
    if (table == "income" || table == "remittance") {
        row[table == "income" ? "incomeDate" : "remittanceDate"] = "2024-03-05";
        row["amount"] = 1;
    } else {
        row["productName"] = "尿素";
        row["quantity"] = 1;
    }
    row[rule.key] = value;
    data[table] = Json::array({row});
    return data;
}

} // namespace

class TstBookFieldRules : public QObject {
    Q_OBJECT
private slots:
    // Every numeric field in both modes: the bounds accepted and read back by the list, the
    // values beyond refused with the field named, and nothing sent to a server for them.
    void eachWriteAcceptsItsBoundsAndRefusesBeyond_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("refusal"); // "" when accepted
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server})
            for (const Field &field : kFields) {
                const Bounds b = boundsOf(field);
                const QString name = QStringLiteral("%1/%2.%3").arg(storageModeName(mode), QLatin1String(field.table), QLatin1String(field.key));
                for (double v : b.accepted)
                    QTest::newRow(qPrintable(name + QStringLiteral(" accepts %1").arg(v, 0, 'g', 17)))
                        << int(mode) << QString::fromLatin1(field.table) << QString::fromLatin1(field.key) << v << QString();
                for (const auto &[v, problem] : b.refused)
                    QTest::newRow(qPrintable(name + QStringLiteral(" refuses %1").arg(v, 0, 'g', 17)))
                        << int(mode) << QString::fromLatin1(field.table) << QString::fromLatin1(field.key) << v
                        << QString::fromUtf8(field.label) + problem;
            }
    }
    void eachWriteAcceptsItsBoundsAndRefusesBeyond() {
        QFETCH(int, mode);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(double, value);
        QFETCH(QString, refusal);
        DualModeWorkspace ws{StorageMode(mode)};
        ws.addProduct(kUrea, stockBefore(table, key, value));
        if (ws.hasFakeServer())
            ws.server().clearRequests();
        if (refusal.isEmpty()) {
            QCOMPARE(await(writeAndReadBack(table, key, value)), value);
            return;
        }
        const ApiError e = errorOf(writeAndReadBack(table, key, value));
        QCOMPARE(e.message, refusal);
        QCOMPARE(e.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
        if (ws.hasFakeServer())
            QVERIFY(ws.server().requestsTo("POST", QStringLiteral("/api/") + table).isEmpty());
    }

    // The table above is the whole of the books' figures: a rule it does not know would go
    // untested, a field it names without a rule would be written unchecked.
    void theTableKnowsEveryRule() {
        QStringList unknown;
        for (const BookFieldRules::NumberRule &rule : BookFieldRules::numberRules()) {
            const bool known = std::any_of(kFields.begin(), kFields.end(), [&](const Field &f) {
                return QByteArray(f.table) == rule.table && QByteArray(f.key) == rule.key;
            });
            if (!known)
                unknown << QStringLiteral("%1.%2").arg(QLatin1String(rule.table), QLatin1String(rule.key));
        }
        QVERIFY2(unknown.isEmpty(), qPrintable(QStringLiteral("no expected sign in the test for ") + unknown.join(QStringLiteral(", "))));
        for (const Field &f : kFields)
            QVERIFY2(BookFieldRules::numberRule(f.table, f.key), qPrintable(QStringLiteral("no rule for %1.%2").arg(QLatin1String(f.table), QLatin1String(f.key))));
    }

    // The whole-file check takes what the books can hold, not what may be typed: a file this
    // program or another wrote keeps a server's residue, a sum past the typed bound, a second
    // program's zero or negative quantity, and restores into its workspace. Only a figure no
    // arithmetic of typed figures can make is refused, with the row and the field.
    void theFileCheckTakesWhatTheBooksHold() {
        const double beyondHeld = std::nextafter(kLargestHeldNumber, std::numeric_limits<double>::infinity());
        for (const BookFieldRules::NumberRule &rule : BookFieldRules::numberRules()) {
            for (double v : {0.0, -0.0, 5.551115123125783e-17, kBelowSmallest, 5e-324, 0.1 + 0.2, -kLargestBookNumber,
                             2e12, -kLargestHeldNumber, kLargestHeldNumber}) {
                Json data = fileWith(rule, v);
                try {
                    WorkspaceDataCheck::checkAndMap(data);
                } catch (const ApiError &e) {
                    QFAIL(qUtf8Printable(QStringLiteral("%1.%2 = %3 refused: %4")
                                             .arg(QLatin1String(rule.table), QLatin1String(rule.key))
                                             .arg(v, 0, 'g', 17)
                                             .arg(e.message)));
                }
                QCOMPARE(data[rule.table].back()[rule.key].get<double>(), v);
            }
            for (double v : {beyondHeld, -beyondHeld, 1e300}) {
                Json data = fileWith(rule, v);
                const QString expected = QStringLiteral("第 1 条%1的%2的数值超出范围").arg(nounOf(QLatin1String(rule.table)), QString::fromUtf8(rule.label));
                try {
                    WorkspaceDataCheck::checkAndMap(data);
                    QFAIL(qPrintable(QStringLiteral("accepted: ") + expected));
                } catch (const ApiError &e) {
                    QCOMPARE(e.message, expected);
                    QCOMPARE(e.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
                }
            }
        }
    }

    // A local stock never leaves the bounds: a purchase that would carry it past them is refused
    // before anything is written, as the business server refuses it.
    void aStockMoveBeyondTheBoundsIsRefused() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(kUrea, kLargestBookNumber);
        const ApiError e = errorOf(PurchaseRepository().createPurchase(PurchaseCreate{kUrea, 1, {}, {}, {}, {}}));
        QCOMPARE(e.message, QStringLiteral("库存") + BookFieldRules::outOfRangeProblem());
        QCOMPARE(ws.stockOf(kUrea), std::optional<double>(kLargestBookNumber));
        QVERIFY(ws.records(QStringLiteral("purchases")).isEmpty());
    }

    // A stock the books already hold is no reason to refuse a move that does not take it
    // further, and a move that leaves less than the smallest typed figure leaves a residue,
    // read and shown as 0.
    void heldStocksMoveWithoutRefusal() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(kUrea, 2e12);
        await(SaleRepository().createSale(SaleCreate{kUrea, 1, {}, {}, {}, {}}));
        QCOMPARE(ws.stockOf(kUrea), std::optional<double>(2e12 - 1));
        QCOMPARE(errorOf(PurchaseRepository().createPurchase(PurchaseCreate{kUrea, 2, {}, {}, {}, {}})).message,
                 QStringLiteral("库存") + BookFieldRules::outOfRangeProblem());

        ws.addProduct(QStringLiteral("钾肥"), 0.100000000000001);
        await(SaleRepository().createSale(SaleCreate{QStringLiteral("钾肥"), 0.1, {}, {}, {}, {}}));
        const std::optional<double> residue = ws.stockOf(QStringLiteral("钾肥"));
        QVERIFY(residue && *residue > 0 && *residue < kSmallestBookNumber);
        QCOMPARE(formatQuantity(*residue), QStringLiteral("0"));
        for (const Product &p : await(ProductRepository().getProducts(1, 10)).items)
            if (p.name == QStringLiteral("钾肥"))
                QCOMPARE(shownQuantity(p.stock), 0.0);
    }

    // Blank names are refused at every write, as the file check refuses them.
    void blankNamesAreRefusedAtTheWrite() {
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            DualModeWorkspace ws(mode);
            ProductCreate product;
            product.name = QStringLiteral("  ");
            QCOMPARE(errorOf(ProductRepository().createProduct(product)).message, QStringLiteral("产品名称不能为空"));
            ws.addProduct(kUrea, 5);
            QCOMPARE(errorOf(SaleRepository().createSale(SaleCreate{QStringLiteral(" "), 1, {}, {}, {}, {}})).message,
                     QStringLiteral("产品名称不能为空"));
        }
    }
};

QTEST_GUILESS_MAIN(TstBookFieldRules)
#include "tst_book_field_rules.moc"
