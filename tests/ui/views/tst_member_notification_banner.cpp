// The member online and offline banner over a window: one at a time, removed by its delay
// (an earlier banner's delay included) or by an upward drag.
#include "test_support.h"
#include "views/notifications/member_notification_banner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QtTest>

#include "widget_events.h"

#include <memory>

using namespace std::chrono_literals;

class TstMemberNotificationBanner : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    QWidget *_page = nullptr;

    MemberNotificationBanner *onScreen() const {
        const auto all = _window->findChildren<MemberNotificationBanner *>(QStringLiteral("memberNotificationBanner"));
        return all.size() == 1 && all.first()->isVisible() ? all.first() : nullptr;
    }

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _window = std::make_unique<QWidget>();
        _window->resize(420, 600);
        _page = new QWidget(_window.get());
        _page->setGeometry(0, 0, 420, 600);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanup() {
        MemberNotificationBanner::hide();
        _window.reset();
        _env.reset();
    }

    // The texts, plain, across the window's top; a second report replaces the first at once.
    void secondReplacesFirst() {
        MemberNotificationBanner::showOnlineNotification(_page, QStringLiteral("<b>bob</b>"), 10s);
        QVERIFY(onScreen());
        QCOMPARE(onScreen()->findChild<QLabel *>(QStringLiteral("memberNotificationBannerText"))->text(),
                 QStringLiteral("<b>bob</b> 已上线"));
        QCOMPARE(onScreen()->findChild<QLabel *>(QStringLiteral("memberNotificationBannerText"))->textFormat(),
                 Qt::PlainText);
        QCOMPARE(onScreen()->geometry().left(), 16);
        QCOMPARE(onScreen()->geometry().top(), 8);
        QCOMPARE(onScreen()->width(), 420 - 32);

        MemberNotificationBanner::showOfflineNotification(_page, QStringLiteral("carol"), 10s);
        QVERIFY(onScreen());
        QCOMPARE(onScreen()->message(), QStringLiteral("carol 已离线"));
        QCOMPARE(MemberNotificationBanner::current(), onScreen());
    }

    void loneBannerGoesAfterItsDelay() {
        QElapsedTimer clock;
        clock.start();
        MemberNotificationBanner::showOnlineNotification(_page, QStringLiteral("bob"), 150ms);
        QVERIFY(onScreen());
        QTRY_VERIFY(!onScreen());
        QVERIFY(clock.elapsed() >= 150);
        QVERIFY(!MemberNotificationBanner::current());
    }

    // The first banner's delay is not restarted: it removes a banner shown after it, long
    // before that banner's own delay.
    void earlierDelayRemovesLaterBanner() {
        MemberNotificationBanner::showOnlineNotification(_page, QStringLiteral("bob"), 150ms);
        MemberNotificationBanner::showOfflineNotification(_page, QStringLiteral("carol"), 1h);
        QVERIFY(onScreen());
        QCOMPARE(onScreen()->message(), QStringLiteral("carol 已离线"));
        // Gone within the wait, an hour before its own delay.
        QTRY_VERIFY(!onScreen());
        QVERIFY(!MemberNotificationBanner::current());
    }

    // Steps of 5 upwards keep the banner, a step of 6 removes it; downwards does nothing, and
    // neither does a move without the button held.
    void upwardDragRemoves() {
        MemberNotificationBanner::showOnlineNotification(_page, QStringLiteral("bob"), 10s);
        MemberNotificationBanner *banner = onScreen();
        QPointF at(100, 30);
        sendMouse(banner, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (int step : {5, -5, -5, -3, 20, -5}) {
            at.ry() += step;
            sendMouse(banner, QEvent::MouseMove, at, Qt::LeftButton);
            QVERIFY2(onScreen(), qPrintable(QString::number(step)));
        }
        at.ry() -= 30;
        sendMouse(banner, QEvent::MouseMove, at, Qt::NoButton);
        QVERIFY(onScreen());
        at.ry() -= 6;
        sendMouse(banner, QEvent::MouseMove, at, Qt::LeftButton);
        QVERIFY(!onScreen());
        QVERIFY(!MemberNotificationBanner::current());
        QTRY_VERIFY(_window->findChildren<MemberNotificationBanner *>().isEmpty());
    }

    void hideWithoutBannerDoesNothing() {
        MemberNotificationBanner::hide();
        QVERIFY(!MemberNotificationBanner::current());
        MemberNotificationBanner::showOnlineNotification(_page, QStringLiteral("bob"), 10s);
        MemberNotificationBanner::hide();
        MemberNotificationBanner::hide();
        QVERIFY(!onScreen());
    }
};

QTEST_MAIN(TstMemberNotificationBanner)
#include "tst_member_notification_banner.moc"
