#pragma once

#include "models/sale.h"
#include "repositories/stock_record_repository.h"

// The sale records of the current workspace. In a local workspace a sale takes its quantity
// out of the stock of the product it names; deleting it puts the quantity back.
// Built on the shared stock-record repository: see stock_record_repository.h.
class SaleRepository : public StockRecordRepository {
public:
    SaleRepository() : StockRecordRepository(StockRecordKind::sales()) {}

    QCoro::Task<PaginatedResponse<Sale>> getSales(int page, int pageSize) {
        return _list(page, pageSize, &Sale::fromRecord);
    }
    QCoro::Task<Sale> createSale(SaleCreate body) {
        return _converted(_create(body.toBody()), &Sale::fromRecord);
    }
    // `opened` is the sale as its form was opened: see StockRecordRepository.
    QCoro::Task<Sale> updateSale(const Sale &opened, SaleUpdate body, std::optional<qint64> listIndex = std::nullopt) {
        return _converted(_update(opened.toRecord(), body.toBody(), listIndex), &Sale::fromRecord);
    }
    // `shown` is the sale as the list showed it: see StockRecordRepository.
    QCoro::Task<> deleteSale(const Sale &shown) { return _delete(shown.toRecord()); }
};
