#pragma once

// The one implementation behind the customer, supplier and employee repositories. The three
// kinds differ only in their table, noun, audit-log entity type and the records that name
// them; each thin repository passes its `PartyKind` and gives the operations their names.
//
// Deleting a party never deletes the records that name it: locally their reference becomes 0
// (a product's supplier becomes empty) and the deletion's audit-log row carries
// "cascade_info" with the counts. The counts, the reference changes, the deletion and the
// audit-log row form one transaction; a creation or update and its audit-log row do too.

#include "models/audit_log.h"
#include "models/records/party.h"
#include "repositories/repository_base.h"

#include <QList>
#include <QString>

// A kind of record that names a party by id, and what the party's deletion does to it.
struct PartyReference {
    const char *table;      // "sales"
    const char *column;     // "customerId"
    bool clearsToNull;      // true: NULL (a product without supplier); false: 0 (deleted party)
    const char *countKey;   // key of the related-records counts: "sales"
    const char *cascadeKey; // key of the deletion's cascade_info: "affected_sales"
};

// One static table per kind, written with designated initializers (see stock_record_kind.h).
struct PartyKind {
    const char *collection; // table and REST collection: "customers"
    const char *listKey;    // key of the whole list in the server's data: "customers"
    QString noun;           // "客户"
    EntityType entityType;
    QList<PartyReference> references;
    const char *cascadeOperation; // "customer_delete_update_relations"
    QString cascadeNote;

    // The deletion's cascade_info: "operation", the counts, "total_affected", "note".
    Json cascadeInfo(const RelatedRecordCounts &counts) const;
};

class PartyRepository : public RepositoryBase {
protected:
    // `kind` must outlive the repository (the kinds are static tables).
    explicit PartyRepository(const PartyKind &kind);

    QCoro::Task<QList<Party>> _getAll();
    QCoro::Task<Party> _get(qint64 id);
    QCoro::Task<Party> _create(PartyBody body);
    // `opened` is the party as its form was opened: the update is refused, with nothing
    // written, when the stored name or note differs from it or the party is gone
    // (stale_edit.h); locally in the write's transaction, on a server by reading the party just
    // before the PUT. A note equal to the opened one is not sent back.
    QCoro::Task<Party> _update(Party opened, PartyBody body);
    // `shown` is the party as the list showed it, `counted` the related records its question
    // counted (none when it could not count them). Refused, with nothing deleted, when the
    // stored name or note differs ("…请核对后再删除") or the party is gone, as an update is, and
    // when the records naming it are no longer those counted (StaleEdit::relatedChanged: the
    // screen asks again). Locally in the delete's transaction; on a server by reading the party
    // and its counts just before the DELETE.
    QCoro::Task<> _delete(Party shown, std::optional<RelatedRecordCounts> counted);
    QCoro::Task<RelatedRecordCounts> _relatedRecords(qint64 id);
    // Page 1 of 10000, newest first (the employees' paged list).
    QCoro::Task<PaginatedResponse<Party>> _firstPage();
    // A page of the whole list as a list screen reads it: locally newest first through the
    // paging index; a server has no paged form of it, so page 1 is the whole list and the
    // only page.
    QCoro::Task<PaginatedResponse<Party>> _listPage(int page, int pageSize);

private:
    QString _failureText(const char *verb, const char *what = "") const;

    QCoro::Task<QList<Party>> _getAllLocal();
    QCoro::Task<QList<Party>> _getAllServer();
    QCoro::Task<Party> _getLocal(qint64 id);
    QCoro::Task<Party> _getServer(qint64 id);
    QCoro::Task<Party> _createLocal(PartyBody body);
    QCoro::Task<Party> _createServer(PartyBody body);
    QCoro::Task<Party> _updateLocal(Party opened, PartyBody body);
    QCoro::Task<Party> _updateServer(Party opened, PartyBody body);
    QCoro::Task<std::optional<Party>> _storedServer(qint64 id);
    StaleEdit::Refusals _refusals() const;
    QCoro::Task<> _deleteLocal(Party shown, std::optional<RelatedRecordCounts> counted);
    QCoro::Task<> _deleteServer(Party shown, std::optional<RelatedRecordCounts> counted);
    QCoro::Task<RelatedRecordCounts> _relatedRecordsLocal(qint64 id);
    QCoro::Task<RelatedRecordCounts> _relatedRecordsServer(qint64 id);
    QCoro::Task<PaginatedResponse<Party>> _firstPageLocal();
    QCoro::Task<PaginatedResponse<Party>> _firstPageServer();
    QCoro::Task<PaginatedResponse<Party>> _listPageLocal(int page, int pageSize);
    QCoro::Task<PaginatedResponse<Party>> _listPageServer(int page);

    QString _path(qint64 id = 0, const char *suffix = "") const;

    const PartyKind &_kind;
};
