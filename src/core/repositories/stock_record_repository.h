#pragma once

// The repository work shared by sales, purchases and returns, written once over the common
// record shape (`StockRecord`) and a `StockRecordKind`: the dispatch between the two forms
// included. Each kind's repository is a few typed lines on top (`SaleRepository`), the shape
// of `PartyRepository`.
//
// Local writes keep the product's stock in step with the records: the product row is read
// before the transaction, and the stock move, the record write and its audit-log row run in one
// transaction job in which the product is updated only while it still has the version that was
// read ("VERSION_CONFLICT", 409, otherwise). The local writes are not wrapped in failure texts:
// a DatabaseError reaches the caller as it is. Writes that move no stock (an update of the
// other fields) write the record and its audit-log row in one transaction too.
//
// An update takes the record as its form was opened and is refused when the stored one differs
// or is gone (stale_edit.h); fields equal to the opened record are not written back. Locally
// the comparison runs again inside the write's transaction; on a server the record is read
// from the list just before the PUT (the server has no read of one record; see
// server_record_find.h).

#include "repositories/repository_base.h"
#include "repositories/stock_record_kind.h"

#include <functional>

class StockRecordRepository : public RepositoryBase {
public:
    // "产品库存已被其他操作修改，请刷新后重试", "VERSION_CONFLICT", 409.
    static ApiError versionConflict();

    // Awaited after the reads and tests of every local stock move, right before its transaction;
    // tests put a competing change there. An empty hook removes it.
    using StockMoveHook = std::function<QCoro::Task<>()>;
    static void setBeforeStockMoveHookForTests(StockMoveHook hook);

protected:
    // `kind` must outlive the repository (the kinds are static tables).
    explicit StockRecordRepository(const StockRecordKind &kind);

    // Dispatch: one decision, each form under its failure text (see the top of this file).
    QCoro::Task<PaginatedResponse<StockRecord>> _list(int page, int pageSize);
    QCoro::Task<StockRecord> _create(StockRecordBody body);
    QCoro::Task<StockRecord> _update(StockRecord opened, StockRecordBody body);
    QCoro::Task<> _delete(qint64 id);

    const StockRecordKind &_kind;

private:
    QCoro::Task<PaginatedResponse<StockRecord>> _listLocal(int page, int pageSize);
    QCoro::Task<StockRecord> _createLocal(StockRecordBody body);
    QCoro::Task<StockRecord> _updateLocal(StockRecord opened, StockRecordBody body);
    QCoro::Task<> _deleteLocal(qint64 id);

    QCoro::Task<PaginatedResponse<StockRecord>> _listServer(int page, int pageSize);
    QCoro::Task<StockRecord> _createServer(StockRecordBody body);
    QCoro::Task<StockRecord> _updateServer(StockRecord opened, StockRecordBody body);
    QCoro::Task<StockRecord> _checkedPut(StockRecord opened, StockRecordBody body);
    QCoro::Task<> _deleteServer(qint64 id);

    QCoro::Task<> _beforeStockMove();
    QCoro::Task<StockRecord> _plainUpdate(LocalScope scope, StockRecord old, StockRecordBody body);
    StaleEdit::Refusals _refusals() const;
};
