#pragma once

// A page of a list held in memory, as a server's list answers it: for page readers that tests
// put in place of a server.

#include "models/api_response.h"

#include <QList>

template <typename T>
PaginatedResponse<T> memoryPage(const QList<T> &records, int page, int pageSize) {
    PaginatedResponse<T> p;
    p.items = records.mid(qsizetype(page - 1) * pageSize, pageSize);
    p.total = int(records.size());
    p.page = page;
    p.pageSize = pageSize;
    p.totalPages = pageCount(records.size(), pageSize);
    return p;
}
