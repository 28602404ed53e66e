#include "net/periodic_request.h"

#include "utils/detached.h"

#include <QScopeGuard>

namespace {

// The request is made in here, so that whatever `makeRequest` holds (a lambda's captures) lives
// as long as the request runs. Plain functions hand it lvalues only: a coroutine's by-value
// parameter given a temporary is destroyed twice by g++ 12.
QCoro::Task<> runAndClear(std::shared_ptr<bool> out, std::function<QCoro::Task<>()> makeRequest,
                          QString failurePrefix) {
    const auto clear = qScopeGuard([out] { *out = false; });
    QCoro::Task<> request = makeRequest();
    co_await detached(std::move(request), failurePrefix);
}

QCoro::Task<> nothing() { co_return; }

} // namespace

bool PeriodicRequest::tick(const std::function<QCoro::Task<>()> &makeRequest, const QString &failurePrefix) {
    if (*_out)
        return false;
    *_out = true;
    runAndClear(_out, makeRequest, failurePrefix);
    return true;
}

QCoro::Task<> PeriodicRequest::run(const std::function<QCoro::Task<>()> &makeRequest, const QString &failurePrefix) {
    if (*_out)
        return nothing();
    *_out = true;
    return runAndClear(_out, makeRequest, failurePrefix);
}
