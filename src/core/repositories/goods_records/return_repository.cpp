/*
 * Gives the shared stock-record operations their return types, converting on the way down and
 * back; the stock rules stay in the base and its kind.
 */
#include "repositories/goods_records/return_repository.h"

QCoro::Task<PaginatedResponse<Return>> ReturnRepository::getReturns(int page, int pageSize) {
    return _list(page, pageSize, &Return::fromRecord);
}

QCoro::Task<Return> ReturnRepository::createReturn(ReturnCreate body) {
    return _converted(_create(body.toBody()), &Return::fromRecord);
}

QCoro::Task<Return> ReturnRepository::updateReturn(const Return &opened, ReturnUpdate body, std::optional<qint64> listIndex) {
    return _converted(_update(opened.toRecord(), body.toBody(), listIndex), &Return::fromRecord);
}

// Locally this takes the returned quantity out of stock again, so a short stock refuses it.
QCoro::Task<> ReturnRepository::deleteReturn(const Return &shown, std::optional<qint64> listIndex) {
    return _delete(shown.toRecord(), listIndex);
}
