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
// An update takes the record as its form was opened, a delete the record as the list showed it,
// and either is refused when the stored one differs or is gone (stale_edit.h); fields equal to
// the opened record are not written back. Locally every check a write depends on (the record,
// the party and the product it names) runs again inside the write's transaction, so a second
// program on the same file cannot slip a change between the check and the write; on a server the record is read
// from the list just before the PUT (the server has no read of one record; see
// server_record_find.h).

#include "repositories/goods_records/stock_record_kind.h"
#include "repositories/repository_base.h"

#include <functional>

class StockRecordRepository : public RepositoryBase {
public:
    // A page of the kind's records in their shared shape, as the goods lists show them.
    QCoro::Task<PaginatedResponse<StockRecord>> getRecords(int page, int pageSize);
    // The record `seen` (as a list showed it) as stored now; none when it is gone. On a server,
    // which has no read of one record, it is looked for near where `seen` stands in the list and
    // through the whole list when it is not there (server_record_find.h). `listIndex`: where
    // the list showed it (ServerRecordSearch::listIndex), which makes that one or two reads.
    QCoro::Task<std::optional<StockRecord>> getStoredRecord(StockRecord seen,
                                                            std::optional<qint64> listIndex = std::nullopt);

    // "产品库存已被其他操作修改，请刷新后重试", "VERSION_CONFLICT", 409.
    static ApiError versionConflict();

    // Awaited after the reads and tests of every local write of a record, right before
    // its transaction; tests put a competing change (another program's) there. An empty
    // hook removes it.
    using StockMoveHook = std::function<QCoro::Task<>()>;
    static void setBeforeStockMoveHookForTests(StockMoveHook hook);

protected:
    // `kind` must outlive the repository (the kinds are static tables).
    explicit StockRecordRepository(const StockRecordKind &kind);

    // Dispatch: one decision, each form under its failure text (see the top of this file).
    // One page of the kind's records, each made into the caller's type by `convert` where the
    // page is read: on the database worker for a local list, and with the server's answer (off
    // the UI thread for a large page). Converting a page after it has come back would do that
    // work on the UI thread, a million records of a whole read one by one there.
    // Defined for the kinds' own record types only (StockRecord, Sale, Purchase, Return): the
    // body stays in the source file, out of every file that includes this header.
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _list(int page, int pageSize, T (*convert)(const StockRecord &));
    QCoro::Task<StockRecord> _create(StockRecordBody body);
    // `listIndex`: where the list showed the record (ServerRecordSearch::listIndex).
    QCoro::Task<StockRecord> _update(StockRecord opened, StockRecordBody body, std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the record as the list showed it: the delete is refused, with nothing deleted,
    // when the stored one differs ("…请核对后再删除") or is gone, as an update is. `listIndex`:
    // where the list showed it, as for an update.
    QCoro::Task<> _delete(StockRecord shown, std::optional<qint64> listIndex = std::nullopt);

    const StockRecordKind &_kind;

private:
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _listLocal(int page, int pageSize, std::function<T(const Db::Cursor &)> fromRow);
    QCoro::Task<StockRecord> _createLocal(StockRecordBody body);
    QCoro::Task<StockRecord> _updateLocal(StockRecord opened, StockRecordBody body);
    QCoro::Task<> _deleteLocal(StockRecord shown);
    QCoro::Task<std::optional<StockRecord>> _storedLocal(qint64 id);

    QCoro::Task<StockRecord> _createServer(StockRecordBody body);
    QCoro::Task<StockRecord> _updateServer(StockRecord opened, StockRecordBody body, std::optional<qint64> listIndex);
    QCoro::Task<StockRecord> _checkedPut(StockRecord opened, StockRecordBody body, std::optional<qint64> listIndex);
    QCoro::Task<> _deleteServer(StockRecord shown, std::optional<qint64> listIndex);
    // The record as the server stores it now, looked for where `seen` stood in the list (at
    // `listIndex` when the screen knows it).
    QCoro::Task<std::optional<StockRecord>> _storedServer(StockRecord seen, std::optional<qint64> listIndex = std::nullopt);
    // The same for a view that shows it: a record not where the list showed it is answered (none
    // when deleted), never refused (RepositoryBase::_serverShownNow).
    QCoro::Task<std::optional<StockRecord>> _shownServer(StockRecord seen, std::optional<qint64> listIndex);
    std::function<bool(const StockRecord &, const StockRecord &)> _sameRecord() const;

    QCoro::Task<> _beforeStockMove();
    QCoro::Task<StockRecord> _plainUpdate(LocalScope scope, StockRecord old, StockRecordBody body);
    StaleEdit::Refusals _refusals() const;
};
