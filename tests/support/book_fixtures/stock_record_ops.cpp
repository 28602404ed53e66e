/*
 * Binds each of the three record kinds to its repository through a table of functions that take
 * and return the shared StockRecord shapes. The templates hold the common steps: make a
 * repository, convert the argument to the kind's own type, await the call and convert the answer
 * back. sales(), purchases() and returns() fill one table each by naming the types and member
 * functions, and named() picks a table by its text. update() and remove() work on any table: they
 * await the current record first and pass it on to the edit or delete.
 */
#include "stock_record_ops.h"

#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"

namespace {

// Only the items change type. The paging numbers are copied as they come, so total stays the
// repository's figure and is not a count of the items here.
template <typename T>
PaginatedResponse<StockRecord> shared(const PaginatedResponse<T> &page) {
    PaginatedResponse<StockRecord> out;
    for (const T &item : page.items)
        out.items.append(item.toRecord());
    out.total = page.total;
    out.page = page.page;
    out.pageSize = page.pageSize;
    out.totalPages = page.totalPages;
    return out;
}

// One kind's repository calls, in the shared shape.
template <typename Repo, auto list>
QCoro::Task<PaginatedResponse<StockRecord>> listVia(int page, int size) {
    // The repository is a local of the coroutine and so lives in its frame until the awaited call
    // has ended.
    Repo repo;
    const auto result = co_await (repo.*list)(page, size);
    co_return shared(result);
}

// The repository member and the converter are template arguments, so each instantiation is a plain
// function that fits the table's std::function without a capture.
template <typename Repo, typename Body, auto create, Body (*convert)(const StockRecordBody &)>
QCoro::Task<StockRecord> createVia(StockRecordBody b) {
    Repo repo;
    const Body body = convert(b);
    const auto stored = co_await (repo.*create)(body);
    co_return stored.toRecord();
}

template <typename Repo, typename Record, typename Body, auto update, Body (*convert)(const StockRecordBody &)>
QCoro::Task<StockRecord> updateOpenedVia(StockRecord opened, StockRecordBody b) {
    Repo repo;
    const Body body = convert(b);
    const auto stored = co_await (repo.*update)(Record::fromRecord(opened), body, std::nullopt);
    co_return stored.toRecord();
}

// An edit from a form opened just now: the record as it is stored (a bare one of that id when
// there is none).
template <typename Repo, auto list>
QCoro::Task<StockRecord> currentVia(qint64 id) {
    Repo repo;
    // A single page of up to 10000 records is searched, so an id that is not on it gives the bare
    // record below, not an error.
    const auto page = co_await (repo.*list)(1, 10000);
    for (const auto &item : page.items)
        if (item.id == id)
            co_return item.toRecord();
    StockRecord bare;
    bare.id = id;
    co_return bare;
}

template <typename Repo, typename Record, auto remove>
QCoro::Task<> deleteVia(StockRecord shown) {
    Repo repo;
    co_await (repo.*remove)(Record::fromRecord(shown), std::nullopt);
}

} // namespace

const StockRecordOps &StockRecordOps::sales() {
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so the returned reference can be kept.
    static const StockRecordOps ops{QStringLiteral("sales"), &StockRecordKind::sales(),
                                    listVia<SaleRepository, &SaleRepository::getSales>,
                                    createVia<SaleRepository, SaleCreate, &SaleRepository::createSale, typedStockRecordBody<SaleCreate>>,
                                    currentVia<SaleRepository, &SaleRepository::getSales>,
        updateOpenedVia<SaleRepository, Sale, SaleUpdate, &SaleRepository::updateSale, typedStockRecordBody<SaleUpdate>>,
                                    deleteVia<SaleRepository, Sale, &SaleRepository::deleteSale>};
    return ops;
}

const StockRecordOps &StockRecordOps::purchases() {
    static const StockRecordOps ops{
        QStringLiteral("purchases"), &StockRecordKind::purchases(),
        listVia<PurchaseRepository, &PurchaseRepository::getPurchases>,
        createVia<PurchaseRepository, PurchaseCreate, &PurchaseRepository::createPurchase, typedStockRecordBody<PurchaseCreate>>,
        currentVia<PurchaseRepository, &PurchaseRepository::getPurchases>,
        updateOpenedVia<PurchaseRepository, Purchase, PurchaseUpdate, &PurchaseRepository::updatePurchase, typedStockRecordBody<PurchaseUpdate>>,
        deleteVia<PurchaseRepository, Purchase, &PurchaseRepository::deletePurchase>};
    return ops;
}

const StockRecordOps &StockRecordOps::returns() {
    static const StockRecordOps ops{
        QStringLiteral("returns"), &StockRecordKind::returns(), listVia<ReturnRepository, &ReturnRepository::getReturns>,
        createVia<ReturnRepository, ReturnCreate, &ReturnRepository::createReturn, typedStockRecordBody<ReturnCreate>>,
        currentVia<ReturnRepository, &ReturnRepository::getReturns>,
        updateOpenedVia<ReturnRepository, Return, ReturnUpdate, &ReturnRepository::updateReturn, typedStockRecordBody<ReturnUpdate>>,
        deleteVia<ReturnRepository, Return, &ReturnRepository::deleteReturn>};
    return ops;
}

// Any other text, a misspelt name included, gives the sales table.
const StockRecordOps &StockRecordOps::named(const QString &name) {
    if (name == QLatin1String("purchases"))
        return purchases();
    if (name == QLatin1String("returns"))
        return returns();
    return sales();
}

StockRecordBody recordBody(const QString &productName, double quantity, std::optional<qint64> partyId,
                           std::optional<QString> date, std::optional<double> total, std::optional<QString> note) {
    return StockRecordBody{productName, quantity, partyId, date, total, note};
}

// The coroutine keeps only a pointer to this table, which must outlive the task; the static tables
// above do. An unknown id is not stopped here: updateOpened then gets the bare record with that
// id.
QCoro::Task<StockRecord> StockRecordOps::update(qint64 id, StockRecordBody body) const {
    const StockRecord opened = co_await current(id);
    co_return co_await updateOpened(opened, std::move(body));
}

QCoro::Task<> StockRecordOps::remove(qint64 id) const {
    const StockRecord shown = co_await current(id);
    co_await removeShown(shown);
}
