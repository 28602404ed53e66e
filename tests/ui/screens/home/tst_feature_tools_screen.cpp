// The feature tools tab: the unread badge from the first frame and after, and the two cards
// opening their screens as pages.
#include "notifications/system_notification_service.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/home/feature_tools_screen.h"
#include "screens/notifications/system_notification_screen.h"
#include "system_notification_fixture.h"
#include "widgets/action_row.h"
#include "widgets/count_badge.h"

#include <QtTest>

// Runs the tools tab inside a stub shell whose first route is /tools, so open() must come before a
// case touches the navigator. The fixture owns the shell, and init() and cleanup() start and stop
// it around each case. Counts go straight into the shared notification service and come back as
// the text badge() reads, while tap() clicks a card and the case then inspects the navigator's top
// page.
class TstFeatureToolsScreen : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;

    FeatureToolsScreen *open() {
        RouteTable routes = stubRoutes();
        routes.add(QStringLiteral("/tools"), [](const QVariant &) -> QWidget * { return new FeatureToolsScreen(); });
        _fixture.shell = std::make_unique<StubShell>(std::move(routes), QStringLiteral("/tools"));
        return qobject_cast<FeatureToolsScreen *>(_fixture.shell->navigator->top());
    }
    // A hidden badge reads as an empty string, so comparing with "" checks that it is not shown,
    // whatever text it still holds.
    QString badge(FeatureToolsScreen *screen) {
        return screen->unreadBadge()->isHidden() ? QString() : screen->unreadBadge()->text();
    }
    void tap(FeatureToolsScreen *screen, const char *card) {
        auto *row = screen->findChild<ActionRow *>(QString::fromLatin1(card));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    }

private slots:
    void init() { _fixture.start(); }
    void cleanup() { _fixture.stop(); }

    void badgeShowsTheServiceCountFromTheFirstFrame() {
        SystemNotificationService &service = SystemNotificationService::instance();
        // Set before open(): the screen has to pick up a count the service already holds, with no
        // later change to prompt it.
        service.onHeartbeatNotificationCount(100);
        FeatureToolsScreen *screen = open();
        QCOMPARE(badge(screen), QStringLiteral("99+"));
        // 99 is still shown in full, 0 hides the badge, and 100 must bring it back as "99+".
        for (const auto &[count, text] : {std::pair{99, "99"}, {0, ""}, {100, "99+"}}) {
            service.onHeartbeatNotificationCount(count);
            QCOMPARE(badge(screen), QString::fromLatin1(text));
        }
    }

    void cardsPushTheirScreens() {
        FeatureToolsScreen *screen = open();
        tap(screen, "dataCompareCard");
        auto *compare = qobject_cast<DataCompareScreen *>(_fixture.shell->navigator->top());
        QVERIFY(compare);
        // Opened from the card, the compare screen gets no preset input and must not start a
        // comparison by itself.
        QVERIFY(!compare->autoRun);
        QVERIFY(!compare->initialWorkspaceKey && !compare->initialJson && !compare->initialJsonLabel);
        // Back to the tools tab first, so the second card can be clicked and the final depth of 2
        // means the tab plus one page.
        QVERIFY(_fixture.shell->navigator->pop());
        tap(screen, "systemNotificationsCard");
        QVERIFY(qobject_cast<SystemNotificationScreen *>(_fixture.shell->navigator->top()));
        QCOMPARE(_fixture.shell->navigator->depth(), 2);
    }
};

QTEST_MAIN(TstFeatureToolsScreen)
#include "tst_feature_tools_screen.moc"
