/*
 * Supplies what repository operations are built from: the choice between local and server, the
 * signed-in scope, scoped row lookups, ready-made errors and the audit entry of a local change.
 * After `_isLocal`, a local path takes its scope from `_localScope`, or from `_localSignIn` with
 * `localUserId` inside the job, and hands it to helpers such as `findRow` and `logInJob`. A pinned
 * workspace replaces the current one in both steps. The clock is a single object shared by the
 * whole program.
 */
#include "repositories/repository_base.h"

#include "repositories/audit_log_repository.h"
#include "repositories/local_page_reader.h"
#include "utils/dates/record_day.h"

namespace {
QString operationVerb(OperationType op) {
    switch (op) {
    case OperationType::update:
        return QStringLiteral("更新");
    case OperationType::delete_:
        return QStringLiteral("删除");
    // Creation shares this branch with any operation type not named above, so a new type is logged
    // as a creation until it gets its own case.
    default:
        return QStringLiteral("创建");
    }
}

// Built on first use and returned by reference, which lets `setClockForTests` replace the clock
// that `nowText` reads.
Clock &repositoryClock() {
    static Clock c = systemClock();
    return c;
}
} // namespace

RepositoryBase::RepositoryBase()
    : _api(ApiService::instance()), _auth(AuthService::instance()), _db(DatabaseHelper::instance()) {}

// An empty clock restores the system clock; storing it as it is would make the next `nowText` call
// throw.
void RepositoryBase::setClockForTests(Clock clock) { repositoryClock() = clock ? std::move(clock) : systemClock(); }

QString RepositoryBase::nowText() { return TimeText::localIso(repositoryClock()()); }

LocalPageQuery RepositoryBase::_localPageQuery(Db &d, const LocalSignIn &signIn, const QString &table,
                                               const QString &sortKey, const QString &where,
                                               const QVariantList &whereArgs) {
    // The values must follow the order of the question marks: user, workspace, then those of
    // `where`. With " AND incomeDate >= ?" the text has three marks, and the date is bound third.
    return LocalPageQuery{table, sortKey, QStringLiteral("userId = ? AND workspaceId = ?") + where,
                          QVariantList{localUserId(d, signIn.username), signIn.workspaceId} + whereArgs};
}

QString RepositoryBase::failureText(const char *verb, const QString &noun, const char *what) {
    return QString::fromUtf8(verb) + noun + QString::fromUtf8(what) + QStringLiteral("失败");
}

ApiError RepositoryBase::notFound(const QString &noun) {
    return ApiError(noun + QStringLiteral("不存在或无权限访问"), QString(ErrorCodes::notFound));
}

ApiError RepositoryBase::duplicate(const QString &noun) {
    return ApiError(noun + QStringLiteral("名称已存在"), QString(ErrorCodes::duplicate));
}

void RepositoryBase::requireBookDay(const std::optional<QString> &date, const char *key) {
    // The day is checked only when present, so an absent one never reaches `isBookDayText`.
    if (date && !isBookDayText(*date))
        throw ApiError(bookDayRefusal(QLatin1String(key)), QStringLiteral("VALIDATION_ERROR"), 400);
}

ApiError RepositoryBase::deleteFailed(const QString &noun) {
    return ApiError(QStringLiteral("删除") + noun + QStringLiteral("失败"), QString(ErrorCodes::deleteFailed));
}

QCoro::Task<bool> RepositoryBase::_isLocal() {
    if (_pinned)
        co_return bool(_pinned->local);
    co_return co_await _api.isLocalWorkspace();
}

QCoro::Task<LocalSignIn> RepositoryBase::_localSignIn() {
    // Awaited before anything is read: the workspace and the user name are then taken with no
    // suspension between them, so they belong to the same moment.
    co_await _db.database();
    const auto workspaceId = _pinned ? std::optional<qint64>(_pinned->id) : _api.getWorkspaceId();
    const auto username = _auth.getCurrentUsername();
    if (!workspaceId)
        throw ApiError(QStringLiteral("未选择 Workspace"));
    if (!username)
        throw ApiError(QStringLiteral("未登录"));
    co_return LocalSignIn{*workspaceId, *username};
}

QCoro::Task<LocalScope> RepositoryBase::_localScope() {
    const LocalSignIn signIn = co_await _localSignIn();
    const auto userId = co_await _db.getCurrentUserId(signIn.username);
    if (!userId)
        throw ApiError(QStringLiteral("用户不存在"));
    co_return LocalScope{*userId, signIn.workspaceId, signIn.username};
}

qint64 RepositoryBase::localUserId(Db &d, const QString &username) {
    const std::optional<qint64> userId = DatabaseHelper::currentUserIdIn(d, username);
    if (!userId)
        throw ApiError(QStringLiteral("用户不存在"));
    return *userId;
}

QCoro::Task<> RepositoryBase::_serverDelete(QString path) {
    const ApiResponse<Json> response = co_await _api.del<Json>(path);
    requireWriteSuccess(response);
}

std::optional<Row> RepositoryBase::findRow(Db &d, const QString &table, qint64 id, const LocalScope &scope) {
    // A table name cannot be bound as a value, so it is put into the text and must come from code.
    // A row of another user or workspace gives no result, just like a missing id.
    return d.queryFirst(QStringLiteral("SELECT * FROM %1 WHERE id = ? AND userId = ? AND workspaceId = ?").arg(table),
                        {id, scope.userId, scope.workspaceId});
}

bool RepositoryBase::rowExists(Db &d, const QString &table, qint64 id, const LocalScope &scope) {
    return d.queryFirst(QStringLiteral("SELECT id FROM %1 WHERE id = ? AND userId = ? AND workspaceId = ?").arg(table),
                        {id, scope.userId, scope.workspaceId})
        .has_value();
}

Json RepositoryBase::rowData(const Row &row, const QStringList &columns) {
    Json data = Json::object();
    for (const QString &column : columns) {
        const QVariant value = row.value(column);
        const std::string key = JsonUtils::toStd(column);
        // Numbers stay numbers in the log data: a stored 3 is written as 3 and 2.5 as 2.5. Other
        // values become text, and NULL becomes a JSON null rather than an empty string.
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            data[key] = value.toLongLong();
            break;
        case QMetaType::Double:
            data[key] = value.toDouble();
            break;
        default:
            data[key] = value.isNull() ? Json() : Json(JsonUtils::toStd(value.toString()));
        }
    }
    return data;
}

void RepositoryBase::logInJob(Db &d, const LocalScope &scope, const QString &logNoun, OperationType op,
                              const std::function<AuditEntry()> &entry) {
    // Declared outside the `try` because the entry is built inside it and written after it.
    std::optional<AuditEntry> built;
    try {
        built = entry();
        built->operationType = op;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("记录") + logNoun + operationVerb(op) + QStringLiteral("日志失败: ") +
                                 QString::fromUtf8(e.what());
        return;
    }
    // Kept out of the `try`: the catch above covers only the building of the entry, and whatever
    // this call throws goes on to the transaction job.
    LocalAuditLogService::logInTransaction(d, *built, scope.userId, scope.username, scope.workspaceId);
}

QCoro::Task<RepositoryBase::LoggedNow> RepositoryBase::_serverLoggedNow(qint64 id, EntityType entityType) {
    AuditLogRepository logs;
    const QList<AuditLog> entries = co_await logs.getLogsByEntity(id, entityType.value());
    LoggedNow now;
    // A record without history gives the defaults: not deleted, and no data.
    if (entries.isEmpty())
        co_return now;
    // Only the first entry counts, which relies on the list being newest first. For a deletion
    // `data` stays empty, so a caller cannot take the entry's contents for a live record.
    now.deleted = entries.first().operation_type == OperationType::delete_;
    if (!now.deleted)
        now.data = entries.first().new_data;
    co_return now;
}

QCoro::Task<bool> RepositoryBase::_serverLogShowsDeleted(qint64 id, EntityType entityType) {
    const LoggedNow now = co_await _serverLoggedNow(id, entityType);
    const bool deleted = now.deleted;
    co_return deleted;
}
