#pragma once

#include "models/api_response.h"
#include "models/audit_log.h"

#include <QList>

// The server's answer to an audit-log list request (the envelope's data). The entries stand
// under "logs", not "items", so it is not read as a PaginatedResponse.
struct AuditLogListResponse {
    QList<AuditLog> logs;
    int total = 0;
    int page = 1;
    int page_size = 20;
    int total_pages = 0;

    // "logs" (each by AuditLog::fromJson), "total", "page", "page_size" else "pageSize",
    // "total_pages" else "totalPages"; absent or null keys take the defaults above. Throws
    // JsonTypeError on a value of another type or an unreadable entry.
    static AuditLogListResponse fromJson(const Json &json);
    PaginatedResponse<AuditLog> toPage() const;
};
