/*
 * Shows message bars through the free functions and judges them by the live widget tree: parent,
 * geometry, text and the timer inside the bar. Before a case, init builds a fresh 600 by 400
 * window holding one child widget; cleanup destroys that window, so no bar carries over. The
 * duration scale is shared by the whole program, so it is set to 1.0 on both sides of a case. Many
 * checks follow a call with no event loop between, and so also demand that the effect is
 * immediate; the QTRY_ checks are where waiting is allowed.
 */
#include "feedback/snack_bar.h"
#include "feedback/snack_bar_extension.h"
#include "services/app_style_service.h"
#include "test_support.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

class TstSnackBar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void variants_data();
    void variants();
    void secondBarReplacesFirst();
    void hidesAfterItsDuration();
    void messageIsPlainText();
    void sitsAtBottomOfWindowAndFollowsResize();
    void endsBesideAKeptClearControl();
    void leavesAListsScrollBarInSight();
    void noWindowShowsNothing();
    void barOfAPageNotYetPlacedMovesToItsWindow();

private:
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    // Owned by _window through Qt's parent chain, so it dangles from cleanup until the next init.
    QWidget *_screen = nullptr;
};

using ShowFn = std::function<SnackBar *(QWidget *)>;
// Lets QVariant carry a std::function, which the "show" column and its QFETCH rely on.
Q_DECLARE_METATYPE(ShowFn)

void TstSnackBar::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
    SnackBar::setDurationScaleForTests(1.0);
    _window = std::make_unique<QWidget>();
    _window->resize(600, 400);
    auto *layout = new QVBoxLayout(_window.get());
    _screen = new QWidget(_window.get());
    layout->addWidget(_screen);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

// Runs after a failed case too, so a scale lowered by one case cannot shorten the timers of the
// next.
void TstSnackBar::cleanup() {
    _window.reset();
    SnackBar::setDurationScaleForTests(1.0);
}

void TstSnackBar::variants_data() {
    QTest::addColumn<ShowFn>("show");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("durationMs");
    const QColor green(QStringLiteral("#4CAF50"));
    const QColor red(QStringLiteral("#F44336"));
    const QColor orange(QStringLiteral("#FF9800"));
    QTest::newRow("plain default") << ShowFn([](QWidget *w) { return showSnackBar(w, QStringLiteral("已保存")); })
                                   << green << 2000;
    // A colour and duration no default uses, so the row passes only if both arguments reach the
    // bar.
    QTest::newRow("plain given") << ShowFn([](QWidget *w) {
        return showSnackBar(w, QStringLiteral("提示"), QColor(Qt::blue), 5000ms);
    }) << QColor(Qt::blue) << 5000;
    QTest::newRow("success") << ShowFn([](QWidget *w) { return showSuccessSnackBar(w, QStringLiteral("删除成功")); })
                             << green << 2000;
    QTest::newRow("error") << ShowFn([](QWidget *w) { return showErrorSnackBar(w, QStringLiteral("删除失败")); })
                           << red << 3000;
    QTest::newRow("error given") << ShowFn([](QWidget *w) {
        return showErrorSnackBar(w, QStringLiteral("删除失败"), 6000ms);
    }) << red << 6000;
    QTest::newRow("warning") << ShowFn([](QWidget *w) { return showWarningSnackBar(w, QStringLiteral("库存不足")); })
                             << orange << 3000;
}

void TstSnackBar::variants() {
    QFETCH(ShowFn, show);
    QFETCH(QColor, colour);
    QFETCH(int, durationMs);
    SnackBar *bar = show(_screen);
    QVERIFY(bar);
    // The bar is given _screen but must hang on the window above it, whose bottom edge it is
    // placed against.
    QCOMPARE(bar->parentWidget(), _window.get());
    QCOMPARE(bar->objectName(), QStringLiteral("snackBar"));
    QCOMPARE(bar->property("backgroundColor").value<QColor>(), colour);
    QCOMPARE(bar->property("durationMs").toInt(), durationMs);
    // The timer that hides it runs for that duration.
    auto *timer = bar->findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    // Holds because init left the scale at 1.0; under another scale the interval and the
    // durationMs property differ.
    QCOMPARE(timer->interval(), durationMs);
    QVERIFY(bar->isVisible());
}

void TstSnackBar::secondBarReplacesFirst() {
    showSuccessSnackBar(_screen, QStringLiteral("保存成功"));
    showErrorSnackBar(_screen, QStringLiteral("网络错误"));
    // No events run since the second call, so a first bar merely awaiting deleteLater as a child
    // would still be counted here.
    const auto bars = _window->findChildren<SnackBar *>();
    QCOMPARE(bars.size(), 1);
    QCOMPARE(bars.first()->message(), QStringLiteral("网络错误"));
    QCOMPARE(bars.first()->backgroundColor(), QColor(QStringLiteral("#F44336")));
    QCOMPARE(SnackBar::current(_window.get()), bars.first());
    QCOMPARE(bars.first()->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(), QStringLiteral("网络错误"));
}

void TstSnackBar::hidesAfterItsDuration() {
    // 3 s scaled down to 30 ms.
    SnackBar::setDurationScaleForTests(0.01);
    // A QPointer, because the bar is destroyed while the case still looks at it.
    QPointer<SnackBar> bar = showErrorSnackBar(_screen, QStringLiteral("网络错误"));
    QVERIFY(bar);
    // Only the timer is scaled: 3000 * 0.01 = 30, while durationMs() keeps reporting the unscaled
    // 3000.
    QCOMPARE(bar->findChild<QTimer *>()->interval(), 30);
    QCOMPARE(bar->durationMs(), 3000);
    QTRY_VERIFY(bar.isNull());
    QVERIFY(_window->findChildren<SnackBar *>().isEmpty());
    QVERIFY(_window->isVisible());
}

void TstSnackBar::messageIsPlainText() {
    SnackBar *bar = showSnackBar(_screen, QStringLiteral("<b>粗体</b>"));
    auto *label = bar->findChild<QLabel *>(QStringLiteral("snackBarText"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("<b>粗体</b>"));
}

void TstSnackBar::sitsAtBottomOfWindowAndFollowsResize() {
    SnackBar *bar = showSnackBar(_screen, QStringLiteral("已保存"));
    // QRect::bottom() is the last row inside the rectangle. In the 400 high window it must lie
    // from 380 to 399, and the bar must be at least 560 of the 600 wide; after the resize the
    // bounds are 680 to 699 and 860.
    const auto check = [&] {
        const QRect g = bar->geometry();
        QVERIFY(g.height() > 0);
        QVERIFY(g.bottom() < _window->height());
        QVERIFY(g.bottom() >= _window->height() - 20);
        QVERIFY(g.left() >= 0 && g.right() < _window->width());
        QVERIFY(g.width() >= _window->width() - 40);
    };
    check();
    _window->resize(900, 700);
    QTRY_COMPARE(_window->height(), 700);
    check();
}

// A floating button at the bottom right, as the sign-in screen has: the bar stops short of it,
// also after the window's resize moved it, and takes the full width again while it is hidden.
void TstSnackBar::endsBesideAKeptClearControl() {
    auto *button = new QWidget(_screen);
    button->resize(56, 56);
    SnackBar::keepClear(button);
    // _screen has no layout, so the button must be placed again by hand after a resize. With its
    // 56 pixel side it ends 20 pixels from the right edge and 10 from the bottom.
    const auto pin = [&] { button->move(_screen->width() - 76, _screen->height() - 66); };
    pin();
    button->show();
    SnackBar *bar = showSnackBar(_screen, QStringLiteral("连接超时，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确"));
    // Mapped to the window, since the bar's geometry is in its parent window's coordinates.
    const auto buttonRect = [&] { return QRect(button->mapTo(_window.get(), QPoint(0, 0)), button->size()); };
    QVERIFY(!bar->geometry().intersects(buttonRect()));
    QVERIFY(bar->geometry().right() < buttonRect().left());
    QVERIFY(bar->geometry().width() > 300);

    _window->resize(800, 500);
    QTRY_COMPARE(_window->width(), 800);
    pin();
    // Checked straight after pin(), so the bar must answer the button's own move and not just the
    // window's resize.
    QVERIFY(!bar->geometry().intersects(buttonRect()));
    QVERIFY(bar->geometry().width() > 500);

    button->hide();
    QVERIFY(bar->geometry().width() >= _window->width() - 40);
}

// A long list fills the page: its scroll bar stays in sight and in reach beside the bar.
void TstSnackBar::leavesAListsScrollBarInSight() {
    auto *column = new QVBoxLayout(_screen);
    // Without margins the list reaches the edges of _screen, bringing its scroll bar down to where
    // the bar appears.
    column->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget(_screen);
    for (int i = 0; i < 100; ++i)
        list->addItem(QStringLiteral("销售记录 %1").arg(i + 1));
    column->addWidget(list);
    // The layout must have run first: until then the scroll bar has no final place to compare
    // with.
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    SnackBar *bar = showSnackBar(_screen, QStringLiteral("加载数据失败: 服务器内部错误"));
    const QScrollBar *scroll = list->verticalScrollBar();
    const QRect scrollRect(scroll->mapTo(_window.get(), QPoint(0, 0)), scroll->size());
    QVERIFY(!bar->geometry().intersects(scrollRect));
    QVERIFY(bar->geometry().width() > 400);
}

void TstSnackBar::noWindowShowsNothing() {
    _window->hide();
    // With no widget passed and no active window left, there is nothing to take a window from.
    QTRY_VERIFY(!QApplication::activeWindow());
    QCOMPARE(showSnackBar(nullptr, QStringLiteral("无处显示")), nullptr);
}

// A page's load that fails while the page is being made (a local read done before the page is
// laid in its window) shows its bar over the page alone; once the page is laid in the window,
// the bar is that window's one bar, at its bottom, as any other.
void TstSnackBar::barOfAPageNotYetPlacedMovesToItsWindow() {
    showSuccessSnackBar(_screen, QStringLiteral("保存成功"));
    // Has no parent yet, so it is itself the top-level widget that the label's bar finds.
    auto *page = new QWidget;
    auto *field = new QLabel(page);
    QPointer<SnackBar> early = showErrorSnackBar(field, QStringLiteral("获取客户列表失败"));
    QVERIFY(early);
    QCOMPARE(early->parentWidget(), page);

    _window->layout()->addWidget(page);
    // Waits, as the move to the new window need not happen within addWidget.
    QTRY_COMPARE(SnackBar::current(_window.get()), early.data());
    QCOMPARE(_window->findChildren<SnackBar *>().size(), 1); // the window's older bar went
    QCOMPARE(early->parentWidget(), _window.get());
    // The move must not stop the countdown, or the bar would stay until replaced.
    QVERIFY(early->findChild<QTimer *>()->isActive());
    QVERIFY(early->geometry().bottom() < _window->height());
    QVERIFY(early->geometry().bottom() >= _window->height() - 20);
    QVERIFY(early->geometry().width() >= _window->width() - 40);

    // A bar shown later over the window takes its place, as with any other.
    showSuccessSnackBar(page, QStringLiteral("删除成功"));
    QVERIFY(early.isNull());
    QCOMPARE(_window->findChildren<SnackBar *>().size(), 1);
    QCOMPARE(SnackBar::current(_window.get())->message(), QStringLiteral("删除成功"));
}

QTEST_MAIN(TstSnackBar)
#include "tst_snack_bar.moc"
