#include "repositories/goods_records/stock_record_repository.h"

#include "audit/local_audit_log_service.h"
#include "books/book_field_rules.h"
#include "models/records/purchase.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "repositories/repository_base_templates.h"
#include "repositories/stale_edit.h"
#include "utils/form_echo.h"
#include "utils/format_quantity.h"

#include <cmath>
#include <initializer_list>
#include <vector>

using JsonUtils::realText;

namespace {

StockRecordRepository::StockMoveHook &stockMoveHook() {
    static StockRecordRepository::StockMoveHook hook;
    return hook;
}

// A product as a stock move reads it: its stock (null counts as 0) and its version.
struct ProductStock {
    qint64 id = 0;
    QString name;
    double stock = 0;
    std::optional<qint64> version;
};

// One product row to set to a new stock under the version guard.
struct StockMove {
    ProductStock product;
    double stock = 0;
};

// The stock after a move, exact for the decimals of the stock and the moves: a sale of 0.3 after
// purchases of 0.1 and 0.2 leaves 0, not the residue 5.55e-17 that every later sum would carry.
//
// A move never takes a stock past the typed bound (the business server refuses it alike). A
// stock already held beyond it (a server's sum, another program's row) is no reason to refuse
// a move that does not take it further; a result below the smallest typed figure
// (0.100000000000001 - 0.1) is a residue, read and shown as 0, never a refusal.
double movedStock(double stock, std::initializer_list<double> changes) {
    QuantitySum sum;
    sum += stock;
    for (double change : changes)
        sum += change;
    const double moved = sum.value();
    if (std::abs(moved) > kLargestBookNumber && std::abs(moved) > std::abs(stock))
        BookFieldRules::requireNumber("products", "stock", std::abs(moved));
    return moved;
}

// The body's typed figures under their fields' rules, before either form reads or sends
// anything. An edit's quantity and total that are the opened record's own (sent because the
// server needs them, or carried with a changed twin) are held, not typed: a second program's
// quantity of 0 or another client's 17-digit total goes back as stored.
void requireFieldRules(const StockRecordKind &kind, const StockRecordBody &body, const StockRecord *opened = nullptr) {
    const std::string table = kind.table.toStdString();
    BookFieldRules::requireName(QStringLiteral("产品名称"), body.productName);
    BookFieldRules::requireChangedNumber(table, "quantity", body.quantity, opened ? std::optional(opened->quantity) : std::nullopt);
    BookFieldRules::requireChangedNumber(table, kind.keys->total, body.total, opened ? opened->total : std::nullopt);
}

ApiError productMissing(const QString &name) {
    return ApiError(QStringLiteral("产品不存在: ") + name, QString(ErrorCodes::notFound));
}

// Throws INSUFFICIENT_STOCK when the kind's test finds the stock short for this amount.
void requireStock(StockRecordKind::StockTest test, double stock, double amount) {
    if (const auto shortfall = test(stock, amount))
        throw ApiError(QStringLiteral("库存不足，当前库存：") + realText(shownQuantity(stock)) + *shortfall,
                       QString(ErrorCodes::insufficientStock), 400);
}

std::optional<ProductStock> findProduct(Db &d, const LocalScope &scope, const QString &name) {
    const auto row = d.queryFirst(
        QStringLiteral("SELECT id, stock, version FROM products WHERE userId = ? AND workspaceId = ? AND name = ?"),
        {scope.userId, scope.workspaceId, name});
    if (!row)
        return std::nullopt;
    return ProductStock{row->integer(QStringLiteral("id")).value_or(0), name, row->real(QStringLiteral("stock")).value_or(0),
                        row->integer(QStringLiteral("version"))};
}

// Sets the stock and raises the version, only while the row still has the version read: a
// product deleted since reads as missing, one changed since as a version conflict.
void moveStock(Db &d, const LocalScope &scope, const StockMove &move, const QString &now) {
    const ProductStock &p = move.product;
    const QVariant readVersion = RepositoryBase::orNull(p.version);
    const int changed =
        d.exec(QStringLiteral("UPDATE products SET stock = ?, version = ?, updated_at = ? "
                              "WHERE id = ? AND userId = ? AND workspaceId = ? AND version IS ?"),
               {move.stock, p.version.value_or(0) + 1, now, p.id, scope.userId, scope.workspaceId, readVersion});
    if (changed == 0) {
        if (!RepositoryBase::rowExists(d, QStringLiteral("products"), p.id, scope))
            throw productMissing(p.name);
        throw StockRecordRepository::versionConflict();
    }
}

// A product that the read did not find must still be missing when the write moves no stock
// for it: one made meanwhile would be left out of the move.
void requireStillMissing(Db &d, const LocalScope &scope, const QString &name) {
    if (findProduct(d, scope, name))
        throw StockRecordRepository::versionConflict();
}

// The party a write names, looked up again inside its transaction: a second program may have
// deleted it since the write's first read. None and (where 0 means none) 0 name no party.
void requireParty(Db &d, const StockRecordKind &kind, const LocalScope &scope, std::optional<qint64> partyId) {
    if (!partyId || (kind.partyZeroIsNone && *partyId == 0))
        return;
    if (!RepositoryBase::rowExists(d, kind.partyTable, *partyId, scope))
        throw RepositoryBase::notFound(kind.partyNoun);
}

std::optional<StockRecord> readOne(Db &d, const StockRecordKind &kind, qint64 id, const LocalScope &scope) {
    const auto row = RepositoryBase::findRow(d, kind.table, id, scope);
    if (!row)
        return std::nullopt;
    return StockRecord::fromRow(*row, *kind.keys);
}

qint64 insertRecord(Db &d, const StockRecordKind &kind, const LocalScope &scope, const StockRecord &r) {
    const StockRecordKeys &keys = *kind.keys;
    return d.insert(QStringLiteral("INSERT INTO %1 (userId, workspaceId, productName, quantity, %2, %3, %4, note, "
                                   "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(kind.table, QLatin1String(keys.party), QLatin1String(keys.date), QLatin1String(keys.total)),
                    {scope.userId, scope.workspaceId, r.productName, r.quantity, RepositoryBase::orNull(r.partyId), RepositoryBase::orNull(r.date),
                     RepositoryBase::orNull(r.total), RepositoryBase::orNull(r.note), RepositoryBase::orNull(r.createdAt)});
}

// Writes the product name, the quantity when asked, and each optional field the body carries;
// a party of 0 where 0 means none is written as null.
void updateRecord(Db &d, const StockRecordKind &kind, const LocalScope &scope, qint64 id, const StockRecordBody &body,
                  bool withQuantity) {
    const StockRecordKeys &keys = *kind.keys;
    QStringList sets{QStringLiteral("productName = ?")};
    QVariantList args{body.productName};
    const auto set = [&sets, &args](const char *column, QVariant v) {
        sets << QLatin1String(column) + QStringLiteral(" = ?");
        args << v;
    };
    if (withQuantity)
        set("quantity", body.quantity);
    if (body.partyId)
        set(keys.party, kind.partyZeroIsNone && *body.partyId == 0 ? QVariant() : QVariant(*body.partyId));
    if (body.date)
        set(keys.date, *body.date);
    if (body.total)
        set(keys.total, *body.total);
    if (body.note)
        set("note", *body.note);
    args << id << scope.userId << scope.workspaceId;
    d.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND userId = ? AND workspaceId = ?")
               .arg(kind.table, sets.join(QStringLiteral(", "))),
           args);
}

QString entityName(const StockRecord &r) {
    return r.productName + QStringLiteral(" (数量: ") + realText(r.quantity) + QStringLiteral(")");
}

// The audit-log row of a change, written inside the caller's transaction job. `subject` gives
// the entity id and name.
void logChange(Db &d, const StockRecordKind &kind, OperationType op, const StockRecord &subject,
               const StockRecord *oldRecord, const StockRecord *newRecord, const LocalScope &scope) {
    RepositoryBase::logInJob(d, scope, kind.logNoun, op, [&kind, &subject, oldRecord, newRecord] {
        AuditEntry entry;
        entry.entityId = subject.id;
        entry.entityName = entityName(subject);
        entry.entityType = kind.entityType;
        if (oldRecord)
            entry.oldData = oldRecord->toJson(*kind.keys, false);
        if (newRecord)
            entry.newData = newRecord->toJson(*kind.keys, false);
        return entry;
    });
}

bool sameRecord(const StockRecord &a, const StockRecord &b, const StockRecordKeys &keys) {
    return a.toJson(keys) == b.toJson(keys);
}

StaleEdit::Refusals refusalsOf(const StockRecordKind &kind) { return StaleEdit::Refusals::ofRecord(kind.noun); }

// The body without the optional fields the user did not change, compared by what the form
// shows of them (FormEcho): a date shown by its day and a total shown by its cents are no
// change when the day and the cents are the stored ones, and are not written back.
//
// The product and the quantity are always part of the body (the server needs them), so they
// can write the opened values over another member's change that landed after the check: the
// total, computed with them, goes with them, as typed when it was changed and as opened (to
// the last decimal) otherwise. A race then loses one whole change, never stores one member's
// quantity with the other's total.
StockRecordBody touchedOnly(StockRecordBody body, const StockRecord &opened, bool partyZeroIsNone) {
    const auto noParty = [partyZeroIsNone](std::optional<qint64> id) { return !id || (partyZeroIsNone && *id == 0); };
    if (body.partyId && (body.partyId == opened.partyId || (noParty(body.partyId) && noParty(opened.partyId))))
        body.partyId.reset();
    if (FormEcho::sameDate(body.date, opened.date))
        body.date.reset();
    if (!body.total || FormEcho::sameMoney(body.total, opened.total))
        body.total = opened.total;
    if (body.note && FormEcho::sameTrimmedText(body.note, opened.note))
        body.note.reset();
    return body;
}

// The update of a record read as `old`, read back and logged (inside a transaction job). The
// stored row is compared with `old` first: a change written by another program since it was
// read refuses the update, with nothing written.
StockRecord updateAndLog(Db &d, const StockRecordKind &kind, const LocalScope &scope, const StockRecord &old,
                         const StockRecordBody &body, bool withQuantity) {
    const auto stored = readOne(d, kind, old.id, scope);
    if (!stored)
        throw refusalsOf(kind).gone();
    if (!sameRecord(*stored, old, *kind.keys))
        throw refusalsOf(kind).changed();
    if (body.partyId && body.partyId != old.partyId)
        requireParty(d, kind, scope, body.partyId);
    updateRecord(d, kind, scope, old.id, body, withQuantity);
    const auto updated = readOne(d, kind, old.id, scope);
    if (!updated)
        throw RepositoryBase::notFound(kind.noun); // deleted since it was read: nothing stays changed
    logChange(d, kind, OperationType::update, *updated, &old, &*updated, scope);
    return *updated;
}

std::optional<ApiError> mappedServerError(const ApiError &e, StockRecordKind::ServerMapping mapping) {
    if (StaleEdit::isStale(e))
        return std::nullopt;
    if (mapping.insufficientStock && e.statusCode == 400 && e.message.contains(QStringLiteral("库存不足")))
        return ApiError(e.message, QString(ErrorCodes::insufficientStock), 400);
    if (mapping.versionConflict && e.statusCode == 409)
        return StockRecordRepository::versionConflict();
    return std::nullopt;
}

// A server write under its mappings and its failure text.
template <typename T>
QCoro::Task<T> serverWrite(QCoro::Task<T> call, QString failureText, StockRecordKind::ServerMapping mapping) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(call);
        else
            co_return co_await std::move(call);
    } catch (const ApiError &e) {
        if (const auto mapped = mappedServerError(e, mapping))
            throw *mapped;
        throw;
    } catch (const std::exception &e) {
        throw replaceFailure(failureText, e);
    }
}

struct CreateReads {
    bool partyFound = true;
    std::optional<ProductStock> product;
};

struct UpdateReads {
    std::optional<StockRecord> old;
    bool partyFound = true;
    std::optional<ProductStock> product;       // of the body's product name
    std::optional<ProductStock> storedProduct; // of the stored name, when the body names another
};

struct DeleteReads {
    std::optional<StockRecord> old;
    std::optional<ProductStock> product;
};

} // namespace

StockRecordRepository::StockRecordRepository(const StockRecordKind &kind) : _kind(kind) {}

ApiError StockRecordRepository::versionConflict() {
    return ApiError(QStringLiteral("产品库存已被其他操作修改，请刷新后重试"), QString(ErrorCodes::versionConflict), 409);
}

void StockRecordRepository::setBeforeStockMoveHookForTests(StockMoveHook hook) { stockMoveHook() = std::move(hook); }

QCoro::Task<PaginatedResponse<StockRecord>> StockRecordRepository::getRecords(int page, int pageSize) {
    return _list<StockRecord>(page, pageSize, [](const StockRecord &record) { return record; });
}

QCoro::Task<std::optional<StockRecord>> StockRecordRepository::getStoredRecord(StockRecord seen,
                                                                               std::optional<qint64> listIndex) {
    const QString failure = _kind.readFailureText();
    const bool local = co_await _isLocal();
    if (local) {
        auto form = _storedLocal(seen.id);
        co_return co_await withFailureText(std::move(form), failure);
    }
    auto form = _shownServer(seen, listIndex);
    co_return co_await withFailureText(std::move(form), failure);
}

QCoro::Task<std::optional<StockRecord>> StockRecordRepository::_storedLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    const StockRecordKind *kind = &_kind;
    auto read = [kind, scope, id](Db &d) { return readOne(d, *kind, id, scope); };
    co_return co_await _db.run(read);
}

template <typename T>
QCoro::Task<PaginatedResponse<T>> StockRecordRepository::_list(int page, int pageSize,
                                                               T (*convert)(const StockRecord &)) {
    const QString failure = _kind.listFailureText();
    const StockRecordKeys *keys = _kind.keys;
    const bool local = co_await _isLocal();
    if (local) {
        std::function<T(const Db::Cursor &)> fromRow = [keys, convert](const Db::Cursor &row) {
            return convert(StockRecord::fromRow(row, *keys));
        };
        auto form = _listLocal<T>(page, pageSize, std::move(fromRow));
        co_return co_await withFailureText(std::move(form), failure);
    }
    const FromJson<T> fromJson = [keys, convert](const Json &j) { return convert(StockRecord::fromJson(j, *keys)); };
    auto form = _serverPage<T>(_kind.table, page, pageSize, fromJson);
    co_return co_await withFailureText(std::move(form), failure);
}

template <typename T>
QCoro::Task<PaginatedResponse<T>> StockRecordRepository::_listLocal(int page, int pageSize,
                                                                    std::function<T(const Db::Cursor &)> fromRow) {
    const LocalSignIn signIn = co_await _localSignIn();
    co_return co_await _localRecordPage<T>(signIn, _kind.table, _kind.sortKey, page, pageSize, std::move(fromRow));
}

// The only types a list is read in. Made here once, not in every file that shows a list: each
// is a chain of coroutines (dispatch, both forms, paging) that is slow to compile.
template QCoro::Task<PaginatedResponse<StockRecord>> StockRecordRepository::_list(int, int,
                                                                                  StockRecord (*)(const StockRecord &));
template QCoro::Task<PaginatedResponse<Sale>> StockRecordRepository::_list(int, int, Sale (*)(const StockRecord &));
template QCoro::Task<PaginatedResponse<Purchase>> StockRecordRepository::_list(int, int,
                                                                               Purchase (*)(const StockRecord &));
template QCoro::Task<PaginatedResponse<Return>> StockRecordRepository::_list(int, int, Return (*)(const StockRecord &));

QCoro::Task<> StockRecordRepository::_beforeStockMove() {
    const StockMoveHook hook = stockMoveHook();
    if (hook)
        co_await hook();
}

// ---- Dispatch ----
// The form's task is made outside any co_await expression (see party_repository.cpp).

QCoro::Task<StockRecord> StockRecordRepository::_create(StockRecordBody body) {
    requireFieldRules(_kind, body);
    const bool local = co_await _isLocal();
    auto form = local ? _createLocal(body) : _createServer(body);
    co_return co_await std::move(form);
}

QCoro::Task<StockRecord> StockRecordRepository::_update(StockRecord opened, StockRecordBody body,
                                                       std::optional<qint64> listIndex) {
    body = touchedOnly(std::move(body), opened, _kind.partyZeroIsNone);
    requireFieldRules(_kind, body, &opened);
    const bool local = co_await _isLocal();
    auto form = local ? _updateLocal(opened, body) : _updateServer(opened, body, listIndex);
    co_return co_await std::move(form);
}

QCoro::Task<> StockRecordRepository::_delete(StockRecord shown, std::optional<qint64> listIndex) {
    const bool local = co_await _isLocal();
    auto form = local ? _deleteLocal(shown) : _deleteServer(shown, listIndex);
    co_await std::move(form);
}

// ---- Local forms ----

QCoro::Task<StockRecord> StockRecordRepository::_createLocal(StockRecordBody body) {
    requireBookDay(body.date, _kind.keys->date);
    const LocalScope scope = co_await _localScope();
    const StockRecordKind *kind = &_kind;
    if (kind->partyZeroIsNone && body.partyId == 0)
        body.partyId.reset();
    const std::optional<qint64> partyId = body.partyId;
    const QString productName = body.productName;
    auto read = [kind, scope, partyId, productName](Db &d) {
        CreateReads r;
        r.partyFound = !partyId || rowExists(d, kind->partyTable, *partyId, scope);
        r.product = findProduct(d, scope, productName);
        return r;
    };
    const CreateReads reads = co_await _db.run(read);
    if (!reads.partyFound)
        throw notFound(kind->partyNoun);
    if (!reads.product)
        throw productMissing(productName);
    requireStock(kind->createTest, reads.product->stock, body.quantity);
    const StockMove move{*reads.product, movedStock(reads.product->stock, {kind->stockSign * body.quantity})};
    co_await _beforeStockMove();

    const QString now = nowText();
    StockRecord record;
    record.userId = scope.userId;
    record.productName = body.productName;
    record.quantity = body.quantity;
    record.partyId = body.partyId;
    record.date = body.date ? *body.date : now;
    record.total = body.total;
    record.note = body.note;
    record.createdAt = now;
    // The party and the product are looked for again inside the transaction: a second program
    // on the same file may have deleted either since the read.
    auto write = [kind, scope, move, record, now](Db &d) {
        requireParty(d, *kind, scope, record.partyId);
        moveStock(d, scope, move, now);
        StockRecord stored = record;
        stored.id = insertRecord(d, *kind, scope, stored);
        logChange(d, *kind, OperationType::create, stored, nullptr, &stored, scope);
        return stored;
    };
    co_return co_await _db.transaction(write);
}

StaleEdit::Refusals StockRecordRepository::_refusals() const { return refusalsOf(_kind); }

QCoro::Task<StockRecord> StockRecordRepository::_updateLocal(StockRecord opened, StockRecordBody body) {
    requireBookDay(body.date, _kind.keys->date);
    const qint64 id = opened.id;
    const LocalScope scope = co_await _localScope();
    const StockRecordKind *kind = &_kind;
    const std::optional<qint64> partyId = body.partyId;
    const QString productName = body.productName;
    const double quantity = body.quantity;
    auto read = [kind, scope, id, partyId, productName, quantity](Db &d) {
        UpdateReads r;
        r.old = readOne(d, *kind, id, scope);
        if (!r.old)
            return r;
        const bool testParty = partyId && partyId != r.old->partyId && !(kind->partyZeroIsNone && *partyId == 0);
        r.partyFound = !testParty || rowExists(d, kind->partyTable, *partyId, scope);
        const bool sameProduct = productName == r.old->productName;
        if (sameProduct && quantity == r.old->quantity)
            return r; // moves no stock
        r.product = findProduct(d, scope, productName);
        if (!sameProduct)
            r.storedProduct = findProduct(d, scope, r.old->productName);
        return r;
    };
    const UpdateReads reads = co_await _db.run(read);
    if (!reads.old)
        throw _refusals().gone();
    if (!sameRecord(*reads.old, opened, *kind->keys))
        throw _refusals().changed();
    if (!reads.partyFound)
        throw notFound(kind->partyNoun);
    const StockRecord old = *reads.old;
    const double q0 = old.quantity;
    const double q1 = body.quantity;
    const bool sameProduct = body.productName == old.productName;
    if (sameProduct && q1 == q0)
        co_return co_await _plainUpdate(scope, old, body);
    if (!reads.product)
        throw productMissing(productName);

    std::vector<StockMove> moves;
    bool storedProductMissing = false;
    const ProductStock product = *reads.product;
    if (sameProduct) {
        // The change itself exact, so that 0.8 after 0.1 needs 0.7 and not 0.7000000000000001.
        requireStock(kind->updateTest, product.stock, QuantitySum::of({q1, -q0}));
        moves.push_back({product, movedStock(product.stock, {kind->stockSign * q1, -kind->stockSign * q0})});
    } else {
        // The whole stored quantity goes back to the stored product (when it still exists),
        // the whole new quantity onto the new one.
        if (const auto stored = reads.storedProduct) {
            requireStock(kind->moveStoredTest, stored->stock, q0);
            moves.push_back({*stored, movedStock(stored->stock, {-kind->stockSign * q0})});
        } else {
            storedProductMissing = true;
        }
        requireStock(kind->moveNewTest, product.stock, q1);
        moves.push_back({product, movedStock(product.stock, {kind->stockSign * q1})});
    }
    co_await _beforeStockMove();

    const QString now = nowText();
    auto write = [kind, scope, body, old, moves, storedProductMissing, now](Db &d) {
        for (const StockMove &move : moves)
            moveStock(d, scope, move, now);
        if (storedProductMissing)
            requireStillMissing(d, scope, old.productName);
        return updateAndLog(d, *kind, scope, old, body, true);
    };
    co_return co_await _db.transaction(write);
}

QCoro::Task<StockRecord> StockRecordRepository::_plainUpdate(LocalScope scope, StockRecord old, StockRecordBody body) {
    co_await _beforeStockMove();
    const StockRecordKind *kind = &_kind;
    auto write = [kind, scope, body, old](Db &d) { return updateAndLog(d, *kind, scope, old, body, false); };
    co_return co_await _db.transaction(write);
}

QCoro::Task<> StockRecordRepository::_deleteLocal(StockRecord shown) {
    const qint64 id = shown.id;
    const LocalScope scope = co_await _localScope();
    const StockRecordKind *kind = &_kind;
    auto read = [kind, scope, id](Db &d) {
        DeleteReads r;
        r.old = readOne(d, *kind, id, scope);
        if (r.old)
            r.product = findProduct(d, scope, r.old->productName);
        return r;
    };
    const DeleteReads reads = co_await _db.run(read);
    if (!reads.old)
        throw _refusals().gone();
    if (!sameRecord(*reads.old, shown, *kind->keys))
        throw _refusals().changedBeforeDelete();
    const StockRecord old = *reads.old;
    // A record whose product no longer exists moves no stock; its deletion is still logged.
    std::vector<StockMove> moves;
    if (const auto product = reads.product) {
        requireStock(kind->deleteTest, product->stock, old.quantity);
        moves.push_back({*product, movedStock(product->stock, {-kind->stockSign * old.quantity})});
    }
    co_await _beforeStockMove();

    const QString now = nowText();
    // The record is compared again inside the transaction: a second program may have changed
    // or deleted it since the read.
    auto write = [kind, scope, id, old, moves, now](Db &d) {
        const auto stored = readOne(d, *kind, id, scope);
        if (!stored)
            throw refusalsOf(*kind).gone();
        if (!sameRecord(*stored, old, *kind->keys))
            throw refusalsOf(*kind).changedBeforeDelete();
        for (const StockMove &move : moves)
            moveStock(d, scope, move, now);
        if (moves.empty())
            requireStillMissing(d, scope, old.productName);
        const int deleted = d.exec(QStringLiteral("DELETE FROM %1 WHERE id = ? AND userId = ? AND workspaceId = ?").arg(kind->table),
                                   {id, scope.userId, scope.workspaceId});
        if (deleted == 0)
            throw refusalsOf(*kind).gone(); // deleted since it was read
        logChange(d, *kind, OperationType::delete_, old, &old, nullptr, scope);
    };
    co_await _db.transaction(write);
}

// ---- Server forms ----

QCoro::Task<StockRecord> StockRecordRepository::_createServer(StockRecordBody body) {
    const QString failure = _kind.createFailureText();
    const StockRecordKeys *keys = _kind.keys;
    const FromJson<StockRecord> read = [keys](const Json &j) { return StockRecord::fromJson(j, *keys); };
    const QString path = QStringLiteral("/api/") + _kind.table;
    const Json json = body.toJson(*keys);
    auto call = _serverPost<StockRecord>(path, json, read);
    co_return co_await serverWrite(std::move(call), failure, _kind.createMapping);
}

QCoro::Task<StockRecord> StockRecordRepository::_updateServer(StockRecord opened, StockRecordBody body,
                                                             std::optional<qint64> listIndex) {
    const QString failure = _kind.updateFailureText();
    auto call = _checkedPut(opened, body, listIndex);
    co_return co_await serverWrite(std::move(call), failure, _kind.updateMapping);
}

// The server keeps no version of these records: the record is read just before the PUT and the
// PUT goes out only while it is still the one the form was opened with.
QCoro::Task<StockRecord> StockRecordRepository::_checkedPut(StockRecord opened, StockRecordBody body,
                                                           std::optional<qint64> listIndex) {
    const StockRecordKeys *keys = _kind.keys;
    const FromJson<StockRecord> read = [keys](const Json &j) { return StockRecord::fromJson(j, *keys); };
    const QString path = QStringLiteral("/api/%1/%2").arg(_kind.table).arg(opened.id);
    const Json json = body.toJson(*keys);
    auto stored = _storedServer(opened, listIndex);
    co_return co_await _serverCheckedPut<StockRecord>(path, json, read, opened, std::move(stored), _sameRecord(), _refusals());
}

// The record as the server stores it now, looked for where `seen` stood in the list.
QCoro::Task<std::optional<StockRecord>> StockRecordRepository::_storedServer(StockRecord seen,
                                                                            std::optional<qint64> listIndex) {
    const StockRecordKeys *keys = _kind.keys;
    const FromJson<StockRecord> read = [keys](const Json &j) { return StockRecord::fromJson(j, *keys); };
    const PlaceOf<StockRecord> placeOf = [](const StockRecord &r) { return ListPlace::of(r.id, r.date, r.createdAt); };
    const ServerRecordSearch search{seen.id, placeOf(seen), {}, listIndex};
    co_return co_await _serverOpened<StockRecord>(_kind.table, search, read, placeOf, _refusals(), _kind.entityType);
}

QCoro::Task<std::optional<StockRecord>> StockRecordRepository::_shownServer(StockRecord seen,
                                                                           std::optional<qint64> listIndex) {
    const StockRecordKeys *keys = _kind.keys;
    const FromJson<StockRecord> read = [keys](const Json &j) { return StockRecord::fromJson(j, *keys); };
    const PlaceOf<StockRecord> placeOf = [](const StockRecord &r) { return ListPlace::of(r.id, r.date, r.createdAt); };
    const std::function<ServerRecordSearch(const StockRecord &)> searchOf = [placeOf](const StockRecord &r) {
        return ServerRecordSearch{r.id, placeOf(r), {}, std::nullopt};
    };
    ServerRecordSearch search = searchOf(seen);
    search.listIndex = listIndex;
    co_return co_await _serverShownNow<StockRecord>(_kind.table, search, read, placeOf, _kind.entityType, searchOf);
}

std::function<bool(const StockRecord &, const StockRecord &)> StockRecordRepository::_sameRecord() const {
    const StockRecordKeys *keys = _kind.keys;
    return [keys](const StockRecord &a, const StockRecord &b) { return sameRecord(a, b, *keys); };
}

// As an edit: the record is read just before the DELETE, where the list showed it, and the
// DELETE goes out only while it is still the one the list showed.
QCoro::Task<> StockRecordRepository::_deleteServer(StockRecord shown, std::optional<qint64> listIndex) {
    const QString failure = _kind.deleteFailureText();
    const QString path = QStringLiteral("/api/%1/%2").arg(_kind.table).arg(shown.id);
    auto stored = _storedServer(shown, listIndex);
    auto checked = _serverCheckedDelete<StockRecord>(path, shown, std::move(stored), _sameRecord(), _refusals());
    auto write = serverWrite(std::move(checked), failure, _kind.deleteMapping);
    co_await std::move(write);
}
