// Sales, purchases and returns: list, create, update and delete, moving the stock of the products
// they name the way the business server does. Records are kept in camelCase, as the client
// writes them, plus "created_at".
#include "fake_record_helpers.h"

#include <cmath>
#include <functional>
#include <variant>

using namespace FakeRecords;

namespace {

// The stock a move needs, as the end of the message "库存不足，当前库存：…", or empty when
// the stock covers it.
using StockTest = std::function<QString(double stock, double amount)>;

StockTest atLeast(const char *what) {
    return [what](double stock, double amount) {
        return stock < amount ? QString::fromUtf8(what) + realText(amount) : QString();
    };
}
StockTest whenPositive(const char *what) {
    return [what](double stock, double amount) {
        return amount > 0 && stock < amount ? QString::fromUtf8(what) + realText(amount) : QString();
    };
}
StockTest whenNegative(const char *what) {
    return [what](double stock, double amount) {
        return amount < 0 && stock < -amount ? QString::fromUtf8(what) + realText(-amount) : QString();
    };
}
StockTest none() {
    return [](double, double) { return QString(); };
}

struct Kind {
    QString collection;
    QString noun;
    const char *entityType;
    const char *party;
    QString partyCollection;
    QString partyNoun;
    bool partyZeroIsNone;
    const char *date;
    const char *total;
    double sign; // the stock moves by sign × quantity while the record exists
    // Only a purchase gives a negative quantity a meaning (goods sent back to the supplier); a
    // sale or a customer's return of less than nothing is no record.
    bool negativeQuantity;
    StockTest create, update, moveStored, moveNew, remove;
};

const QList<Kind> &kinds() {
    static const QList<Kind> list{
        {"sales", "销售记录", "sale", "customerId", "customers", "客户", false, "saleDate", "totalSalePrice", -1, false,
         atLeast("，需要："), whenPositive("，需要增加："), none(), atLeast("，需要："), none()},
        {"purchases", "采购记录", "purchase", "supplierId", "suppliers", "供应商", true, "purchaseDate", "totalPurchasePrice", 1, true,
         whenNegative("，需要："), whenNegative("，需要减少："), whenPositive("，需要减少："), whenNegative("，需要："),
         whenPositive("，删除该采购记录需要减少：")},
        {"returns", "退货记录", "return", "customerId", "customers", "客户", false, "returnDate", "totalReturnPrice", 1, false, none(),
         whenNegative("，需要减少："), atLeast("，需要减少："), none(), atLeast("，需要减少：")},
    };
    return list;
}

const QString kProducts = QStringLiteral("products");

FakeJson *productNamed(Table &products, const QString &name) {
    for (FakeJson &p : products)
        if (text(p, "name") == name)
            return &p;
    return nullptr;
}

FakeReply productMissing(const QString &name) {
    return FakeReply::error(404, QStringLiteral("产品不存在: ") + name, QStringLiteral("NOT_FOUND"));
}

FakeReply insufficient(double stock, const QString &need) {
    return FakeReply::error(400, QStringLiteral("库存不足，当前库存：") + realText(stock) + need,
                            QStringLiteral("INSUFFICIENT_STOCK"));
}

// A stock after a move. The server holds stocks and quantities as binary doubles and moves a
// stock by plain binary addition, unrounded, as real servers do: stock 0 after purchases of 0.1
// and 0.2 and a sale of 0.3 is 5.55e-17, a residue clients must read, show and carry as it is.
struct Move {
    FakeJson *product;
    double stock;
};

// Moves the stocks, or refuses them all when one would leave the books' bound: a stock past
// 10^12 could not be written back in any product update or data file, so it is never made.
std::optional<FakeReply> apply(const QList<Move> &moves) {
    for (const Move &m : moves)
        if (std::abs(m.stock) > kLargestNumber)
            return beyondTheBooksRefusal("stock");
    for (const Move &m : moves) {
        (*m.product)["stock"] = m.stock;
        (*m.product)["version"] = integer(*m.product, "version").value_or(1) + 1;
        (*m.product)["updated_at"] = stdText(FakeState::nowText());
    }
    return std::nullopt;
}

// The refusal of a body without a product name or a quantity, of a quantity of nothing, of a
// negative one where the kind gives it no meaning, or of a number or date of another form.
std::optional<FakeReply> badBody(const Kind &kind, const FakeJson &body) {
    if (!filledText(body, "productName"))
        return invalid(QStringLiteral("产品名称不能为空"));
    const auto quantity = number(body, "quantity");
    if (!quantity || *quantity == 0 || (*quantity < 0 && !kind.negativeQuantity))
        return invalid(QStringLiteral("数量无效"));
    if (auto refusal = beyondTheBooks(body, "quantity"))
        return refusal;
    return badFieldTypes(body, {kind.party, kind.total}, {kind.date});
}

// "尿素 (数量: 5.0)": the record as its audit-log entries name it.
QString entityName(const FakeJson &record) {
    return text(record, "productName").value_or(QString()) + QStringLiteral(" (数量: ") +
           realText(number(record, "quantity").value_or(0)) + QLatin1Char(')');
}

bool isNoParty(const Kind &kind, std::optional<qint64> id) { return !id || (kind.partyZeroIsNone && *id == 0); }

// Copies the fields the body carries onto the record; a party of 0 where it means none is null.
void copyFields(const Kind &kind, const FakeJson &body, FakeJson &record) {
    record["productName"] = body["productName"];
    record["quantity"] = *number(body, "quantity");
    if (const auto party = integer(body, kind.party))
        record[kind.party] = idOrNull(isNoParty(kind, party) ? std::nullopt : party);
    for (const char *key : {kind.date, kind.total, "note"})
        if (body.contains(key) && !body[key].is_null())
            record[key] = body[key];
}

FakeReply list(FakeBusinessServer &server, const Kind &kind, const FakeRequest &r, const Caller &, qint64 ws) {
    return pageReply(newestFirst(table(server, kind.collection, ws), kind.date), r);
}

FakeReply create(FakeBusinessServer &server, const Kind &kind, const FakeRequest &r, const Caller &caller, qint64 ws) {
    const FakeJson body = r.json();
    if (auto bad = badBody(kind, body))
        return *bad;
    const auto party = integer(body, kind.party);
    if (!isNoParty(kind, party) && !exists(server, kind.partyCollection, ws, *party))
        return notFound(kind.partyNoun);
    const QString name = *text(body, "productName");
    FakeJson *product = productNamed(table(server, kProducts, ws), name);
    if (!product)
        return productMissing(name);
    const double q = *number(body, "quantity");
    const double stock = number(*product, "stock").value_or(0);
    if (const QString need = kind.create(stock, q); !need.isEmpty())
        return insufficient(stock, need);
    if (auto refusal = apply({{product, stock + kind.sign * q}}))
        return *refusal;

    const qint64 id = server.state().nextRecordId++;
    FakeJson record = FakeJson::object();
    record["id"] = id;
    record["userId"] = caller.userId;
    for (const char *key : {"productName", "quantity", kind.party, kind.date, kind.total, "note"})
        record[key] = nullptr;
    copyFields(kind, body, record);
    record["created_at"] = stdText(FakeState::nowText());
    if (record[kind.date].is_null())
        record[kind.date] = record["created_at"];
    table(server, kind.collection, ws).insert(id, record);
    logChange(server.state(), ws, caller, "CREATE", kind.entityType, id, entityName(record), nullptr, auditData(record));
    return FakeReply::ok(record);
}

// The stock moves of an update: the difference on the same product, or the whole quantities
// back to the stored product and onto the new one; the refusal when a stock is short.
std::variant<QList<Move>, FakeReply> updateMoves(const Kind &kind, Table &products, const FakeJson &record, const FakeJson &body) {
    const QString oldName = text(record, "productName").value_or(QString());
    const QString newName = *text(body, "productName");
    const double q0 = number(record, "quantity").value_or(0);
    const double q1 = *number(body, "quantity");
    if (oldName == newName && q0 == q1)
        return QList<Move>();
    FakeJson *product = productNamed(products, newName);
    if (!product)
        return productMissing(newName);
    const double stock = number(*product, "stock").value_or(0);
    if (oldName == newName) {
        const double change = q1 - q0;
        if (const QString need = kind.update(stock, change); !need.isEmpty())
            return insufficient(stock, need);
        return QList<Move>{{product, stock + kind.sign * change}};
    }
    QList<Move> moves;
    if (FakeJson *stored = productNamed(products, oldName)) {
        const double storedStock = number(*stored, "stock").value_or(0);
        if (const QString need = kind.moveStored(storedStock, q0); !need.isEmpty())
            return insufficient(storedStock, need);
        moves.append({stored, storedStock - kind.sign * q0});
    }
    if (const QString need = kind.moveNew(stock, q1); !need.isEmpty())
        return insufficient(stock, need);
    moves.append({product, stock + kind.sign * q1});
    return moves;
}

FakeReply update(FakeBusinessServer &server, const Kind &kind, const FakeRequest &r, const Caller &caller, qint64 ws,
                 Table &records, qint64 id) {
    const FakeJson body = r.json();
    if (auto bad = badBody(kind, body))
        return *bad;
    FakeJson record = records.value(id);
    const auto party = integer(body, kind.party);
    if (party && party != integer(record, kind.party) && !isNoParty(kind, party) &&
        !exists(server, kind.partyCollection, ws, *party))
        return notFound(kind.partyNoun);
    const auto moves = updateMoves(kind, table(server, kProducts, ws), record, body);
    if (const auto *refusal = std::get_if<FakeReply>(&moves))
        return *refusal;
    if (auto refusal = apply(std::get<QList<Move>>(moves)))
        return *refusal;
    const FakeJson before = auditData(record);
    copyFields(kind, body, record);
    records.insert(id, record);
    logChange(server.state(), ws, caller, "UPDATE", kind.entityType, id, entityName(record), before, auditData(record));
    return FakeReply::ok(record);
}

FakeReply removeRecord(FakeBusinessServer &server, const Kind &kind, const FakeRequest &, const Caller &caller, qint64 ws,
                       Table &records, qint64 id) {
    const FakeJson record = records.value(id);
    // A record whose product is gone moves no stock.
    if (FakeJson *product = productNamed(table(server, kProducts, ws), text(record, "productName").value_or(QString()))) {
        const double q = number(record, "quantity").value_or(0);
        const double stock = number(*product, "stock").value_or(0);
        if (const QString need = kind.remove(stock, q); !need.isEmpty())
            return insufficient(stock, need);
        if (auto refusal = apply({{product, stock - kind.sign * q}}))
            return *refusal;
    }
    records.remove(id);
    logChange(server.state(), ws, caller, "DELETE", kind.entityType, id, entityName(record), auditData(record), nullptr);
    return FakeReply::ok(nullptr, QStringLiteral("删除成功"));
}

} // namespace

void registerStockRecordRoutes(FakeBusinessServer &server) {
    for (const Kind &kind : kinds())
        registerKindRoutes<Kind>(server, kind, list, create, update, removeRecord);
}
