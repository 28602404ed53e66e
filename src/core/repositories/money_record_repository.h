#pragma once

// What the income and remittance repositories share: records of money that name a party (a
// customer or a supplier) and an employee by id, move no stock and write one row per
// operation, each followed by its audit-log entry.

#include "models/audit_log.h"
#include "repositories/repository_base.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class MoneyRecordRepository : public RepositoryBase {
public:
    // "未知客户 (金额: ¥100.0)": the party's name and the amount as the shortest real text.
    static QString entityName(const QString &partyName, double amount);

protected:
    struct Kind {
        QString table;        // "income"
        QString dateColumn;   // "incomeDate"
        QString partyColumn;  // "customerId"
        QString partyTable;   // "customers"
        QString partyNoun;    // "客户"
        QString unknownParty; // "未知客户"
        QString recordNoun;   // "进账记录"
        QString logNoun;      // "进账", for the lines printed when a log fails
        EntityType entityType;
        // A remittance's supplier 0 means none: not looked up, stored as NULL.
        bool zeroPartyIsNone = false;
        // The audit-log data of a row: the record's keys without its creation time.
        std::function<Json(const Row &)> logData;
    };
    // Column names (fixed texts) and their values, in the order they are written.
    using Columns = QList<std::pair<QString, QVariant>>;

    explicit MoneyRecordRepository(Kind kind) : _kind(std::move(kind)) {}

    // One page, newest date first (a record without date by its creation time), equal dates
    // newest id first. `where` and `whereArgs` as for `_localPage`.
    template <typename T>
    QCoro::Task<PaginatedResponse<T>> _listLocal(int page, int pageSize, std::function<T(const Row &)> fromRow,
                                                 QString where = {}, QVariantList whereArgs = {}) {
        const LocalScope scope = co_await _localScope();
        const QString order = QStringLiteral("COALESCE(%1, created_at) DESC, id DESC").arg(_kind.dateColumn);
        co_return co_await _localPage<T>(scope, _kind.table, order, page, pageSize, fromRow, where, whereArgs);
    }
    // Tests the party (when given; 0 included unless it means none) and the employee (when
    // given), inserts the row with `created_at`, logs it; returns the stored row.
    QCoro::Task<Row> _createLocal(std::optional<qint64> partyId, std::optional<qint64> employeeId, Columns columns);
    // Reads the stored row, tests a party that differs from the stored one (not 0 when it
    // means none) and an employee that is not 0 and differs, writes `columns`, logs the change;
    // returns the row as stored after.
    QCoro::Task<Row> _updateLocal(qint64 id, std::optional<qint64> partyId, qint64 employeeId, Columns columns);
    QCoro::Task<> _deleteLocal(qint64 id);

    // Server forms: POST "/api/<table>", PUT and DELETE "/api/<table>/<id>".
    template <typename T>
    QCoro::Task<T> _createServer(Json body, FromJson<T> read) {
        const QString path = QStringLiteral("/api/") + _kind.table;
        co_return co_await _serverPost<T>(path, body, read);
    }
    template <typename T>
    QCoro::Task<T> _updateServer(qint64 id, Json body, FromJson<T> read) {
        const QString path = _recordPath(id);
        co_return co_await _serverPut<T>(path, body, read);
    }
    QCoro::Task<> _deleteServer(qint64 id);

    static QVariant idOrNull(std::optional<qint64> id) { return id ? QVariant(*id) : QVariant(); }
    static QVariant textOrNull(const std::optional<QString> &text) { return text ? QVariant(*text) : QVariant(); }

    Kind _kind;

private:
    QString _recordPath(qint64 id) const { return QStringLiteral("/api/%1/%2").arg(_kind.table).arg(id); }
    // The party's name for the entity name, looked up by the id alone (inside a job).
    static QString partyName(Db &d, const Kind &kind, const Row &row);
    QCoro::Task<> _log(OperationType operation, Row row, std::optional<Json> oldData, QString partyName);
};
