// The request slots alone: a bound per server, turns in the order asked, and a wait that ends
// at its limit without a slot.
#include "net/request_slots.h"
#include "test_support.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

// Asks for a slot of `server` and records, when the wait ends, its name and whether it got one.
QCoro::Task<> ask(RequestSlots &queue, QString server, std::chrono::milliseconds limit, QString name,
                  QStringList &ended) {
    RequestSlots::Wait turn(queue, server, limit);
    const bool taken = co_await turn;
    ended.append(name + (taken ? QStringLiteral(":slot") : QStringLiteral(":none")));
}

const QString kHung = QStringLiteral("http://127.0.0.1:1");
const QString kWorking = QStringLiteral("http://127.0.0.1:2");

} // namespace

class TstRequestSlots : public QObject {
    Q_OBJECT

private slots:
    void turnsGoInTheOrderAskedAndServersApart() {
        RequestSlots queue(2);
        QStringList ended;
        for (const char *name : {"a", "b", "c", "d"})
            ask(queue, kHung, 1h, QString::fromLatin1(name), ended);
        QCOMPARE(ended, (QStringList{"a:slot", "b:slot"}));
        QCOMPARE(queue.waitingFor(kHung), 2);
        // Another server's request does not wait behind them.
        ask(queue, kWorking, 1h, QStringLiteral("w"), ended);
        QCOMPARE(ended.last(), QStringLiteral("w:slot"));
        queue.release(kWorking);
        // A slot given back passes to the longest waiting request.
        queue.release(kHung);
        QTRY_COMPARE(ended.size(), 4);
        QCOMPARE(ended.last(), QStringLiteral("c:slot"));
        QCOMPARE(queue.running(), 2);
        QCOMPARE(queue.waiting(), 1);
        queue.release(kHung);
        QTRY_COMPARE(ended.last(), QStringLiteral("d:slot"));
        queue.release(kHung);
        queue.release(kHung);
        QCOMPARE(queue.running(), 0);
    }

    void waitEndsAtItsLimitWithoutASlot() {
        RequestSlots queue(1);
        QStringList ended;
        ask(queue, kHung, 1h, QStringLiteral("held"), ended);
        ask(queue, kHung, 1h, QStringLiteral("patient"), ended);
        ask(queue, kHung, 20ms, QStringLiteral("hasty"), ended);
        QTRY_COMPARE(ended.size(), 2);
        QCOMPARE(ended.last(), QStringLiteral("hasty:none"));
        QCOMPARE(queue.waitingFor(kHung), 1);
        // The expired one is out of the line: the next slot goes to the one still waiting.
        queue.release(kHung);
        QTRY_COMPARE(ended.last(), QStringLiteral("patient:slot"));
        QCOMPARE(queue.waiting(), 0);
        queue.release(kHung);
        QCOMPARE(queue.running(), 0);
    }
};

QTEST_GUILESS_MAIN(TstRequestSlots)
#include "tst_request_slots.moc"
