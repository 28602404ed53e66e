#pragma once

#include "models/purchase.h"
#include "repositories/stock_record_repository.h"

// The purchase records of the current workspace. In a local workspace a purchase puts its
// quantity into the stock of the product it names (a negative quantity takes goods out).
class PurchaseRepository : public StockRecordRepository {
public:
    PurchaseRepository();

    QCoro::Task<PaginatedResponse<Purchase>> getPurchases(int page, int pageSize);
    QCoro::Task<Purchase> createPurchase(PurchaseCreate body);
    QCoro::Task<Purchase> updatePurchase(qint64 id, PurchaseUpdate body);
    QCoro::Task<> deletePurchase(qint64 id);

private:
    QCoro::Task<PaginatedResponse<Purchase>> _getPurchasesLocal(int page, int pageSize);
    QCoro::Task<Purchase> _createPurchaseLocal(PurchaseCreate body);
    QCoro::Task<Purchase> _updatePurchaseLocal(qint64 id, PurchaseUpdate body);
    QCoro::Task<> _deletePurchaseLocal(qint64 id);

    QCoro::Task<PaginatedResponse<Purchase>> _getPurchasesServer(int page, int pageSize);
    QCoro::Task<Purchase> _createPurchaseServer(PurchaseCreate body);
    QCoro::Task<Purchase> _updatePurchaseServer(qint64 id, PurchaseUpdate body);
    QCoro::Task<> _deletePurchaseServer(qint64 id);
};
