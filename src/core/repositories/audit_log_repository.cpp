/*
 * Reads the operation log either from the local database or from the server, as _isLocal() decides
 * at each dispatched call. Public calls pick a form, and both forms end in the same entry type.
 * Local rows pass through one row reader, strict for the list and the detail, tolerant for a
 * record's history. The list filter is translated twice, into SQL conditions with bound arguments
 * and into query parameters, so a new filter field has to be added to both. Some lookups turn
 * every standard exception into an empty result, while the others let it reach the caller.
 */
#include "repositories/audit_log_repository.h"

#include "repositories/repository_base_templates.h"
#include "utils/book_number.h"

namespace {

// Names every column the row reader asks for; a field added to the reader has to be added here
// too, since the history and detail queries select just this list.
const QString kColumns = QStringLiteral("id, userId, username, operation_type, entity_type, entity_id, entity_name, old_data, "
                                        "new_data, changes, ip_address, device_info, operation_time, note");

// Reads `operation_logs` rows into entries. The strict reader fails on any value it cannot
// take; the tolerant one (history of a record) leaves out a JSON column it cannot decode and
// takes a missing time as the empty text.
class LogRowReader {
public:
    explicit LogRowReader(bool tolerant) : _tolerant(tolerant) {}

    // One unreadable field throws and gives up the whole entry. Tolerance covers only the JSON
    // columns and a missing time: a null id, user or username throws in both modes.
    AuditLog read(const Row &row) const {
        AuditLog log;
        log.id = requiredInteger(row, "id");
        log.userId = requiredInteger(row, "userId");
        log.username = requiredText(row, "username");
        log.operation_type = OperationType::fromString(requiredText(row, "operation_type"));
        log.entity_type = EntityType::fromString(requiredText(row, "entity_type"));
        log.entity_id = optionalInteger(row, "entity_id");
        log.entity_name = optionalText(row, "entity_name");
        log.old_data = jsonObject(row, "old_data");
        log.new_data = jsonObject(row, "new_data");
        log.changes = jsonObject(row, "changes");
        log.ip_address = optionalText(row, "ip_address");
        log.device_info = optionalText(row, "device_info");
        const auto time = optionalText(row, "operation_time");
        // Only a null time is excused in tolerant mode; a time that is not text has already thrown
        // inside optionalText.
        if (!time && !_tolerant)
            fail("operation_time");
        log.operation_time = time.value_or(QString());
        log.note = optionalText(row, "note");
        return log;
    }

private:
    // Marked noreturn so that callers may dereference an optional right after the check that calls
    // it.
    [[noreturn]] static void fail(const char *column) {
        throw JsonTypeError(std::string("操作日志字段 ") + column + " 无法读取");
    }
    static QVariant value(const Row &row, const char *column) { return row.value(QString::fromLatin1(column)); }

    static std::optional<qint64> optionalInteger(const Row &row, const char *column) {
        const QVariant v = value(row, column);
        if (v.isNull())
            return std::nullopt;
        // The stored type has to match exactly: a number kept as the text "5" is refused, not
        // converted.
        if (v.typeId() != QMetaType::LongLong)
            fail(column);
        return v.toLongLong();
    }
    static qint64 requiredInteger(const Row &row, const char *column) {
        const auto v = optionalInteger(row, column);
        if (!v)
            fail(column);
        return *v;
    }
    static std::optional<QString> optionalText(const Row &row, const char *column) {
        const QVariant v = value(row, column);
        if (v.isNull())
            return std::nullopt;
        if (v.typeId() != QMetaType::QString)
            fail(column);
        return v.toString();
    }
    static QString requiredText(const Row &row, const char *column) {
        const auto v = optionalText(row, column);
        if (!v)
            fail(column);
        return *v;
    }
    // Null gives none in both modes. Text that does not parse, a JSON value that is not an object,
    // or a column that is not text throws inside the try, and the catch then decides by mode: the
    // tolerant reader drops this one column, the strict one passes the exception on.
    std::optional<Json> jsonObject(const Row &row, const char *column) const {
        try {
            const auto text = optionalText(row, column);
            if (!text)
                return std::nullopt;
            Json j = JsonUtils::parse(*text);
            if (!j.is_object())
                fail(column);
            // Compared as a string_view because == on two char pointers would compare addresses.
            // Only this column has its amounts checked, and a failed check is handled like any
            // other unreadable JSON.
            if (std::string_view(column) == "changes")
                requireChangeAmounts(j, "本地数据中");
            return j;
        } catch (const std::exception &) {
            if (_tolerant)
                return std::nullopt;
            throw;
        }
    }

    bool _tolerant;
};

// Matches `text` anywhere, "%", "_" and "\" in it taken literally (with ESCAPE '\').
QString containsPattern(const QString &text) {
    QString escaped = text;
    // The backslash has to be doubled first; done later, it would double the backslashes added for
    // "%" and "_". The text 5%_a becomes 5\%\_a, and with the outer wildcards %5\%\_a%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// An empty text counts as no filter, for the local and the server query alike.
bool given(const std::optional<QString> &text) { return text && !text->isEmpty(); }

// The conditions of the local list beyond the scope's (" AND ..." each) and their arguments,
// in the order of the filters.
std::pair<QString, QVariantList> localConditions(const AuditLogFilter &f) {
    // Each condition and its arguments are added together, because the placeholders are bound by
    // position. An operation type X with the search a% gives " AND operation_type = ? AND
    // (entity_name LIKE ? ...)" and the arguments X, %a\%%, %a\%%.
    QStringList where;
    QVariantList args;
    if (given(f.operationType)) {
        where << QStringLiteral("operation_type = ?");
        args << *f.operationType;
    }
    if (given(f.entityType)) {
        where << QStringLiteral("entity_type = ?");
        args << *f.entityType;
    }
    if (given(f.startTime)) {
        where << QStringLiteral("operation_time >= ?");
        // Times are compared as text, so the bound is first brought to the same form as a full
        // time, padded downwards here and upwards for the end, which makes both ends inclusive.
        args << AuditLogRepository::normaliseTime(*f.startTime, false);
    }
    if (given(f.endTime)) {
        where << QStringLiteral("operation_time <= ?");
        args << AuditLogRepository::normaliseTime(*f.endTime, true);
    }
    if (given(f.search)) {
        where << QStringLiteral(R"((entity_name LIKE ? ESCAPE '\' OR note LIKE ? ESCAPE '\'))");
        const QString pattern = containsPattern(*f.search);
        // Bound twice, once for the name and once for the note.
        args << pattern << pattern;
    }
    if (given(f.username)) {
        where << QStringLiteral("username = ?");
        args << *f.username;
    }
    if (f.cascadeOnly) {
        where << QStringLiteral("(old_data LIKE ? OR new_data LIKE ?)");
        // Looks for the quoted key in the stored JSON text, so no row has to be parsed to be
        // selected.
        const QString pattern = QStringLiteral(R"(%"cascade_info"%)");
        args << pattern << pattern;
    }
    // Every condition starts with " AND ", so the result can only follow an existing condition,
    // and it is empty when no filter is set.
    QString conditions;
    for (const QString &condition : where)
        conditions += QStringLiteral(" AND ") + condition;
    return {conditions, args};
}

// Page and page size are always sent; the filters follow only when given. Unlike the local form,
// start and end times go out as they were entered, without padding.
QueryParams serverQuery(int page, int pageSize, const AuditLogFilter &f) {
    QueryParams q{{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("page_size"), QString::number(pageSize)}};
    // Holds pointers into the filter, which stays valid because the table is used only within this
    // call.
    const std::pair<const char *, const std::optional<QString> *> texts[] = {
        {"operation_type", &f.operationType},
        {"entity_type", &f.entityType},
        {"start_time", &f.startTime},
        {"end_time", &f.endTime},
        {"search", &f.search},
        {"username", &f.username},
    };
    for (const auto &[key, value] : texts)
        if (given(*value))
            q.append({QString::fromLatin1(key), **value});
    if (f.cascadeOnly)
        q.append({QStringLiteral("cascade_only"), QStringLiteral("true")});
    return q;
}

} // namespace

// Works by length: a day of 10 characters gains " 00:00:00" as a start or " 23:59:59" as an end,
// and a text of 16 characters ending in T08:30 ends in " 08:30:00" or " 08:30:59".
QString AuditLogRepository::normaliseTime(QString time, bool isEnd) {
    time.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (time.size() <= 10)
        time += isEnd ? QStringLiteral(" 23:59:59") : QStringLiteral(" 00:00:00");
    else if (time.size() <= 16)
        time += isEnd ? QStringLiteral(":59") : QStringLiteral(":00");
    // Cuts whatever follows the seconds, such as a fraction or a zone mark; the zone is dropped,
    // not converted.
    if (time.size() > 19)
        time.truncate(19);
    return time;
}

// ---- Dispatch (the task of a form is made outside any co_await expression, see
// party_repository.cpp) ----

QCoro::Task<PaginatedResponse<AuditLog>> AuditLogRepository::_getAuditLogs(int page, int pageSize, AuditLogFilter filter) {
    const QString text = QStringLiteral("获取操作日志失败");
    const bool local = co_await _isLocal();
    // Only the chosen form is called. Its task is then moved into withFailureText together with
    // the text for this operation.
    auto form = local ? _getAuditLogsLocal(page, pageSize, filter) : _getAuditLogsServer(page, pageSize, filter);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<QStringList> AuditLogRepository::getOperatorUsernames() {
    try {
        const bool localList = bool(co_await _isLocal());
        // The forms are awaited inside the try, so a failure that appears only while waiting also
        // ends in the empty list.
        if (localList)
            co_return co_await _getOperatorUsernamesLocal();
        co_return co_await _getOperatorUsernamesServer();
    } catch (const std::exception &) {
        co_return QStringList();
    }
}

// For callers that can do without the history: a failure looks the same as a record with no
// entries. Where the two must be told apart, readLogsByEntity lets the exception through.
QCoro::Task<QList<AuditLog>> AuditLogRepository::getLogsByEntity(qint64 entityId, QString entityType) {
    try {
        co_return co_await readLogsByEntity(entityId, std::move(entityType));
    } catch (const std::exception &) {
        co_return QList<AuditLog>();
    }
}

QCoro::Task<QList<AuditLog>> AuditLogRepository::readLogsByEntity(qint64 entityId, QString entityType) {
    const QString text = QStringLiteral("获取操作历史失败");
    const bool local = co_await _isLocal();
    auto form = local ? _getLogsByEntityLocal(entityId, entityType) : _getLogsByEntityServer(entityId, entityType);
    co_return co_await withFailureText(std::move(form), text);
}

QCoro::Task<AuditLog> AuditLogRepository::getAuditLogDetail(qint64 id) {
    const QString text = QStringLiteral("获取操作日志详情失败");
    const bool local = co_await _isLocal();
    auto form = local ? _getAuditLogDetailLocal(id) : _getAuditLogDetailServer(id);
    co_return co_await withFailureText(std::move(form), text);
}

// Asks the local database in either mode, without checking _isLocal(). None means either that no
// entry was found or that the lookup failed.
QCoro::Task<std::optional<QString>> AuditLogRepository::getUsernameByUserId(qint64 userId, qint64 workspaceId) {
    try {
        co_return co_await _getUsernameByUserIdLocal(userId, workspaceId);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// ---- Local forms ----

QCoro::Task<PaginatedResponse<AuditLog>> AuditLogRepository::_getAuditLogsLocal(int page, int pageSize, AuditLogFilter filter) {
    const LocalSignIn signIn = co_await _localSignIn();
    const std::pair<QString, QVariantList> conditions = localConditions(filter);
    const QString table = QStringLiteral("operation_logs");
    // Entries of the same second keep one order between pages: newest id first.
    const QString sortKey = QStringLiteral("operation_time");
    // Strict, so a single unreadable row fails the page instead of being shown with gaps.
    const LogRowReader reader(false);
    // Captures the reader by value, so the function does not depend on the local variable.
    const std::function<AuditLog(const Row &)> read = [reader](const Row &row) { return reader.read(row); };
    co_return co_await _localPage<AuditLog>(signIn, table, sortKey, page, pageSize, read, conditions.first,
                                            conditions.second);
}

QCoro::Task<QStringList> AuditLogRepository::_getOperatorUsernamesLocal() {
    const LocalScope scope = co_await _localScope();
    // Captures the scope by value, so the job carries its own user and workspace ids to the
    // database.
    auto job = [scope](Db &d) {
        return d.query(QStringLiteral("SELECT DISTINCT username FROM operation_logs WHERE userId = ? AND workspaceId = ? "
                                      "ORDER BY username"),
                       {scope.userId, scope.workspaceId});
    };
    const Rows rows = co_await _db.run(job);
    QStringList names;
    for (const Row &row : rows)
        names << row.text(QStringLiteral("username")).value_or(QString());
    co_return names;
}

QCoro::Task<QList<AuditLog>> AuditLogRepository::_getLogsByEntityLocal(qint64 entityId, QString entityType) {
    const LocalScope scope = co_await _localScope();
    // Limited to the newest 100 entries; the id settles the order among entries of the same time.
    auto job = [scope, entityId, entityType](Db &d) {
        return d.query(QStringLiteral("SELECT %1 FROM operation_logs WHERE userId = ? AND workspaceId = ? AND entity_type = ? "
                                      "AND entity_id = ? ORDER BY operation_time DESC, id DESC LIMIT 100")
                           .arg(kColumns),
                       {scope.userId, scope.workspaceId, entityType, entityId});
    };
    const Rows rows = co_await _db.run(job);
    // Tolerant, so an old entry with a broken JSON column still appears in the history, just
    // without that column.
    const LogRowReader reader(true);
    QList<AuditLog> logs;
    for (const Row &row : rows)
        logs.append(reader.read(row));
    co_return logs;
}

QCoro::Task<AuditLog> AuditLogRepository::_getAuditLogDetailLocal(qint64 id) {
    co_await _db.database();
    const auto workspaceId = _api.getWorkspaceId();
    // Checked before the query, since the workspace id is dereferenced and bound below.
    if (!workspaceId)
        throw ApiError(QStringLiteral("未选择 Workspace"));
    const qint64 workspace = *workspaceId;
    // Any user's entry of the current workspace.
    auto job = [id, workspace](Db &d) {
        return d.queryFirst(QStringLiteral("SELECT %1 FROM operation_logs WHERE id = ? AND workspaceId = ?").arg(kColumns),
                            {id, workspace});
    };
    const std::optional<Row> row = co_await _db.run(job);
    // An id that exists only in another workspace ends here too, with the not-found code, just
    // like an unknown id.
    if (!row)
        throw ApiError(QStringLiteral("日志不存在"), QString(ErrorCodes::notFound));
    co_return LogRowReader(false).read(*row);
}

QCoro::Task<std::optional<QString>> AuditLogRepository::_getUsernameByUserIdLocal(qint64 userId, qint64 workspaceId) {
    // Takes the name from any one matching log entry. There is no ordering, so if a user's entries
    // carry different names, which one comes back is not fixed.
    auto job = [userId, workspaceId](Db &d) {
        return d.scalar(QStringLiteral("SELECT username FROM operation_logs WHERE userId = ? AND workspaceId = ? LIMIT 1"),
                        {userId, workspaceId});
    };
    const QVariant name = co_await _db.run(job);
    // Null stands for no matching row, and is turned into none before toString() could make it an
    // empty text.
    if (name.isNull())
        co_return std::nullopt;
    co_return name.toString();
}

// ---- Server forms ----

QCoro::Task<PaginatedResponse<AuditLog>> AuditLogRepository::_getAuditLogsServer(int page, int pageSize, AuditLogFilter filter) {
    const QString path = QStringLiteral("/api/audit-logs");
    ApiService::Options options;
    options.query = serverQuery(page, pageSize, filter);
    // Left without a conversion, so the answer stays raw Json until readAnswerData applies the
    // list response's fromJson to it.
    const FromJson<Json> raw;
    const ApiResponse<Json> response = co_await _api.get<Json>(path, raw, options);
    co_return readAnswerData(response, &AuditLogListResponse::fromJson).toPage();
}

QCoro::Task<QStringList> AuditLogRepository::_getOperatorUsernamesServer() {
    const QString path = QStringLiteral("/api/audit-logs/operators");
    // Each name is put into text form, so an element that is not a string does not have to be
    // ruled out here.
    const FromJson<QStringList> read = [](const Json &data) {
        QStringList names;
        for (const Json &name : JsonUtils::reqList(data, {"operators"}))
            names << JsonUtils::textForm(name);
        return names;
    };
    co_return co_await _serverGet<QStringList>(path, read);
}

QCoro::Task<QList<AuditLog>> AuditLogRepository::_getLogsByEntityServer(qint64 entityId, QString entityType) {
    const QString path = QStringLiteral("/api/audit-logs");
    ApiService::Options options;
    // Uses the list address with the record as filter and one page of 100, the same limit as the
    // local history.
    options.query = {{QStringLiteral("entity_type"), entityType},
                     {QStringLiteral("entity_id"), QString::number(entityId)},
                     {QStringLiteral("page_size"), QStringLiteral("100")}};
    const FromJson<Json> raw;
    const ApiResponse<Json> response = co_await _api.get<Json>(path, raw, options);
    // Keeps only the entries; the paging details of the answer are not needed for a history.
    co_return readAnswerData(response, &AuditLogListResponse::fromJson).logs;
}

QCoro::Task<AuditLog> AuditLogRepository::_getAuditLogDetailServer(qint64 id) {
    const QString path = QStringLiteral("/api/audit-logs/%1").arg(id);
    const FromJson<AuditLog> read = &AuditLog::fromJson;
    co_return co_await _serverGet<AuditLog>(path, read);
}
