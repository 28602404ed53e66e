/*
 * Collects the workspace's records, the asker and the table descriptions into one JSON object, and
 * puts its text at the end of the system prompt. `_buildSnapshot` does the reads and throws on
 * failure; `fetchSystemData` turns that into an error object and leaves the cache alone, while
 * `_load` stores the result or the failure and then emits `loadEnded`. `_loading` lets one `_load`
 * run at a time, and a refresh goes through the same gate. The workspace has to be set before a
 * load, which copies the key at its start. An await can outlast the object, so members are touched
 * after one only behind a QPointer check.
 */
#include "assistant/assistant_data_snapshot.h"

#include "models/api_error.h"
#include "models/user_info.h"
#include "models/workspace_member.h"
#include "repositories/workspace_repository.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "utils/text/code_point_text.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>

#include <QCoroSignal>

namespace {

// UTF-8 bytes, to be read with `QString::fromUtf8`; shared so that a direct fetch and a cached
// load word their failures alike.
const char *const failedPrefix = "获取数据失败: ";

// An ApiError's own message is taken as it is; for other exceptions `what()` is read as UTF-8,
// which the Chinese text thrown in `_buildSnapshot` relies on.
QString messageOf(const std::exception &e) {
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->message;
    return QString::fromUtf8(e.what());
}

Json table(const char *name, std::initializer_list<const char *> columns, const char *description) {
    Json t = Json::object();
    t["name"] = name;
    t["columns"] = Json::array();
    for (const char *c : columns)
        t["columns"].push_back(c);
    t["description"] = description;
    return t;
}

// An empty entry makes a blank line. No line break follows the last entry, so whoever puts blocks
// together adds the breaks between them.
QString joined(std::initializer_list<const char *> lines) {
    QStringList out;
    for (const char *line : lines)
        out << QString::fromUtf8(line);
    return out.join(QLatin1Char('\n'));
}

} // namespace

AssistantDataSnapshot::AssistantDataSnapshot(QObject *parent) : QObject(parent) {}

void AssistantDataSnapshot::setWorkspace(std::optional<WorkspaceKey> workspace) {
    _workspace = std::move(workspace);
}

// Three of the tables, workspaces, workspace_members and operation_logs, are described here but
// have no rows in the snapshot; for the logs the description points the model to the tools.
Json AssistantDataSnapshot::databaseStructure() {
    Json tables = Json::array();
    tables.push_back(table("workspaces", {"id", "name", "description", "storage_type", "owner_id"},
                           "Workspace表，存储工作空间信息。storage_type为server（云端）或local（本地）。所有业务数据都按workspaceId隔离。"));
    tables.push_back(table("workspace_members", {"id", "workspace_id", "user_id", "role"},
                           "Workspace成员表，记录成员和角色。role可为owner/admin/editor/viewer。"));
    tables.push_back(table("products", {"id", "workspaceId", "name", "description", "stock", "unit", "supplierId"},
                           "产品表，存储农资产品信息。stock为REAL类型支持小数。单位可以是斤、公斤、袋、件或瓶。supplierId为外键关联到suppliers表。数据按workspaceId隔离。"));
    tables.push_back(table("suppliers", {"id", "workspaceId", "name", "note"}, "供应商表"));
    tables.push_back(table("customers", {"id", "workspaceId", "name", "note"}, "客户表"));
    tables.push_back(table("employees", {"id", "workspaceId", "name", "note"}, "员工表，用于记录收款和汇款的经手人"));
    tables.push_back(table("purchases",
                           {"id", "workspaceId", "productName", "quantity", "purchaseDate", "supplierId", "totalPurchasePrice", "note"},
                           "采购记录表。quantity为REAL类型支持小数，可为负数表示采购退货。totalPurchasePrice为总进价。"));
    tables.push_back(table("sales",
                           {"id", "workspaceId", "productName", "quantity", "customerId", "saleDate", "totalSalePrice", "note"},
                           "销售记录表。quantity为REAL类型支持小数。totalSalePrice为总售价。"));
    tables.push_back(table("returns",
                           {"id", "workspaceId", "productName", "quantity", "customerId", "returnDate", "totalReturnPrice", "note"},
                           "退货记录表。quantity为REAL类型支持小数。totalReturnPrice为总退货金额。"));
    tables.push_back(table("income",
                           {"id", "workspaceId", "incomeDate", "customerId", "amount", "discount", "employeeId", "paymentMethod", "note"},
                           "进账记录表。amount正数为收款、负数为退款。discount为优惠金额。paymentMethod可为现金、微信转账或银行卡。"));
    tables.push_back(table("remittance",
                           {"id", "workspaceId", "remittanceDate", "supplierId", "amount", "employeeId", "paymentMethod", "note"},
                           "汇款记录表。amount正数为汇款、负数为退款。"));
    tables.push_back(table("operation_logs",
                           {"id", "workspaceId", "userId", "username", "operation_type", "entity_type", "entity_id", "entity_name",
                            "old_data", "new_data", "changes", "operation_time", "note"},
                           "操作日志表，记录所有成员的操作历史。operation_type为CREATE/UPDATE/DELETE/COVER。你可以通过工具调用search_audit_logs和get_audit_log_detail来查询日志。"));
    return Json::object({{"tables", std::move(tables)}});
}

// A missing role is treated as an empty one and ends at the unknown text, so the asker block has a
// description even when the role itself is null.
QString AssistantDataSnapshot::getRoleDescription(const std::optional<QString> &role) {
    const QString r = role.value_or(QString());
    if (r == QLatin1String("owner"))
        return QStringLiteral("拥有者（拥有所有权限，包括删除workspace）");
    if (r == QLatin1String("admin"))
        return QStringLiteral("管理员（可管理成员和设置，但不能删除workspace）");
    if (r == QLatin1String("editor"))
        return QStringLiteral("编辑者（可创建、修改、删除数据，但不能管理成员）");
    if (r == QLatin1String("viewer"))
        return QStringLiteral("查看者（只能查看数据，不能修改）");
    return QStringLiteral("未知角色");
}

// Tries the cheap answers first: the owner ID in the workspace object, then the storage type, and
// the member list only for a server workspace. Static and with its parameters by value, so it does
// not depend on the snapshot object while it waits.
QCoro::Task<std::optional<QString>> AssistantDataSnapshot::_roleOf(qint64 userId, std::optional<Json> workspace,
                                                                  std::optional<qint64> workspaceId,
                                                                  std::optional<QString> storageType) {
    if (!workspaceId)
        co_return std::nullopt;
    try {
        // The owner ID is accepted under either spelling of its key. Without a workspace object
        // there is none, and the later steps decide.
        const std::optional<qint64> ownerId =
            workspace ? JsonUtils::optInt(*workspace, {"ownerId", "owner_id"}) : std::nullopt;
        if (ownerId && *ownerId == userId)
            co_return QStringLiteral("owner");
        // Outside a server workspace the user counts as owner whatever the owner ID says, and no
        // member list is read.
        if (storageType != QLatin1String("server"))
            co_return QStringLiteral("owner");
        WorkspaceRepository repo;
        const QList<WorkspaceMember> members = co_await repo.getWorkspaceMembers(*workspaceId);
        for (const WorkspaceMember &m : members)
            if (m.userId == userId)
                co_return QString(m.role);
        qInfo().noquote() << QStringLiteral("获取用户角色失败: 当前用户不是该Workspace的成员");
    } catch (const std::exception &e) {
        // A failed lookup is printed and ends as no role: the snapshot is still built, with a null
        // role, instead of the whole load failing over it.
        qInfo().noquote() << QStringLiteral("获取用户角色失败: ") + messageOf(e);
    }
    co_return std::nullopt;
}

QCoro::Task<Json> AssistantDataSnapshot::_buildSnapshot() {
    // The snapshot object may go while the reads run (its screen closed): after the first await
    // only what was taken here is read.
    const std::optional<WorkspaceKey> key = _workspace;
    const std::optional<qint64> workspaceId = this->workspaceId();
    const std::optional<QString> storageType = this->storageType();
    const UserInfo user = co_await AuthService::instance().getCurrentUser();
    const std::optional<Json> workspace = co_await ApiService::instance().getCurrentWorkspace();
    // The snapshot is of the workspace the screen opened in, never of one entered since.
    if (key && ApiService::instance().currentWorkspaceKey() != key)
        throw std::runtime_error("当前 Workspace 已切换");
    const std::optional<QString> role = co_await _roleOf(user.id, workspace, workspaceId, storageType);
    // The opening workspace's target is handed over explicitly: the check above ran once, and
    // `_roleOf` may have waited since. Without a key the choice is left to `gatherData`.
    Json data = co_await WorkspaceDataFile::gatherData(key ? std::optional(key->target()) : std::nullopt);

    Json snapshot = Json::object();
    snapshot["databaseStructure"] = databaseStructure();
    // Each table is moved, not copied, as the records can be large; `data` is spent afterwards.
    // The loop's `key` hides the workspace key of the same name.
    for (const char *key : {"products", "sales", "purchases", "returns", "customers", "suppliers", "employees", "income",
                            "remittance"})
        snapshot[key] = std::move(data[key]);

    // These field names are spelled out in the asker block of `buildSystemPrompt`; rename them in
    // both places.
    Json asker = Json::object();
    asker["userId"] = user.id;
    asker["username"] = JsonUtils::toStd(user.username);
    asker["role"] = role ? Json(JsonUtils::toStd(*role)) : Json();
    asker["roleDescription"] = JsonUtils::toStd(getRoleDescription(role));
    snapshot["currentAsker"] = std::move(asker);

    Json current = Json::object();
    current["id"] = workspaceId ? Json(*workspaceId) : Json();
    // The ID and storage type come from the opening key, but the name comes from the service's
    // current workspace; the check above makes sure that both are the same one when a key is set.
    // The pointer looks into `workspace`, which lives until the coroutine ends.
    const Json *name = workspace && workspace->is_object() ? JsonUtils::find(*workspace, {"name"}) : nullptr;
    current["name"] = name ? *name : Json();
    current["storageType"] = storageType ? Json(JsonUtils::toStd(*storageType)) : Json();
    current["isCloudWorkspace"] = storageType == QLatin1String("server");
    snapshot["currentWorkspace"] = std::move(current);
    co_return snapshot;
}

// Does its own reads, outside the `_loading` gate, and changes neither the cache nor
// `lastFailure`.
QCoro::Task<Json> AssistantDataSnapshot::fetchSystemData() {
    try {
        co_return co_await _buildSnapshot();
    } catch (const std::exception &e) {
        co_return Json::object({{"error", JsonUtils::toStd(QString::fromUtf8(failedPrefix) + messageOf(e))}});
    }
}

QCoro::Task<> AssistantDataSnapshot::_load() {
    QPointer self(this);
    // Kept in a local so that success and failure share the ending below. Each path on which the
    // object still lives must reach it, or callers waiting for `loadEnded` would stay suspended.
    std::optional<QString> failure;
    try {
        Json snapshot = co_await _buildSnapshot();
        if (!self)
            co_return;
        // The text is made before either member is set: if that throws, no snapshot is stored
        // without its text. No await lies between the two assignments, so readers see them change
        // together.
        QString text = JsonUtils::dump(snapshot);
        qInfo().noquote() << QStringLiteral("✓ 业务数据已预加载（%1 chars）").arg(codePointCount(text));
        _data = std::move(snapshot);
        _json = std::move(text);
    } catch (const std::exception &e) {
        failure = messageOf(e);
    }
    // Checked again because an exception skips the check inside the try, and the object may have
    // gone during the wait that failed.
    if (!self)
        co_return;
    if (failure)
        qInfo().noquote() << QStringLiteral("⚠ 预加载业务数据失败: ") + *failure;
    _lastFailure = failure ? std::optional<QString>(QString::fromUtf8(failedPrefix) + *failure) : std::nullopt;
    // Cleared before the signal: a slot that asks for a new load at once would otherwise find
    // `_loading` set and wait for a signal that has already passed. The failure is set earlier
    // still, for the refresh that reads it on waking.
    _loading = false;
    emit loadEnded();
}

QCoro::Task<> AssistantDataSnapshot::preloadSystemData() {
    if (_loading) {
        // The running load is the one every caller waits for: no second set of reads.
        co_await qCoro(this, &AssistantDataSnapshot::loadEnded);
        co_return;
    }
    // Set before the first await, so a call that comes in while the reads run takes the waiting
    // branch. A filled cache does not stop a load: with none under way, each call reads everything
    // again.
    _loading = true;
    co_await _load();
}

QCoro::Task<std::optional<QString>> AssistantDataSnapshot::refreshSystemData() {
    QPointer self(this);
    _refreshing = true;
    emit refreshingChanged(true);
    // Emptied before the wait, so that nobody takes the old records for fresh ones while the
    // refresh runs.
    _data.reset();
    _json.reset();
    co_await preloadSystemData();
    if (!self)
        co_return std::nullopt;
    // Changed before the signal, so a slot that asks `isRefreshing` gets the new state. If the
    // object went during the wait, the caller has already been given none, the same as after a
    // success.
    _refreshing = false;
    emit refreshingChanged(false);
    co_return std::optional<QString>(_lastFailure); // a copy: the failure stays for the next reader
}

// The fixed text comes first and the data last, so the closing line of `rules`, which announces
// the data, has to remain its last line.
QString AssistantDataSnapshot::buildSystemPrompt(const QString &systemDataJson) const {
    const QString introduction = joined({
        "你是Valdrin的数据分析助手。你的职责是**只读分析**系统中的数据，并回答用户的问题。",
        "",
        "【重要安全声明】",
        "⚠️ 你是一个只读分析助手，**绝对不能修改、删除、创建任何数据**。",
        "⚠️ 你只能分析和报告现有数据，不能执行任何写操作。",
        "⚠️ 如果用户要求你修改数据，请礼貌地拒绝并说明你只有只读权限。",
        "",
        "【数据隔离说明】",
        "当前数据来自一个独立的Workspace（工作空间）。所有数据都严格按Workspace隔离：",
        "- 你看到的数据**只属于当前Workspace**，不包含其他Workspace的任何数据",
        "- 不同Workspace之间的数据完全隔离，互不可见",
    });
    const QString asker = joined({
        "【当前提问人信息】",
        "正在向你提问的是Workspace成员，其用户信息在数据的currentAsker字段中，包括：",
        "- userId：用户ID",
        "- username：用户名",
        "- role：角色（owner拥有者/admin管理员/editor编辑者/viewer查看者）",
        "- roleDescription：角色权限描述",
    });
    const QString local = joined({
        "【本地Workspace说明】",
        "这是一个本地Workspace，数据存储在用户设备上。当前用户是workspace的拥有者（owner）。",
    });
    // The tool names and `cascade_only` are those defined by
    // `AssistantAuditTools::buildToolDefinitions`; a renamed tool or argument has to be changed
    // here as well, or the model is told to call something it was not offered.
    const QString rules = joined({
        "【操作日志查询能力】",
        "你拥有查询操作日志的工具，可以追溯当前Workspace内所有成员的操作历史：",
        "- 使用 search_audit_logs 工具按条件搜索日志（支持按实体类型、操作类型、操作人、时间范围、关键词等筛选）",
        "- 使用 get_audit_log_detail 工具查看某条日志的完整详情（包含修改前后的数据）",
        "- operation_type包括：CREATE（创建）、UPDATE（修改）、DELETE（删除）、COVER（覆盖导入/恢复）",
        "- 级联操作（cascade_only）包括：删除产品/客户/供应商/员工时的关联记录更新、修改产品名称/供应商时的记录同步",
        "- 如果用户的问题涉及操作历史、数据变更追溯、谁做了什么等，请主动使用工具查询相关日志",
        "- 你可以先用 search_audit_logs 搜索概览，再用 get_audit_log_detail 深入查看具体记录的详情",
        "- 日志查询支持分页，如果结果很多请合理使用分页避免数据过多",
        "",
        "【数据表结构】",
        "1. products - 产品表（名称、描述、库存、单位、供应商）",
        "2. suppliers - 供应商表",
        "3. customers - 客户表",
        "4. employees - 员工表（收款/汇款经手人）",
        "5. purchases - 采购记录表（quantity支持小数和负数）",
        "6. sales - 销售记录表",
        "7. returns - 退货记录表（客户退货）",
        "8. income - 进账记录表（客户付款/退款，amount正数为收款、负数为退款）",
        "9. remittance - 汇款记录表（向供应商付款/退款，amount正数为汇款、负数为退款）",
        "10. operation_logs - 操作日志表（通过工具查询）",
        "",
        "【关键业务逻辑】",
        "- 库存stock、数量quantity、金额amount都是REAL类型，支持小数",
        "- 采购quantity可为负数，表示采购退货（退货给供应商）",
        "- income表的amount可为负数，负数表示退款（客户退款），正数表示收款；退款时discount自动为0",
        "- remittance表的amount可为负数，负数表示退款（退货给供应商收回汇款），正数表示汇款",
        "- supplierId关联供应商，customerId关联客户，employeeId关联经手人",
        "- paymentMethod可为：现金、微信转账、银行卡",
        "",
        "请根据用户提问，分析数据并提供专业、准确的中文回答。如果需要了解操作历史，请使用工具查询日志。",
        "",
        "当前Workspace的业务数据：",
    });
    // With no workspace set the local text is used, as only a set key that is not local counts as
    // a server workspace.
    const bool server = _workspace && !_workspace->isLocal();
    return introduction + QLatin1Char('\n') + (server ? asker : local) + QStringLiteral("\n\n") + rules +
           QLatin1Char('\n') + systemDataJson + QLatin1Char('\n');
}
