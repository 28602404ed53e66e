/*
 * Reads, creates, edits and deletes parties such as customers and employees, driven by the
 * PartyKind table a subclass passes in. Each operation asks once whether the workspace is local,
 * then runs either a local form, whose SQL is a job on the database worker, or a server form,
 * which sends requests under /api. A local write keeps its checks, the change and the audit-log
 * row in one transaction. Edits and deletes compare the stored party with the one the user saw and
 * are refused when the two differ.
 */
#include "repositories/parties/party_repository.h"

#include "books/book_field_rules.h"
#include "repositories/repository_base_templates.h"
#include "repositories/stale_edit.h"
#include "utils/form_echo.h"

namespace {

// The audit-log data of a party: its fields under their column names.
Json auditData(const Party &p) {
    // A missing note is written as JSON null, so the key is present either way. The timestamps are
    // left out.
    Json j = Json::object();
    j["id"] = p.id;
    j["userId"] = p.userId;
    j["name"] = JsonUtils::toStd(p.name);
    j["note"] = p.note ? Json(JsonUtils::toStd(*p.note)) : Json();
    return j;
}

// Placeholders bind by position: userId then workspaceId here, with id in front for kOneRow. A
// condition added after kScope, such as "AND name = ?", binds its value after these two.
const QString kScope = QStringLiteral("userId = ? AND workspaceId = ?");
const QString kOneRow = QStringLiteral("id = ? AND userId = ? AND workspaceId = ?");

// What an edit form shows of a party: its name and note (a write with no change still moves
// "updated_at", which is no change of the party).
bool sameParty(const Party &a, const Party &b) { return a.name == b.name && a.note == b.note; }

// Gives one entry per reference in the kind's order, zeros included. _relatedRecordsServer builds
// its result in the same order and under the same keys, so a count from either form has the same
// layout.
RelatedRecordCounts countReferences(Db &d, const PartyKind &kind, qint64 id, const LocalScope &scope) {
    RelatedRecordCounts result;
    for (const PartyReference &ref : kind.references) {
        // Table and column names cannot be bound as SQL parameters, so they are put into the text
        // from the static kind; the id and the scope are bound.
        const QString sql = QStringLiteral("SELECT COUNT(*) as count FROM %1 WHERE %2 = ? AND userId = ? AND workspaceId = ?")
                                .arg(QLatin1String(ref.table), QLatin1String(ref.column));
        result.counts.append(
            {QString::fromLatin1(ref.countKey), d.scalar(sql, {id, scope.userId, scope.workspaceId}).toLongLong()});
    }
    return result;
}

} // namespace

// Builds the "cascade_info" part of a delete's audit entry. The counts are looked up by countKey
// but written under cascadeKey: a count of 3 under "sales" becomes "affected_sales": 3.
Json PartyKind::cascadeInfo(const RelatedRecordCounts &counts) const {
    Json info = Json::object();
    info["operation"] = cascadeOperation;
    for (const PartyReference &ref : references)
        info[ref.cascadeKey] = counts.value(QString::fromLatin1(ref.countKey));
    info["total_affected"] = counts.total();
    info["note"] = JsonUtils::toStd(cascadeNote);
    return info;
}

PartyRepository::PartyRepository(const PartyKind &kind) : _kind(kind) {}

QString PartyRepository::_failureText(const char *verb, const char *what) const {
    return failureText(verb, _kind.noun, what);
}

// Id 0 stands for the collection itself. For customers, _path(0, "/all") gives
// "/api/customers/all" and _path(7, "/related-records") gives "/api/customers/7/related-records".
QString PartyRepository::_path(qint64 id, const char *suffix) const {
    QString path = QStringLiteral("/api/") + QLatin1String(_kind.collection);
    if (id != 0)
        path += QLatin1Char('/') + QString::number(id);
    return path + QLatin1String(suffix);
}

// ---- Dispatch: one decision, each form under the operation's failure text ----
// The form's task is made outside any co_await expression: g++ 12 destroys the temporaries of
// a full expression that holds a co_await twice.

QCoro::Task<QList<Party>> PartyRepository::_getAll() {
    const QString text = _failureText("获取", "列表");
    const bool local = co_await _isLocal();
    auto form = local ? _getAllLocal() : _getAllServer();
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<Party> PartyRepository::_get(qint64 id) {
    const QString text = _failureText("获取", "详情");
    const bool local = co_await _isLocal();
    auto form = local ? _getLocal(id) : _getServer(id);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<Party> PartyRepository::_create(PartyBody body) {
    const QString text = _failureText("创建");
    // Tested before the local or server choice and outside withFailureText, so a refused name
    // touches no storage and its error does not pass through the failure text.
    BookFieldRules::requireName(QStringLiteral("名称"), body.name);
    const bool local = co_await _isLocal();
    auto form = local ? _createLocal(body) : _createServer(body);
    co_return co_await withFailureText(std::move(form), text);
}

// `opened` serves twice: here to undo the dialog's trimming, and in both forms as the state the
// stored party must still have. With a stored name "Li " and "Li" handed back, body.name becomes
// "Li " again, so _updateLocal sees no rename and keeps the blank.
QCoro::Task<Party> PartyRepository::_update(Party opened, PartyBody body) {
    const QString text = _failureText("更新");
    // The dialog hands back the name and note trimmed: a stored text with blanks around it that
    // the user left as it was is no change. The name is always sent: as stored, then.
    if (body.name == opened.name.trimmed())
        body.name = opened.name;
    // An unset note means "leave the note alone": _updateLocal then picks the UPDATE without the
    // note column.
    if (body.note && FormEcho::sameTrimmedText(body.note, opened.note))
        body.note.reset();
    // Comes after the stored name is put back, so the text tested is the one that will be sent.
    BookFieldRules::requireName(QStringLiteral("名称"), body.name);
    const bool local = co_await _isLocal();
    auto form = local ? _updateLocal(opened, body) : _updateServer(opened, body);
    co_return co_await withFailureText(std::move(form), text);
}

// `counted` is what the user was told would be affected. When it is none, both forms skip the
// comparison of counts but still compare the party itself.
QCoro::Task<> PartyRepository::_delete(Party shown, std::optional<RelatedRecordCounts> counted) {
    const QString text = _failureText("删除");
    const bool local = co_await _isLocal();
    auto form = local ? _deleteLocal(shown, counted) : _deleteServer(shown, counted);
    co_await withFailureText(std::move(form), text);
}

QCoro::Task<RelatedRecordCounts> PartyRepository::_relatedRecords(qint64 id) {
    const QString text = _failureText("获取", "关联记录数量");
    const bool local = co_await _isLocal();
    auto form = local ? _relatedRecordsLocal(id) : _relatedRecordsServer(id);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<PaginatedResponse<Party>> PartyRepository::_firstPage() {
    const QString text = _failureText("获取", "列表");
    const bool local = co_await _isLocal();
    auto form = local ? _firstPageLocal() : _firstPageServer();
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<PaginatedResponse<Party>> PartyRepository::_listPage(int page, int pageSize) {
    const QString text = _failureText("获取", "列表");
    const bool local = co_await _isLocal();
    // The server form takes no page size, as it answers with the whole list as one page.
    auto form = local ? _listPageLocal(page, pageSize) : _listPageServer(page);
    co_return co_await withFailureText(std::move(form), text);
}

// ---- Local forms ----

QCoro::Task<QList<Party>> PartyRepository::_getAllLocal() {
    const LocalScope scope = co_await _localScope();
    // Copied into a local so that the job captures values and not this object; the job runs on
    // another thread. The other local forms do the same.
    const QString table = QString::fromLatin1(_kind.collection);
    // The records are made on the database worker: for a list of 100,000 parties that is
    // longer than a frame of the UI thread.
    auto job = [scope, table](Db &d) {
        const Rows rows = d.query(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY name ASC").arg(table, kScope),
                                  {scope.userId, scope.workspaceId});
        QList<Party> parties;
        parties.reserve(rows.size());
        for (const Row &row : rows)
            parties.append(Party::fromRow(row));
        return parties;
    };
    co_return co_await _db.run(job);
}

QCoro::Task<Party> PartyRepository::_getLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    const QString table = QString::fromLatin1(_kind.collection);
    auto job = [scope, table, id](Db &d) { return findRow(d, table, id, scope); };
    // The job hands back an optional row; a missing one becomes the not-found error only here,
    // after the job has ended.
    const std::optional<Row> row = co_await _db.run(job);
    if (!row)
        throw notFound(_kind.noun);
    co_return Party::fromRow(*row);
}

QCoro::Task<Party> PartyRepository::_createLocal(PartyBody body) {
    const LocalScope scope = co_await _localScope();
    const QString table = QString::fromLatin1(_kind.collection);
    const QString noun = _kind.noun;
    // Taken once, so created_at and updated_at of a new party are equal and the returned record
    // carries the same text as the row.
    const QString now = nowText();
    const EntityType type = _kind.entityType;
    // The name test, the insert and its audit-log row run in one transaction, so no other write
    // can take the name between.
    auto job = [scope, table, noun, type, body, now](Db &d) {
        // An exact match within the user's workspace; the same name in another workspace is no
        // duplicate.
        if (d.queryFirst(QStringLiteral("SELECT id FROM %1 WHERE %2 AND name = ?").arg(table, kScope),
                         {scope.userId, scope.workspaceId, body.name}))
            throw duplicate(noun);
        // An absent note is bound as a null QVariant and so stored as NULL.
        const qint64 id =
            d.insert(QStringLiteral("INSERT INTO %1 (userId, workspaceId, name, note, created_at, updated_at) "
                                    "VALUES (?, ?, ?, ?, ?, ?)")
                         .arg(table),
                     {scope.userId, scope.workspaceId, body.name, body.note ? QVariant(*body.note) : QVariant(), now, now});
        // Put together from the inserted values and the new id instead of being read back, so a
        // column added to the INSERT must be added here too.
        const Party created{id, scope.userId, body.name, body.note, now, now};
        // The entry builder holds `created` by reference, so it has to be called before the job
        // returns. A create has new data only; the old data stays empty.
        logInJob(d, scope, noun, OperationType::create, [&created, type] {
            return AuditEntry{created.id, created.name, type, {}, std::nullopt, std::nullopt, auditData(created)};
        });
        return created;
    };
    co_return co_await _db.transaction(job);
}

StaleEdit::Refusals PartyRepository::_refusals() const { return StaleEdit::Refusals::ofParty(_kind.noun); }

QCoro::Task<Party> PartyRepository::_updateLocal(Party opened, PartyBody body) {
    const LocalScope scope = co_await _localScope();
    const QString table = QString::fromLatin1(_kind.collection);
    const QString noun = _kind.noun;
    const QString now = nowText();
    const EntityType type = _kind.entityType;
    const qint64 id = opened.id;
    // The refusals are made before the job and captured as values, so the job needs nothing from
    // this object to throw them.
    const ApiError changed = _refusals().changed();
    const ApiError gone = _refusals().gone();
    // Both tests against the stored row come first, then the name test, then the write. A refusal
    // is therefore thrown before anything is changed.
    auto job = [scope, table, noun, type, body, now, id, opened, changed, gone](Db &d) {
        const std::optional<Row> before = findRow(d, table, id, scope);
        if (!before)
            throw gone;
        // Only name and note count, so a save elsewhere that moved nothing but updated_at does not
        // block this edit.
        if (!sameParty(Party::fromRow(*before), opened))
            throw changed;
        // Tested only on a rename, so a party whose stored name already has a twin can still get a
        // new note. "id != ?" keeps the party's own row out of the search.
        if (before->text(QStringLiteral("name")) != body.name &&
            d.queryFirst(QStringLiteral("SELECT id FROM %1 WHERE %2 AND name = ? AND id != ?").arg(table, kScope),
                         {scope.userId, scope.workspaceId, body.name, id}))
            throw duplicate(noun);
        // A given note is written even when its text is empty; an absent one leaves the column out
        // of the statement and the stored note as it was.
        if (body.note)
            d.exec(QStringLiteral("UPDATE %1 SET updated_at = ?, name = ?, note = ? WHERE %2").arg(table, kOneRow),
                   {now, body.name, *body.note, id, scope.userId, scope.workspaceId});
        else
            d.exec(QStringLiteral("UPDATE %1 SET updated_at = ?, name = ? WHERE %2").arg(table, kOneRow),
                   {now, body.name, id, scope.userId, scope.workspaceId});
        // Read back so that the result and the audit entry show the row as stored, including a
        // note this update did not touch and its creation time.
        const std::optional<Row> row = findRow(d, table, id, scope);
        if (!row)
            throw notFound(noun);
        const Party old = Party::fromRow(*before);
        const Party after = Party::fromRow(*row);
        logInJob(d, scope, noun, OperationType::update, [&old, &after, type] {
            return AuditEntry{after.id, after.name, type, {}, std::nullopt, auditData(old), auditData(after)};
        });
        return after;
    };
    co_return co_await _db.transaction(job);
}

QCoro::Task<> PartyRepository::_deleteLocal(Party shown, std::optional<RelatedRecordCounts> counted) {
    const LocalScope scope = co_await _localScope();
    // Points at _kind, which must therefore stay alive until the job has ended; the kinds are
    // static tables.
    const PartyKind *kind = &_kind;
    const qint64 id = shown.id;
    // The checks, counts, reference changes, the deletion and its audit-log row: all or nothing.
    const ApiError changed = _refusals().changedBeforeDelete();
    const ApiError gone = _refusals().gone();
    auto job = [scope, kind, id, shown, counted, changed, gone](Db &d) {
        const QString table = QString::fromLatin1(kind->collection);
        const std::optional<Row> row = findRow(d, table, id, scope);
        if (!row)
            throw gone;
        const Party party = Party::fromRow(*row);
        if (!sameParty(party, shown))
            throw changed;
        // Counted again inside the transaction and before the updates below, since afterwards no
        // record names this id and each count would be 0.
        const RelatedRecordCounts counts = countReferences(d, *kind, id, scope);
        // If the question showed 2 sales and there are now 3, the delete is refused, because the
        // user agreed to something else. Without a shown count it goes on with the fresh numbers.
        if (counted && counts != *counted)
            throw StaleEdit::relatedChanged();
        for (const PartyReference &ref : kind->references) {
            if (counts.value(QString::fromLatin1(ref.countKey)) == 0)
                continue;
            // %2 is filled in both places. For customer 7 the sales statement reads "UPDATE sales
            // SET customerId = 0 WHERE customerId = ?" with 7 bound, so the records stay and lose
            // only their party.
            d.exec(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %2 = ? AND userId = ? AND workspaceId = ?")
                       .arg(QLatin1String(ref.table), QLatin1String(ref.column),
                            ref.clearsToNull ? QStringLiteral("NULL") : QStringLiteral("0")),
                   {id, scope.userId, scope.workspaceId});
        }
        // The affected-row count is the proof of deletion. A count of 0 throws, which also takes
        // back the reference changes made above.
        if (d.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, kOneRow), {id, scope.userId, scope.workspaceId}) == 0)
            throw deleteFailed(kind->noun);
        // Written from the party and counts read earlier, as the row is gone by now.
        // "cascade_info" is added only when some record named the party, so its absence means that
        // none did.
        logInJob(d, scope, kind->noun, OperationType::delete_, [&party, &counts, kind] {
            Json oldData = auditData(party);
            if (counts.total() > 0)
                oldData["cascade_info"] = kind->cascadeInfo(counts);
            return AuditEntry{party.id, party.name, kind->entityType, {}, std::nullopt, oldData, std::nullopt};
        });
    };
    co_await _db.transaction(job);
}

QCoro::Task<RelatedRecordCounts> PartyRepository::_relatedRecordsLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    const PartyKind *kind = &_kind;
    // Only reads, so it goes through _db.run; the writes go through _db.transaction.
    auto job = [scope, kind, id](Db &d) { return countReferences(d, *kind, id, scope); };
    co_return co_await _db.run(job);
}

// The same read as the list screen's, fixed at page 1 with up to 10000 rows; parties beyond that
// are not in its items.
QCoro::Task<PaginatedResponse<Party>> PartyRepository::_firstPageLocal() { return _listPageLocal(1, 10000); }

QCoro::Task<PaginatedResponse<Party>> PartyRepository::_listPageLocal(int page, int pageSize) {
    // _localPage takes the sign-in, not the LocalScope that the other local forms use. Pages are
    // sorted by created_at, whereas _getAllLocal sorts by name.
    const LocalSignIn signIn = co_await _localSignIn();
    const QString table = QString::fromLatin1(_kind.collection);
    const QString sortKey = QStringLiteral("created_at");
    const std::function<Party(const Row &)> read = &Party::fromRow;
    co_return co_await _localPage<Party>(signIn, table, sortKey, page, pageSize, read);
}

// ---- Server forms ----

QCoro::Task<QList<Party>> PartyRepository::_getAllServer() {
    // Path and reader are named before the call, which keeps temporaries out of the co_await
    // expression, as the note on dispatch asks; the other server forms do the same.
    const QString path = _path(0, "/all");
    const char *listKey = _kind.listKey;
    // Captures the key and not this object. The parties keep the order of the server's answer; no
    // sorting is done here.
    const FromJson<QList<Party>> read = [listKey](const Json &data) {
        QList<Party> parties;
        for (const Json &item : JsonUtils::reqList(data, {listKey}))
            parties.append(Party::fromJson(item));
        return parties;
    };
    co_return co_await _serverGet<QList<Party>>(path, read);
}

QCoro::Task<Party> PartyRepository::_getServer(qint64 id) {
    const QString path = _path(id);
    const FromJson<Party> read = &Party::fromJson;
    co_return co_await _serverGet<Party>(path, read);
}

QCoro::Task<Party> PartyRepository::_createServer(PartyBody body) {
    const QString path = _path();
    const Json json = body.toJson();
    const FromJson<Party> read = &Party::fromJson;
    co_return co_await _serverPost<Party>(path, json, read);
}

// The server keeps no version of a party: it is read just before the PUT, and the PUT goes out
// only while it still has the name and note the form was opened with.
QCoro::Task<Party> PartyRepository::_updateServer(Party opened, PartyBody body) {
    const QString path = _path(opened.id);
    const FromJson<Party> read = &Party::fromJson;
    const std::function<bool(const Party &, const Party &)> same = &sameParty;
    const Json json = body.toJson();
    // Gives none for a deleted party, which lets the checked PUT tell "gone" from "changed".
    auto stored = _storedServer(opened.id);
    co_return co_await _serverCheckedPut<Party>(path, json, read, opened, std::move(stored), same, _refusals());
}

// The party as stored now, or none when the server has none of that id.
QCoro::Task<std::optional<Party>> PartyRepository::_storedServer(qint64 id) {
    const QString path = _path(id);
    const FromJson<Party> read = &Party::fromJson;
    // Only a not-found answer turns into none. Another ApiError, such as a refused request, is
    // thrown on, so a failed read is not mistaken for a deleted party.
    try {
        co_return co_await _serverGet<Party>(path, read);
    } catch (const ApiError &e) {
        if (!_refusals().isNotFound(e))
            throw;
    }
    co_return std::nullopt;
}

// As an edit: the party (and the counts its question showed) are read just before the DELETE.
QCoro::Task<> PartyRepository::_deleteServer(Party shown, std::optional<RelatedRecordCounts> counted) {
    // The checks run in the order of _deleteLocal: gone, changed, then counts. Only the DELETE
    // itself is sent after them; this form updates no references and writes no audit-log row.
    const std::optional<Party> stored = co_await _storedServer(shown.id);
    if (!stored)
        throw _refusals().gone();
    if (!sameParty(*stored, shown))
        throw _refusals().changedBeforeDelete();
    // Without a shown count there is nothing to compare, so the extra request is saved.
    if (counted) {
        const RelatedRecordCounts now = co_await _relatedRecordsServer(shown.id);
        if (now != *counted)
            throw StaleEdit::relatedChanged();
    }
    const QString path = _path(shown.id);
    auto call = _serverDelete(path);
    // The party can still disappear between the read above and this call. A not-found answer to
    // the DELETE is then reported as the same "gone" refusal.
    co_await _goneWhenNotFound(std::move(call), _refusals());
}

QCoro::Task<RelatedRecordCounts> PartyRepository::_relatedRecordsServer(qint64 id) {
    const QString path = _path(id, "/related-records");
    // Copied so that the reader does not depend on this object while the answer is awaited.
    const QList<PartyReference> references = _kind.references;
    const FromJson<RelatedRecordCounts> read = [references](const Json &data) {
        // A count left out is 0, but an answer with none of them is no count at all: taken as
        // one, the question would say the party has no records.
        QList<std::string> keys;
        for (const PartyReference &ref : references)
            keys.append(ref.countKey);
        JsonUtils::requireSomeNumber(data, keys, "关联记录数据");
        RelatedRecordCounts result;
        // For a customer, an answer with only "sales": 2 gives sales 2, returns 0 and income 0.
        for (const PartyReference &ref : references)
            result.counts.append({QString::fromLatin1(ref.countKey), JsonUtils::optInt(data, {ref.countKey}).value_or(0)});
        return result;
    };
    co_return co_await _serverGet<RelatedRecordCounts>(path, read);
}

// Treats the whole list as page 1 of 1. With 37 parties, page 1 has 37 items with total and
// pageSize 37; another page makes no request and comes back empty with total 0, so callers should
// take the total from page 1.
QCoro::Task<PaginatedResponse<Party>> PartyRepository::_listPageServer(int page) {
    PaginatedResponse<Party> result;
    if (page == 1)
        result.items = co_await _getAllServer();
    result.total = int(result.items.size());
    result.page = page;
    result.pageSize = int(result.items.size());
    result.totalPages = 1;
    co_return result;
}

// Unlike _listPageServer, this asks the server's paged list for page 1 of size 10000, without
// filters, and returns the page data that _serverPage gives.
QCoro::Task<PaginatedResponse<Party>> PartyRepository::_firstPageServer() {
    const QString collection = QString::fromLatin1(_kind.collection);
    const FromJson<Party> read = &Party::fromJson;
    const QueryParams noFilters;
    co_return co_await _serverPage<Party>(collection, 1, 10000, read, noFilters);
}
