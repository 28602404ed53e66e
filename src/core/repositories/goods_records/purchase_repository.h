#pragma once

#include "models/records/purchase.h"
#include "repositories/goods_records/stock_record_repository.h"

// The purchase records of the current workspace. In a local workspace a purchase puts its
// quantity into the stock of the product it names (a negative quantity takes goods out).
// Built on the shared stock-record repository: see stock_record_repository.h.
class PurchaseRepository : public StockRecordRepository {
public:
    PurchaseRepository() : StockRecordRepository(StockRecordKind::purchases()) {}

    QCoro::Task<PaginatedResponse<Purchase>> getPurchases(int page, int pageSize);
    QCoro::Task<Purchase> createPurchase(PurchaseCreate body);
    // `opened` is the purchase as its form was opened: see StockRecordRepository.
    QCoro::Task<Purchase> updatePurchase(const Purchase &opened, PurchaseUpdate body, std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the purchase as the list showed it: see StockRecordRepository.
    QCoro::Task<> deletePurchase(const Purchase &shown, std::optional<qint64> listIndex = std::nullopt);
};
