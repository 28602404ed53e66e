#pragma once

#include "models/sale.h"
#include "repositories/stock_record_repository.h"

// The sale records of the current workspace. In a local workspace a sale takes its quantity
// out of the stock of the product it names; deleting it puts the quantity back.
class SaleRepository : public StockRecordRepository {
public:
    SaleRepository();

    QCoro::Task<PaginatedResponse<Sale>> getSales(int page, int pageSize);
    QCoro::Task<Sale> createSale(SaleCreate body);
    QCoro::Task<Sale> updateSale(qint64 id, SaleUpdate body);
    QCoro::Task<> deleteSale(qint64 id);

private:
    QCoro::Task<PaginatedResponse<Sale>> _getSalesLocal(int page, int pageSize);
    QCoro::Task<Sale> _createSaleLocal(SaleCreate body);
    QCoro::Task<Sale> _updateSaleLocal(qint64 id, SaleUpdate body);
    QCoro::Task<> _deleteSaleLocal(qint64 id);

    QCoro::Task<PaginatedResponse<Sale>> _getSalesServer(int page, int pageSize);
    QCoro::Task<Sale> _createSaleServer(SaleCreate body);
    QCoro::Task<Sale> _updateSaleServer(qint64 id, SaleUpdate body);
    QCoro::Task<> _deleteSaleServer(qint64 id);
};
