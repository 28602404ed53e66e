// Every figure and date field of the books at the bounds of what its write accepts, in both
// storage modes: the value written through the repository is read back by the list, by the
// party's statement, by the statement's CSV export and after a backup and its restore. A value
// just past a bound is refused by the write itself, naming the field, and so never reaches a
// reader that would refuse it.

#include "backup/auto_backup_service.h"
#include "books/book_field_rules.h"
#include "backup_test_support.h"
#include "book_fixtures/book_round_trip.h"
#include "books/statements/customer_statement.h"
#include "books/statements/statement_rows.h"
#include "books/statements/supplier_statement.h"
#include "dual_mode_workspace.h"
#include "export/customer_statement_csv.h"
#include "export/supplier_statement_csv.h"
#include "models/api_error.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/products/product_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "book_fixtures/stock_record_ops.h"
#include "test_support.h"
#include "utils/format_quantity.h"
#include "utils/dates/record_day.h"

#include <QRegularExpression>
#include <QtTest>

#include <cmath>

namespace {

const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 0, 0));
const QString kProduct = QStringLiteral("尿素");
// A day of the books' form that no calendar has.
constexpr char kNoSuchDay[] = "2024-02-30";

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
    if (kind == QLatin1String("purchases") || kind == QLatin1String("remittance")) {
        SupplierStatement::Records records{products, employees, typed<Purchase>(QStringLiteral("purchases")),
                                           await(RemittanceRepository().getRemittances(1, 10000)).items};
        s.rows = SupplierStatement::buildRows(records, books.supplier, range, true, now);
        s.csv = SupplierStatementCsv::build({s.rows, SupplierStatement::calculateSummary(s.rows), range, QStringLiteral("丰收"),
                                             QStringLiteral("alice")},
                                            clock);
        return s;
    }
    CustomerStatement::Records records{products, employees, typed<Sale>(QStringLiteral("sales")),
                                       typed<Return>(QStringLiteral("returns")),
                                       await(IncomeRepository().getIncomes(1, 10000, CustomerStatement::incomeFilter(books.customer))).items};
    s.rows = CustomerStatement::buildRows(records, books.customer, range, true, now);
    s.csv = CustomerStatementCsv::build(
        {s.rows, StatementRows::calculateSummary(s.rows), range, QStringLiteral("张三"), QStringLiteral("alice")}, clock);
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

} // namespace

class TstBookNumberSweep : public QObject {
    Q_OBJECT

private slots:
    // The table: each figure field at its bounds on both sides of zero where its kind gives a
    // negative a meaning, just past each bound, and each date field at the first and last day
    // it takes. "named": the refusal names the field (a figure the readers would refuse); a
    // refusal for a sign the kind gives no meaning is the write's own words.
    void eachFieldAtItsBounds_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("named");
        // Whether a write takes a value below zero: a purchase sent back, a refund, a remittance
        // returned are negative records; a sale, a customer's return and a stock of less than
        // nothing mean nothing and are refused. A total or a discount below zero is left to the
        // write as it is today (no rule of the books names it).
        enum class Sign { negative, positive, unruled };
        struct Bound {
            const char *kind;
            const char *field;
            Sign sign;
            // The smallest figure above zero the write keeps: the books' bound, or a cent for the
            // money records, whose amounts are rounded to the cent as they are written.
            const char *smallest = "1e-12";
        };
        const QList<Bound> figures{
            {"sales", "quantity", Sign::positive},
            {"sales", "totalSalePrice", Sign::unruled},
            {"purchases", "quantity", Sign::negative},
            {"purchases", "totalPurchasePrice", Sign::unruled},
            {"returns", "quantity", Sign::positive},
            {"returns", "totalReturnPrice", Sign::unruled},
            {"income", "amount", Sign::negative, "0.01"},
            {"income", "discount", Sign::unruled, "0.01"},
            {"remittance", "amount", Sign::negative, "0.01"},
            {"products", "stock", Sign::positive},
        };
        const QList<std::pair<const char *, const char *>> dates{{"sales", "saleDate"},
                                                                 {"purchases", "purchaseDate"},
                                                                 {"returns", "returnDate"},
                                                                 {"income", "incomeDate"},
                                                                 {"remittance", "remittanceDate"}};
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            const QString m = storageModeName(mode);
            const auto row = [&](const char *kind, const char *field, const QString &value, bool accepted, bool named) {
                QTest::addRow("%s %s %s %s", qPrintable(m), kind, field, qPrintable(value))
                    << mode << QString::fromLatin1(kind) << QString::fromLatin1(field) << value << accepted << named;
            };
            for (const Bound &b : figures) {
                const QString smallest = QLatin1String(b.smallest);
                const bool booksBound = smallest == QLatin1String("1e-12");
                QStringList accepted{smallest, QStringLiteral("1e12")};
                QStringList refused{QStringLiteral("1.000001e12")};
                if (booksBound)
                    refused << QStringLiteral("1e-13") << QStringLiteral("5e-324");
                if (b.sign == Sign::negative) {
                    accepted << QLatin1Char('-') + smallest << QStringLiteral("-1e12");
                    refused << QStringLiteral("-1.000001e12");
                    if (booksBound)
                        refused << QStringLiteral("-1e-13");
                }
                for (const QString &v : accepted)
                    row(b.kind, b.field, v, true, false);
                for (const QString &v : refused)
                    row(b.kind, b.field, v, false, true);
                if (b.sign == Sign::positive)
                    row(b.kind, b.field, QLatin1Char('-') + smallest, false, false);
            }
            for (const auto &[kind, field] : dates) {
                for (const char *v : {"0001-01-01", "9999-12-31", "2024-02-29T23:59:59.999"})
                    row(kind, field, QLatin1String(v), true, false);
                for (const char *v : {kNoSuchDay, "2024/03/05"})
                    row(kind, field, QLatin1String(v), false, true);
            }
        }
    }
    void eachFieldAtItsBounds() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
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
            // A sale, or a purchase sent back, takes from the stock: enough for the largest.
            const bool takes = kind == QLatin1String("sales") || value.startsWith(QLatin1Char('-'));
            ProductCreate product;
            product.name = kProduct;
            product.stock = takes ? 1e12 : 0;
            product.unit = ProductUnit::bag;
            await(ProductRepository().createProduct(product));
        }

        std::optional<QString> refusal;
        try {
            writeRecord(kind, field, value, books);
        } catch (const ApiError &e) {
            refusal = e.message;
        }
        if (!accepted) {
            if (!refusal) {
                QString reader = QStringLiteral("the list reads it");
                try {
                    listed(kind);
                } catch (const ApiError &e) {
                    reader = QStringLiteral("the list then fails: ") + e.message;
                }
                QFAIL(qUtf8Printable(QStringLiteral("the write accepted %1 = %2; %3").arg(field, value, reader)));
            }
            // A date's refusal is worded by the server in the server mode: its words are known
            // for the fake only.
            if (named && (!isDateField(field) || serverChoicesKnown(ws, "the refusal of a date names its key"))) {
                // A figure is named as the user reads it ("数量"), from the one rule of the
                // field; a date by its key, as the server names it ("saleDate 日期格式无效…").
                const BookFieldRules::NumberRule *rule = BookFieldRules::numberRule(kind.toStdString(), field.toStdString());
                const QString name = rule ? QString::fromUtf8(rule->label) : field;
                QVERIFY2(refusal->startsWith(name), qUtf8Printable(QStringLiteral("the refusal names no field: ") + *refusal));
            }
            // Refused means nothing written: the list still reads, without the record.
            try {
                QVERIFY2(listed(kind).is_null(), "the refused record is in the list");
            } catch (const ApiError &e) {
                QFAIL(qUtf8Printable(QStringLiteral("after the refusal \"%1\" the list fails: %2").arg(*refusal, e.message)));
            }
            return;
        }
        QVERIFY2(!refusal, qUtf8Printable(QStringLiteral("the write refused %1 = %2: %3").arg(field, value, refusal.value_or(QString()))));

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
};

QTEST_GUILESS_MAIN(TstBookNumberSweep)
#include "tst_book_number_sweep.moc"
