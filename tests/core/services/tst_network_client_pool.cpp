// The pool of network clients: a client is one request's alone while it runs, comes back to
// the next request to the same server, and never comes back once retired.
#include "services/network_client_pool.h"

#include <QDirIterator>
#include <QNetworkAccessManager>
#include <QRegularExpression>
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

    // No request of the application shares a network client with another while it runs: every
    // client is made by a pool, none by hand.
    void everyClientComesFromAPool() {
        const QString sources = QStringLiteral(VALDRIN_SOURCE_DIR "/src");
        const QRegularExpression made(QStringLiteral(R"(new\s+QNetworkAccessManager\b|\bQNetworkAccessManager\s+\w+\s*[;({])"));
        QStringList found;
        int scanned = 0;
        QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String("/services/network_client_pool.cpp")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++scanned;
            auto matches = made.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext())
                found << path.mid(sources.size() + 1) + QStringLiteral(": ") + matches.next().captured(0);
        }
        QVERIFY2(scanned > 100, qPrintable(sources)); // the tree was found
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstNetworkClientPool)
#include "tst_network_client_pool.moc"
