#pragma once

// What a chat stream read on its worker's thread hands to the window's thread, and the one way
// back (stop). The worker adds the deltas it parsed, joined into runs of one kind in stream
// order, and ends with the result; the window takes the runs when it is woken, and the result
// at the end. At most one wake is on its way at a time (`claimWake`, cleared by `takeRuns`), so
// the window's queue never holds more than one batch however fast the stream comes; what comes
// meanwhile joins the runs already waiting. Any thread may use it.

#include "assistant/chat_stream_parser.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class QObject;

class ChatStreamChannel {
public:
    // A run of deltas of one kind, in stream order.
    struct Run {
        bool reasoning = false;
        QString text;
    };

    // Worker side. An empty delta still makes a run of its own kind (a call the window makes).
    void add(bool reasoning, const QString &delta);
    bool hasRuns() const;
    // True when no wake is on its way: the caller wakes the window now.
    bool claimWake();
    void finish(StreamResult result);
    // Where a stop request goes: `stop` runs on `context`'s thread, as long as `context` lives.
    void setStopper(QObject *context, std::function<void()> stop);
    void clearStopper();

    // Window side. Taking the runs clears the wake on its way.
    std::vector<Run> takeRuns();
    std::optional<StreamResult> takeResult();
    // Asks the worker to stop; nothing is handed on from now on.
    void cancel();
    bool cancelled() const { return _cancelled.load(); }

private:
    mutable std::mutex _mutex;
    std::vector<Run> _runs;
    std::optional<StreamResult> _result;
    bool _wakeOnItsWay = false;
    QObject *_stopContext = nullptr;
    std::function<void()> _stop;
    std::atomic<bool> _cancelled{false};
};
