#include "repositories/money_records/money_record_repository.h"

#include "books/book_field_rules.h"
#include "models/records/income.h"
#include "models/records/record_fields.h"
#include "models/records/remittance.h"
#include "repositories/repository_base_templates.h"
#include "repositories/stale_edit.h"
#include "utils/dates/record_day.h"
#include "utils/form_echo.h"

#include <QStringList>

#include <utility>

namespace {

// Column names (fixed texts) and their values, in the order they are written.
using Columns = QList<std::pair<QString, QVariant>>;

QString column(const char *name) { return QString::fromLatin1(name); }

bool isNoParty(std::optional<qint64> partyId, bool zeroIsNone) { return !partyId || (zeroIsNone && *partyId == 0); }

// The party column's value written for a body's party: NULL for none and for 0 where 0 means none.
QVariant partyValue(std::optional<qint64> partyId, bool zeroIsNone) {
    return isNoParty(partyId, zeroIsNone) ? QVariant() : QVariant(*partyId);
}

// Employee none and 0 both clear the stored employee.
QVariant employeeValue(std::optional<qint64> employeeId) {
    return employeeId.value_or(0) == 0 ? QVariant() : QVariant(*employeeId);
}

// Every column of a new record, none as NULL.
Columns createColumns(const MoneyRecordBody &b, const MoneyRecordKind &kind) {
    const MoneyRecordKeys &keys = *kind.keys;
    Columns columns{{column(keys.date), RepositoryBase::orNull(b.date)},
                    {column(keys.party), partyValue(b.partyId, kind.partyZeroIsNone)},
                    {QStringLiteral("amount"), b.amount.value_or(0.0)}};
    if (keys.hasDiscount)
        columns.append({QStringLiteral("discount"), b.discount.value_or(0.0)});
    columns.append({QStringLiteral("employeeId"), RepositoryBase::orNull(b.employeeId)});
    columns.append({QStringLiteral("paymentMethod"), b.paymentMethod.value_or(PaymentMethod::cash).displayText()});
    columns.append({QStringLiteral("note"), RepositoryBase::orNull(b.note)});
    return columns;
}

// The given columns of an update; the employee always.
Columns updateColumns(const MoneyRecordBody &b, const MoneyRecordKind &kind) {
    const MoneyRecordKeys &keys = *kind.keys;
    Columns columns;
    if (b.date)
        columns.append({column(keys.date), *b.date});
    if (b.partyId)
        columns.append({column(keys.party), partyValue(b.partyId, kind.partyZeroIsNone)});
    if (b.amount)
        columns.append({QStringLiteral("amount"), *b.amount});
    if (b.discount && keys.hasDiscount)
        columns.append({QStringLiteral("discount"), *b.discount});
    columns.append({QStringLiteral("employeeId"), employeeValue(b.employeeId)});
    if (b.paymentMethod)
        columns.append({QStringLiteral("paymentMethod"), b.paymentMethod->displayText()});
    if (b.note)
        columns.append({QStringLiteral("note"), *b.note});
    return columns;
}

// The party's name for the entity name, looked up by the id alone (inside a job).
QString partyName(Db &d, const MoneyRecordKind &kind, const Row &row) {
    const auto id = row.integer(column(kind.keys->party));
    if (id && *id != 0) {
        const QVariant name = d.scalar(QStringLiteral("SELECT name FROM %1 WHERE id = ?").arg(kind.partyTable), {*id});
        if (!name.isNull())
            return name.toString();
    }
    return kind.unknownParty;
}

// The audit-log data of a row: the record's keys without its creation time.
Json logData(const Row &row, const MoneyRecordKeys &keys) {
    Json data = MoneyRecordIo::toJson(MoneyRecordIo::fromRow(row, keys), keys);
    data.erase("created_at");
    return data;
}

// The audit-log row of a change, inside its transaction job: `row` is the record as written
// (for a deletion, as it was), `old` the record before an update or deletion. The entity name
// carries the party's name as it is now.
void logChange(Db &d, const MoneyRecordKind &kind, const LocalScope &scope, OperationType op, const Row &row,
               const std::optional<Row> &old) {
    const QString party = partyName(d, kind, row);
    RepositoryBase::logInJob(d, scope, kind.logNoun, op, [&kind, op, &row, &old, &party] {
        const MoneyRecordKeys &keys = *kind.keys;
        AuditEntry entry;
        entry.entityId = row.integer(QStringLiteral("id")).value_or(0);
        entry.entityName = MoneyRecordRepository::entityName(party, RecordFields::bookNumber(row, "amount").value_or(0.0));
        entry.entityType = kind.entityType;
        if (old)
            entry.oldData = logData(*old, keys);
        if (op != OperationType::delete_)
            entry.newData = logData(row, keys);
        return entry;
    });
}

bool sameRecord(const MoneyRecordFields &a, const MoneyRecordFields &b, const MoneyRecordKeys &keys) {
    return MoneyRecordIo::toJson(a, keys) == MoneyRecordIo::toJson(b, keys);
}

// The body without the fields the user did not change, compared by what the form shows of
// them (FormEcho): a date shown by its day and an amount shown by its cents are no change when
// the day and the cents are the stored ones. The employee is always written (the server clears
// an employee left out).
//
// The amount and the discount are one entry to the user (their sum is the price before the
// discount): when either is written the other goes with it, as opened, so that a write racing
// another member's change stores one member's pair and never half of each.
MoneyRecordBody touchedOnly(MoneyRecordBody body, const MoneyRecordFields &opened, bool partyZeroIsNone) {
    const auto noParty = [partyZeroIsNone](std::optional<qint64> id) { return !id || (partyZeroIsNone && *id == 0); };
    if (body.date && FormEcho::sameDate(body.date, opened.date))
        body.date.reset();
    if (body.partyId && (body.partyId == opened.partyId || (noParty(body.partyId) && noParty(opened.partyId))))
        body.partyId.reset();
    // A refund's body zeroes its discount, whatever the record holds: with the refund's amount
    // untouched (no discount can be typed beside it) that zero is no change of the user's, and
    // another client's stored discount stays as it is.
    if (body.discount && *body.discount == 0 && opened.amount < 0 && FormEcho::sameMoney(body.amount, opened.amount))
        body.discount.reset();
    if (body.amount && FormEcho::sameMoney(body.amount, opened.amount))
        body.amount.reset();
    if (body.discount && FormEcho::sameMoney(body.discount, opened.discount))
        body.discount.reset();
    if (body.amount || body.discount) {
        if (!body.amount)
            body.amount = opened.amount;
        if (!body.discount)
            body.discount = opened.discount;
    }
    if (body.paymentMethod && *body.paymentMethod == opened.paymentMethod)
        body.paymentMethod.reset();
    if (body.note && FormEcho::sameTrimmedText(body.note, opened.note))
        body.note.reset();
    return body;
}

QString recordPath(const MoneyRecordKind &kind, qint64 id = 0) {
    const QString path = QStringLiteral("/api/") + kind.table;
    return id == 0 ? path : path + QLatin1Char('/') + QString::number(id);
}

// The body's typed figures under their fields' rules, before either form reads or sends
// anything. An edit's figure that is the opened record's own (carried with its changed twin) is
// held, not typed: another client's negative discount or a 17-digit amount goes back as stored.
void requireFieldRules(const MoneyRecordKind &kind, const MoneyRecordBody &body,
                       const MoneyRecordFields *opened = nullptr) {
    const std::string table = kind.table.toStdString();
    BookFieldRules::requireChangedNumber(table, "amount", body.amount, opened ? std::optional(opened->amount) : std::nullopt);
    BookFieldRules::requireChangedNumber(table, "discount", body.discount, opened ? opened->discount : std::nullopt);
}

} // namespace

QString MoneyRecordRepository::entityName(const QString &partyName, double amount) {
    return partyName + QStringLiteral(" (金额: ¥") + JsonUtils::realText(amount) + QStringLiteral(")");
}

// ---- Dispatch: one decision, each form under the operation's failure text ----
// The form's task is made outside any co_await expression (see party_repository.cpp).

QCoro::Task<PaginatedResponse<MoneyRecordFields>> MoneyRecordRepository::getRecordFields(int page, int pageSize) {
    return _list<MoneyRecordFields>(page, pageSize, MoneyRecordFilter{},
                                    [](const MoneyRecordFields &fields) { return fields; });
}

QCoro::Task<std::optional<MoneyRecordFields>> MoneyRecordRepository::getStoredRecord(MoneyRecordFields seen,
                                                                                     std::optional<qint64> listIndex) {
    const QString text = failureText("获取", _kind.noun);
    const bool local = co_await _isLocal();
    auto form = local ? _storedLocal(seen.id) : _shownServer(seen, listIndex);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<std::optional<MoneyRecordFields>> MoneyRecordRepository::_storedLocal(qint64 id) {
    const LocalScope scope = co_await _localScope();
    const MoneyRecordKind *kind = &_kind;
    auto read = [kind, scope, id](Db &d) -> std::optional<MoneyRecordFields> {
        const std::optional<Row> row = findRow(d, kind->table, id, scope);
        if (!row)
            return std::nullopt;
        return MoneyRecordIo::fromRow(*row, *kind->keys);
    };
    co_return co_await _db.run(read);
}

template <typename T>
QCoro::Task<PaginatedResponse<T>> MoneyRecordRepository::_list(int page, int pageSize, MoneyRecordFilter filter,
                                                               T (*convert)(const MoneyRecordFields &)) {
    const QString text = failureText("获取", _kind.noun, "列表");
    const MoneyRecordKeys *keys = _kind.keys;
    const bool local = co_await _isLocal();
    if (local) {
        std::function<T(const Db::Cursor &)> fromRow = [keys, convert](const Db::Cursor &row) {
            return convert(MoneyRecordIo::fromRow(row, *keys));
        };
        auto form = _listLocal<T>(page, pageSize, _localListQuery(filter), std::move(fromRow));
        co_return co_await withFailureText(std::move(form), text);
    }
    const FromJson<T> fromJson = [keys, convert](const Json &j) { return convert(MoneyRecordIo::fromJson(j, *keys)); };
    auto form = _serverPage<T>(_kind.table, page, pageSize, fromJson, _serverListFilters(filter));
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<MoneyRecordFields> MoneyRecordRepository::_create(MoneyRecordBody body) {
    const QString text = failureText("创建", _kind.noun);
    requireFieldRules(_kind, body);
    const bool local = co_await _isLocal();
    auto form = local ? _createLocal(body) : _createServer(body);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<MoneyRecordFields> MoneyRecordRepository::_update(MoneyRecordFields opened, MoneyRecordBody body,
                                                             std::optional<qint64> listIndex) {
    const QString text = failureText("更新", _kind.noun);
    body = touchedOnly(std::move(body), opened, _kind.partyZeroIsNone);
    requireFieldRules(_kind, body, &opened);
    const bool local = co_await _isLocal();
    auto form = local ? _updateLocal(opened, body) : _updateServer(opened, body, listIndex);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<> MoneyRecordRepository::_delete(MoneyRecordFields shown, std::optional<qint64> listIndex) {
    const QString text = failureText("删除", _kind.noun);
    const bool local = co_await _isLocal();
    auto form = local ? _deleteLocal(shown) : _deleteServer(shown, listIndex);
    co_await withFailureText(std::move(form), text);
}

// ---- Local forms ----

template <typename T>
QCoro::Task<PaginatedResponse<T>> MoneyRecordRepository::_listLocal(int page, int pageSize, LocalListQuery query,
                                                                    std::function<T(const Db::Cursor &)> fromRow) {
    const LocalSignIn signIn = co_await _localSignIn();
    co_return co_await _localRecordPage<T>(signIn, _kind.table, query.sortKey, page, pageSize, std::move(fromRow),
                                           query.where, query.args);
}

MoneyRecordRepository::LocalListQuery MoneyRecordRepository::_localListQuery(const MoneyRecordFilter &filter) const {
    const MoneyRecordKeys *keys = _kind.keys;
    const QString date = column(keys->date);
    const QString party = column(keys->party);
    LocalListQuery query;
    if (filter.partyId && *filter.partyId != 0) {
        query.where += QStringLiteral(" AND %1 = ?").arg(party);
        query.args << *filter.partyId;
    } else if (filter.partyId) {
        query.where += QStringLiteral(" AND (%1 IS NULL OR %1 = 0)").arg(party);
    }
    query.sortKey = QStringLiteral("COALESCE(%1, created_at)").arg(date);
    return query;
}

QCoro::Task<MoneyRecordFields> MoneyRecordRepository::_createLocal(MoneyRecordBody body) {
    requireBookDay(body.date, _kind.keys->date);
    const LocalScope scope = co_await _localScope();
    const QString now = nowText();
    const MoneyRecordKind *kind = &_kind;
    const Columns columns = createColumns(body, _kind);
    const std::optional<qint64> partyId = body.partyId;
    const std::optional<qint64> employeeId = body.employeeId;
    auto job = [scope, kind, partyId, employeeId, columns, now](Db &d) {
        if (!isNoParty(partyId, kind->partyZeroIsNone) && !rowExists(d, kind->partyTable, *partyId, scope))
            throw notFound(kind->partyNoun);
        if (employeeId && !rowExists(d, QStringLiteral("employees"), *employeeId, scope))
            throw notFound(QStringLiteral("员工"));
        QStringList names{QStringLiteral("userId"), QStringLiteral("workspaceId")};
        QVariantList values{scope.userId, scope.workspaceId};
        for (const auto &[name, value] : columns) {
            names << name;
            values << value;
        }
        names << QStringLiteral("created_at");
        values << now;
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        const qint64 id = d.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                       .arg(kind->table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                   values);
        const Row row = *findRow(d, kind->table, id, scope);
        logChange(d, *kind, scope, OperationType::create, row, std::nullopt);
        return MoneyRecordIo::fromRow(row, *kind->keys);
    };
    co_return co_await _db.transaction(job);
}

StaleEdit::Refusals MoneyRecordRepository::_refusals() const { return StaleEdit::Refusals::ofRecord(_kind.noun); }

QCoro::Task<MoneyRecordFields> MoneyRecordRepository::_updateLocal(MoneyRecordFields opened, MoneyRecordBody body) {
    requireBookDay(body.date, _kind.keys->date);
    const LocalScope scope = co_await _localScope();
    const MoneyRecordKind *kind = &_kind;
    const Columns columns = updateColumns(body, _kind);
    const std::optional<qint64> partyId = body.partyId;
    const qint64 employeeId = body.employeeId.value_or(0);
    const qint64 id = opened.id;
    const ApiError changed = _refusals().changed();
    const ApiError gone = _refusals().gone();
    auto job = [scope, kind, id, partyId, employeeId, columns, opened, changed, gone](Db &d) {
        const auto old = findRow(d, kind->table, id, scope);
        if (!old)
            throw gone;
        if (!sameRecord(MoneyRecordIo::fromRow(*old, *kind->keys), opened, *kind->keys))
            throw changed;
        if (partyId && partyId != old->integer(column(kind->keys->party)) && !isNoParty(partyId, kind->partyZeroIsNone) &&
            !rowExists(d, kind->partyTable, *partyId, scope))
            throw notFound(kind->partyNoun);
        if (employeeId != 0 && employeeId != old->integer(QStringLiteral("employeeId")) &&
            !rowExists(d, QStringLiteral("employees"), employeeId, scope))
            throw notFound(QStringLiteral("员工"));
        QStringList sets;
        QVariantList values;
        for (const auto &[name, value] : columns) {
            sets << name + QStringLiteral(" = ?");
            values << value;
        }
        values << id << scope.userId << scope.workspaceId;
        d.exec(QStringLiteral("UPDATE %1 SET %2 WHERE id = ? AND userId = ? AND workspaceId = ?")
                   .arg(kind->table, sets.join(QStringLiteral(", "))),
               values);
        const auto after = findRow(d, kind->table, id, scope);
        if (!after)
            throw notFound(kind->noun);
        logChange(d, *kind, scope, OperationType::update, *after, old);
        return MoneyRecordIo::fromRow(*after, *kind->keys);
    };
    co_return co_await _db.transaction(job);
}

QCoro::Task<> MoneyRecordRepository::_deleteLocal(MoneyRecordFields shown) {
    const LocalScope scope = co_await _localScope();
    const MoneyRecordKind *kind = &_kind;
    const qint64 id = shown.id;
    const ApiError changed = _refusals().changedBeforeDelete();
    const ApiError gone = _refusals().gone();
    auto job = [scope, kind, id, shown, changed, gone](Db &d) {
        const auto old = findRow(d, kind->table, id, scope);
        if (!old)
            throw gone;
        if (!sameRecord(MoneyRecordIo::fromRow(*old, *kind->keys), shown, *kind->keys))
            throw changed;
        if (d.exec(QStringLiteral("DELETE FROM %1 WHERE id = ? AND userId = ? AND workspaceId = ?").arg(kind->table),
                   {id, scope.userId, scope.workspaceId}) == 0)
            throw deleteFailed(kind->noun);
        logChange(d, *kind, scope, OperationType::delete_, *old, old);
    };
    co_await _db.transaction(job);
}

// ---- Server forms ----

QueryParams MoneyRecordRepository::_serverListFilters(const MoneyRecordFilter &filter) const {
    QueryParams filters;
    if (filter.partyId)
        filters.append({column(_kind.keys->partySnake), QString::number(*filter.partyId)});
    return filters;
}

QCoro::Task<MoneyRecordFields> MoneyRecordRepository::_createServer(MoneyRecordBody body) {
    const MoneyRecordKeys *keys = _kind.keys;
    const QString path = recordPath(_kind);
    const Json json = MoneyRecordIo::bodyJson(body, *keys);
    const FromJson<MoneyRecordFields> read = [keys](const Json &j) { return MoneyRecordIo::fromJson(j, *keys); };
    co_return co_await _serverPost<MoneyRecordFields>(path, json, read);
}

// The server keeps no version of these records: the record is read just before the PUT (where
// the list showed it; without that, of income among the records of its day) and the PUT goes out only while it is still the one the
// form was opened with.
QCoro::Task<MoneyRecordFields> MoneyRecordRepository::_updateServer(MoneyRecordFields opened, MoneyRecordBody body,
                                                                   std::optional<qint64> listIndex) {
    const MoneyRecordKeys *keys = _kind.keys;
    const FromJson<MoneyRecordFields> read = [keys](const Json &j) { return MoneyRecordIo::fromJson(j, *keys); };
    const std::function<bool(const MoneyRecordFields &, const MoneyRecordFields &)> same =
        [keys](const MoneyRecordFields &a, const MoneyRecordFields &b) { return sameRecord(a, b, *keys); };
    const QString path = recordPath(_kind, opened.id);
    const Json json = MoneyRecordIo::bodyJson(body, *keys);
    auto stored = _storedServer(opened, listIndex);
    co_return co_await _serverCheckedPut<MoneyRecordFields>(path, json, read, opened, std::move(stored), same, _refusals());
}

QCoro::Task<std::optional<MoneyRecordFields>> MoneyRecordRepository::_storedServer(MoneyRecordFields seen,
                                                                                  std::optional<qint64> listIndex) {
    const MoneyRecordKeys *keys = _kind.keys;
    const FromJson<MoneyRecordFields> read = [keys](const Json &j) { return MoneyRecordIo::fromJson(j, *keys); };
    const PlaceOf<MoneyRecordFields> placeOf = [](const MoneyRecordFields &r) {
        return ListPlace::of(r.id, r.date, r.createdAt);
    };
    ServerRecordSearch search = _searchOf(seen);
    search.listIndex = listIndex;
    co_return co_await _serverOpened<MoneyRecordFields>(_kind.table, search, read, placeOf, _refusals(), _kind.entityType);
}

QCoro::Task<std::optional<MoneyRecordFields>> MoneyRecordRepository::_shownServer(MoneyRecordFields seen,
                                                                                 std::optional<qint64> listIndex) {
    const MoneyRecordKeys *keys = _kind.keys;
    const FromJson<MoneyRecordFields> read = [keys](const Json &j) { return MoneyRecordIo::fromJson(j, *keys); };
    const PlaceOf<MoneyRecordFields> placeOf = [](const MoneyRecordFields &r) {
        return ListPlace::of(r.id, r.date, r.createdAt);
    };
    const std::function<ServerRecordSearch(const MoneyRecordFields &)> searchOf = [this](const MoneyRecordFields &r) {
        return _searchOf(r);
    };
    ServerRecordSearch search = _searchOf(seen);
    search.listIndex = listIndex;
    co_return co_await _serverShownNow<MoneyRecordFields>(_kind.table, search, read, placeOf, _kind.entityType, searchOf);
}

ServerRecordSearch MoneyRecordRepository::_searchOf(const MoneyRecordFields &record) const {
    ServerRecordSearch search{record.id, ListPlace::of(record.id, record.date, record.createdAt), {}, std::nullopt};
    const std::optional<QDate> day = recordDay(record.date);
    if (_kind.filtersByDay && day) {
        // To the next day: a server that compares the texts puts "2024-03-05T09:00" after the
        // end "2024-03-05".
        search.dayFilters = {{QStringLiteral("start_date"), day->toString(Qt::ISODate)},
                             {QStringLiteral("end_date"), day->addDays(1).toString(Qt::ISODate)}};
    }
    return search;
}

// As an edit: the record is read just before the DELETE, where the list showed it.
QCoro::Task<> MoneyRecordRepository::_deleteServer(MoneyRecordFields shown, std::optional<qint64> listIndex) {
    const MoneyRecordKeys *keys = _kind.keys;
    const std::function<bool(const MoneyRecordFields &, const MoneyRecordFields &)> same =
        [keys](const MoneyRecordFields &a, const MoneyRecordFields &b) { return sameRecord(a, b, *keys); };
    const QString path = recordPath(_kind, shown.id);
    auto stored = _storedServer(shown, listIndex);
    co_await _serverCheckedDelete<MoneyRecordFields>(path, shown, std::move(stored), same, _refusals());
}

// The only types a list is read in. Made here once, not in every file that shows a list: each
// is a chain of coroutines (dispatch, both forms, paging) that is slow to compile.
template QCoro::Task<PaginatedResponse<MoneyRecordFields>>
MoneyRecordRepository::_list(int, int, MoneyRecordFilter, MoneyRecordFields (*)(const MoneyRecordFields &));
template QCoro::Task<PaginatedResponse<Income>> MoneyRecordRepository::_list(int, int, MoneyRecordFilter,
                                                                             Income (*)(const MoneyRecordFields &));
template QCoro::Task<PaginatedResponse<Remittance>>
MoneyRecordRepository::_list(int, int, MoneyRecordFilter, Remittance (*)(const MoneyRecordFields &));
