/*
 * Gives sales a typed front over the inherited stock-record operations, which work on generic
 * bodies and records. Control runs from a public call through the workspace check to one local or
 * server helper, and the record that comes back is turned into a Sale on the way out. The two sets
 * of helpers differ only in which inherited operation they await, so a change to the conversion on
 * one side usually needs its twin on the other.
 */
#include "repositories/sale_repository.h"

SaleRepository::SaleRepository() : StockRecordRepository(StockRecordKind::sales()) {}

QCoro::Task<PaginatedResponse<Sale>> SaleRepository::getSales(int page, int pageSize) {
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _getSalesLocal(page, pageSize);
    co_return co_await _getSalesServer(page, pageSize);
}

QCoro::Task<Sale> SaleRepository::createSale(SaleCreate body) {
    // Must be settled before the write starts: exactly one of the two stores receives the new
    // sale.
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _createSaleLocal(body);
    co_return co_await _createSaleServer(body);
}

QCoro::Task<Sale> SaleRepository::updateSale(qint64 id, SaleUpdate body) {
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _updateSaleLocal(id, body);
    co_return co_await _updateSaleServer(id, body);
}

QCoro::Task<> SaleRepository::deleteSale(qint64 id) {
    const bool local = co_await _isLocal();
    if (local)
        co_await _deleteSaleLocal(id);
    else
        co_await _deleteSaleServer(id);
}

QCoro::Task<PaginatedResponse<Sale>> SaleRepository::_getSalesLocal(int page, int pageSize) {
    const PaginatedResponse<StockRecord> records = co_await _listLocal(page, pageSize);
    // The converter is applied to the page after the read has finished; page and pageSize were
    // handed on as given.
    co_return mapPage(records, &Sale::fromRecord);
}

QCoro::Task<Sale> SaleRepository::_createSaleLocal(SaleCreate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _createLocal(generic);
    co_return Sale::fromRecord(record);
}

QCoro::Task<Sale> SaleRepository::_updateSaleLocal(qint64 id, SaleUpdate body) {
    const StockRecordBody generic = body.toBody();
    // The id travels beside the body, so the record to change is chosen by this argument.
    const StockRecord record = co_await _updateLocal(id, generic);
    co_return Sale::fromRecord(record);
}

QCoro::Task<> SaleRepository::_deleteSaleLocal(qint64 id) { co_await _deleteLocal(id); }

QCoro::Task<PaginatedResponse<Sale>> SaleRepository::_getSalesServer(int page, int pageSize) {
    const PaginatedResponse<StockRecord> records = co_await _listServer(page, pageSize);
    co_return mapPage(records, &Sale::fromRecord);
}

QCoro::Task<Sale> SaleRepository::_createSaleServer(SaleCreate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _createServer(generic);
    co_return Sale::fromRecord(record);
}

QCoro::Task<Sale> SaleRepository::_updateSaleServer(qint64 id, SaleUpdate body) {
    const StockRecordBody generic = body.toBody();
    // Conversion comes before the await, so an exception thrown by it leaves the server without a
    // request.
    const StockRecord record = co_await _updateServer(id, generic);
    co_return Sale::fromRecord(record);
}

QCoro::Task<> SaleRepository::_deleteSaleServer(qint64 id) { co_await _deleteServer(id); }
