// Every figure and date field of the books at the bounds of its typed rule, as one table, in
// both storage modes: the smallest and largest value each write accepts is read back by the
// list, by the party's statement, by the statement's CSV export and after a backup and its
// restore; the first values beyond, and a sign the kind gives no meaning, are refused by the
// write itself with the field named, before anything is sent, and so never reach a reader that
// would refuse them. The whole-file check of an import or restore takes the held rule instead:
// what the books can hold.

#include "backup/auto_backup_service.h"
#include "backup/workspace_data_check.h"
#include "backup_test_support.h"
#include "book_fixtures/book_round_trip.h"
#include "book_fixtures/stock_record_ops.h"
#include "books/book_field_rules.h"
#include "books/statements/party_statement.h"
#include "books/statements/statement_rows.h"
#include "case_guard.h"
#include "dual_mode_workspace.h"
#include "export/statement_csv.h"
#include "models/api_error.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "test_support.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"

#include <QMap>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 0, 0));
const QString kProduct = QStringLiteral("尿素");
const double kBelowSmallest = std::nextafter(kSmallestBookNumber, 0.0);
const double kAboveLargest = std::nextafter(kLargestBookNumber, std::numeric_limits<double>::infinity());
// A day of the books' form that no calendar has.
constexpr char kNoSuchDay[] = "2024-02-30";

// The file's noun of a table, as the check names its rows.
QString nounOf(const QString &table) {
    static const QHash<QString, QString> nouns{{"products", "产品"},     {"purchases", "采购记录"}, {"sales", "销售记录"},
                                                {"returns", "退货记录"}, {"income", "进账记录"},    {"remittance", "汇款记录"}};
    return nouns.value(table);
}

bool isDateField(const QString &field) { return field.endsWith(QLatin1String("Date")); }
bool isStockRecord(const QString &kind) {
    return kind == QLatin1String("sales") || kind == QLatin1String("purchases") || kind == QLatin1String("returns");
}

// The parties and the product a record of the case names.
struct Books {
    qint64 customer = 0;
    qint64 supplier = 0;
    qint64 employee = 0;
};

// The only record of the kind as the list reads it, as its model's JSON form; null when the
// list holds another number of records.
Json listed(const QString &kind) {
    QList<Json> all;
    if (kind == QLatin1String("products")) {
        for (const Product &p : await(ProductRepository().getProducts(1, 10000)).items)
            all << p.toJson();
    } else if (kind == QLatin1String("income")) {
        for (const Income &r : await(IncomeRepository().getIncomes(1, 10000)).items)
            all << r.toJson();
    } else if (kind == QLatin1String("remittance")) {
        for (const Remittance &r : await(RemittanceRepository().getRemittances(1, 10000)).items)
            all << r.toJson();
    } else {
        const StockRecordOps &ops = StockRecordOps::named(kind);
        for (const StockRecord &r : await(ops.list(1, 10000)).items)
            all << r.toJson(*ops.kind->keys);
    }
    return all.size() == 1 ? all.first() : Json();
}

template <typename T>
QList<T> typed(const QString &kind) {
    QList<T> out;
    for (const StockRecord &r : await(StockRecordOps::named(kind).list(1, 10000)).items)
        out << T::fromRecord(r);
    return out;
}

struct Statement {
    QList<Json> rows;
    QString csv;
};

// The statement of the case's customer or supplier, as its screen loads it, with its CSV text.
Statement statementOf(const QString &kind, const Books &books, const std::optional<DayRange> &range, const Clock &clock) {
    const QList<Product> products = await(ProductRepository().getProducts(1, 10000)).items;
    const QList<Employee> employees = await(EmployeeRepository().getAllEmployees());
    const auto now = clock();
    Statement s;
    using StatementRows::Counterparty;
    const bool supplier = kind == QLatin1String("purchases") || kind == QLatin1String("remittance");
    const Counterparty party = supplier ? Counterparty::supplier : Counterparty::customer;
    PartyStatement::Records records{.products = products, .employees = employees};
    if (supplier) {
        records.purchases = typed<Purchase>(QStringLiteral("purchases"));
        records.remittances = await(RemittanceRepository().getRemittances(1, 10000)).items;
    } else {
        records.sales = typed<Sale>(QStringLiteral("sales"));
        records.returns = typed<Return>(QStringLiteral("returns"));
        records.incomes = await(IncomeRepository().getIncomes(1, 10000, PartyStatement::incomeFilter(books.customer))).items;
    }
    const qint64 partyId = supplier ? books.supplier : books.customer;
    const QString partyName = supplier ? QStringLiteral("丰收") : QStringLiteral("张三");
    s.rows = PartyStatement::buildRows(party, records, partyId, range, true, now);
    s.csv = StatementCsv::build(
        {party, s.rows, StatementRows::calculateSummary(s.rows, party), range, partyName, QStringLiteral("alice")}, clock);
    return s;
}

// Writes the one record of the case with `field` set to `value` (a number, or a date text),
// its other fields plain. Throws the write's ApiError.
void writeRecord(const QString &kind, const QString &field, const QString &value, const Books &books) {
    const double number = isDateField(field) ? 0 : value.toDouble();
    if (kind == QLatin1String("products")) {
        ProductCreate body;
        body.name = QStringLiteral("复合肥");
        body.stock = number;
        body.unit = ProductUnit::bag;
        await(ProductRepository().createProduct(body));
        return;
    }
    if (kind == QLatin1String("income")) {
        IncomeCreateFields f;
        f.incomeDate = field == QLatin1String("incomeDate") ? value : QStringLiteral("2024-03-05");
        f.customerId = books.customer;
        f.amount = field == QLatin1String("amount") ? number : 10.0;
        f.discount = field == QLatin1String("discount") ? number : 0.0;
        f.employeeId = books.employee;
        await(IncomeRepository().createIncome(IncomeCreate(f)));
        return;
    }
    if (kind == QLatin1String("remittance")) {
        RemittanceCreateFields f;
        f.remittanceDate = field == QLatin1String("remittanceDate") ? value : QStringLiteral("2024-03-05");
        f.supplierId = books.supplier;
        f.amount = field == QLatin1String("amount") ? number : 10.0;
        f.employeeId = books.employee;
        await(RemittanceRepository().createRemittance(RemittanceCreate(f)));
        return;
    }
    const bool purchase = kind == QLatin1String("purchases");
    const StockRecordBody body = recordBody(kProduct, field == QLatin1String("quantity") ? number : 1.0,
                                            purchase ? books.supplier : books.customer,
                                            isDateField(field) ? value : QStringLiteral("2024-03-05"),
                                            field.startsWith(QLatin1String("total")) ? number : 10.0);
    await(StockRecordOps::named(kind).create(body));
}

// The one statement row of the record.
std::optional<Json> statementRow(const Statement &s, const QString &kind) {
    QList<Json> mine;
    for (const Json &row : s.rows) {
        const bool money = kind == QLatin1String("income") || kind == QLatin1String("remittance");
        if (row.value("productName", Json()).is_null() == money)
            mine << row;
    }
    if (mine.size() != 1)
        return std::nullopt;
    return mine.first();
}

bool sameCents(double a, double b) { return qRound64(std::abs(a) * 100) == qRound64(std::abs(b) * 100); }

// Which values the books give a meaning to, per field: a sale or a customer's return of
// nothing or less is none, a purchase of 0 is none (one below 0 is stock sent back), a stock
// never falls below 0, and a total, an amount or a discount may take either sign.
enum class Takes { above0, not0, notNegative, anySign };
struct Field {
    const char *table;
    const char *key;
    const char *label; // as the refusal names it
    Takes takes;
    // A record of the kind below zero is a record of its own (a purchase sent back, a refund, a
    // remittance returned): its negative bounds are read back by every reader too.
    bool negativeRecords = false;
};
const QList<Field> kFields{
    {"products", "stock", "库存", Takes::notNegative},
    {"purchases", "quantity", "数量", Takes::not0, true},
    {"purchases", "totalPurchasePrice", "总价", Takes::anySign},
    {"sales", "quantity", "数量", Takes::above0},
    {"sales", "totalSalePrice", "总价", Takes::anySign},
    {"returns", "quantity", "数量", Takes::above0},
    {"returns", "totalReturnPrice", "总价", Takes::anySign},
    {"income", "amount", "金额", Takes::anySign, true},
    {"income", "discount", "优惠", Takes::anySign},
    {"remittance", "amount", "金额", Takes::anySign, true},
};

// What a write of one value does: keeps it, or refuses it with the exact words when they are
// known ("" otherwise) and with the field named first when `named`.
struct Expected {
    bool accepted = true;
    QString refusal;
    bool named = false;
};

// The values of a field at its bounds and the first ones beyond, each once. Money is written in
// cents, so its bounds are a cent inside and a cent beyond; the other figures' are the books'
// bounds, the next double beyond them and values well past them (1e-13, 5e-324, 1.000001e12).
QMap<double, Expected> casesOf(const Field &field) {
    const QString label = QString::fromUtf8(field.label);
    const QString range = BookFieldRules::outOfRangeProblem();
    const bool money = QByteArray(field.key) == "amount" || QByteArray(field.key) == "discount";
    const double smallest = money ? 0.01 : kSmallestBookNumber;
    const double beyond = money ? kLargestBookNumber + 0.01 : kAboveLargest;
    QMap<double, Expected> cases;
    const auto accept = [&cases](double v) { cases[v] = Expected{}; };
    const auto refuse = [&](double v, const QString &problem) {
        Expected &e = cases[v];
        e.accepted = false;
        e.named = true;
        if (!problem.isEmpty())
            e.refusal = label + problem;
    };
    // Refused for a sign the kind gives no meaning, in the write's own words.
    const auto refuseSign = [&](double v, const QString &problem) {
        Expected &e = cases[v];
        e.accepted = false;
        e.refusal = label + problem;
    };

    for (double v : {smallest, kLargestBookNumber, 1e12})
        accept(v);
    for (double v : {beyond, 1.000001e12})
        refuse(v, v == beyond ? range : QString());
    if (!money) {
        refuse(kBelowSmallest, range);
        refuse(1e-13, QString());
        refuse(5e-324, QString());
    }
    if (field.negativeRecords) {
        accept(-smallest);
        accept(-kLargestBookNumber);
        refuse(-1.000001e12, QString());
        if (!money)
            refuse(-1e-13, QString());
    }
    switch (field.takes) {
    case Takes::above0:
        refuseSign(0.0, QStringLiteral("必须大于0"));
        refuseSign(-smallest, QStringLiteral("必须大于0"));
        break;
    case Takes::not0:
        accept(-smallest);
        accept(-kLargestBookNumber);
        refuseSign(0.0, QStringLiteral("不能为0"));
        refuse(-beyond, range);
        break;
    case Takes::notNegative:
        accept(0.0);
        refuseSign(-smallest, QStringLiteral("不能为负数"));
        break;
    case Takes::anySign:
        accept(0.0);
        accept(-smallest);
        accept(-kLargestBookNumber);
        refuse(-beyond, range);
        break;
    }
    return cases;
}

// The stock the product needs before a write of `value` into `field` of `kind` (a sale takes
// stock, a purchase sent back too), and that a stock-raising write leaves room for.
double stockBefore(const QString &kind, const QString &field, double value) {
    if (kind == QLatin1String("sales"))
        return kLargestBookNumber;
    if (kind == QLatin1String("purchases") && field == QLatin1String("quantity") && value < 0)
        return kLargestBookNumber;
    return 0;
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
    // The table: each figure field at its bounds on both sides of zero where its kind gives a
    // negative a meaning, just past each bound, and each date field at the first and last day
    // it takes. "refusal": the exact words of a refusal, when known; "named": the refusal
    // names the field first (a figure the readers would refuse, a date by its key).
    void eachFieldAtItsBounds_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("named");
        const QList<std::pair<const char *, const char *>> dates{{"sales", "saleDate"},
                                                                 {"purchases", "purchaseDate"},
                                                                 {"returns", "returnDate"},
                                                                 {"income", "incomeDate"},
                                                                 {"remittance", "remittanceDate"}};
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            const QString m = storageModeName(mode);
            const auto row = [&](const char *kind, const char *field, const QString &value, bool accepted,
                                 const QString &refusal, bool named) {
                QTest::addRow("%s %s %s %s", qPrintable(m), kind, field, qPrintable(value))
                    << mode << QString::fromLatin1(kind) << QString::fromLatin1(field) << value << accepted << refusal
                    << named;
            };
            for (const Field &f : kFields) {
                const QMap<double, Expected> cases = casesOf(f);
                for (auto it = cases.cbegin(); it != cases.cend(); ++it)
                    row(f.table, f.key, QString::number(it.key(), 'g', QLocale::FloatingPointShortest),
                        it->accepted, it->refusal, it->named);
            }
            for (const auto &[kind, field] : dates) {
                for (const char *v : {"0001-01-01", "9999-12-31", "2024-02-29T23:59:59.999"})
                    row(kind, field, QLatin1String(v), true, QString(), false);
                for (const char *v : {kNoSuchDay, "2024/03/05"})
                    row(kind, field, QLatin1String(v), false, QString(), true);
            }
        }
    }
    void eachFieldAtItsBounds() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QFETCH(QString, refusal);
        QFETCH(bool, named);
        DualModeWorkspace ws(mode);
        // A day of the right form that no calendar has: whether it is refused is the server's call.
        if (isDateField(field) && value == QLatin1String(kNoSuchDay)) {
            FAKE_SERVER_ONLY(ws, "whether a day no calendar has (2024-02-30) is refused is the server's call");
        }
        BackupFolder folder;
        ManualClock clock(kStart);
        TimerWatch timers;
        freshBackupService(clock, timers);
        const auto cleanUp = qScopeGuard([] {
            awaitBackupIdle();
            AutoBackupService::resetForTests();
        });

        Books books;
        books.customer = await(CustomerRepository().createCustomer({QStringLiteral("张三"), std::nullopt})).id;
        books.supplier = await(SupplierRepository().createSupplier({QStringLiteral("丰收"), std::nullopt})).id;
        books.employee = await(EmployeeRepository().createEmployee({QStringLiteral("李四"), std::nullopt})).id;
        if (isStockRecord(kind)) {
            ProductCreate product;
            product.name = kProduct;
            product.stock = stockBefore(kind, field, isDateField(field) ? 0 : value.toDouble());
            product.unit = ProductUnit::bag;
            await(ProductRepository().createProduct(product));
        }
        if (ws.hasFakeServer())
            ws.server().clearRequests();

        std::optional<ApiError> refused;
        try {
            writeRecord(kind, field, value, books);
        } catch (const ApiError &e) {
            refused = e;
        }
        if (!accepted) {
            if (!refused) {
                QString reader = QStringLiteral("the list reads it");
                try {
                    listed(kind);
                } catch (const ApiError &e) {
                    reader = QStringLiteral("the list then fails: ") + e.message;
                }
                QFAIL(qUtf8Printable(QStringLiteral("the write accepted %1 = %2; %3").arg(field, value, reader)));
            }
            if (!refusal.isEmpty())
                QCOMPARE(refused->message, refusal);
            // A date's refusal is worded by the server in the server mode: its words are known
            // for the fake only.
            if (named && (!isDateField(field) || serverChoicesKnown(ws, "the refusal of a date names its key"))) {
                // A figure is named as the user reads it ("数量"), from the one rule of the
                // field; a date by its key, as the server names it ("saleDate 日期格式无效…").
                const BookFieldRules::NumberRule *rule = BookFieldRules::numberRule(kind.toStdString(), field.toStdString());
                const QString name = rule ? QString::fromUtf8(rule->label) : field;
                QVERIFY2(refused->message.startsWith(name),
                         qUtf8Printable(QStringLiteral("the refusal names no field: ") + refused->message));
            }
            // A figure is refused by the typed rule before anything is sent.
            if (!isDateField(field)) {
                QCOMPARE(refused->errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
                if (ws.hasFakeServer())
                    QVERIFY(ws.server().requestsTo("POST", QStringLiteral("/api/") + kind).isEmpty());
            }
            // Refused means nothing written: the list still reads, without the record.
            try {
                QVERIFY2(listed(kind).is_null(), "the refused record is in the list");
            } catch (const ApiError &e) {
                QFAIL(qUtf8Printable(QStringLiteral("after the refusal \"%1\" the list fails: %2").arg(refused->message, e.message)));
            }
            return;
        }
        QVERIFY2(!refused, qUtf8Printable(QStringLiteral("the write refused %1 = %2: %3")
                                              .arg(field, value, refused ? refused->message : QString())));
        const Json written = isDateField(field) ? Json(JsonUtils::toStd(value)) : Json(value.toDouble());
        const std::string key = JsonUtils::toStd(field);
        // The list.
        Json record;
        try {
            record = listed(kind);
        } catch (const ApiError &e) {
            QFAIL(qUtf8Printable(QStringLiteral("the list fails: ") + e.message));
        }
        QVERIFY2(!record.is_null(), "the list does not hold the one record");
        QCOMPARE(record.value(key, Json()), written);

        // The statement and its export, for the records a statement shows.
        if (kind != QLatin1String("products")) {
            std::optional<DayRange> range;
            if (isDateField(field)) {
                const auto day = recordDay(value);
                QVERIFY2(day, "the day rule does not read the date");
                range = DayRange::custom(*day, *day);
            }
            Statement s;
            try {
                s = statementOf(kind, books, range, clock.clock());
            } catch (const ApiError &e) {
                QFAIL(qUtf8Printable(QStringLiteral("the statement's load fails: ") + e.message));
            }
            const auto row = statementRow(s, kind);
            QVERIFY2(row, qUtf8Printable(QStringLiteral("the statement holds %1 rows").arg(s.rows.size())));
            if (field == QLatin1String("quantity"))
                QCOMPARE(std::abs(row->value("quantity", Json(0)).get<double>()), std::abs(value.toDouble()));
            else if (field == QLatin1String("discount"))
                QVERIFY(sameCents(StatementRows::discount(*row), value.toDouble()));
            else if (!isDateField(field))
                QVERIFY(sameCents(StatementRows::amount(*row), value.toDouble()));
            static const QRegularExpression exponent(QStringLiteral("[0-9][eE][-+]?[0-9]"));
            QVERIFY2(!s.csv.contains(exponent), qUtf8Printable(s.csv));
            if (field == QLatin1String("quantity"))
                QVERIFY2(s.csv.contains(formatQuantity(std::abs(value.toDouble()))), qUtf8Printable(s.csv));
        }

        // A backup and its restore.
        const auto outcome = BookRoundTrip::backupAndRestore(folder);
        const QString why = outcome.console.filter(QStringLiteral("失败")).join(QLatin1Char('\n'));
        QVERIFY2(outcome.backedUp, qUtf8Printable(QStringLiteral("no backup: ") + why));
        QVERIFY2(outcome.restored, qUtf8Printable(QStringLiteral("restore refused: ") + why));
        try {
            record = listed(kind);
        } catch (const ApiError &e) {
            QFAIL(qUtf8Printable(QStringLiteral("the list fails after the restore: ") + e.message));
        }
        QVERIFY2(!record.is_null(), "the restored list does not hold the one record");
        QCOMPARE(record.value(key, Json()), written);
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
        ws.addProduct(kProduct, kLargestBookNumber);
        const ApiError e = errorOf(PurchaseRepository().createPurchase(PurchaseCreate{kProduct, 1, {}, {}, {}, {}}));
        QCOMPARE(e.message, QStringLiteral("库存") + BookFieldRules::outOfRangeProblem());
        QCOMPARE(ws.stockOf(kProduct), std::optional<double>(kLargestBookNumber));
        QVERIFY(ws.records(QStringLiteral("purchases")).isEmpty());
    }

    // A stock the books already hold is no reason to refuse a move that does not take it
    // further, and a move that leaves less than the smallest typed figure leaves a residue,
    // read and shown as 0.
    void heldStocksMoveWithoutRefusal() {
        DualModeWorkspace ws(StorageMode::Local);
        ws.addProduct(kProduct, 2e12);
        await(SaleRepository().createSale(SaleCreate{kProduct, 1, {}, {}, {}, {}}));
        QCOMPARE(ws.stockOf(kProduct), std::optional<double>(2e12 - 1));
        QCOMPARE(errorOf(PurchaseRepository().createPurchase(PurchaseCreate{kProduct, 2, {}, {}, {}, {}})).message,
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
            ws.addProduct(kProduct, 5);
            QCOMPARE(errorOf(SaleRepository().createSale(SaleCreate{QStringLiteral(" "), 1, {}, {}, {}, {}})).message,
                     QStringLiteral("产品名称不能为空"));
        }
    }
};

QTEST_GUILESS_MAIN(TstBookFieldRules)
#include "tst_book_field_rules.moc"
