/*
 * Serves returns by translating them to and from the generic stock records that the inherited
 * repository stores. A public call first awaits the workspace check, then runs either the local or
 * the server helper; the helper makes the body generic, awaits the inherited operation and
 * converts its answer back. No result is kept here between calls, and an exception from one path
 * goes to the caller without the other path being tried.
 */
#include "repositories/return_repository.h"

ReturnRepository::ReturnRepository() : StockRecordRepository(StockRecordKind::returns()) {}

QCoro::Task<PaginatedResponse<Return>> ReturnRepository::getReturns(int page, int pageSize) {
    // Asked again on each call, before any data is touched: the answer decides which store the
    // call reads or writes.
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _getReturnsLocal(page, pageSize);
    co_return co_await _getReturnsServer(page, pageSize);
}

QCoro::Task<Return> ReturnRepository::createReturn(ReturnCreate body) {
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _createReturnLocal(body);
    co_return co_await _createReturnServer(body);
}

QCoro::Task<Return> ReturnRepository::updateReturn(qint64 id, ReturnUpdate body) {
    const bool local = co_await _isLocal();
    if (local)
        co_return co_await _updateReturnLocal(id, body);
    co_return co_await _updateReturnServer(id, body);
}

QCoro::Task<> ReturnRepository::deleteReturn(qint64 id) {
    const bool local = co_await _isLocal();
    // The branches await without a value, so the task finishes only after the chosen delete has,
    // and a failed delete surfaces when the caller awaits it.
    if (local)
        co_await _deleteReturnLocal(id);
    else
        co_await _deleteReturnServer(id);
}

QCoro::Task<PaginatedResponse<Return>> ReturnRepository::_getReturnsLocal(int page, int pageSize) {
    const PaginatedResponse<StockRecord> records = co_await _listLocal(page, pageSize);
    co_return mapPage(records, &Return::fromRecord);
}

QCoro::Task<Return> ReturnRepository::_createReturnLocal(ReturnCreate body) {
    // A named local lives in the coroutine frame, so the body outlasts the suspension below
    // however the callee takes it.
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _createLocal(generic);
    // Built from the record handed back, not from the body sent, so the caller sees what the
    // inherited operation reports.
    co_return Return::fromRecord(record);
}

QCoro::Task<Return> ReturnRepository::_updateReturnLocal(qint64 id, ReturnUpdate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _updateLocal(id, generic);
    co_return Return::fromRecord(record);
}

QCoro::Task<> ReturnRepository::_deleteReturnLocal(qint64 id) { co_await _deleteLocal(id); }

QCoro::Task<PaginatedResponse<Return>> ReturnRepository::_getReturnsServer(int page, int pageSize) {
    const PaginatedResponse<StockRecord> records = co_await _listServer(page, pageSize);
    co_return mapPage(records, &Return::fromRecord);
}

QCoro::Task<Return> ReturnRepository::_createReturnServer(ReturnCreate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _createServer(generic);
    co_return Return::fromRecord(record);
}

QCoro::Task<Return> ReturnRepository::_updateReturnServer(qint64 id, ReturnUpdate body) {
    const StockRecordBody generic = body.toBody();
    const StockRecord record = co_await _updateServer(id, generic);
    co_return Return::fromRecord(record);
}

QCoro::Task<> ReturnRepository::_deleteReturnServer(qint64 id) { co_await _deleteServer(id); }
