/*
 * Awaits the task inside a try block, so its exceptions end here.
 */
#include "utils/detached.h"

#include <QDebug>

#include <exception>

// By-value parameters live in the coroutine frame and so outlast the caller.
QCoro::Task<> detached(QCoro::Task<> task, QString failurePrefix) {
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qInfo().noquote() << failurePrefix + QString::fromUtf8(e.what());
    } catch (...) {
        qInfo().noquote() << failurePrefix + QStringLiteral("未知错误");
    }
}
