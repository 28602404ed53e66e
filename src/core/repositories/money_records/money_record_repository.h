#pragma once

// The one implementation behind the income and remittance repositories, written once over the
// common record shape (`MoneyRecordFields`, `MoneyRecordBody`) and a `MoneyRecordKind`: the
// dispatch between the two forms included. Each kind's repository is a few typed lines on top
// (`IncomeRepository`), the shape of `PartyRepository`.
//
// Money records name a party (a customer or a supplier) and an employee by id, move no stock
// and write one row per operation, each with its audit-log entry in the same transaction. Every
// operation runs under its failure text in both forms.

#include "models/audit_log.h"
#include "models/records/money_record_fields.h"
#include "repositories/repository_base.h"

#include <QString>

#include <optional>

// One static table per kind, written with designated initializers (see stock_record_kind.h).
struct MoneyRecordKind {
    QString table; // also the server collection: "income"
    const MoneyRecordKeys *keys;
    QString partyTable;   // "customers"
    QString partyNoun;    // "客户"
    QString unknownParty; // "未知客户", the entity name's party when it has none
    QString noun;         // "进账记录"
    QString logNoun;      // "进账", for the lines printed when a log fails
    EntityType entityType;
    // A remittance's supplier 0 means none: not looked up, stored as NULL.
    bool partyZeroIsNone = false;
    // The server's list takes "start_date" and "end_date" (income).
    bool filtersByDay = false;
};

// The filters of a list; each applies only when given. Date ranges are kept by the caller with
// DayRange (see IncomeFilter).
struct MoneyRecordFilter {
    // 0: the records without a party and those of deleted parties.
    std::optional<qint64> partyId;
};

class MoneyRecordRepository : public RepositoryBase {
public:
    // "未知客户 (金额: ¥100.0)": the party's name and the amount as the shortest real text.
    static QString entityName(const QString &partyName, double amount);

    // A page of the kind's records in their shared shape, unfiltered, as the money lists show them.
    QCoro::Task<PaginatedResponse<MoneyRecordFields>> getRecordFields(int page, int pageSize);
    // The record `seen` (as a list showed it) as stored now; none when it is gone. On a server,
    // which has no read of one record, it is looked for among the records near where `seen`
    // stands (of income, of its day) and through the whole list when it is not there.
    // `listIndex`: where the list showed it (ServerRecordSearch::listIndex).
    QCoro::Task<std::optional<MoneyRecordFields>> getStoredRecord(MoneyRecordFields seen,
                                                                  std::optional<qint64> listIndex = std::nullopt);

protected:
    // `kind` must outlive the repository (the kinds are static tables).
    explicit MoneyRecordRepository(const MoneyRecordKind &kind) : _kind(kind) {}

    // Newest date first (a record without date by its creation time), equal dates newest id
    // first.
    // Each record is made into the caller's type by `convert` where its page is read: on the
    // database worker for a local list, and with the server's answer (off the UI thread for a
    // large page), never on the UI thread after the page has come back.
    // Defined for the kinds' own record types only (MoneyRecordFields, Income, Remittance): the
    // body stays in the source file, out of every file that includes this header.
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _list(int page, int pageSize, MoneyRecordFilter filter,
                                            T (*convert)(const MoneyRecordFields &));
    // Tests the party (when given; 0 included unless it means none) and the employee (when
    // given), then stores the record.
    QCoro::Task<MoneyRecordFields> _create(MoneyRecordBody body);
    // `opened` is the record as its form was opened: the update is refused, with nothing
    // written, when the stored record differs from it or is gone (stale_edit.h); locally in the
    // write's transaction, on a server by reading the record just before the PUT. Fields equal
    // to the opened record's are not written back (the employee is: the server clears an
    // employee left out). Tests a party that differs from the stored one (not 0 when it means
    // none) and an employee that is not 0 and differs; writes the given fields, and the
    // employee always (none or 0 clears it).
    // `listIndex`: where the list showed the record (ServerRecordSearch::listIndex).
    QCoro::Task<MoneyRecordFields> _update(MoneyRecordFields opened, MoneyRecordBody body,
                                           std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the record as the list showed it: the delete is refused like an update
    // ("…请核对后再删除"), locally in the delete's transaction, on a server by reading the
    // record just before the DELETE (where the list showed it: `listIndex`, as for an update).
    QCoro::Task<> _delete(MoneyRecordFields shown, std::optional<qint64> listIndex = std::nullopt);

    const MoneyRecordKind &_kind;

private:
    // The local list's order and conditions under `filter`: identifiers from fixed texts, values bound.
    struct LocalListQuery {
        QString sortKey;
        QString where;
        QVariantList args;
    };
    LocalListQuery _localListQuery(const MoneyRecordFilter &filter) const;
    QueryParams _serverListFilters(const MoneyRecordFilter &filter) const;
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _listLocal(int page, int pageSize, LocalListQuery query,
                                                 std::function<T(const Db::Cursor &)> fromRow);
    QCoro::Task<MoneyRecordFields> _createLocal(MoneyRecordBody body);
    QCoro::Task<MoneyRecordFields> _updateLocal(MoneyRecordFields opened, MoneyRecordBody body);
    QCoro::Task<> _deleteLocal(MoneyRecordFields shown);
    QCoro::Task<std::optional<MoneyRecordFields>> _storedLocal(qint64 id);

    QCoro::Task<MoneyRecordFields> _createServer(MoneyRecordBody body);
    QCoro::Task<MoneyRecordFields> _updateServer(MoneyRecordFields opened, MoneyRecordBody body,
                                                 std::optional<qint64> listIndex);
    StaleEdit::Refusals _refusals() const;
    QCoro::Task<> _deleteServer(MoneyRecordFields shown, std::optional<qint64> listIndex);
    // The record as the server stores it now, looked for where `seen` stood (of income, among
    // the records of its day).
    QCoro::Task<std::optional<MoneyRecordFields>> _storedServer(MoneyRecordFields seen,
                                                                std::optional<qint64> listIndex = std::nullopt);
    // The same for a view that shows it: a record not where the list showed it is answered (none
    // when deleted), never refused (RepositoryBase::_serverShownNow).
    QCoro::Task<std::optional<MoneyRecordFields>> _shownServer(MoneyRecordFields seen, std::optional<qint64> listIndex);
    // The search for `record` where it stands: its place, and of income the records of its day.
    ServerRecordSearch _searchOf(const MoneyRecordFields &record) const;
};
