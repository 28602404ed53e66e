// Books built by random sequences of the program's own writes, backed up and restored into the
// same workspace, read back equal field by field, against the local database file and the fake
// server. Every write that the write's own rule refuses is simply left out: whatever a write
// accepts must survive a backup. Each row's seed is printed with any failure, so a failing
// sequence can be run again as it was.

#include "backup/auto_backup_service.h"
#include "backup_test_support.h"
#include "book_fixtures/book_round_trip.h"
#include "book_fixtures/current_record.h"
#include "book_fixtures/stock_record_ops.h"
#include "dual_mode_workspace.h"
#include "models/api_error.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

namespace {

// The values at and between the bounds that each kind of figure takes. A write may refuse some
// of them (a negative sale, a stock that a sale would take below nothing): those are skipped.
const QList<double> kQuantities{1e-12, 0.001, 1, 2.5, 333.33, 1e12, -1e-12, -2, -1e12};
const QList<double> kMoney{0, 1e-12, 0.01, 99.5, 1e12, -0.01, -1e12};
const QList<double> kStocks{0, 1e-12, 10, 5000.5, 1e12};
// Every date form the lists read: what this program writes in both modes...
const QStringList kDates{"2024-03-05", "2024-03-05T10:00:00.123", "2024-03-05 10:00", "2023-12-31T23:59:59", "2024-02-29"};
// ...and what another client may store on a server, through its API or straight into its store.
const QStringList kServerDates{"2024-03-05 ", "2024-03-05T10:00:00 CST", "2024-03-05T10:00:00.123Z"};
const QStringList kStoredDates{"2024-02-30", "05.03.2024", ""};
const QStringList kUnits{"斤", "公斤", "袋", "件", "瓶"};

struct PartyOps {
    const char *collection;
    std::function<QCoro::Task<Party>(PartyBody)> create;
    std::function<QCoro::Task<Party>(qint64)> get;
    std::function<QCoro::Task<Party>(Party, PartyBody)> update;
    std::function<QCoro::Task<>(qint64)> remove;
};

// One party kind's repository calls. Each call is a coroutine of its own that holds its
// repository and its arguments until it ends.
template <typename Repo, auto create, auto get, auto update, auto remove>
PartyOps partyOpsOf(const char *collection) {
    return {collection,
            [](PartyBody b) -> QCoro::Task<Party> {
                Repo repo;
                co_return co_await (repo.*create)(std::move(b));
            },
            [](qint64 id) -> QCoro::Task<Party> {
                Repo repo;
                co_return co_await (repo.*get)(id);
            },
            [](Party opened, PartyBody b) -> QCoro::Task<Party> {
                Repo repo;
                co_return co_await (repo.*update)(opened, std::move(b));
            },
            [](qint64 id) -> QCoro::Task<> {
                Repo repo;
                const Party shown = co_await (repo.*get)(id);
                co_await (repo.*remove)(shown, std::nullopt);
            }};
}

const QList<PartyOps> &partyOps() {
    static const QList<PartyOps> ops{
        partyOpsOf<CustomerRepository, &CustomerRepository::createCustomer, &CustomerRepository::getCustomer,
                   &CustomerRepository::updateCustomer, &CustomerRepository::deleteCustomer>("customers"),
        partyOpsOf<SupplierRepository, &SupplierRepository::createSupplier, &SupplierRepository::getSupplier,
                   &SupplierRepository::updateSupplier, &SupplierRepository::deleteSupplier>("suppliers"),
        partyOpsOf<EmployeeRepository, &EmployeeRepository::createEmployee, &EmployeeRepository::getEmployee,
                   &EmployeeRepository::updateEmployee, &EmployeeRepository::deleteEmployee>("employees"),
    };
    return ops;
}

// Random books in the workspace: each step one write of the program (or of a second session),
// kept in `trail` as it went.
class RandomBooks {
public:
    RandomBooks(DualModeWorkspace &ws, quint32 seed) : _ws(ws), _rng(seed) {}

    void build(int steps) {
        // A few of each kind first, so the later steps have something to name.
        for (int i = 0; i < 3; ++i)
            for (int kind = 0; kind < 3; ++kind)
                _addParty(kind);
        for (int i = 0; i < 3; ++i)
            _addProduct();
        const QList<std::function<void()>> moves{
            [this] { _addProduct(); },      [this] { _editProduct(); },      [this] { _addParty(_pick(3)); },
            [this] { _editParty(); },       [this] { _deleteParty(); },      [this] { _otherSessionDeletes(); },
            [this] { _addStockRecord(); },  [this] { _addStockRecord(); },   [this] { _addStockRecord(); },
            [this] { _editStockRecord(); }, [this] { _deleteStockRecord(); }, [this] { _addIncome(); },
            [this] { _addRemittance(); },   [this] { _editMoney(); },        [this] { _deleteMoney(); },
            [this] { _otherClientStores(); }, [this] { _deleteProduct(); },
        };
        for (int i = 0; i < steps; ++i)
            moves.at(_pick(moves.size()))();
    }
    QString trail() const { return _trail.join(QLatin1Char('\n')); }

private:
    template <typename T>
    const T &_oneOf(const QList<T> &list) { return list.at(_pick(list.size())); }
    int _pick(qsizetype n) { return int(_rng.bounded(quint32(n))); }
    bool _coin() { return _rng.bounded(2) == 0; }
    QString _name(const char *prefix) { return QString::fromUtf8(prefix) + QString::number(++_counter); }
    std::optional<qint64> _party(int kind) {
        const auto &ids = _parties[kind];
        if (ids.isEmpty() || _rng.bounded(5) == 0)
            return std::nullopt;
        return ids.at(_pick(ids.size()));
    }
    std::optional<QString> _note() { return _coin() ? std::optional<QString>() : _name("备注"); }

    // Runs one write; a refusal by the write's own rule leaves it out of the books.
    void _write(const QString &what, const std::function<void()> &write) {
        try {
            write();
            _trail << QStringLiteral("ok      ") + what;
        } catch (const ApiError &e) {
            _trail << QStringLiteral("refused ") + what + QStringLiteral(" (") + e.message + QLatin1Char(')');
        }
    }

    void _addProduct() {
        ProductCreate body;
        body.name = _name("产品");
        body.stock = _oneOf(kStocks);
        body.unit = ProductUnit::fromString(_oneOf(kUnits));
        body.description = _note();
        body.supplierId = _party(1);
        _write(QStringLiteral("product %1 stock %2").arg(body.name).arg(body.stock), [&] {
            await(ProductRepository().createProduct(body));
            _products << body.name;
        });
    }
    void _editProduct() {
        if (_products.isEmpty())
            return;
        const QString name = _oneOf(_products);
        _write(QStringLiteral("product edit %1").arg(name), [&] {
            const auto all = await(ProductRepository().getProducts(1, 10000)).items;
            for (const Product &p : all) {
                if (p.name != name)
                    continue;
                ProductUpdate body;
                body.name = p.name;
                body.description = _note();
                body.stock = _oneOf(kStocks);
                body.unit = p.unit;
                body.supplierId = _party(1);
                body.version = p.version;
                await(ProductRepository().updateProduct(p.id, body));
            }
        });
    }
    void _deleteProduct() {
        if (_products.size() < 3 || _rng.bounded(3) != 0)
            return;
        const QString name = _products.takeAt(_pick(_products.size()));
        _write(QStringLiteral("product delete %1").arg(name), [&] {
            for (const Product &p : await(ProductRepository().getProducts(1, 10000)).items)
                if (p.name == name)
                    await(ProductRepository().deleteProduct(p, std::nullopt));
        });
    }

    void _addParty(int kind) {
        const PartyOps &ops = partyOps().at(kind);
        PartyBody body{_name(ops.collection), _note()};
        _write(QStringLiteral("%1 %2").arg(QLatin1String(ops.collection), body.name), [&] {
            _parties[kind] << await(ops.create(body)).id;
        });
    }
    void _editParty() {
        const int kind = _pick(3);
        const auto id = _party(kind);
        if (!id)
            return;
        const PartyOps &ops = partyOps().at(kind);
        _write(QStringLiteral("%1 edit %2").arg(QLatin1String(ops.collection)).arg(*id), [&] {
            const Party opened = await(ops.get(*id));
            await(ops.update(opened, PartyBody{_name(ops.collection), _coin() ? std::optional<QString>(QString()) : _note()}));
        });
    }
    void _deleteParty() {
        const int kind = _pick(3);
        const auto id = _party(kind);
        if (!id)
            return;
        const PartyOps &ops = partyOps().at(kind);
        _write(QStringLiteral("%1 delete %2").arg(QLatin1String(ops.collection)).arg(*id), [&] { await(ops.remove(*id)); });
        _parties[kind].removeAll(*id);
    }
    // A second session deletes a party this one still holds and may go on naming: locally a
    // second program's statement on the file (the records naming it keep its id), on the server
    // a second signed-in client.
    void _otherSessionDeletes() {
        const int kind = _pick(3);
        const auto id = _party(kind);
        if (!id)
            return;
        const char *collection = partyOps().at(kind).collection;
        _ws.deleteAsOtherMember(QLatin1String(collection), *id);
        _trail << QStringLiteral("other   %1 delete %2 (still held here)").arg(QLatin1String(collection)).arg(*id);
    }

    void _addStockRecord() {
        if (_products.isEmpty())
            return;
        const QString kindName = _oneOf(QStringList{"sales", "purchases", "returns"});
        const StockRecordOps &ops = StockRecordOps::named(kindName);
        const int partyKind = kindName == QLatin1String("purchases") ? 1 : 0;
        std::optional<QString> date;
        if (!_coin() || _ws.isLocal())
            date = _oneOf(kDates);
        const StockRecordBody body = recordBody(_oneOf(_products), _oneOf(kQuantities), _party(partyKind), date,
                                                _coin() ? std::optional<double>(_oneOf(kMoney)) : std::nullopt, _note());
        _write(QStringLiteral("%1 %2 × %3 party %4 date %5 total %6")
                   .arg(kindName, body.productName)
                   .arg(body.quantity)
                   .arg(body.partyId.value_or(-1))
                   .arg(body.date.value_or(QStringLiteral("-")))
                   .arg(body.total.value_or(-1)),
               [&] { _records << std::pair(kindName, await(ops.create(body)).id); });
    }
    void _editStockRecord() {
        if (_records.isEmpty())
            return;
        const auto [kindName, id] = _oneOf(_records);
        const int partyKind = kindName == QLatin1String("purchases") ? 1 : 0;
        const StockRecordBody body =
            recordBody(_products.isEmpty() ? QString() : _oneOf(_products), _oneOf(kQuantities), _party(partyKind),
                       _oneOf(kDates), _oneOf(kMoney), _note());
        _write(QStringLiteral("%1 edit %2 × %3").arg(kindName).arg(id).arg(body.quantity),
               [&] { await(StockRecordOps::named(kindName).update(id, body)); });
    }
    void _deleteStockRecord() {
        if (_records.isEmpty())
            return;
        const auto [kindName, id] = _records.takeAt(_pick(_records.size()));
        _write(QStringLiteral("%1 delete %2").arg(kindName).arg(id), [&] { await(StockRecordOps::named(kindName).remove(id)); });
    }

    void _addIncome() {
        IncomeCreateFields f;
        f.incomeDate = _oneOf(kDates);
        f.customerId = _party(0);
        f.amount = _oneOf(kMoney);
        f.discount = _oneOf(kMoney);
        f.employeeId = _party(2);
        f.paymentMethod = _coin() ? PaymentMethod::cash : PaymentMethod::wechat;
        f.note = _note();
        _write(QStringLiteral("income %1 discount %2 customer %3").arg(f.amount).arg(f.discount).arg(f.customerId.value_or(-1)),
               [&] { _money << std::pair(QStringLiteral("income"), await(IncomeRepository().createIncome(IncomeCreate(f))).id); });
    }
    void _addRemittance() {
        RemittanceCreateFields f;
        f.remittanceDate = _oneOf(kDates);
        f.supplierId = _party(1);
        f.amount = _oneOf(kMoney);
        f.employeeId = _party(2);
        f.note = _note();
        _write(QStringLiteral("remittance %1 supplier %2").arg(f.amount).arg(f.supplierId.value_or(-1)), [&] {
            _money << std::pair(QStringLiteral("remittance"), await(RemittanceRepository().createRemittance(RemittanceCreate(f))).id);
        });
    }
    void _editMoney() {
        if (_money.isEmpty())
            return;
        const auto [kind, id] = _oneOf(_money);
        _write(QStringLiteral("%1 edit %2").arg(kind).arg(id), [&] {
            if (kind == QLatin1String("income")) {
                for (const Income &opened : await(IncomeRepository().getIncomes(1, 10000)).items)
                    if (opened.id == id) {
                        IncomeUpdateFields f;
                        f.amount = _oneOf(kMoney);
                        f.discount = _oneOf(kMoney);
                        f.incomeDate = _oneOf(kDates);
                        f.customerId = _party(0);
                        await(IncomeRepository().updateIncome(opened, IncomeUpdate(f)));
                    }
            } else {
                for (const Remittance &opened : await(RemittanceRepository().getRemittances(1, 10000)).items)
                    if (opened.id == id) {
                        RemittanceUpdateFields f;
                        f.amount = _oneOf(kMoney);
                        f.remittanceDate = _oneOf(kDates);
                        f.supplierId = _party(1);
                        await(RemittanceRepository().updateRemittance(opened, RemittanceUpdate(f)));
                    }
            }
        });
    }
    void _deleteMoney() {
        if (_money.isEmpty())
            return;
        const auto [kind, id] = _money.takeAt(_pick(_money.size()));
        _write(QStringLiteral("%1 delete %2").arg(kind).arg(id), [&] {
            if (kind == QLatin1String("income"))
                await(IncomeRepository().deleteIncome(await(currentIncome(id))));
            else
                await(RemittanceRepository().deleteRemittance(await(currentRemittance(id))));
        });
    }

    // What another program stores beside this one. On a server, through the API, a date in a
    // form the server takes and this program does not write; straight into the store, a sale of a
    // customer deleted without the server's cascade, dated in a form the server's own rules take
    // (what the server refuses to take back is the server's decision, shown with its reason).
    // In a local file, a second program writes a sale dated in a form no day rule reads, of a
    // customer that is not there.
    void _otherClientStores() {
        if (_products.isEmpty())
            return;
        const QString product = _oneOf(_products);
        if (_ws.isServer() && _coin()) {
            const QString date = _oneOf(kServerDates);
            _write(QStringLiteral("other client income dated \"%1\"").arg(date), [&] {
                Json body = Json::object();
                body["incomeDate"] = JsonUtils::toStd(date);
                body["amount"] = 12.5;
                _ws.insertRecord(QStringLiteral("income"), body);
            });
            return;
        }
        if (_ws.isServer() && !_ws.hasFakeServer())
            return;
        const QString date = _ws.isServer() ? _oneOf(kServerDates) : _oneOf(kStoredDates);
        const qint64 goneCustomer = _ws.isServer() ? _ws.server().state().nextRecordId++ : 900000 + _counter;
        Json record = Json::object();
        if (_ws.isServer())
            record["id"] = _ws.server().state().nextRecordId++;
        record["productName"] = JsonUtils::toStd(product);
        record["quantity"] = 2;
        record["customerId"] = goneCustomer;
        record["saleDate"] = JsonUtils::toStd(date);
        record["totalSalePrice"] = 30;
        record["note"] = nullptr;
        record["created_at"] = "2024-03-05T10:00:00.000";
        _ws.insertRecord(QStringLiteral("sales"), record);
        _trail << QStringLiteral("store   sale dated \"%1\" of customer %2 (no such customer)").arg(date).arg(goneCustomer);
    }

    DualModeWorkspace &_ws;
    QRandomGenerator _rng;
    QStringList _trail;
    int _counter = 0;
    QList<qint64> _parties[3]; // customers, suppliers, employees, as this session knows them
    QStringList _products;
    QList<std::pair<QString, qint64>> _records;
    QList<std::pair<QString, qint64>> _money;
};

using BookRoundTrip::Fixture;

// The books back from their backup, else the case fails naming why.
void backUpRestoreAndCompare(const BackupFolder &folder, const QString &context) {
    const QString why = BookRoundTrip::whyNotRestored(folder);
    QVERIFY2(why.isEmpty(), qUtf8Printable(context + why));
}

Json body(std::initializer_list<std::pair<const char *, Json>> items) {
    Json out = Json::object();
    for (const auto &[key, value] : items)
        out[key] = value;
    return out;
}

} // namespace

class TstBackupRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void randomBooksComeBackFromTheirBackup_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<quint32>("seed");
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server})
            for (const quint32 seed : {11u, 202u, 3003u, 40004u})
                QTest::addRow("%s seed %u", qPrintable(storageModeName(mode)), seed) << mode << seed;
    }
    void randomBooksComeBackFromTheirBackup() {
        QFETCH(StorageMode, mode);
        QFETCH(quint32, seed);
        Fixture f(mode);
        RandomBooks books(f.ws, seed);
        books.build(45);
        // The whole sequence goes to the console when the row fails: a failure message is cut short.
        const auto printOnFailure = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qInfo().noquote() << QStringLiteral("seed %1, the writes:\n%2").arg(seed).arg(books.trail());
        });
        backUpRestoreAndCompare(f.folder, QStringLiteral("seed %1: ").arg(seed));
    }

    // What the books can already hold without any write of this program's refusing it, each
    // alone: a reference to a party a second program deleted without the deletion's cascade,
    // and a date that another client stored in a form this program does not write. The backup
    // of such books restores into their workspace, the reference as the "deleted" marker.
    void whatTheBooksHoldRestores_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("books");
        for (const char *books : {"sale of a deleted customer", "return of a deleted customer", "income of a deleted customer",
                                  "income handled by a deleted employee", "purchase from a deleted supplier",
                                  "remittance to a deleted supplier", "product of a deleted supplier"})
            QTest::addRow("local %s", books) << StorageMode::Local << QString::fromLatin1(books);
        for (const char *books : {"sale dated 2024-02-30 in the store", "sale with an empty date in the store",
                                  "sale dated 05.03.2024 in the store"})
            QTest::addRow("local %s", books) << StorageMode::Local << QString::fromLatin1(books);
        for (const char *books : {"income dated 2024-03-05 with a blank", "sale dated 2024-03-05T10:00:00 CST",
                                  "sale dated 2024-03-05T10:00:00.123", "sale of a customer missing from the store"})
            QTest::addRow("server %s", books) << StorageMode::Server << QString::fromLatin1(books);
    }
    void whatTheBooksHoldRestores() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, books);
        Fixture f(mode);
        DualModeWorkspace &ws = f.ws;
        if (ws.isServer() && books.contains(QLatin1String("store"))) {
            FAKE_SERVER_ONLY(ws, "writes into the store");
        }
        const qint64 customer = await(CustomerRepository().createCustomer({QStringLiteral("张三"), std::nullopt})).id;
        const qint64 supplier = await(SupplierRepository().createSupplier({QStringLiteral("丰收"), std::nullopt})).id;
        const qint64 employee = await(EmployeeRepository().createEmployee({QStringLiteral("李四"), std::nullopt})).id;
        ProductCreate product;
        product.name = QStringLiteral("尿素");
        product.stock = 100;
        product.unit = ProductUnit::bag;
        if (books == QLatin1String("product of a deleted supplier"))
            product.supplierId = supplier;
        await(ProductRepository().createProduct(product));
        const QString day = QStringLiteral("2024-03-05");
        const auto money = [&](bool income) {
            if (income) {
                IncomeCreateFields fields{day, customer, 50, 2, employee, PaymentMethod::cash, std::nullopt};
                await(IncomeRepository().createIncome(IncomeCreate(fields)));
            } else {
                RemittanceCreateFields fields{day, supplier, 80, employee, PaymentMethod::cash, std::nullopt};
                await(RemittanceRepository().createRemittance(RemittanceCreate(fields)));
            }
        };
        // A sale written straight into the store or the file, as another program would.
        const auto storedSale = [&](const Json &date, qint64 customerId) {
            Json sale = body({{"productName", "尿素"}, {"quantity", 2}, {"customerId", customerId}, {"saleDate", date},
                              {"totalSalePrice", 30}, {"note", nullptr}, {"created_at", "2024-03-05T10:00:00.000"}});
            if (ws.isServer())
                sale["id"] = ws.server().state().nextRecordId++;
            ws.insertRecord(QStringLiteral("sales"), sale);
        };

        if (books.contains(QLatin1String("deleted customer"))) {
            if (books.startsWith(QLatin1String("income")))
                money(true);
            else
                await(StockRecordOps::named(books.startsWith(QLatin1String("sale")) ? QStringLiteral("sales") : QStringLiteral("returns"))
                          .create(recordBody(QStringLiteral("尿素"), 2, customer, day, 30.0)));
            ws.deleteAsOtherMember(QStringLiteral("customers"), customer);
        } else if (books.contains(QLatin1String("deleted employee"))) {
            money(true);
            ws.deleteAsOtherMember(QStringLiteral("employees"), employee);
        } else if (books.contains(QLatin1String("deleted supplier"))) {
            if (books.startsWith(QLatin1String("purchase")))
                await(StockRecordOps::purchases().create(recordBody(QStringLiteral("尿素"), 2, supplier, day, 30.0)));
            else if (books.startsWith(QLatin1String("remittance")))
                money(false);
            ws.deleteAsOtherMember(QStringLiteral("suppliers"), supplier);
        } else if (books.startsWith(QLatin1String("income dated"))) {
            ws.insertRecord(QStringLiteral("income"), body({{"incomeDate", "2024-03-05 "}, {"amount", 12.5}}));
        } else if (books == QLatin1String("sale dated 2024-03-05T10:00:00 CST")) {
            ws.insertRecord(QStringLiteral("sales"), body({{"productName", "尿素"}, {"quantity", 1}, {"saleDate", "2024-03-05T10:00:00 CST"}}));
        } else if (books == QLatin1String("sale dated 2024-03-05T10:00:00.123")) {
            ws.insertRecord(QStringLiteral("sales"), body({{"productName", "尿素"}, {"quantity", 1}, {"saleDate", "2024-03-05T10:00:00.123"}}));
        } else if (books == QLatin1String("sale dated 2024-02-30 in the store")) {
            storedSale("2024-02-30", customer);
        } else if (books == QLatin1String("sale with an empty date in the store")) {
            storedSale("", customer);
        } else if (books == QLatin1String("sale dated 05.03.2024 in the store")) {
            storedSale("05.03.2024", customer);
        } else if (books == QLatin1String("sale of a customer missing from the store")) {
            storedSale(JsonUtils::toStd(day), ws.server().state().nextRecordId++);
        }
        backUpRestoreAndCompare(f.folder, books + QStringLiteral(": "));
    }
};

QTEST_GUILESS_MAIN(TstBackupRoundTrip)
#include "tst_backup_round_trip.moc"
