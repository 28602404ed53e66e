/*
 * Puts a purchase-typed front on the generic stock-record operations inherited from
 * StockRecordRepository. A public method asks `_isLocal()` once and hands the call to its local or
 * its server form. A form that writes turns the body into a StockRecordBody, awaits the inherited
 * operation and makes a Purchase from the StockRecord it gets back; a page goes through `mapPage`
 * instead. No state is kept here: the kind passed to the base constructor is what sets these
 * records apart.
 */
#include "repositories/purchase_repository.h"

PurchaseRepository::PurchaseRepository() : StockRecordRepository(StockRecordKind::purchases()) {}

QCoro::Task<PaginatedResponse<Purchase>> PurchaseRepository::getPurchases(int page, int pageSize) {
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _getPurchasesLocal(page, pageSize);
    co_return co_await _getPurchasesServer(page, pageSize);
}

QCoro::Task<Purchase> PurchaseRepository::createPurchase(PurchaseCreate body) {
    // Decided once per call, so a workspace switch during the later awaits cannot move a started
    // write to the other path.
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _createPurchaseLocal(body);
    co_return co_await _createPurchaseServer(body);
}

QCoro::Task<Purchase> PurchaseRepository::updatePurchase(qint64 id, PurchaseUpdate body) {
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _updatePurchaseLocal(id, body);
    co_return co_await _updatePurchaseServer(id, body);
}

QCoro::Task<> PurchaseRepository::deletePurchase(qint64 id) {
    const bool local = co_await _isLocal();
    if (local)
        co_await _deletePurchaseLocal(id);
    else
        co_await _deletePurchaseServer(id);
}

QCoro::Task<PaginatedResponse<Purchase>> PurchaseRepository::_getPurchasesLocal(int page, int pageSize) {
    const PaginatedResponse<StockRecord> records = co_await _listLocal(page, pageSize);
    co_return mapPage(records, &Purchase::fromRecord);
}

// `body` is taken by value, so the coroutine's own frame holds it across suspensions, whatever
// happens to the caller's copy.
QCoro::Task<Purchase> PurchaseRepository::_createPurchaseLocal(PurchaseCreate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _createLocal(generic);
    co_return Purchase::fromRecord(record);
}

QCoro::Task<Purchase> PurchaseRepository::_updatePurchaseLocal(qint64 id, PurchaseUpdate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _updateLocal(id, generic);
    co_return Purchase::fromRecord(record);
}

// There is no record to convert; a failure in the awaited task is rethrown by the `co_await` and
// reaches the caller.
QCoro::Task<> PurchaseRepository::_deletePurchaseLocal(qint64 id) { co_await _deleteLocal(id); }

QCoro::Task<PaginatedResponse<Purchase>> PurchaseRepository::_getPurchasesServer(int page, int pageSize) {
    const PaginatedResponse<StockRecord> records = co_await _listServer(page, pageSize);
    co_return mapPage(records, &Purchase::fromRecord);
}

QCoro::Task<Purchase> PurchaseRepository::_createPurchaseServer(PurchaseCreate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _createServer(generic);
    co_return Purchase::fromRecord(record);
}

QCoro::Task<Purchase> PurchaseRepository::_updatePurchaseServer(qint64 id, PurchaseUpdate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _updateServer(id, generic);
    co_return Purchase::fromRecord(record);
}

QCoro::Task<> PurchaseRepository::_deletePurchaseServer(qint64 id) { co_await _deleteServer(id); }
