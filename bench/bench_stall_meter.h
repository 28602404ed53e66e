#pragma once

// How long the UI thread's event loop was kept from running during a piece of work: the
// benchmarks report it as "stall_ms" next to the time.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest gap between the ticks of a 1 ms timer on the event loop while it lives.
class StallMeter {
public:
    StallMeter() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            _longest = std::max(_longest, _sinceTick.restart());
        });
        _sinceTick.start();
        _timer.start();
    }
    qint64 longestMs() {
        _longest = std::max(_longest, _sinceTick.elapsed());
        return _longest;
    }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longest = 0;
};
