/*
 * Describes the two log tools to the model as JSON schemas and runs the calls it makes. A call
 * goes by name to a tool method, which checks its arguments, awaits the repository and turns the
 * typed records into JSON text. Wrong arguments and failing reads travel as exceptions up to
 * `executeToolCall`, which makes them an error object; code that awaits a tool method directly has
 * to catch them itself. Search rows and the detail both start from `headOf`, so their shared keys
 * stay alike.
 */
#include "assistant/assistant_audit_tools.h"

#include "utils/failure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The "enum" key is written only when `values` has entries: in JSON Schema an empty list would
// allow no value at all, while a missing one leaves the text free.
Json property(const char *type, const char *description, std::initializer_list<const char *> values = {}) {
    Json p = Json::object();
    p["type"] = type;
    p["description"] = description;
    if (values.size() > 0) {
        Json list = Json::array();
        for (const char *v : values)
            list.push_back(v);
        p["enum"] = std::move(list);
    }
    return p;
}

Json tool(const char *name, const char *description, Json parameters) {
    Json function = Json::object();
    function["name"] = name;
    function["description"] = description;
    function["parameters"] = std::move(parameters);
    Json t = Json::object();
    t["type"] = "function";
    t["function"] = std::move(function);
    return t;
}

// Gives the error back instead of throwing it, so that each check reads `throw
// argumentError(...)`. For "page" and "数字" the text is "参数page必须是数字".
ApiError argumentError(const char *key, const char *expected) {
    return ApiError::raisedByApplication(
        QStringLiteral("参数%1必须是%2").arg(QLatin1String(key), QString::fromUtf8(expected)));
}

// A filter text, or none when absent or null.
std::optional<QString> textArgument(const Json &arguments, const char *key) {
    const auto it = arguments.find(key);
    if (it == arguments.end() || it->is_null())
        return std::nullopt;
    // Another type fails rather than being converted, so the model learns of its mistake. An empty
    // string is a present filter, not none.
    if (!it->is_string())
        throw argumentError(key, "文本");
    return JsonUtils::toQString(it->get<std::string>());
}

// A default-made Json is null, so a missing value still shows its key, with null, in the output.
Json optionalText(const std::optional<QString> &text) {
    return text ? Json(JsonUtils::toStd(*text)) : Json();
}

Json optionalObject(const std::optional<Json> &value) {
    return value ? *value : Json();
}

// Declared ahead because `headOf` calls it and its body comes later.
QString operationDisplay(OperationType type);

// The keys a summary and a detail share, from "id" to "note"; a detail adds the display texts
// of the operation and the entity type after their stored texts.
Json headOf(const AuditLog &log, bool withDisplay) {
    Json s = Json::object();
    s["id"] = log.id;
    s["username"] = JsonUtils::toStd(log.username);
    s["operation_type"] = JsonUtils::toStd(log.operation_type.value());
    if (withDisplay)
        s["operation_type_display"] = JsonUtils::toStd(operationDisplay(log.operation_type));
    s["entity_type"] = JsonUtils::toStd(log.entity_type.value());
    if (withDisplay)
        s["entity_type_display"] = JsonUtils::toStd(log.entity_type.displayName());
    s["entity_id"] = log.entity_id ? Json(*log.entity_id) : Json();
    s["entity_name"] = optionalText(log.entity_name);
    s["operation_time"] = JsonUtils::toStd(log.formattedTime());
    s["note"] = optionalText(log.note);
    return s;
}

// A row of the search list: the two flags tell whether a detail call would bring old or new data,
// without carrying that data in each row. A stored JSON null counts as no data, just as an absent
// value does.
Json summaryOf(const AuditLog &log) {
    Json s = headOf(log, false);
    const QString changes = log.changesSummary();
    s["changes"] = changes.isEmpty() ? Json() : Json(JsonUtils::toStd(changes));
    s["has_old_data"] = log.old_data.has_value() && !log.old_data->is_null();
    s["has_new_data"] = log.new_data.has_value() && !log.new_data->is_null();
    return s;
}

// The switch has no default, so a compiler can warn when an enumerator is added without a text; a
// value outside the four gives an empty string.
QString operationDisplay(OperationType type) {
    switch (type) {
    case OperationType::create: return QStringLiteral("创建");
    case OperationType::update: return QStringLiteral("修改");
    case OperationType::delete_: return QStringLiteral("删除");
    case OperationType::cover: return QStringLiteral("覆盖");
    }
    return {};
}

} // namespace

Json AssistantAuditTools::buildToolDefinitions() {
    Json searchProps = Json::object();
    searchProps["entity_type"] = property("string", "实体类型筛选",
                                          {"product", "customer", "supplier", "employee", "purchase", "sale", "return",
                                           "income", "remittance", "workspace_data"});
    searchProps["operation_type"] = property("string", "操作类型筛选", {"CREATE", "UPDATE", "DELETE", "COVER"});
    searchProps["username"] = property("string", "操作人用户名筛选");
    searchProps["search"] = property("string", "搜索关键词（匹配实体名称或备注）");
    searchProps["start_time"] = property("string", "开始时间（格式: YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS）");
    searchProps["end_time"] = property("string", "结束时间（格式: YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS）");
    searchProps["cascade_only"] = property("boolean", "是否仅筛选级联操作（如删除产品导致的关联记录删除）");
    searchProps["page"] = property("integer", "页码（从1开始，默认1）");
    // The 50 and 100 in this text repeat `defaultPageSize` and `maxPageSize` by hand; change them
    // together.
    searchProps["page_size"] = property("integer", "每页数量（默认50，最大100）");
    // There is no "required" list, as each search argument may be left out: an empty object asks
    // for page 1 with 50 rows and no filter.
    Json searchParams = Json::object();
    searchParams["type"] = "object";
    searchParams["properties"] = std::move(searchProps);

    Json detailProps = Json::object();
    detailProps["log_id"] = property("integer", "日志记录的ID");
    Json detailParams = Json::object();
    detailParams["type"] = "object";
    detailParams["properties"] = std::move(detailProps);
    detailParams["required"] = Json::array({"log_id"});

    Json tools = Json::array();
    tools.push_back(tool("search_audit_logs",
                         "搜索当前Workspace的操作审计日志。可以按实体类型、操作类型、操作人、时间范围、关键词等条件筛选，"
                         "支持分页。返回匹配的日志列表和总数。用于追溯谁在什么时间做了什么操作。",
                         std::move(searchParams)));
    tools.push_back(tool("get_audit_log_detail",
                         "获取单条操作日志的完整详情，包括修改前后的完整数据（old_data、new_data）和变更摘要（changes）。"
                         "用于深入了解某条具体操作的细节。",
                         std::move(detailParams)));
    return tools;
}

int AssistantAuditTools::pageArgument(const Json &arguments, const char *key, int fallback, int maximum) {
    const auto it = arguments.find(key);
    if (it == arguments.end() || it->is_null())
        return fallback;
    if (!it->is_number())
        throw argumentError(key, "数字");
    // A model's number may be of any size (or NaN): bound it as a double before it becomes an int.
    const double value = it->get<double>();
    if (std::isnan(value))
        throw argumentError(key, "数字");
    // The fraction goes first, then the range. With a maximum of 100, 2.9 gives 2, 0 and -5 give
    // 1, and 1e300 gives 100. The largest int is exact in a double, so the cast back stays in
    // range.
    const double bounded = std::clamp(std::trunc(value), 1.0, double(maximum));
    return int(bounded);
}

// Name and arguments are taken by value because the coroutine can suspend while a caller's
// temporaries go. The tools are awaited inside the try: their exceptions are rethrown at that
// point and so reach the handler.
QCoro::Task<QString> AssistantAuditTools::executeToolCall(QString name, Json arguments) {
    try {
        if (name == QLatin1String("search_audit_logs"))
            co_return co_await toolSearchAuditLogs(std::move(arguments));
        if (name == QLatin1String("get_audit_log_detail"))
            co_return co_await toolGetAuditLogDetail(std::move(arguments));
        co_return JsonUtils::dump(Json::object({{"error", JsonUtils::toStd(QStringLiteral("未知工具: ") + name)}}));
    } catch (const std::exception &e) {
        co_return JsonUtils::dump(
            Json::object({{"error", JsonUtils::toStd(QStringLiteral("工具执行失败: ") + failureTextForm(e))}}));
    }
}

QCoro::Task<QString> AssistantAuditTools::toolSearchAuditLogs(Json arguments) {
    // Arguments that are no object count as an empty search, not as an error.
    if (!arguments.is_object())
        arguments = Json::object();
    const int page = pageArgument(arguments, "page", 1, std::numeric_limits<int>::max());
    const int pageSize = pageArgument(arguments, "page_size", defaultPageSize, maxPageSize);
    AuditLogFilter filter;
    filter.operationType = textArgument(arguments, "operation_type");
    filter.entityType = textArgument(arguments, "entity_type");
    filter.startTime = textArgument(arguments, "start_time");
    filter.endTime = textArgument(arguments, "end_time");
    filter.search = textArgument(arguments, "search");
    filter.username = textArgument(arguments, "username");
    // More lenient than the text filters: anything but a JSON true, such as "true" or 1, means
    // false and does not fail.
    const auto cascade = arguments.find("cascade_only");
    filter.cascadeOnly = cascade != arguments.end() && cascade->is_boolean() && cascade->get<bool>();

    const PaginatedResponse<AuditLog> result = co_await _repo.getAuditLogs(page, pageSize, filter);

    Json logs = Json::array();
    for (const AuditLog &log : result.items)
        logs.push_back(summaryOf(log));
    Json out = Json::object();
    out["total"] = result.total;
    out["page"] = result.page;
    out["page_size"] = result.pageSize;
    out["total_pages"] = result.totalPages;
    out["logs"] = std::move(logs);
    // The product is worked out in 64 bits, since a page near the largest int times the page size
    // would overflow an int. With 120 records and 50 a page, page 2 gives the hint (120 > 100) and
    // page 3 gives null (120 > 150 is false).
    out["hint"] = qint64(result.total) > qint64(page) * pageSize ? Json("还有更多记录，可增大page_size或翻页查看") : Json();
    co_return JsonUtils::dump(out);
}

QCoro::Task<QString> AssistantAuditTools::toolGetAuditLogDetail(Json arguments) {
    // Using `end()` for a non-object lets the next test cover it together with a missing key.
    // Unlike the page arguments, a null ID fails too, as there is nothing to fall back on.
    const auto it = arguments.is_object() ? arguments.find("log_id") : arguments.end();
    if (it == arguments.end() || !it->is_number())
        throw argumentError("log_id", "数字");
    const double raw = it->get<double>();
    if (std::isnan(raw))
        throw argumentError("log_id", "数字");
    constexpr double limit = 9.0e18; // inside qint64 on both sides
    // Clamped before the cast, because converting a double outside the range of qint64 is
    // undefined. 12.7 asks for record 12.
    const qint64 id = qint64(std::clamp(std::trunc(raw), -limit, limit));

    const AuditLog log = co_await _repo.getAuditLogDetail(id);

    Json out = headOf(log, true);
    out["old_data"] = optionalObject(log.old_data);
    out["new_data"] = optionalObject(log.new_data);
    out["changes"] = optionalObject(log.changes);
    co_return JsonUtils::dump(out);
}
