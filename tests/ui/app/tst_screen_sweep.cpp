// Every route of the screen tour, opened with every one of its reads failing, in each way an
// answer can fail: the screen must say that it failed, why, and offer "重试", and must never show
// what a failed read is not: an empty book ("暂无…", "还没有…", "共 0 条"), a zero or NaN figure,
// or a text of the code ("ApiError(", "Unknown error"). The routes come from the tour, so a screen
// added later is swept without a new test. Each walk runs in parts side by side (the routes dealt
// over them), and a last row checks what only the whole walk shows.

#include "screen_tour.h"
#include "sweep_parts.h"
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
                  std::chrono::milliseconds attempt = kAnsweredRequestLimit, int part = 0, int parts = 1) {
    SweepResult result;
    TourOptions options;
    options.part = part;
    options.parts = parts;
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

// Walks the row's part of the routes under `shape`, keeps what the whole needs of it (the routes
// swept, the open gaps that showed) and checks what the part found wrong: false, the row is done.
// On the whole's row, gathers the parts' results into `whole`: true, the caller checks the whole
// walk. `walk` names the walk among the program's.
bool walkPartOrGather(const QString &walk, bool serverWorkspace, const FailureShape &shape,
                      std::chrono::milliseconds attempt, SweepResult &whole) {
    QFETCH(int, part);
    const int parts = sweepPart().count;
    if (part >= 0) {
        const QString path = partResultsFile(walk, part, parts);
        QFile::remove(path); // an earlier run's results are never taken for this one's
        const SweepResult result = sweep(serverWorkspace, {shape}, attempt, part, parts);
        writePartResults(path, {{QStringLiteral("routes"), QJsonArray::fromStringList(result.routes)},
                                {QStringLiteral("reads"), QJsonArray::fromStringList(QStringList(result.reads.begin(), result.reads.end()))},
                                {QStringLiteral("shownGaps"), jsonInts(result.gaps.shown())}});
        qInfo().noquote() << QStringLiteral("part %1 of %2: swept %3 routes, %4 reads").arg(part + 1).arg(parts).arg(result.routes.size()).arg(result.reads.size());
        [&] { QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n')))); }();
        return false;
    }
    for (int p = 0; p < parts; ++p) {
        const QString path = partResultsFile(walk, p, parts);
        const std::optional<QJsonObject> in = readPartResults(path);
        if (!in) {
            whole.faults << QStringLiteral("part %1 of %2 left no results (%3): walk it first").arg(p + 1).arg(parts).arg(path);
            continue;
        }
        whole.routes << jsonStrings(in->value(QStringLiteral("routes")));
        for (const QString &r : jsonStrings(in->value(QStringLiteral("reads"))))
            whole.reads.insert(r);
        whole.gaps.addShown(intsOf(in->value(QStringLiteral("shownGaps"))));
    }
    return true;
}

// The cases of a part: every walk's row of it; of the whole's process, every walk's whole row.
QStringList casesOf(const SweepPart &part) {
    const QString row = part.index >= 0 ? partRow(part.index, part.count) : QString::fromLatin1(kWholeRow);
    QStringList out;
    for (const FailureShape &shape : serverShapes())
        out << QStringLiteral("everyServerReadFailsVisibly:%1, %2").arg(shape.name, row);
    out << QStringLiteral("everyLocalReadFailsVisibly:") + row;
    return out;
}

} // namespace

class TstScreenSweep : public QObject {
    Q_OBJECT
private slots:
    void init() { DatabaseHelper::instance().setStatementObserverForTests({}); }

    // The shapes one at a time, each over every route of a server workspace.
    void everyServerReadFailsVisibly_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("part"); // -1: the whole walk, from its parts' results
        const QList<FailureShape> shapes = serverShapes();
        const int parts = sweepPart().count;
        for (int i = 0; i < shapes.size(); ++i) {
            for (int p = 0; p < parts; ++p)
                QTest::addRow("%s, %s", qPrintable(shapes.at(i).name), qPrintable(partRow(p, parts))) << i << p;
            QTest::addRow("%s, %s", qPrintable(shapes.at(i).name), kWholeRow) << i << -1;
        }
    }
    void everyServerReadFailsVisibly() {
        QFETCH(int, shape);
        const FailureShape failing = serverShapes().at(shape);
        // A silent server is waited out on every route, under the short limit of the shape.
        SweepResult result;
        if (!walkPartOrGather(QStringLiteral("everyServerReadFailsVisibly-%1").arg(shape), true, failing,
                              kAnsweredRequestLimit, result))
            return;
        qInfo().noquote() << QStringLiteral("swept %1 routes, %2 reads").arg(result.routes.size()).arg(result.reads.size());
        QVERIFY2(result.routes.size() > 10, qPrintable(result.routes.join(QLatin1Char(' '))));
        const QStringList closed = result.gaps.closed({failing.name});
        QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
        QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n'))));
    }

    // A local workspace: every read of the file fails as a damaged disk would fail it.
    void everyLocalReadFailsVisibly_data() {
        QTest::addColumn<int>("part"); // -1: the whole walk, from its parts' results
        const int parts = sweepPart().count;
        for (int p = 0; p < parts; ++p)
            QTest::newRow(qPrintable(partRow(p, parts))) << p;
        QTest::newRow(kWholeRow) << -1;
    }
    void everyLocalReadFailsVisibly() {
        const FailureShape diskFailure = localReadFailure();
        SweepResult result;
        if (!walkPartOrGather(QStringLiteral("everyLocalReadFailsVisibly"), false, diskFailure, kAnsweredRequestLimit, result))
            return;
        qInfo().noquote() << QStringLiteral("swept %1 routes").arg(result.routes.size());
        QVERIFY2(result.routes.size() > 10, qPrintable(result.routes.join(QLatin1Char(' '))));
        const QStringList closed = result.gaps.closed({diskFailure.name});
        QVERIFY2(closed.isEmpty(), qPrintable(closed.join(QLatin1Char('\n'))));
        QVERIFY2(result.faults.isEmpty(), qPrintable(QStringLiteral("\n") + result.faults.join(QLatin1Char('\n'))));
    }
};

VALDRIN_SWEEP_MAIN(TstScreenSweep, casesOf)
#include "tst_screen_sweep.moc"
