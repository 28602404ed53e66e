#pragma once

// A request that a timer asks again and again (a heartbeat, a poll) is asked again only once its
// last one has ended: behind a server that takes requests and never answers, every tick would
// otherwise add one more to the requests waiting, each holding its time limit.
//
// Only for the thread of the event loop. The owner may go while a request is out: the request
// ends on its own, and touches nothing of this object.

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

class PeriodicRequest {
public:
    // Starts `makeRequest()` unless the last one started here is still out; a failure is printed
    // with `failurePrefix` (see `detached`). False when the tick was skipped.
    bool tick(const std::function<QCoro::Task<>()> &makeRequest, const QString &failurePrefix);
    // As `tick`, for a caller that awaits the request: it ends at once when one is already out,
    // and never throws.
    QCoro::Task<> run(const std::function<QCoro::Task<>()> &makeRequest, const QString &failurePrefix);
    bool isOut() const { return *_out; }

private:
    std::shared_ptr<bool> _out = std::make_shared<bool>(false);
};
