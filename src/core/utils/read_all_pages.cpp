/*
 * Holds the process-wide page size for whole-list reads, which a FullReadPageSize replaces while
 * it lives, and builds the errors for reads that run too long or end short.
 */
#include "utils/read_all_pages.h"

#include <atomic>

namespace {
std::atomic<int> pageSize{kFullReadPageSize};
}

int fullReadPageSize() { return pageSize.load(std::memory_order_relaxed); }

FullReadPageSize::FullReadPageSize(int size) : _previous(pageSize.exchange(size)) {}

// Restores the size found at construction, so overlapping objects must be destroyed in reverse
// order of creation.
FullReadPageSize::~FullReadPageSize() { pageSize.store(_previous); }

ApiError endlessReadError(qint64 stated) {
    const QString code = QStringLiteral("ENDLESS_READ");
    if (stated > kMostRecordsPerRead)
        return ApiError(QStringLiteral("服务器声明的记录数（%1 条）超出可读取的范围").arg(stated), code);
    // A total of 0 means the server stated none, so the message names the general bound instead.
    if (stated <= 0)
        return ApiError(QStringLiteral("服务器返回的记录超过 %1 条，已停止读取").arg(kMostRecordsPerRead), code);
    return ApiError(QStringLiteral("服务器返回的记录多于其声明的总数（%1 条），已停止读取").arg(stated), code);
}

ApiError incompleteReadError(qsizetype read, qint64 total) {
    return ApiError(QStringLiteral("数据读取不完整：共 %1 条记录，只读取到 %2 条").arg(total).arg(read),
                    QStringLiteral("INCOMPLETE_READ"));
}

ApiError repeatedPageError(int page) {
    return ApiError(QStringLiteral("数据读取不完整：第 %1 页的记录都已在之前的页中读到，无法确认已读取全部记录").arg(page),
                    QStringLiteral("INCOMPLETE_READ"));
}
