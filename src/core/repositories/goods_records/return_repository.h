#pragma once

#include "models/records/return.h"
#include "repositories/goods_records/stock_record_repository.h"

// The return records of the current workspace. In a local workspace a return puts its
// quantity back into the stock of the product it names.
// Built on the shared stock-record repository: see stock_record_repository.h.
class ReturnRepository : public StockRecordRepository {
public:
    ReturnRepository() : StockRecordRepository(StockRecordKind::returns()) {}

    QCoro::Task<PaginatedResponse<Return>> getReturns(int page, int pageSize);
    QCoro::Task<Return> createReturn(ReturnCreate body);
    // `opened` is the return as its form was opened: see StockRecordRepository.
    QCoro::Task<Return> updateReturn(const Return &opened, ReturnUpdate body, std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the return as the list showed it: see StockRecordRepository.
    QCoro::Task<> deleteReturn(const Return &shown, std::optional<qint64> listIndex = std::nullopt);
};
