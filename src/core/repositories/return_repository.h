#pragma once

#include "models/return.h"
#include "repositories/stock_record_repository.h"

// The return records of the current workspace. In a local workspace a return puts its
// quantity back into the stock of the product it names.
class ReturnRepository : public StockRecordRepository {
public:
    ReturnRepository();

    QCoro::Task<PaginatedResponse<Return>> getReturns(int page, int pageSize);
    QCoro::Task<Return> createReturn(ReturnCreate body);
    QCoro::Task<Return> updateReturn(qint64 id, ReturnUpdate body);
    QCoro::Task<> deleteReturn(qint64 id);

private:
    QCoro::Task<PaginatedResponse<Return>> _getReturnsLocal(int page, int pageSize);
    QCoro::Task<Return> _createReturnLocal(ReturnCreate body);
    QCoro::Task<Return> _updateReturnLocal(qint64 id, ReturnUpdate body);
    QCoro::Task<> _deleteReturnLocal(qint64 id);

    QCoro::Task<PaginatedResponse<Return>> _getReturnsServer(int page, int pageSize);
    QCoro::Task<Return> _createReturnServer(ReturnCreate body);
    QCoro::Task<Return> _updateReturnServer(qint64 id, ReturnUpdate body);
    QCoro::Task<> _deleteReturnServer(qint64 id);
};
