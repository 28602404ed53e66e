#include "backup/workspace_overwrite_service.h"

#include "audit/local_audit_log_service.h"
#include "backup/workspace_data_check.h"
#include "database/database_helper.h"
#include "models/api_error.h"
#include "services/auth_service.h"
#include "utils/background_work.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// The order in which the tables are counted (and named in the audit note) and inserted.
const std::array<const char *, 9> kInsertOrder{"suppliers", "customers", "employees", "products", "purchases",
                                               "sales",     "returns",   "income",    "remittance"};
// The order in which the tables are emptied: the referencing tables first.
const std::array<const char *, 9> kDeleteOrder{"remittance", "income",    "returns",   "sales",    "purchases",
                                               "products",   "employees", "customers", "suppliers"};

const QSet<QString> &productUnits() {
    static const QSet<QString> units{QStringLiteral("斤"), QStringLiteral("公斤"), QStringLiteral("袋"),
                                     QStringLiteral("件"), QStringLiteral("瓶")};
    return units;
}

const QSet<QString> &paymentMethods() {
    static const QSet<QString> methods{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("微信转账")};
    return methods;
}

// The rows of one table of "data": absent or null is an empty table; anything but a list, or
// an element that is not an object, fails the run.
const Json &tableRows(const Json &data, const char *table) {
    static const Json empty = Json::array();
    const auto it = data.find(table);
    if (it == data.end() || it->is_null())
        return empty;
    if (!it->is_array())
        throw JsonTypeError(std::string("数据表 ") + table + " 不是列表");
    for (const Json &row : *it)
        if (!row.is_object())
            throw JsonTypeError(std::string("数据表 ") + table + " 的行不是对象");
    return *it;
}

QVariant text(const Json &row, const char *key) {
    const auto value = JsonUtils::optString(row, {key});
    return value ? QVariant(*value) : QVariant();
}

QString textOrEmpty(const Json &row, const char *key) { return JsonUtils::optString(row, {key}).value_or(QString()); }

QVariant real(const Json &row, const char *key) {
    const auto value = JsonUtils::optDouble(row, {key});
    return value ? QVariant(*value) : QVariant();
}

double realOrZero(const Json &row, const char *key) { return JsonUtils::optDouble(row, {key}).value_or(0.0); }

QString oneOf(const Json &row, const char *key, const QSet<QString> &allowed, const QString &fallback) {
    const auto value = JsonUtils::optString(row, {key});
    return value && allowed.contains(*value) ? *value : fallback;
}

// File id -> the id the database gave the inserted row.
using IdMap = QHash<qint64, qint64>;

// The new id of the file's row that `key` names; none when the reference is null, names no row
// of the file, or is 0 where 0 stands for none. Where a party delete leaves 0 (`zeroIsDeleted`:
// sales, returns, income, remittance), a 0 the file does not name as a row stays 0, so that the
// record still reads as naming a deleted party.
QVariant mapped(const Json &row, const char *key, const IdMap &map, bool zeroIsNone, bool zeroIsDeleted = false) {
    const auto reference = JsonUtils::optInt(row, {key});
    if (!reference || (zeroIsNone && *reference == 0))
        return QVariant();
    const auto it = map.constFind(*reference);
    if (it != map.constEnd())
        return QVariant(*it);
    return *reference == 0 && zeroIsDeleted ? QVariant(qint64(0)) : QVariant();
}

// Ids and references written as reals (9.0, as some tools write every number) become the
// integers they name, so both the local run and the business server match them as ids; a
// fractional one is left as it is, for WorkspaceDataCheck to refuse the file with its row.
void wholeIds(Json &data) {
    if (!data.is_object())
        return;
    static const std::array<const char *, 4> idKeys{"id", "supplierId", "customerId", "employeeId"};
    for (const char *table : kInsertOrder) {
        const auto rows = data.find(table);
        if (rows == data.end() || !rows->is_array())
            continue;
        for (Json &row : *rows) {
            if (!row.is_object())
                continue;
            for (const char *key : idKeys) {
                const auto value = row.find(key);
                if (value == row.end() || !value->is_number_float())
                    continue;
                const double real = value->get<double>();
                if (std::trunc(real) != real)
                    continue;
                if (const auto whole = JsonUtils::integerValue<qint64>(*value))
                    *value = *whole;
            }
        }
    }
}

Json countsObject(const std::array<qint64, 9> &counts) {
    Json object = Json::object();
    for (size_t i = 0; i < kInsertOrder.size(); ++i)
        object[kInsertOrder[i]] = counts[i];
    return object;
}

qint64 sum(const std::array<qint64, 9> &counts) {
    qint64 total = 0;
    for (qint64 c : counts)
        total += c;
    return total;
}

Json auditData(qint64 workspaceId, const std::array<qint64, 9> &counts) {
    Json data = Json::object();
    data["workspaceId"] = workspaceId;
    data["import_counts"] = countsObject(counts);
    data["total_count"] = sum(counts);
    return data;
}

QString auditNote(OverwriteVariant variant, const std::array<qint64, 9> &n) {
    const QString prefix = variant == OverwriteVariant::import ? QStringLiteral("导入数据（覆盖）：")
                                                               : QStringLiteral("恢复备份（覆盖）：");
    return prefix + QStringLiteral("供应商 %1，客户 %2，员工 %3，产品 %4，采购 %5，销售 %6，退货 %7，进账 %8，汇款 %9")
                        .arg(n[0])
                        .arg(n[1])
                        .arg(n[2])
                        .arg(n[3])
                        .arg(n[4])
                        .arg(n[5])
                        .arg(n[6])
                        .arg(n[7])
                        .arg(n[8]) +
           QStringLiteral("，总计 %1 条").arg(sum(n));
}

// WorkspaceDataCheck off the event loop: a file of many thousand rows takes a while. Nothing
// else reads or changes `data` while the check maps it (the caller waits for the check).
QCoro::Task<QStringList> checkedInBackground(Json &data) {
    Json *checked = &data;
    co_return co_await runInBackground(checked, [](Json *const &in) { return WorkspaceDataCheck::checkAndMap(*in); });
}

struct RunInput {
    qint64 workspaceId = 0;
    qint64 userId = 0;
    QString username;
    Json data;
    OverwriteVariant variant = OverwriteVariant::import;
    QString now;
};

// The whole local run; called inside the transaction of one database job.
void overwrite(Db &d, const RunInput &in) {
    const qint64 ws = in.workspaceId;
    const qint64 user = in.userId;
    const QString &now = in.now;
    if (!in.data.is_object())
        throw JsonTypeError("\"data\" 不是对象");

    std::array<qint64, 9> before{};
    for (size_t i = 0; i < kInsertOrder.size(); ++i)
        before[i] = d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM %1 WHERE workspaceId = ?")
                                 .arg(QLatin1String(kInsertOrder[i])),
                             {ws})
                        .toLongLong();
    for (const char *table : kDeleteOrder)
        d.exec(QStringLiteral("DELETE FROM %1 WHERE workspaceId = ?").arg(QLatin1String(table)), {ws});

    std::array<qint64, 9> inserted{};
    IdMap suppliers, customers, employees;
    IdMap *partyMaps[] = {&suppliers, &customers, &employees};
    for (int p = 0; p < 3; ++p) {
        auto insert = d.prepare(QStringLiteral("INSERT INTO %1 (userId, workspaceId, name, note, created_at, updated_at) "
                                               "VALUES (?, ?, ?, ?, ?, ?)")
                                    .arg(QLatin1String(kInsertOrder[p])));
        for (const Json &row : tableRows(in.data, kInsertOrder[p])) {
            const auto fileId = JsonUtils::optInt(row, {"id"});
            const qint64 id = insert.insert({user, ws, textOrEmpty(row, "name"), text(row, "note"), now, now});
            if (fileId)
                partyMaps[p]->insert(*fileId, id);
            ++inserted[p];
        }
    }

    const bool restore = in.variant == OverwriteVariant::restore;
    {
        auto insert = d.prepare(QStringLiteral(
            "INSERT INTO products (userId, workspaceId, name, description, stock, unit, supplierId, version, "
            "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
        for (const Json &row : tableRows(in.data, "products")) {
            insert.exec({user, ws, textOrEmpty(row, "name"), text(row, "description"), realOrZero(row, "stock"),
                         oneOf(row, "unit", productUnits(), QStringLiteral("公斤")),
                         mapped(row, "supplierId", suppliers, restore), now, now});
            ++inserted[3];
        }
    }

    struct StockTable {
        const char *table;
        const char *dateKey;
        const char *partyKey;
        const char *priceKey;
        const IdMap *parties;
        bool zeroIsNone;
    };
    const StockTable stockTables[] = {
        {"purchases", "purchaseDate", "supplierId", "totalPurchasePrice", &suppliers, true},
        {"sales", "saleDate", "customerId", "totalSalePrice", &customers, false},
        {"returns", "returnDate", "customerId", "totalReturnPrice", &customers, false},
    };
    for (int s = 0; s < 3; ++s) {
        const StockTable &t = stockTables[s];
        auto insert = d.prepare(QStringLiteral("INSERT INTO %1 (userId, workspaceId, productName, quantity, %2, %3, %4, "
                                               "note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                    .arg(QLatin1String(t.table), QLatin1String(t.dateKey), QLatin1String(t.partyKey),
                                         QLatin1String(t.priceKey)));
        for (const Json &row : tableRows(in.data, t.table)) {
            insert.exec({user, ws, textOrEmpty(row, "productName"), realOrZero(row, "quantity"), text(row, t.dateKey),
                         mapped(row, t.partyKey, *t.parties, t.zeroIsNone, !t.zeroIsNone), real(row, t.priceKey), text(row, "note"),
                         now});
            ++inserted[4 + s];
        }
    }

    {
        auto insert = d.prepare(QStringLiteral(
            "INSERT INTO income (userId, workspaceId, incomeDate, customerId, amount, discount, employeeId, "
            "paymentMethod, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const Json &row : tableRows(in.data, "income")) {
            insert.exec({user, ws, text(row, "incomeDate"), mapped(row, "customerId", customers, false, true),
                         realOrZero(row, "amount"), realOrZero(row, "discount"),
                         mapped(row, "employeeId", employees, false, true),
                         oneOf(row, "paymentMethod", paymentMethods(), QStringLiteral("现金")), text(row, "note"), now});
            ++inserted[7];
        }
    }
    {
        auto insert = d.prepare(QStringLiteral(
            "INSERT INTO remittance (userId, workspaceId, remittanceDate, supplierId, amount, employeeId, "
            "paymentMethod, note, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (const Json &row : tableRows(in.data, "remittance")) {
            insert.exec({user, ws, text(row, "remittanceDate"), mapped(row, "supplierId", suppliers, false, true),
                         realOrZero(row, "amount"), mapped(row, "employeeId", employees, false, true),
                         oneOf(row, "paymentMethod", paymentMethods(), QStringLiteral("现金")), text(row, "note"), now});
            ++inserted[8];
        }
    }

    try {
        AuditEntry entry;
        entry.entityId = ws;
        entry.entityName = in.variant == OverwriteVariant::import ? QStringLiteral("数据导入") : QStringLiteral("备份恢复");
        entry.entityType = EntityType::workspace_data;
        entry.operationType = OperationType::cover;
        entry.note = auditNote(in.variant, inserted);
        entry.oldData = auditData(ws, before);
        entry.newData = auditData(ws, inserted);
        LocalAuditLogService::logInTransaction(d, entry, user, in.username, ws);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("记录数据导入日志失败: ") + QString::fromUtf8(e.what());
    }
    // SQLite ends a transaction by itself on some failures (a full disk, an I/O error); what
    // was written since then would otherwise commit as if the run had succeeded.
    if (!d.isInTransaction())
        throw DatabaseError(QStringLiteral("数据库已自行回滚事务，导入未完成"), SQLITE_ABORT);
}

} // namespace

QString overwriteNotesText(const QStringList &notes, qsizetype shown) {
    if (notes.isEmpty())
        return {};
    QStringList lines{QStringLiteral("文件中有 %1 处已按原样保留或改记：").arg(notes.size())};
    lines << notes.mid(0, shown);
    if (notes.size() > shown)
        lines << QStringLiteral("……另有 %1 处").arg(notes.size() - shown);
    return lines.join(QLatin1Char('\n'));
}

WorkspaceOverwriteService::WorkspaceOverwriteService(Clock clock) : _clock(std::move(clock)) {}

QCoro::Task<OverwriteOutcome> WorkspaceOverwriteService::overwriteLocal(qint64 workspaceId, Json data,
                                                                      OverwriteVariant variant) {
    const std::optional<QString> username = AuthService::instance().getCurrentUsername();
    if (!username)
        throw ApiError(QStringLiteral("未登录"));
    const std::optional<qint64> userId = co_await DatabaseHelper::instance().getCurrentUserId(*username);
    if (!userId)
        throw ApiError(QStringLiteral("用户不存在"));

    wholeIds(data);
    // Shared, not copied: the job is copied on its way to the worker, and a file can be large.
    auto input = std::make_shared<RunInput>();
    input->workspaceId = workspaceId;
    input->userId = *userId;
    input->username = *username;
    input->data = std::move(data);
    // The whole file is checked before the run deletes anything.
    OverwriteOutcome outcome;
    outcome.notes = co_await checkedInBackground(input->data);
    input->variant = variant;
    // One time for the whole run: every row of one import carries the time of that import.
    input->now = TimeText::localIso(_clock());
    auto job = [input](Db &d) { overwrite(d, *input); };
    co_await DatabaseHelper::instance().transaction(job);
    co_return outcome;
}

QCoro::Task<OverwriteOutcome> WorkspaceOverwriteService::overwriteServer(qint64 workspaceId, Json document,
                                                                         std::chrono::milliseconds timeout) {
    if (document.is_object() && document.contains("data"))
        wholeIds(document["data"]);
    // Checked here as the local run checks it: a server that took such rows would leave a
    // workspace that no list, export or backup can read any more.
    if (!document.is_object() || !document.contains("data")) {
        Json none;
        WorkspaceDataCheck::checkAndMap(none);
    }
    // What is sent is the mapped document: the server takes the same rows the local run would.
    OverwriteOutcome outcome;
    outcome.notes = co_await checkedInBackground(document["data"]);
    WorkspaceRepository repository;
    outcome.answer = co_await repository.importWorkspaceData(workspaceId, std::move(document), timeout);
    co_return outcome;
}
