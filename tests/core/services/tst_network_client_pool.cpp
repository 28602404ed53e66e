// The pool of network clients: a client is one request's alone while it runs, comes back to
// the next request to the same server, and never comes back once retired.
#include "services/network_client_pool.h"

#include <QNetworkAccessManager>
#include <QtTest>

class TstNetworkClientPool : public QObject {
    Q_OBJECT

private slots:
    void clientsAreTakenAndGivenBack() {
        int setUps = 0;
        NetworkClientPool pool([&setUps](QNetworkAccessManager &) { ++setUps; }, 2);
        const QUrl a(QStringLiteral("http://127.0.0.1:8001/api/x"));
        const QUrl b(QStringLiteral("http://127.0.0.1:8002/api/x"));

        QNetworkAccessManager *first = nullptr;
        {
            NetworkClientPool::Lease one = pool.take(a);
            NetworkClientPool::Lease two = pool.take(a);
            QVERIFY(one.get() != two.get()); // two requests at once never share a client
            first = one.get();
        }
        QCOMPARE(pool.idleCount(), 2);
        {
            NetworkClientPool::Lease again = pool.take(QUrl(QStringLiteral("http://127.0.0.1:8001/api/y")));
            QCOMPARE(again.get(), first); // the one given back last, with the newest kept connection
            QCOMPARE(pool.clientsMade(), 2);
            NetworkClientPool::Lease other = pool.take(b); // another server: a client of its own
            QCOMPARE(pool.clientsMade(), 3);
        }
        QCOMPARE(pool.idleCount(), 2); // the bound: the oldest idle one went
        QCOMPARE(setUps, 3);

        // A retired client is never handed out again.
        QNetworkAccessManager *retired = nullptr;
        {
            NetworkClientPool::Lease lease = pool.take(b);
            retired = lease.get();
            lease.retire();
        }
        NetworkClientPool::Lease next = pool.take(b);
        QVERIFY(next.get() != retired);
    }

    // A lease moved on gives its client back once, when its last holder ends.
    void movedLeaseGivesBackOnce() {
        NetworkClientPool pool({}, 4);
        const QUrl a(QStringLiteral("http://127.0.0.1:8001/"));
        {
            NetworkClientPool::Lease one = pool.take(a);
            NetworkClientPool::Lease moved = std::move(one);
            NetworkClientPool::Lease assigned;
            assigned = std::move(moved);
            QCOMPARE(pool.idleCount(), 0);
        }
        QCOMPARE(pool.idleCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TstNetworkClientPool)
#include "tst_network_client_pool.moc"
