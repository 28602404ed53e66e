#pragma once

// What every record repository shares: the dispatch between the local database and the
// business server, the local preamble and its scope, paging in both forms, the envelope rules
// of the server forms and the generic errors.
//
// A repository derives from RepositoryBase and writes each operation as one decision and two
// plain paths:
//
//   QCoro::Task<Sale> SaleRepository::createSale(SaleCreate body) {
//       const bool local = co_await _isLocal();
//       if (local)
//           co_return co_await _createSaleLocal(body);
//       co_return co_await _createSaleServer(body);
//   }
//
// Keep the co_await out of the `if` condition: for `if (co_await ...)` g++ 12 can lay out the
// coroutine frame so that the handle it registers with an awaited task is one word off, and
// the coroutine crashes when that task resumes it after a real suspension.
// Local forms start with `co_await _localScope()` (which fails with "未选择 Workspace",
// "未登录" or "用户不存在") and limit every statement with the scope's user and workspace; a
// page read starts with `_localSignIn()` and finds the user in its page's job, failing alike.
// Each form runs under its failure text with `withFailureText` (utils/failure.h).
//
// The bodies of the member templates (the page reads and the server forms) are in
// repository_base_templates.h, which a repository's source file includes: the many files that
// only call a repository then neither parse them nor what they need.

#include "audit/local_audit_log_service.h"
#include "database/database_helper.h"
#include "models/api_error.h"
#include "models/api_response.h"
#include "models/workspace.h"
#include "repositories/server_record_search.h"
#include "repositories/stale_edit.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "utils/failure.h"
#include "utils/json_utils.h"

#include <QCoroTask>

#include <functional>

struct LocalPageQuery;

// The signed-in user and the current workspace, as every local statement is limited to.
struct LocalScope {
    qint64 userId = 0;
    qint64 workspaceId = 0;
    QString username;
};

// The local preamble short of the user's id: the workspace and the signed-in user's name.
struct LocalSignIn {
    qint64 workspaceId = 0;
    QString username;
};

class RepositoryBase {
public:
    virtual ~RepositoryBase() = default;

    // The clock of the time texts written into local rows (tests fix it).
    static void setClockForTests(Clock clock);
    // The current local time text: "2024-03-05T14:07:09.120" (microseconds when not zero).
    static QString nowText();

    // An operation's failure text: verb + noun + what + "失败" ("获取" "客户" "列表" "失败").
    static QString failureText(const char *verb, const QString &noun, const char *what = "");
    // noun + "不存在或无权限访问", "NOT_FOUND".
    static ApiError notFound(const QString &noun);
    // noun + "名称已存在", "DUPLICATE".
    static ApiError duplicate(const QString &noun);
    // "删除" + noun + "失败", "DELETE_FAILED".
    static ApiError deleteFailed(const QString &noun);
    // A local write refuses a record day that the server would refuse (isBookDayText), with
    // the server's text and status: "<key> 日期格式无效，应为 YYYY-MM-DD", 400, "VALIDATION_ERROR".
    // Absent passes (the write keeps the stored day, or dates a new record by its creation).
    static void requireBookDay(const std::optional<QString> &date, const char *key);

    // A bound value: the optional's value, or NULL.
    template <typename V>
    static QVariant orNull(const std::optional<V> &v) {
        return v ? QVariant::fromValue(*v) : QVariant();
    }

    // The row with this id in `table` within the scope, and whether there is one (inside a
    // database job).
    static std::optional<Row> findRow(Db &d, const QString &table, qint64 id, const LocalScope &scope);
    static bool rowExists(Db &d, const QString &table, qint64 id, const LocalScope &scope);
    // The audit-log data of a row: the given columns in order, with their stored values.
    static Json rowData(const Row &row, const QStringList &columns);

    // The audit-log row of a local change, written by the change's own transaction job after
    // the change (LocalAuditLogService::logInTransaction: behind a savepoint, so that a failing
    // insert is undone alone and the change commits). `entry` builds the entry; its operation
    // is set to `op`. Should building it fail, "记录" + `logNoun` + the operation's verb +
    // "日志失败: " and the failure's text are printed ("记录进账创建日志失败: ...") and the
    // change stands as well.
    static void logInJob(Db &d, const LocalScope &scope, const QString &logNoun, OperationType op,
                         const std::function<AuditEntry()> &entry);

    // From now on this repository reads `target` whatever workspace is current: its local rows,
    // or the server's with "X-Workspace-ID" naming it. For a reader that must keep to one
    // workspace while the user moves on (the backup of the workspace being left). Only the
    // reads honour it: the server client names no workspace in a PUT or DELETE.
    void pinWorkspace(WorkspaceTarget target) { _pinned = target; }

protected:
    RepositoryBase();

    QCoro::Task<bool> _isLocal();
    // The local preamble: the open database, the workspace, the user name and the local user
    // id, failing in that order with a message-only ApiError.
    QCoro::Task<LocalScope> _localScope();
    // The same preamble up to the user name (open database, workspace, user name, failing in
    // that order as `_localScope` does). A page read looks the user's id up in its own
    // database job (`localUserId`): the pages of a whole read then go to the worker as one job
    // each, with no turn of the UI thread between a lookup and its page, so that the worker
    // always has the next pages in hand.
    QCoro::Task<LocalSignIn> _localSignIn();
    // The user's local id inside a job: "用户不存在" when no row has that name.
    static qint64 localUserId(Db &d, const QString &username);

    // One page of a table limited to the scope, in the order "`sortKey` DESC, id DESC" (the
    // order of the table's paging index), with the count of the whole list: the next page of a
    // list just read continues where the last one ended (LocalPageReader). `table`, `sortKey`
    // and the extra conditions `where` (appended to the scope's condition, e.g.
    // " AND incomeDate >= ?", with their values in `whereArgs`) come from fixed texts in code,
    // never from input. A page below 1 or a page size below 1 throws (the caller's failure text
    // then applies).
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _localPage(LocalSignIn signIn, QString table, QString sortKey, int page, int pageSize,
                                                 std::function<T(const Row &)> fromRow, QString where = {},
                                                 QVariantList whereArgs = {});

    // The same page with its records made straight from the statements as they are stepped,
    // with no Row in between: for the lists that grow large (sales, purchases, returns, income,
    // remittances), read whole by every export, backup and comparison.
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _localRecordPage(LocalSignIn signIn, QString table, QString sortKey, int page,
                                                       int pageSize, std::function<T(const Db::Cursor &)> fromRow,
                                                       QString where = {}, QVariantList whereArgs = {});

    static void _checkPage(int page, int pageSize) {
        if (page < 1 || pageSize < 1)
            throw std::invalid_argument("invalid page");
    }
    // The page's query inside its job, limited to the signed-in user and the workspace.
    static LocalPageQuery _localPageQuery(Db &d, const LocalSignIn &signIn, const QString &table, const QString &sortKey,
                                          const QString &where, const QVariantList &whereArgs);
    template <typename T>
    static PaginatedResponse<T> _localPageResponse(QList<T> items, qint64 total, int page, int pageSize);

    // Server forms: GET a page of "/api/<collection>" with "page", "page_size" and extra filters.
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _serverPage(QString collection, int page, int pageSize, FromJson<T> fromJson,
                                                  QueryParams filters = {});
    // The most records of a server page read on the UI thread.
    static constexpr std::size_t kReadPageOnUiThreadUpTo = 2000;
    // The record `search` names as stored now, of a server collection that offers no read of one
    // record, or none when it is gone: narrowed first, the whole list when the narrow read does
    // not meet it (server_record_find.h). `placeOf` gives a listed record's place.
    template <typename T>
    QCoro::Task<std::optional<T>> _serverFind(QString collection, ServerRecordSearch search, FromJson<T> fromJson,
                                              PlaceOf<T> placeOf);
    // The record an edit was opened on, as stored now, for `_serverCheckedPut`. With the list
    // index the record was shown at, it is looked for there (ServerRecordFind::locate) and an
    // edit of a record that is not there is refused at once: `gone` when the audit log shows
    // its deletion (one read), `changed` otherwise. Without the index, as `_serverFind`.
    template <typename T>
    QCoro::Task<std::optional<T>> _serverOpened(QString collection, ServerRecordSearch search, FromJson<T> fromJson,
                                                PlaceOf<T> placeOf, StaleEdit::Refusals refusals, EntityType entityType);
    // The record `search` names as stored now, for a view that shows it rather than an edit
    // that must go out over it: looked for where the list showed it (`search.listIndex`) as
    // `_serverOpened` does, but a record that is not there is answered, never refused. One read
    // of its history tells a deleted record (none) from one changed since, which is then looked
    // for where its newest history entry puts it (the search `searchOf` makes of the record that
    // entry holds), and through the whole list only when it is not there either. Without the
    // index, as `_serverFind`.
    template <typename T>
    QCoro::Task<std::optional<T>> _serverShownNow(QString collection, ServerRecordSearch search, FromJson<T> fromJson,
                                                  PlaceOf<T> placeOf, EntityType entityType,
                                                  std::function<ServerRecordSearch(const T &)> searchOf);
    // What the record's audit log says of it: whether its newest entry is its deletion, and
    // that entry's data (the record after the change) when it has some. Any failure to read
    // the log says neither.
    struct LoggedNow {
        bool deleted = false;
        std::optional<Json> data;
    };
    QCoro::Task<LoggedNow> _serverLoggedNow(qint64 id, EntityType entityType);
    // Whether the newest audit-log entry of the record is its deletion. Any failure to read it
    // answers no.
    QCoro::Task<bool> _serverLogShowsDeleted(qint64 id, EntityType entityType);
    // A server edit of a record the server keeps no version of: the record as stored now
    // (`stored`, read right before; none when it is gone) is compared by `same` with the one the
    // form was opened with, and the PUT goes out only while they are the same. The refusals are
    // those of stale_edit.h; a not-found answer to the PUT is the record deleted between the read
    // and the write.
    template <typename T>
    QCoro::Task<T> _serverCheckedPut(QString path, Json body, FromJson<T> fromJson, T opened,
                                     QCoro::Task<std::optional<T>> stored, std::function<bool(const T &, const T &)> same,
                                     StaleEdit::Refusals refusals);
    // The same check before a DELETE of the record the list showed (`shown`): a record changed
    // since is refused as `changedBeforeDelete`, one gone as `gone`.
    template <typename T>
    QCoro::Task<> _serverCheckedDelete(QString path, T shown, QCoro::Task<std::optional<T>> stored,
                                       std::function<bool(const T &, const T &)> same, StaleEdit::Refusals refusals);
    // A server write of the record (a PUT or DELETE) whose not-found answer is the refusal
    // `gone`: another member deleted the record.
    template <typename T>
    static QCoro::Task<T> _goneWhenNotFound(QCoro::Task<T> write, StaleEdit::Refusals refusals);
    // GET one record; the envelope's data read by `fromJson` (none: the raw data). The
    // record is read here, not by ApiService, so that a record that cannot be read fails
    // with the operation's own failure text.
    template <typename T>
    QCoro::Task<T> _serverGet(QString path, FromJson<T> fromJson);
    // POST a body; the stored record comes back.
    // An answer that cannot be read leaves the write's outcome unknown (readWriteAnswerData).
    template <typename T>
    QCoro::Task<T> _serverPost(QString path, Json body, FromJson<T> fromJson);
    // PUT a body; the stored record comes back, with the same rule.
    template <typename T>
    QCoro::Task<T> _serverPut(QString path, Json body, FromJson<T> fromJson);
    // The record of a write's data: raw when T is Json and no reader is given.
    template <typename T>
    static T _readRecord(const Json &data, const FromJson<T> &fromJson);
    // A kind's typed front over the shared record work: the one record a task gives, converted
    // (`_converted(_create(body), &Sale::fromRecord)`). A page is never converted this way: its
    // records are made in the caller's type where the page is read (StockRecordRepository::_list).
    template <typename T, typename R>
    static QCoro::Task<T> _converted(QCoro::Task<R> task, T (*convert)(const R &)) {
        const R record = co_await std::move(task);
        co_return convert(record);
    }

    // DELETE; success is the whole result.
    QCoro::Task<> _serverDelete(QString path);

    // The pinned workspace's id, or none for the current one.
    std::optional<qint64> _pinnedId() const { return _pinned ? std::optional<qint64>(_pinned->id) : std::nullopt; }

    ApiService &_api;
    AuthService &_auth;
    DatabaseHelper &_db;

private:
    std::optional<WorkspaceTarget> _pinned;
};
