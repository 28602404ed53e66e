// Every route of the screen tour, opened with every one of its reads failing, in each way an
// answer can fail: the screen must say that it failed, why, and offer "重试", and must never show
// what a failed read is not: an empty book ("暂无…", "还没有…", "共 0 条"), a zero or NaN figure,
// or a text of the code ("ApiError(", "Unknown error"). The routes come from the tour, so a screen
// added later is swept without a new test.

#include "screen_tour.h"
#include "sweep_shapes.h"

#include "database/database_error.h"
#include "services/api_service.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

namespace {

// What the route sweep still finds wrong, route by route.
const OpenGap kOpenGaps[] = {
    // The tools tab of the home screen reads nothing of its own: its reads are those of the
    // other two tabs made with it (the dashboard's workspaces and unread counts, the personal
    // center's user, devices and settings), whose failure lines show on those tabs. The tools
    // page shows no figure from them; the tab badges show no count.
    {"feature-tools", "*", "the home screen's other tabs' reads: their failures show on those tabs"},
    // Alike in a local workspace: the personal center reads the server only, and the file's
    // reads are the dashboard tab's.
    {"personal-center-tab", "database read failure", "the dashboard tab's reads of the file: its failure shows on that tab"},
};

struct SweepResult {
    QStringList routes; // swept: a route whose opening reads
    QSet<QString> reads;
    QStringList faults;
    OpenGaps gaps{kOpenGaps};
};

// Walks every route; each route that reads is opened again under each shape.
SweepResult sweep(bool serverWorkspace, const QList<FailureShape> &shapes,
                  std::chrono::milliseconds attempt = kAnsweredRequestLimit) {
    SweepResult result;
    TourOptions options;
    options.serverWorkspace = serverWorkspace;
    options.recordsPerKind = 3;
    options.routesOnly = true;
    options.attemptTimeout = attempt;
    options.afterRoute = [&](const QString &name, const QString &route, QWidget *window, FakeBusinessServer &server) {
        // The reads this route makes when all goes well: on the server, or of the local file.
        server.clearRequests();
        auto selects = std::make_shared<std::atomic_int>(0);
        DatabaseHelper::instance().setStatementObserverForTests([selects](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT")))
                selects->fetch_add(1);
        });
        ScreenTour::openRoute(window, route);
        DatabaseHelper::instance().setStatementObserverForTests({});
        const QStringList reads = serverReads(server);
        const bool readsAny = serverWorkspace ? !reads.isEmpty() : selects->load() > 0;
        if (!readsAny)
            return;
        result.routes << name;
        qInfo().noquote() << QStringLiteral("%1 reads %2").arg(name, serverWorkspace ? reads.join(QLatin1Char(' ')) : QStringLiteral("the file"));
        for (const QString &path : reads)
            result.reads.insert(path);
        for (const FailureShape &shape : shapes) {
            shape.arrange(server);
            ScreenTour::openRoute(window, route);
            for (const QString &fault : faultsAfterFailedReads(window)) {
                const QString line = QStringLiteral("%1 [%2]: %3").arg(name, shape.name, fault);
                if (const OpenGap *gap = result.gaps.take(name, shape.name, fault)) {
                    qInfo().noquote() << QStringLiteral("open (%1): %2").arg(QString::fromUtf8(gap->why), line);
                    continue;
                }
                result.faults << line;
                qWarning().noquote() << line;
            }
            server.clearScripts();
            shape.undo();
            DatabaseHelper::instance().setStatementObserverForTests({});
        }
    };
    ScreenTour::run(options, [](const QString &, QWidget *) {});
    return result;
}

} // namespace

class TstScreenSweep : public QObject {
    Q_OBJECT
private slots:
    void init() { DatabaseHelper::instance().setStatementObserverForTests({}); }

    // The shapes one at a time, each over every route of a server workspace.
    void everyServerReadFailsVisibly_data() {
        QTest::addColumn<int>("shape");
        const QList<FailureShape> shapes = serverShapes();
        for (int i = 0; i < shapes.size(); ++i)
            QTest::newRow(qPrintable(shapes.at(i).name)) << i;
    }
    void everyServerReadFailsVisibly() {
        QFETCH(int, shape);
        const FailureShape failing = serverShapes().at(shape);
        // A silent server is waited out on every route: a short limit, yet one that the walk's
        // answered requests (the shop's seeding, each route's first opening) meet on a busy machine.
        const bool silent = failing.name == QLatin1String("time-out");
        const SweepResult result = sweep(true, {failing}, silent ? 1500ms : kAnsweredRequestLimit);
        qInfo().noquote() << QStringLiteral("swept %1 routes, %2 reads").arg(result.routes.size()).arg(result.reads.size());
        QVERIFY2(result.routes.size() > 10, qPrintable(result.routes.join(QLatin1Char(' '))));
        const QStringList closed = result.gaps.closed({failing.name});
        QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
        QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n'))));
    }

    // A local workspace: every read of the file fails as a damaged disk would fail it.
    void everyLocalReadFailsVisibly() {
        const FailureShape diskFailure = localReadFailure();
        const SweepResult result = sweep(false, {diskFailure});
        qInfo().noquote() << QStringLiteral("swept %1 routes").arg(result.routes.size());
        QVERIFY2(result.routes.size() > 10, qPrintable(result.routes.join(QLatin1Char(' '))));
        const QStringList closed = result.gaps.closed({diskFailure.name});
        QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
        QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TstScreenSweep)
#include "tst_screen_sweep.moc"
