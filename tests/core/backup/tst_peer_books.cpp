// Books written by peers, past this program: on a server, another client's REST calls (a
// server that sums stock in binary leaves residues such as 5.55e-17, other clients leave
// negative totals and discounts, 17-digit values and dates with a time or a zone); in the local
// file, a second program's rows (quantities of 0 and -0, a residue stock, a stock of 2e12,
// dates that name no day). Whatever they hold, every list reads it, every statement and report
// is built from it and shows its figures without an exponent or a negative zero, and a backup
// restores into the same workspace and reads back equal, field by field. Each row's seed and
// its writes are printed with any failure, so a failing sequence can be run again as it was.
//
// Then the cases measured one by one, each alone: what failed before and what it must do now.

#include "book_fixtures/book_reads.h"
#include "book_fixtures/book_round_trip.h"
#include "book_fixtures/current_record.h"
#include "book_fixtures/stock_record_ops.h"
#include "compare/comparison_sources.h"
#include "dual_mode_workspace.h"
#include "models/api_error.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/products/product_repository.h"
#include "test_support.h"
#include "utils/failure.h"
#include "utils/format_quantity.h"
#include "utils/read_all_pages.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// What the books may hold of figures: 0.1 steps (a server's binary sums of them leave
// residues), 17-digit values of another client or an earlier version, and their signs.
const QList<double> kSteps{0.1, 0.2, 0.3, 0.4, 0.7, 1.1};
const QList<double> kOddFigures{0.1 + 0.2, 1.0000000000000002, 999999999999.99, 1e-13};
const QList<std::optional<double>> kTotals{std::nullopt, 12.5, -5, -0.01, 0.1 + 0.2, 1.0000000000000002, 999999999999.99};
const QList<double> kAmounts{50, -20, 0.1 + 0.2, 1.0000000000000002, 999999999999.99, 1e-13};
const QList<double> kDiscounts{0, 2, -3.5, -0.01, 0.1 + 0.2};
// What another client sends a server, which the server takes: a time, a zone ("missing": the
// server dates the record itself).
const QStringList kApiDates{"2024-03-05", "2024-03-05T10:00:00", "2024-03-05 10:00:00", "2024-03-05T10:00:00+08:00",
                            "2024-03-06T02:00:00.000Z"};
// What a second program writes into the local file, beside the forms above: no day of the
// calendar, an empty text, and (stock records only) none at all.
const QStringList kFileDates{"2024-03-05", "2024-03-05T10:00:00.123", "2024-03-05T10:00:00+08:00", "2024-03-06T02:00:00Z",
                             "2024-02-30", ""};
// The local file's stocks and quantities that no typing makes: a server's residue, a sum past
// the typed bound, one that a sale of 0.1 leaves as a residue, zeros of either sign.
const QList<std::optional<double>> kFileStocks{std::nullopt, 0, 5.551115123125783e-17, 0.100000000000001, 2e12,
                                               0.1 + 0.2, 999999999999.99, 100};
const QList<double> kFileQuantities{0, -0.0, 0.1, 0.2, 0.3, 0.1 + 0.2, 1.0000000000000002, 5.551115123125783e-17, 1e-13,
                                    999999999999.99, -2};

const QStringList kStockKinds{"sales", "purchases", "returns"};
// The typed rule's words: a write that carries a held figure untouched must never say them.
const QStringList kTypedProblems{"超出范围（", "必须大于0", "不能为0", "不能为负数"};

const char *totalKey(const QString &kind) {
    return kind == QLatin1String("sales") ? "totalSalePrice" : kind == QLatin1String("purchases") ? "totalPurchasePrice" : "totalReturnPrice";
}
const char *dateKey(const QString &kind) {
    return kind == QLatin1String("sales") ? "saleDate" : kind == QLatin1String("purchases") ? "purchaseDate" : "returnDate";
}
const char *partyKey(const QString &kind) { return kind == QLatin1String("purchases") ? "supplierId" : "customerId"; }

QString numberText(double v) { return JsonUtils::realText(v); }

// Random books of peers in the workspace, kept in `trail` as they went.
class PeerBooks {
public:
    PeerBooks(DualModeWorkspace &ws, quint32 seed) : _ws(ws), _rng(seed) {}

    void build(int steps) {
        for (const char *collection : {"customers", "suppliers", "employees"})
            for (int i = 0; i < 2; ++i)
                _addParty(QLatin1String(collection));
        for (int i = 0; i < 3; ++i)
            _addProduct();
        const QList<std::function<void()>> moves{
            [this] { _peerGoods(); },         [this] { _peerGoods(); },       [this] { _peerGoods(); },
            [this] { _peerGoods(); },         [this] { _peerMoney(); },       [this] { _peerMoney(); },
            [this] { _peerStock(); },         [this] { _peerDeletes(); },     [this] { _addProduct(); },
            [this] { _programSells(); },      [this] { _programEditsNote(); }, [this] { _programEditsIncomeNote(); },
        };
        for (int i = 0; i < steps; ++i)
            moves.at(_pick(moves.size()))();
    }

    // Server mode, against the fake only: records straight into its store dated in forms no
    // client's request gets past the server (no day of the calendar, an empty text), as an
    // earlier server version may have kept them. Every reader takes them; the fake's import
    // refuses to take them back (its own rule), so they come after the round trip.
    void storeUnreadableDates() {
        for (const QString &date : {QStringLiteral("2024-02-30"), QString()}) {
            const QString kind = _oneOf(kStockKinds);
            Json record = Json::object();
            record["id"] = _ws.server().state().nextRecordId++;
            record["productName"] = JsonUtils::toStd(_oneOf(_products));
            record["quantity"] = _oneOf(kSteps);
            record[partyKey(kind)] = _party(kind == QLatin1String("purchases") ? "suppliers" : "customers");
            record[dateKey(kind)] = JsonUtils::toStd(date);
            record[totalKey(kind)] = 10;
            record["note"] = nullptr;
            record["created_at"] = "2024-03-05T10:00:00.000";
            _ws.insertRecord(kind, record);
            _trail << QStringLiteral("store   %1 dated \"%2\"").arg(kind, date);
        }
        Json income = Json::object();
        income["id"] = _ws.server().state().nextRecordId++;
        income["incomeDate"] = "2024-02-30";
        income["amount"] = 0.1 + 0.2;
        income["discount"] = -1;
        income["paymentMethod"] = "现金";
        income["created_at"] = "2024-03-05T10:00:00.000";
        _ws.insertRecord(QStringLiteral("income"), income);
        _trail << QStringLiteral("store   income dated \"2024-02-30\"");
    }

    QString trail() const { return _trail.join(QLatin1Char('\n')); }
    // What this program's own writes did that the held rule forbids: an edit of a note refused
    // for a figure the user never touched.
    QStringList faults() const { return _faults; }

private:
    template <typename T>
    const T &_oneOf(const QList<T> &list) { return list.at(_pick(list.size())); }
    int _pick(qsizetype n) { return int(_rng.bounded(quint32(n))); }
    bool _coin() { return _rng.bounded(2) == 0; }
    QString _name(const char *prefix) { return QString::fromUtf8(prefix) + QString::number(++_counter); }
    // A party of the collection, or none now and then.
    Json _party(const QString &collection) {
        const QList<qint64> &ids = _parties[collection];
        if (ids.isEmpty() || _rng.bounded(5) == 0)
            return Json();
        return ids.at(_pick(ids.size()));
    }

    // One peer write: a refusal (the server's rules, a stock a sale would take below nothing)
    // leaves it out of the books.
    void _peer(const QString &what, const std::function<void()> &write) {
        try {
            write();
            _trail << QStringLiteral("peer    ") + what;
        } catch (const ApiSeeder::Failure &e) {
            _trail << QStringLiteral("refused ") + what + QStringLiteral(" (") + QString::fromUtf8(e.what()) + QLatin1Char(')');
        }
    }
    // One write of this program: a refusal by the write's own rule leaves it out.
    void _program(const QString &what, const std::function<void()> &write) {
        try {
            write();
            _trail << QStringLiteral("ok      ") + what;
        } catch (const ApiError &e) {
            _trail << QStringLiteral("refused ") + what + QStringLiteral(" (") + e.message + QLatin1Char(')');
        }
    }

    void _addParty(const QString &collection) {
        const QString name = _name(collection == QLatin1String("employees") ? "员工" : collection == QLatin1String("customers") ? "客户" : "供应商");
        _peer(QStringLiteral("%1 %2").arg(collection, name), [&] { _parties[collection] << _ws.addParty(collection, name); });
    }

    void _addProduct() {
        const QString name = _name("产品");
        const std::optional<double> stock =
            _ws.isLocal() ? _oneOf(kFileStocks) : std::optional<double>(_oneOf(QList<double>{0, 0.1, 100, 999999999999.99}));
        _peer(QStringLiteral("product %1 stock %2").arg(name, stock ? numberText(*stock) : QStringLiteral("NULL")), [&] {
            _ws.addProduct(name, stock, _oneOf(QStringList{"斤", "袋", "瓶"}));
            _products << name;
        });
    }

    // A sale, purchase or return: on a server through its API (the stock moves by the
    // server's arithmetic), in the file a second program's row (no stock moves).
    void _peerGoods() {
        const QString kind = _oneOf(kStockKinds);
        double quantity = _rng.bounded(4) == 0 ? _oneOf(kOddFigures) : _oneOf(kSteps);
        if (_ws.isLocal() && _rng.bounded(3) == 0)
            quantity = _oneOf(kFileQuantities);
        else if (kind == QLatin1String("purchases") && _rng.bounded(4) == 0)
            quantity = -quantity; // goods sent back to the supplier
        Json record = Json::object();
        record["productName"] = JsonUtils::toStd(_oneOf(_products));
        record["quantity"] = quantity;
        record[partyKey(kind)] = _party(kind == QLatin1String("purchases") ? "suppliers" : "customers");
        const std::optional<QString> date = _date(true);
        if (date)
            record[dateKey(kind)] = JsonUtils::toStd(*date);
        if (const auto total = _oneOf(kTotals))
            record[totalKey(kind)] = *total;
        if (_coin())
            record["note"] = JsonUtils::toStd(_name("备注"));
        if (_ws.isLocal())
            record["created_at"] = "2024-03-05T10:00:00.000";
        _peer(QStringLiteral("%1 %2 × %3 date %4 total %5")
                  .arg(kind, JsonUtils::toQString(record["productName"].get<std::string>()), numberText(quantity),
                       date.value_or(QStringLiteral("(none)")), JsonUtils::dump(record.value(totalKey(kind), Json()))),
              [&] { _records << std::pair(kind, _ws.insertRecord(kind, record)); });
    }

    void _peerMoney() {
        const bool income = _coin();
        const QString kind = income ? QStringLiteral("income") : QStringLiteral("remittance");
        Json record = Json::object();
        const QString date = *_date(false);
        record[income ? "incomeDate" : "remittanceDate"] = JsonUtils::toStd(date);
        record[income ? "customerId" : "supplierId"] = _party(income ? "customers" : "suppliers");
        record["amount"] = _oneOf(kAmounts);
        if (income)
            record["discount"] = _oneOf(kDiscounts);
        record["employeeId"] = _party(QStringLiteral("employees"));
        record["paymentMethod"] = JsonUtils::toStd(_oneOf(QStringList{"现金", "微信转账", "银行卡"}));
        if (_ws.isLocal())
            record["created_at"] = "2024-03-05T10:00:00.000";
        _peer(QStringLiteral("%1 %2 discount %3 date \"%4\"")
                  .arg(kind, JsonUtils::dump(record["amount"]), JsonUtils::dump(record.value("discount", Json())), date),
              [&] {
                  const qint64 id = _ws.insertRecord(kind, record);
                  if (income)
                      _incomes << id;
              });
    }

    // A date text of a peer: one the API takes on a server (none: the server dates it), any
    // the file can hold locally (none for a stock record: NULL).
    std::optional<QString> _date(bool mayBeNone) {
        if (mayBeNone && _rng.bounded(6) == 0)
            return std::nullopt;
        return _oneOf(_ws.isLocal() ? kFileDates : kApiDates);
    }

    // Another client sets a stock: on a server through a product update, in the file by a
    // second program's statement.
    void _peerStock() {
        if (_products.isEmpty())
            return;
        const QString name = _oneOf(_products);
        const std::optional<double> stock =
            _ws.isLocal() ? _oneOf(kFileStocks) : std::optional<double>(_oneOf(QList<double>{0.1 + 0.2, 1.0000000000000002, 999999999999.99}));
        _peer(QStringLiteral("stock of %1 set to %2").arg(name, stock ? numberText(*stock) : QStringLiteral("NULL")),
              [&] { _ws.setStock(name, stock); });
    }

    // Another client deletes a record it sees: on a server the stock moves back by the
    // server's arithmetic.
    void _peerDeletes() {
        if (_records.isEmpty())
            return;
        const auto [kind, id] = _records.takeAt(_pick(_records.size()));
        _peer(QStringLiteral("%1 delete %2").arg(kind).arg(id), [&] { _ws.deleteAsOtherMember(kind, id); });
    }

    // This program sells among the peers' books: a typed 0.1 step from what the stock holds
    // (a residue, 0.100000000000001, 2e12) through the sale's own rules.
    void _programSells() {
        if (_products.isEmpty())
            return;
        const StockRecordBody body = recordBody(_oneOf(_products), _oneOf(kSteps), std::nullopt, QStringLiteral("2024-03-07"), 1.5);
        _program(QStringLiteral("sale %1 × %2").arg(body.productName, numberText(body.quantity)),
                 [&] { _records << std::pair(QStringLiteral("sales"), await(StockRecordOps::sales().create(body)).id); });
    }

    // A user opens a peer's record and changes its note alone: the figures go back as held.
    void _programEditsNote() {
        if (_records.isEmpty())
            return;
        const auto [kind, id] = _oneOf(_records);
        const StockRecordOps &ops = StockRecordOps::named(kind);
        _program(QStringLiteral("%1 note edit %2").arg(kind).arg(id), [&] {
            const StockRecord opened = await(ops.current(id));
            if (opened.productName.isEmpty())
                return; // gone meanwhile
            StockRecordBody body{opened.productName, opened.quantity, opened.partyId, opened.date, opened.total, _name("改")};
            try {
                await(ops.updateOpened(opened, body));
            } catch (const ApiError &e) {
                _noteFault(QStringLiteral("%1 %2 (quantity %3, total %4)")
                               .arg(kind)
                               .arg(id)
                               .arg(numberText(opened.quantity), opened.total ? numberText(*opened.total) : QStringLiteral("-")),
                           e);
                throw;
            }
        });
    }
    void _programEditsIncomeNote() {
        if (_incomes.isEmpty())
            return;
        const qint64 id = _oneOf(_incomes);
        _program(QStringLiteral("income note edit %1").arg(id), [&] {
            const Income opened = await(currentIncome(id));
            IncomeUpdateFields f;
            f.note = _name("改");
            f.employeeId = opened.employeeId.value_or(0);
            try {
                await(IncomeRepository().updateIncome(opened, IncomeUpdate(f)));
            } catch (const ApiError &e) {
                _noteFault(QStringLiteral("income %1 (amount %2, discount %3)")
                               .arg(id)
                               .arg(numberText(opened.amount), numberText(opened.discount)),
                           e);
                throw;
            }
        });
    }
    void _noteFault(const QString &record, const ApiError &e) {
        for (const QString &words : kTypedProblems)
            if (e.message.contains(words))
                _faults << QStringLiteral("a note edit of %1 was refused: %2").arg(record, e.message);
    }

    DualModeWorkspace &_ws;
    QRandomGenerator _rng;
    QStringList _trail;
    QStringList _faults;
    int _counter = 0;
    QHash<QString, QList<qint64>> _parties;
    QStringList _products;
    QList<std::pair<QString, qint64>> _records;
    QList<qint64> _incomes;
};

Json object(std::initializer_list<std::pair<const char *, Json>> items) {
    Json out = Json::object();
    for (const auto &[key, value] : items)
        out[key] = value;
    return out;
}

// The stock of the product as the product list reads it.
std::optional<double> listedStock(const QString &name) {
    for (const Product &p : await(ProductRepository().getProducts(1, fullReadPageSize())).items)
        if (p.name == name)
            return p.stock;
    return std::nullopt;
}

QList<Income> listedIncomes() { return await(IncomeRepository().getIncomes(1, fullReadPageSize())).items; }

// A figure's field in a fake server's stored record, written as an earlier server or its
// database may hold it.
void storeFigure(DualModeWorkspace &ws, const QString &collection, qint64 id, const char *key, double value) {
    ws.server().state().records[collection][ws.workspaceId()][id][key] = value;
}

Workspace workspaceOf(const DualModeWorkspace &ws) {
    Workspace w;
    w.id = ws.workspaceId();
    w.name = QStringLiteral("店");
    w.storage_type = storageModeName(ws.isLocal() ? StorageMode::Local : StorageMode::Server);
    return w;
}

} // namespace

class TstPeerBooks : public QObject {
    Q_OBJECT

private slots:
    void peersBooksAreReadAndComeBack_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<quint32>("seed");
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server})
            for (const quint32 seed : {7u, 1234u, 98765u, 31337u, 500009u})
                QTest::addRow("%s seed %u", qPrintable(storageModeName(mode)), seed) << mode << seed;
    }
    void peersBooksAreReadAndComeBack() {
        QFETCH(StorageMode, mode);
        QFETCH(quint32, seed);
        BookRoundTrip::Fixture f(mode);
        PeerBooks books(f.ws, seed);
        books.build(60);
        const auto printOnFailure = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qInfo().noquote() << QStringLiteral("seed %1, the writes:\n%2").arg(seed).arg(books.trail());
        });
        const QString context = QStringLiteral("seed %1: ").arg(seed);
        QVERIFY2(books.faults().isEmpty(), qUtf8Printable(context + books.faults().join(QLatin1Char('\n'))));
        const QStringList unread = BookReads::readEverything(f.clock.clock());
        QVERIFY2(unread.isEmpty(), qUtf8Printable(context + unread.join(QLatin1Char('\n'))));
        const QString why = BookRoundTrip::whyNotRestored(f.folder);
        QVERIFY2(why.isEmpty(), qUtf8Printable(context + why));
        if (f.ws.isServer() && onFakeServer(f.ws, "dates stored that no request gets past the server")) {
            books.storeUnreadableDates();
            const QStringList stored = BookReads::readEverything(f.clock.clock());
            QVERIFY2(stored.isEmpty(), qUtf8Printable(context + stored.join(QLatin1Char('\n'))));
        }
    }

    // A server that sums in binary leaves 5.55e-17 of stock 0 after purchases of 0.1 and 0.2
    // and a sale of 0.3 (the fake sums so, or holds it in its store here when it does not);
    // the same residue written by a second program into the local file. The product list
    // reads it as it is, shows it as 0, and a backup restores it unchanged.
    void residueStockIsReadShownAndRestored_data() { addStorageModes(); }
    void residueStockIsReadShownAndRestored() {
        QFETCH(StorageMode, mode);
        BookRoundTrip::Fixture f(mode);
        DualModeWorkspace &ws = f.ws;
        const double residue = 0.1 + 0.2 - 0.3;
        QCOMPARE(residue, 5.551115123125783e-17);
        const QString name = QStringLiteral("尿素");
        if (ws.isLocal()) {
            ws.addProduct(name, residue);
        } else {
            const qint64 id = ws.addProduct(name, 0);
            ws.insertRecord(QStringLiteral("purchases"), object({{"productName", "尿素"}, {"quantity", 0.1}}));
            ws.insertRecord(QStringLiteral("purchases"), object({{"productName", "尿素"}, {"quantity", 0.2}}));
            ws.insertRecord(QStringLiteral("sales"), object({{"productName", "尿素"}, {"quantity", 0.3}}));
            if (ws.stockOf(name) != residue && onFakeServer(ws, "the residue put in the store"))
                storeFigure(ws, QStringLiteral("products"), id, "stock", residue);
        }
        const std::optional<double> stock = listedStock(name);
        QVERIFY(stock);
        QCOMPARE(*stock, ws.stockOf(name).value());
        QCOMPARE(formatQuantity(*stock), QStringLiteral("0"));
        const QStringList unread = BookReads::readEverything(f.clock.clock());
        QVERIFY2(unread.isEmpty(), qUtf8Printable(unread.join(QLatin1Char('\n'))));
        const QString why = BookRoundTrip::whyNotRestored(f.folder);
        QVERIFY2(why.isEmpty(), qUtf8Printable(why));
        QCOMPARE(listedStock(name), stock);
    }

    // Figures past the typed bounds that a server's sums and other clients leave: a stock of
    // 1e12 and a purchase of 0.001 (1000000000000.001), another client's sale of 1e-13 and
    // income of 1e-13. The lists read them and a backup is written holding them unchanged.
    void serverFiguresPastTheTypedBoundsAreRead() {
        BookRoundTrip::Fixture f(StorageMode::Server);
        DualModeWorkspace &ws = f.ws;
        const double big = 1e12 + 0.001;
        const qint64 product = ws.addProduct(QStringLiteral("尿素"), 1e12);
        try {
            ws.insertRecord(QStringLiteral("purchases"), object({{"productName", "尿素"}, {"quantity", 0.001}}));
        } catch (const ApiSeeder::Failure &) {
            // This server refuses a stock past the typed bound; another one holds it.
            if (!onFakeServer(ws, "a stock past the typed bound put in the store"))
                QSKIP("this server makes no stock past the typed bound");
            storeFigure(ws, QStringLiteral("products"), product, "stock", big);
        }
        ws.addProduct(QStringLiteral("复合肥"), 100);
        ws.insertRecord(QStringLiteral("sales"), object({{"productName", "复合肥"}, {"quantity", 1e-13}, {"totalSalePrice", 1e-13}}));
        ws.insertRecord(QStringLiteral("income"), object({{"incomeDate", "2024-03-05"}, {"amount", 1e-13}, {"discount", 1e-13}}));

        const QStringList unread = BookReads::readEverything(f.clock.clock());
        QVERIFY2(unread.isEmpty(), qUtf8Printable(unread.join(QLatin1Char('\n'))));
        QCOMPARE(listedStock(QStringLiteral("尿素")), std::optional<double>(big));
        // Shown to 15 significant digits, as every held figure is.
        QCOMPARE(formatQuantity(big), QStringLiteral("1000000000000"));
        QCOMPARE(listedIncomes().value(0).amount, 1e-13);

        const BookRoundTrip::Outcome outcome = BookRoundTrip::backupAndRestore(f.folder);
        QVERIFY2(outcome.backedUp, qUtf8Printable(outcome.console.join(QLatin1Char('\n'))));
        QFile file(outcome.file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const Json data = JsonUtils::parse(file.readAll())["data"];
        QCOMPARE(data["products"].size(), size_t(2));
        bool found = false;
        for (const Json &p : data["products"])
            found = found || (p["name"] == Json("尿素") && p["stock"].get<double>() == big);
        QVERIFY2(found, "the backup holds the stock unchanged");
        QCOMPARE(data["sales"][0]["quantity"].get<double>(), 1e-13);
        QCOMPARE(data["income"][0]["amount"].get<double>(), 1e-13);
    }

    // A second program's sales of quantity 0 and -0 (and a return of 0): shown as 0, backed up,
    // and the backup restores ("第 1 条销售记录的数量必须大于0" before).
    void zeroQuantitiesComeBackFromTheirBackup() {
        BookRoundTrip::Fixture f(StorageMode::Local);
        DualModeWorkspace &ws = f.ws;
        ws.addProduct(QStringLiteral("尿素"), 10);
        for (const double quantity : {0.0, -0.0})
            ws.insertRecord(QStringLiteral("sales"), object({{"productName", "尿素"}, {"quantity", quantity}, {"saleDate", "2024-03-05"},
                                                             {"created_at", "2024-03-05T10:00:00.000"}}));
        ws.insertRecord(QStringLiteral("returns"), object({{"productName", "尿素"}, {"quantity", 0.0}, {"returnDate", "2024-03-05"},
                                                           {"created_at", "2024-03-05T10:00:00.000"}}));
        const QList<Sale> sales = await(SaleRepository().getSales(1, fullReadPageSize())).items;
        QCOMPARE(sales.size(), 2);
        for (const Sale &s : sales)
            QCOMPARE(formatQuantity(s.quantity), QStringLiteral("0"));
        const QStringList unread = BookReads::readEverything(f.clock.clock());
        QVERIFY2(unread.isEmpty(), qUtf8Printable(unread.join(QLatin1Char('\n'))));
        const QString why = BookRoundTrip::whyNotRestored(f.folder);
        QVERIFY2(why.isEmpty(), qUtf8Printable(why));
    }

    // A stock of 0.100000000000001 (a second program's) and a sale of 0.1: the sale is taken
    // ("库存超出范围" before) and leaves the residue 1e-15, read and shown as 0.
    void saleLeavesAResidueReadAsZero() {
        BookRoundTrip::Fixture f(StorageMode::Local);
        DualModeWorkspace &ws = f.ws;
        const QString name = QStringLiteral("尿素");
        ws.addProduct(name, 0.100000000000001);
        try {
            await(StockRecordOps::sales().create(recordBody(name, 0.1, std::nullopt, QStringLiteral("2024-03-05"), 1.0)));
        } catch (const ApiError &e) {
            QFAIL(qUtf8Printable(QStringLiteral("the sale was refused: ") + e.message));
        }
        const std::optional<double> stock = listedStock(name);
        QVERIFY(stock);
        QVERIFY2(*stock > 0 && *stock < 1e-14, qUtf8Printable(JsonUtils::realText(*stock)));
        QCOMPARE(formatQuantity(*stock), QStringLiteral("0"));
        QCOMPARE(shownQuantity(*stock), 0.0);
        const QString why = BookRoundTrip::whyNotRestored(f.folder);
        QVERIFY2(why.isEmpty(), qUtf8Printable(why));
    }

    // An income typed as 1e-13, or one step of a double past 1e12: refused by the amount's
    // typed rule, in its words, and nothing stored (it was rounded to 0 or to 1e12 and taken
    // before). The same figures in a file a restore reads come back unchanged.
    void incomePastTheTypedBounds_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<double>("amount");
        for (const StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
            QTest::addRow("%s 1e-13", qPrintable(storageModeName(mode))) << mode << 1e-13;
            QTest::addRow("%s 1e12 and a step", qPrintable(storageModeName(mode)))
                << mode << std::nextafter(1e12, std::numeric_limits<double>::infinity());
        }
    }
    void incomePastTheTypedBounds() {
        QFETCH(StorageMode, mode);
        QFETCH(double, amount);
        BookRoundTrip::Fixture f(mode);
        DualModeWorkspace &ws = f.ws;
        if (ws.hasFakeServer())
            ws.server().clearRequests();
        IncomeCreateFields typed;
        typed.incomeDate = QStringLiteral("2024-03-05");
        typed.amount = amount;
        const ApiError refusal = errorOf(IncomeRepository().createIncome(IncomeCreate(typed)));
        QVERIFY2(refusal.message.contains(QStringLiteral("金额超出范围（")), qUtf8Printable(refusal.message));
        QVERIFY(listedIncomes().isEmpty());
        if (onFakeServer(ws, "no income request sent"))
            QVERIFY(ws.server().requestsTo("POST", "/api/income").isEmpty());

        // A backup of an income of 10, the amount then made the figure in the file.
        typed.amount = 10;
        await(IncomeRepository().createIncome(IncomeCreate(typed)));
        QVERIFY(await(AutoBackupService::instance().performAutoBackup()));
        awaitBackupIdle();
        QStringList backups = f.folder.names();
        backups.removeIf([](const QString &n) { return !n.startsWith(QStringLiteral("auto_backup_")); });
        QCOMPARE(backups.size(), 1);
        const QString path = f.folder.filePath(backups.first());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        Json root = JsonUtils::parse(file.readAll());
        file.close();
        root["data"]["income"][0]["amount"] = amount;
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(root.dump()));
        file.close();
        const auto restored = await(AutoBackupService::instance().restoreBackup(path));
        awaitBackupIdle();
        if (onFakeServer(ws, "the figure sent in the import")) {
            const auto imports = ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId()));
            QCOMPARE(imports.size(), 1);
            QCOMPARE(imports.first().json()["data"]["income"][0]["amount"].get<double>(), amount);
            if (!restored.restored && std::abs(amount) > 1e12) {
                // The fake takes back no figure past its own bound: the server's decision.
                QVERIFY2(restored.reason.contains(QStringLiteral("amount")), qUtf8Printable(restored.reason));
                return;
            }
        }
        if (!restored.restored && std::abs(amount) > 1e12 &&
            !serverChoicesKnown(ws, "whether the server takes back a figure past its own bound"))
            return;
        QVERIFY2(restored.restored, qUtf8Printable(restored.reason));
        const QList<Income> incomes = listedIncomes();
        QCOMPARE(incomes.size(), 1);
        QCOMPARE(incomes.first().amount, amount);
    }

    // A sale holding 1e16, beyond what the books can hold, written into the store: the
    // comparison names it in the lists' words, the field named ("/api/sales 返回的分页数据格式错误"
    // before); the local snapshot names it as the local lists do.
    void comparisonNamesAFigureBeyondTheHeldBound_data() { addStorageModes(); }
    void comparisonNamesAFigureBeyondTheHeldBound() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes into the store");
        ws.addProduct(QStringLiteral("尿素"), 10);
        Json sale = object({{"productName", "尿素"}, {"quantity", 1e16}, {"saleDate", "2024-03-05"},
                            {"created_at", "2024-03-05T10:00:00.000"}});
        if (ws.isServer())
            sale["id"] = ws.server().state().nextRecordId++;
        ws.insertRecord(QStringLiteral("sales"), sale);

        const QString problem = QStringLiteral("字段 quantity 的数值超出范围");
        const ApiError listed = errorOf(SaleRepository().getSales(1, fullReadPageSize()));
        QVERIFY2(listed.message.endsWith(problem), qUtf8Printable(listed.message));
        const Workspace shop = workspaceOf(ws);
        QString compared;
        try {
            if (ws.isLocal())
                await(ComparisonSources::buildLocalWorkspaceSnapshot(shop, systemClock()));
            else
                await(ComparisonSources::buildServerWorkspaceSnapshot(shop, systemClock()));
            QFAIL("the snapshot was read");
        } catch (const std::exception &e) {
            compared = failureTextForm(e);
        }
        QCOMPARE(compared, ws.isLocal() ? QStringLiteral("本地数据中") + problem : QStringLiteral("/api/sales 返回的数据中") + problem);
    }
};

QTEST_GUILESS_MAIN(TstPeerBooks)
#include "tst_peer_books.moc"
