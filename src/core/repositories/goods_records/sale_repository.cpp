/*
 * Gives the shared stock-record operations their sale types, converting on the way down and back;
 * the base does the storage and stock work.
 */
#include "repositories/goods_records/sale_repository.h"

QCoro::Task<PaginatedResponse<Sale>> SaleRepository::getSales(int page, int pageSize) {
    return _list(page, pageSize, &Sale::fromRecord);
}

QCoro::Task<Sale> SaleRepository::createSale(SaleCreate body) {
    return _converted(_create(body.toBody()), &Sale::fromRecord);
}

QCoro::Task<Sale> SaleRepository::updateSale(const Sale &opened, SaleUpdate body, std::optional<qint64> listIndex) {
    return _converted(_update(opened.toRecord(), body.toBody(), listIndex), &Sale::fromRecord);
}

// Locally refused when the stored sale no longer equals `shown`.
QCoro::Task<> SaleRepository::deleteSale(const Sale &shown, std::optional<qint64> listIndex) {
    return _delete(shown.toRecord(), listIndex);
}
