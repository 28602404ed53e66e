#pragma once

// Widget work whose amount grows with outside input (an answer of a hundred thousand characters
// is fifty text views, each taking tens of milliseconds to lay out) done in turns of the event
// loop: each turn runs the steps waiting, oldest first, until it has taken `defaultTurnTime`, and leaves
// the rest to the next turn, so the window keeps painting and answering in between. Every turn
// runs at least one step, so the work always ends. Window thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class LayoutTurns : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTurnTime{8};

    static LayoutTurns &instance();
    // Tests take 0: one step per turn.
    void setTurnTime(std::chrono::milliseconds time) { _turnTime = time; }

    // Runs `step` at the next turns until it returns false (nothing left), while `owner` lives. An
    // owner already waiting keeps its place and its first step.
    void request(QObject *owner, std::function<bool()> step);
    bool isWaiting(const QObject *owner) const;

private:
    explicit LayoutTurns(QObject *parent);
    void _turn();

    struct Waiting {
        QPointer<QObject> owner;
        std::function<bool()> step;
    };
    QList<Waiting> _waiting;
    QTimer _next;
    std::chrono::milliseconds _turnTime = defaultTurnTime;
};
