#include "assistant/chat_stream_channel.h"

#include <QMetaObject>
#include <QObject>

#include <utility>

void ChatStreamChannel::add(bool reasoning, const QString &delta) {
    const std::lock_guard lock(_mutex);
    if (_runs.empty() || _runs.back().reasoning != reasoning)
        _runs.push_back({reasoning, delta});
    else
        _runs.back().text += delta;
}

bool ChatStreamChannel::hasRuns() const {
    const std::lock_guard lock(_mutex);
    return !_runs.empty();
}

bool ChatStreamChannel::claimWake() {
    const std::lock_guard lock(_mutex);
    return !std::exchange(_wakeOnItsWay, true);
}

void ChatStreamChannel::finish(StreamResult result) {
    const std::lock_guard lock(_mutex);
    _result = std::move(result);
}

void ChatStreamChannel::setStopper(QObject *context, std::function<void()> stop) {
    const std::lock_guard lock(_mutex);
    _stopContext = context;
    _stop = std::move(stop);
}

void ChatStreamChannel::clearStopper() {
    const std::lock_guard lock(_mutex);
    _stopContext = nullptr;
    _stop = nullptr;
}

std::vector<ChatStreamChannel::Run> ChatStreamChannel::takeRuns() {
    const std::lock_guard lock(_mutex);
    _wakeOnItsWay = false;
    return std::exchange(_runs, {});
}

std::optional<StreamResult> ChatStreamChannel::takeResult() {
    const std::lock_guard lock(_mutex);
    return std::exchange(_result, std::nullopt);
}

void ChatStreamChannel::cancel() {
    _cancelled = true;
    // Posted under the lock: the worker clears the stopper under it before it goes, so the
    // context is alive while the call is posted, and a call still queued when it goes is dropped.
    const std::lock_guard lock(_mutex);
    if (_stopContext && _stop)
        QMetaObject::invokeMethod(_stopContext, _stop, Qt::QueuedConnection);
}
