#include "app/main_window.h"
#include "app/window_placement.h"
#include "services/preferences.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <memory>

// The window on screens of the sizes shops use, each with a task bar at the bottom and a window
// manager's title bar: it fits, its whole frame lies on the screen, and a place it was left in
// comes back, moved onto the screen where it no longer fits.
class TstWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void init() { _env = std::make_unique<TestEnvironment>(); }
    void cleanup() { _env.reset(); }

    void framesStayInsideTheAvailableArea_data();
    void framesStayInsideTheAvailableArea();
    void storedTextsThatAreNoFrameGiveTheFirstStart();
    void windowComesBackWhereItWasLeft();
    void aWindowLeftBelowItsMinimumOpensAtTheFirstStart_data();
    void aWindowLeftBelowItsMinimumOpensAtTheFirstStart();

private:
    std::unique_ptr<TestEnvironment> _env;
};

namespace {
const QMargins kTitleBar(8, 32, 8, 8);
// A screen of `size` with a 40 px task bar at its foot.
QRect availableOf(QSize size) { return QRect(QPoint(0, 0), size).adjusted(0, 0, 0, -40); }
} // namespace

void TstWindowPlacement::framesStayInsideTheAvailableArea_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QRect>("expected");
    // First start: the preferred size where it fits (centred), else the whole available area.
    QTest::newRow("800x600 first") << QSize(800, 600) << QRect() << QRect(0, 0, 800, 560);
    QTest::newRow("1280x800 first") << QSize(1280, 800) << QRect() << QRect(32, 0, 1216, 760);
    QTest::newRow("1366x768 first") << QSize(1366, 768) << QRect() << QRect(75, 0, 1216, 728);
    QTest::newRow("1920x1080 first") << QSize(1920, 1080) << QRect() << QRect(352, 100, 1216, 840);
    // Left on a larger screen: shrunk to the smaller one.
    QTest::newRow("too large") << QSize(1366, 768) << QRect(100, 50, 1600, 1000) << QRect(0, 0, 1366, 728);
    // Reaching past the task bar or the right edge: moved back, size kept.
    QTest::newRow("over the task bar") << QSize(1280, 800) << QRect(200, 300, 900, 600) << QRect(200, 160, 900, 600);
    QTest::newRow("off to the right") << QSize(1280, 800) << QRect(1000, 10, 900, 600) << QRect(380, 10, 900, 600);
    QTest::newRow("off to the top left") << QSize(800, 600) << QRect(-300, -50, 600, 400) << QRect(0, 0, 600, 400);
    QTest::newRow("inside stays") << QSize(1920, 1080) << QRect(10, 20, 700, 500) << QRect(10, 20, 700, 500);
}

void TstWindowPlacement::framesStayInsideTheAvailableArea() {
    QFETCH(QSize, screen);
    QFETCH(QRect, remembered);
    QFETCH(QRect, expected);
    const QRect available = availableOf(screen);
    const QRect placed = WindowPlacement::fitInside(remembered, available, kTitleBar);
    QCOMPARE(placed, expected);
    QVERIFY(available.contains(placed));
    // The client area, title bar off, is what the pages get.
    QVERIFY(placed.marginsRemoved(kTitleBar).height() <= available.height() - kTitleBar.top() - kTitleBar.bottom());
}

void TstWindowPlacement::storedTextsThatAreNoFrameGiveTheFirstStart() {
    QCOMPARE(WindowPlacement::fromText(WindowPlacement::toText(QRect(-20, 30, 900, 700))), QRect(-20, 30, 900, 700));
    for (const char *text : {"", "1,2,3", "a,b,c,d", "0,0,0,500", "0,0,-5,500", "0,0,10,10,10", "0x10,0,10,10",
                             "2147483647,0,2147483647,1", "0,-2147483648,10,2147483647", "16777216,0,10,10"})
        QVERIFY2(WindowPlacement::fromText(QString::fromLatin1(text)).isEmpty(), text);
    QCOMPARE(WindowPlacement::fitInside(QRect(), availableOf({800, 600}), {}), WindowPlacement::firstStart(availableOf({800, 600}), {}));

    // The window manager's own margins come back as they were drawn; a damaged text is none.
    const QMargins thin(1, 20, 1, 5);
    QCOMPARE(WindowPlacement::marginsFromText(WindowPlacement::marginsToText(thin)), std::optional<QMargins>(thin));
    QCOMPARE(WindowPlacement::marginsFromText(QStringLiteral("0,0,0,0")), std::optional<QMargins>(QMargins()));
    for (const char *text : {"", "1,20,1", "1,20,1,5,0", "1,-20,1,5", "1,20,1,x", "1,2000,1,5"})
        QVERIFY2(!WindowPlacement::marginsFromText(QString::fromLatin1(text)), text);
    // Placed by the margins the window manager drew, a frame left at the top comes back there.
    const QRect left(100, 0, 900, 700);
    QCOMPARE(WindowPlacement::fitInside(left, availableOf({1366, 768}), thin).marginsRemoved(thin).top(), thin.top());
}

void TstWindowPlacement::windowComesBackWhereItWasLeft() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        MainWindow window;
        // A first start: inside the screen, centred.
        window.placeOnScreen();
        QVERIFY(available.contains(window.frameGeometry()));
        QCOMPARE(window.geometry().center(), available.center());
        window.setGeometry(QRect(available.topLeft() + QPoint(30, 40), QSize(500, 400)));
        window.rememberPlacement();
    }
    {
        MainWindow window;
        window.placeOnScreen();
        QCOMPARE(window.geometry(), QRect(available.topLeft() + QPoint(30, 40), QSize(500, 400)));
    }
    // Left partly beyond the screen's edge (a screen since taken away): back on the screen.
    Preferences::instance().setString(QStringLiteral("window_geometry"), QStringLiteral("%1,%2,400,300")
                                                                              .arg(available.right() - 100)
                                                                              .arg(available.bottom() - 50));
    MainWindow window;
    window.placeOnScreen();
    QVERIFY(available.contains(window.frameGeometry()));
    QCOMPARE(window.size(), QSize(400, 300));
}

void TstWindowPlacement::aWindowLeftBelowItsMinimumOpensAtTheFirstStart_data() {
    QTest::addColumn<QSize>("remembered");
    QTest::addColumn<bool>("kept");
    QTest::newRow("1x1") << QSize(1, 1) << false;
    QTest::newRow("a pixel too narrow") << QSize(599, 450) << false;
    QTest::newRow("a pixel too low") << QSize(700, 399) << false;
    QTest::newRow("the minimum itself") << QSize(600, 400) << true;
}

// A size smaller than the window can take (a damaged preference) would open the window at its
// bare minimum and be remembered so: the first start's placement is taken instead, and that is
// what is remembered.
void TstWindowPlacement::aWindowLeftBelowItsMinimumOpensAtTheFirstStart() {
    QFETCH(QSize, remembered);
    QFETCH(bool, kept);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize least(600, 400);
    QCOMPARE(WindowPlacement::fitInside(QRect(QPoint(10, 10), remembered).marginsAdded(kTitleBar), available, kTitleBar, least) ==
                 WindowPlacement::firstStart(available, kTitleBar),
             !kept);

    Preferences::instance().setString(QStringLiteral("window_geometry"),
                                      WindowPlacement::toText(QRect(available.topLeft() + QPoint(10, 10), remembered)));
    QRect opened;
    {
        MainWindow window;
        window.setMinimumSize(least);
        window.placeOnScreen();
        opened = window.geometry();
        if (kept)
            QCOMPARE(opened, QRect(available.topLeft() + QPoint(10, 10), remembered));
        else
            QCOMPARE(opened, WindowPlacement::firstStart(available, {}));
        window.rememberPlacement();
    }
    QCOMPARE(Preferences::instance().getString(QStringLiteral("window_geometry")),
             std::optional<QString>(WindowPlacement::toText(opened)));
}

QTEST_MAIN(TstWindowPlacement)
#include "tst_window_placement.moc"
