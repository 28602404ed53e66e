#include "widgets/layout_turns.h"

#include <QCoreApplication>
#include <QElapsedTimer>

LayoutTurns &LayoutTurns::instance() {
    // Owned by the application, so its timer ends with the event loop rather than after it.
    static QPointer<LayoutTurns> turns;
    if (!turns)
        turns = new LayoutTurns(QCoreApplication::instance());
    return *turns;
}

LayoutTurns::LayoutTurns(QObject *parent) : QObject(parent) {
    _next.setSingleShot(true);
    _next.setInterval(0);
    connect(&_next, &QTimer::timeout, this, &LayoutTurns::_turn);
}

void LayoutTurns::request(QObject *owner, std::function<bool()> step) {
    if (!isWaiting(owner))
        _waiting.append({owner, std::move(step)});
    if (!_next.isActive())
        _next.start();
}

bool LayoutTurns::isWaiting(const QObject *owner) const {
    for (const Waiting &w : _waiting)
        if (w.owner == owner)
            return true;
    return false;
}

void LayoutTurns::_turn() {
    QElapsedTimer clock;
    clock.start();
    bool stepped = false;
    while (!_waiting.isEmpty() && (!stepped || clock.elapsed() < _turnTime.count())) {
        const QPointer<QObject> owner = _waiting.first().owner;
        if (!owner) {
            _waiting.removeFirst();
            continue;
        }
        // A step may ask for more work or end another owner's: the list is searched afresh after it.
        const std::function<bool()> step = _waiting.first().step;
        const bool more = step();
        stepped = true;
        if (!more) {
            for (qsizetype i = 0; i < _waiting.size(); ++i)
                if (_waiting[i].owner == owner) {
                    _waiting.removeAt(i);
                    break;
                }
        }
    }
    if (!_waiting.isEmpty())
        _next.start();
}
