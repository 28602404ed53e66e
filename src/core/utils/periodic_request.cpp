/*
 * Keeps at most one request of a PeriodicRequest running: tick and run do nothing while the shared
 * flag is set, and runAndClear resets it after the request.
 */
#include "utils/periodic_request.h"

#include "utils/detached.h"

namespace {

QCoro::Task<> runAndClear(std::shared_ptr<bool> out, QCoro::Task<> request, QString failurePrefix) {
    co_await detached(std::move(request), std::move(failurePrefix));
    *out = false;
}

} // namespace

bool PeriodicRequest::tick(const std::function<QCoro::Task<>()> &makeRequest, const QString &failurePrefix) {
    if (*_out)
        return false;
    // The request is made before the flag is set, so a throwing makeRequest does not block later
    // ticks.
    QCoro::Task<> request = makeRequest();
    *_out = true;
    runAndClear(_out, std::move(request), failurePrefix);
    return true;
}

QCoro::Task<> PeriodicRequest::run(std::function<QCoro::Task<>()> makeRequest, QString failurePrefix) {
    if (*_out)
        co_return;
    QCoro::Task<> request = makeRequest();
    *_out = true;
    co_await runAndClear(_out, std::move(request), failurePrefix);
}
