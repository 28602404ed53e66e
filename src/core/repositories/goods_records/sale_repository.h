#pragma once

#include "models/records/sale.h"
#include "repositories/goods_records/stock_record_repository.h"

// The sale records of the current workspace. In a local workspace a sale takes its quantity
// out of the stock of the product it names; deleting it puts the quantity back.
// Built on the shared stock-record repository: see stock_record_repository.h.
class SaleRepository : public StockRecordRepository {
public:
    SaleRepository() : StockRecordRepository(StockRecordKind::sales()) {}

    QCoro::Task<PaginatedResponse<Sale>> getSales(int page, int pageSize);
    QCoro::Task<Sale> createSale(SaleCreate body);
    // `opened` is the sale as its form was opened: see StockRecordRepository.
    QCoro::Task<Sale> updateSale(const Sale &opened, SaleUpdate body, std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the sale as the list showed it: see StockRecordRepository.
    QCoro::Task<> deleteSale(const Sale &shown, std::optional<qint64> listIndex = std::nullopt);
};
