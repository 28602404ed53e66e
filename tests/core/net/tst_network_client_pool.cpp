// The pool of network clients: a client is one request's alone while it runs, comes back to
// the next request to the same server, and never comes back once retired.
#include "net/network_client_pool.h"

#include "source_files.h"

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
        const QStringList planted = clientsMadeByHand({{QStringLiteral("src/planted.cpp"),
                                                        QStringLiteral("auto *a = new QNetworkAccessManager(this);\n"
                                                                       "QNetworkAccessManager b;\n")}});
        QCOMPARE(planted, QStringList({QStringLiteral("src/planted.cpp:1: new QNetworkAccessManager"),
                                       QStringLiteral("src/planted.cpp:2: QNetworkAccessManager b;")}));

        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        QVERIFY2(tree.size() > 100, qPrintable(sourceRoot())); // the tree was found
        const QStringList found = clientsMadeByHand(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

private:
    // Each network client made outside the pool, as "path:line: what".
    static QStringList clientsMadeByHand(const QList<SourceFile> &files) {
        const QRegularExpression made(QStringLiteral(R"(new\s+QNetworkAccessManager\b|\bQNetworkAccessManager\s+\w+\s*[;({])"));
        QStringList found;
        for (const SourceFile &file : files) {
            if (file.path.endsWith(QLatin1String("/net/network_client_pool.cpp")))
                continue;
            for (auto matches = made.globalMatch(file.text); matches.hasNext();) {
                const QRegularExpressionMatch m = matches.next();
                found << file.where(m.capturedStart()) + QStringLiteral(": ") + m.captured(0);
            }
        }
        return found;
    }
};

QTEST_GUILESS_MAIN(TstNetworkClientPool)
#include "tst_network_client_pool.moc"
