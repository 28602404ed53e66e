/*
 * Supplies the thread pools that background work runs on, the message of a cancelled computation
 * and the heap settings for glibc.
 */
#include "utils/background_work.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

Q_GLOBAL_STATIC(QThreadPool, backgroundPool)

QThreadPool &backgroundThreadPool() { return *backgroundPool(); }

namespace {
QThreadPool *makeTextDrawingPool() {
    auto *pool = new QThreadPool;
    // Zero ends an idle thread at once; Qt's default would keep it for 30 seconds.
    pool->setExpiryTimeout(0);
    return pool;
}
} // namespace

QThreadPool &textDrawingThreadPool() {
    static QThreadPool *pool = makeTextDrawingPool();
    return *pool;
}

const char *WorkCancelled::what() const noexcept { return "计算已取消"; }

void setUpHeap() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
}
