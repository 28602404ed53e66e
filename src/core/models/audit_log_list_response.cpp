/*
 * Reads one page of audit-log entries from the server's answer and hands it on in the general page
 * form that other lists use.
 */
#include "models/audit_log_list_response.h"

using namespace JsonUtils;

AuditLogListResponse AuditLogListResponse::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("操作日志列表不是 JSON 对象");
    AuditLogListResponse r;
    // One unreadable entry throws out of the loop, so the whole list fails rather than arriving
    // short.
    for (const Json &entry : reqList(json, {"logs"}))
        r.logs.append(AuditLog::fromJson(entry));
    r.total = optInt32(json, {"total"}).value_or(0);
    r.page = optInt32(json, {"page"}).value_or(1);
    r.page_size = optInt32(json, {"page_size", "pageSize"}).value_or(20);
    r.total_pages = optInt32(json, {"total_pages", "totalPages"}).value_or(0);
    return r;
}

PaginatedResponse<AuditLog> AuditLogListResponse::toPage() const {
    PaginatedResponse<AuditLog> p;
    p.items = logs;
    p.total = total;
    p.page = page;
    p.pageSize = page_size;
    p.totalPages = total_pages;
    return p;
}
