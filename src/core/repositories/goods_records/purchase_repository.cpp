/*
 * Gives the shared stock-record operations their purchase types: bodies and opened records go down
 * in the common form, and results come back through Purchase::fromRecord.
 */
#include "repositories/goods_records/purchase_repository.h"

QCoro::Task<PaginatedResponse<Purchase>> PurchaseRepository::getPurchases(int page, int pageSize) {
    return _list(page, pageSize, &Purchase::fromRecord);
}

QCoro::Task<Purchase> PurchaseRepository::createPurchase(PurchaseCreate body) {
    return _converted(_create(body.toBody()), &Purchase::fromRecord);
}

// Not a coroutine itself: `opened` is turned into a record before this returns.
QCoro::Task<Purchase> PurchaseRepository::updatePurchase(const Purchase &opened, PurchaseUpdate body, std::optional<qint64> listIndex) {
    return _converted(_update(opened.toRecord(), body.toBody(), listIndex), &Purchase::fromRecord);
}

QCoro::Task<> PurchaseRepository::deletePurchase(const Purchase &shown, std::optional<qint64> listIndex) {
    return _delete(shown.toRecord(), listIndex);
}
