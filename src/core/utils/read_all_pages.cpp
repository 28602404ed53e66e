#include "utils/read_all_pages.h"

#include <atomic>

namespace {
std::atomic<int> pageSize{kFullReadPageSize};
}

int fullReadPageSize() { return pageSize.load(std::memory_order_relaxed); }

FullReadPageSize::FullReadPageSize(int size) : _previous(pageSize.exchange(size)) {}

FullReadPageSize::~FullReadPageSize() { pageSize.store(_previous); }

ApiError incompleteReadError(qsizetype read, qint64 total) {
    return ApiError(QStringLiteral("数据读取不完整：共 %1 条记录，只读取到 %2 条").arg(total).arg(read),
                    QStringLiteral("INCOMPLETE_READ"));
}
