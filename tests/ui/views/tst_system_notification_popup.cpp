// The pop-up queue of system notifications: order, one dismissal per closed pop-up, no
// duplicates, the action button's link and in-app target, Escape and presses outside, and
// the reset at sign-out.
#include "fake_business_server.h"
#include "feedback/snack_bar.h"
#include "notifications/system_notification_service.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "system_notification_fixture.h"
#include "url_catcher.h"
#include "views/notifications/system_notification_popup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QtTest>

namespace {
// Builds the notice through its JSON form, so a test's data passes the same fromJson parsing as a
// JSON payload. With only an id, notice(1) gives the title 通知1, normal priority, no publication
// time and no action.
SystemNotification notice(qint64 id, const char *priority = "normal", const char *published = nullptr,
                          const char *action = "none", const char *value = nullptr, const char *label = nullptr) {
    FakeJson n = FakeJson::object();
    n["id"] = id;
    n["title"] = QStringLiteral("通知%1").arg(id).toStdString();
    n["content"] = "**你好**";
    n["priority"] = priority;
    n["published_at"] = published ? FakeJson(published) : FakeJson(nullptr);
    n["action_type"] = action;
    // A null pointer becomes JSON null while "" stays an empty string, so a test can tell a
    // missing value from an empty one.
    n["action_value"] = value ? FakeJson(value) : FakeJson(nullptr);
    n["action_label"] = label ? FakeJson(label) : FakeJson(nullptr);
    return SystemNotification::fromJson(n);
}
} // namespace

class TstSystemNotificationPopup : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;
    // References to the fixture's own pointers, so they follow whatever start() or init() puts
    // there. Members initialise in declaration order, so _fixture has to stay declared above them.
    std::unique_ptr<FakeBusinessServer> &_server = _fixture.server;
    std::unique_ptr<StubShell> &_shell = _fixture.shell;

    // Looked up at each call, so after a navigation the pop-up is given the page that is then on
    // top.
    QWidget *context() { return _shell->navigator->top(); }
    // The pop-up on screen now, or nullptr.
    static _NotificationDialog *shown() {
        // The visibility test skips a dialog that is closed but not yet deleted; without it a
        // finished pop-up could be taken for the current one.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<_NotificationDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    static QString shownTitle() {
        _NotificationDialog *d = shown();
        // Empty when no pop-up is up, which lets a QTRY_COMPARE on the title poll across the gap
        // between two pop-ups.
        return d ? d->findChild<QLabel *>(QStringLiteral("notificationTitle"))->text() : QString();
    }
    static QPushButton *button(const char *name) {
        _NotificationDialog *d = shown();
        return d ? d->findChild<QPushButton *>(QString::fromLatin1(name)) : nullptr;
    }
    static void press(const char *name) {
        QPushButton *b = button(name);
        // QVERIFY returns from this helper only: a missing button is recorded as a failure, but
        // the calling test runs on.
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Counts the requests that have reached the fake server. They arrive asynchronously, so
    // callers poll this with QTRY_COMPARE before making any exact check.
    int dismissals(qint64 id) const {
        return int(_server->requestsTo("POST", QStringLiteral("/api/system-notifications/%1/dismiss").arg(id)).size());
    }
    void addOnServer(std::initializer_list<qint64> ids) {
        for (qint64 id : ids)
            _server->state().addSystemNotification(notice(id).toJson());
    }

private slots:
    // Qt Test runs this before each test function and each data row, so every case gets its own
    // server and shell.
    void init() {
        _fixture.start();
        _shell = std::make_unique<StubShell>();
    }
    void cleanup() { _fixture.stop(); }

    void showsInOrderDismissingEach() {
        addOnServer({1, 2, 3});
        SystemNotificationPopup::showNotificationQueue(
            context(), {notice(1, "normal", "2024-03-05T10:00:00"), notice(2, "urgent", "2024-03-05T09:00:00"),
                        notice(3, "normal", "2024-03-05T11:00:00")});
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            QTRY_VERIFY(shown());
            seen << shownTitle();
            press("notificationDismissButton");
        }
        QTRY_VERIFY(!shown());
        // Urgent 2 comes first although it is the oldest; the two normal ones follow newest first,
        // 3 (11:00) before 1 (10:00).
        QCOMPARE(seen, (QStringList{"通知2", "通知3", "通知1"}));
        // Waits for the total first. With 1 and 2 then found to have one each, 3 must have the
        // remaining one.
        QTRY_COMPARE(dismissals(1) + dismissals(2) + dismissals(3), 3);
        QCOMPARE(dismissals(1), 1);
        QCOMPARE(dismissals(2), 1);
        QVERIFY(!SystemNotificationPopup::isProcessing());
        QVERIFY(SystemNotificationPopup::processingIds().isEmpty());
    }

    void duplicatesAndLateArrivals() {
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1, "normal", "2024-03-05T10:00"), notice(2, "normal", "2024-03-05T09:00")});
        QTRY_COMPARE(shownTitle(), QStringLiteral("通知1"));
        // 1 is on screen and 2 queued: only 3 and 4 are new.
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1), notice(2), notice(3, "normal", "2024-03-01"),
                                                                   notice(4, "important", "2024-01-01")});
        // The queue leaves out the pop-up on screen: 2, 3 and 4 wait while 1 shows.
        QCOMPARE(SystemNotificationPopup::pendingQueue().size(), 3);
        QStringList seen;
        for (int i = 0; i < 3; ++i) {
            press("notificationDismissButton");
            QTRY_VERIFY(shown());
            seen << shownTitle();
        }
        // Important 4 leads despite its January date, then 2 (March 5) before 3 (March 1). The
        // repeated 2 came without a date, and undated notices sort after dated ones, so this order
        // also shows that the queued copy was kept.
        QCOMPARE(seen, (QStringList{"通知4", "通知2", "通知3"}));
        press("notificationDismissButton");
        QTRY_VERIFY(!shown());
    }

    void escapeClosesPressOutsideDoesNot() {
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1), notice(2)});
        QTRY_VERIFY(shown());
        // The two notices tie on priority and have no date, so the test takes whichever comes
        // first instead of relying on an order.
        const QString first = shownTitle();
        QTest::mouseClick(_shell->window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(shownTitle(), first);
        QTest::keyClick(shown(), Qt::Key_Escape);
        QTRY_VERIFY(shownTitle() != first);
        QTRY_COMPARE(dismissals(1) + dismissals(2), 1);
    }

    void destroyedDialogCountsAsDismissed() {
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1), notice(2, "normal", "2024-01-01")});
        QTRY_COMPARE(shownTitle(), QStringLiteral("通知2"));
        // Destroys the dialog without any button or key, as happens when something else deletes
        // it; the queue must still move on.
        delete shown();
        QTRY_COMPARE(shownTitle(), QStringLiteral("通知1"));
        QTRY_COMPARE(dismissals(2), 1);
        // Once no request is in flight, a second dismissal would already have been counted, so the
        // repeated check below can rule it out.
        QTRY_COMPARE(SystemNotificationService::requestsInFlight(), 0);
        QCOMPARE(dismissals(2), 1);
    }

    void navigateLeavesTheRestQueued() {
        SystemNotificationPopup::showNotificationQueue(
            context(), {notice(1, "urgent", nullptr, "navigate", " help ", "  "), notice(2), notice(3)});
        QTRY_VERIFY(shown());
        QCOMPARE(button("notificationActionButton")->text(), QStringLiteral("前往查看"));
        press("notificationActionButton");
        QTRY_COMPARE(_shell->stack(), (QStringList{"/home", "/help"}));
        QVERIFY(!shown());
        QTRY_COMPARE(dismissals(1), 1);
        QCOMPARE(SystemNotificationPopup::pendingQueue().size(), 2);
        QVERIFY(!SystemNotificationPopup::isProcessing());
        // The next fetch's call shows the rest, over the page now on top.
        SystemNotificationPopup::showNotificationQueue(context(), {notice(2)});
        QTRY_VERIFY(shown());
        QCOMPARE(SystemNotificationPopup::pendingQueue().size(), 1);
    }

    void linkActions_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://example.cn/news" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
    }
    void linkActions() {
        QFETCH(QString, value);
        QFETCH(bool, opened);
        // The refused schemes are caught as well, so a wrongly opened file or javascript link
        // would show up in urls.
        UrlCatcher catcher({"https", "file", "javascript"});
        LogCapture log;
        const QByteArray v = value.toUtf8();
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1, "normal", nullptr, "link", v.constData(), " 查看详情 "), notice(2)});
        QTRY_VERIFY(shown());
        QCOMPARE(button("notificationActionButton")->text(), QStringLiteral("查看详情"));
        press("notificationActionButton");
        QTRY_COMPARE(shownTitle(), QStringLiteral("通知2")); // the next one shows
        QTRY_COMPARE(dismissals(1), 1);
        // An accepted link needs one caught URL (1 + 0); a refused one needs none (0 + 1).
        QTRY_COMPARE(catcher.urls.size() + (opened ? 0 : 1), 1);
        if (!opened)
            QTRY_VERIFY(log.contains(QStringLiteral("已拒绝打开通知链接: ") + value));
    }

    void actionButtons() {
        // A link action with an empty value gets no action button, only the dismiss button.
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1, "normal", nullptr, "link", "")});
        QTRY_VERIFY(shown());
        QVERIFY(!button("notificationActionButton"));
        press("notificationDismissButton");
        SystemNotificationPopup::showNotificationQueue(context(), {notice(2, "normal", nullptr, "link", "https://x", "")});
        QTRY_VERIFY(shown());
        QCOMPARE(button("notificationActionButton")->text(), QStringLiteral("打开链接"));
    }

    void removeAndReset() {
        SystemNotificationPopup::showNotificationQueue(context(), {notice(1, "urgent"), notice(2), notice(3)});
        QTRY_COMPARE(shownTitle(), QStringLiteral("通知1"));
        SystemNotificationPopup::removePendingNotification(2);
        QCOMPARE(SystemNotificationPopup::pendingQueue().size(), 1);
        // Sign-out: the open pop-up stays; its close still dismisses it; nothing more shows.
        _server->state().addSystemNotification(notice(1).toJson());
        await(AuthService::instance().logout());
        QVERIFY(SystemNotificationPopup::pendingQueue().isEmpty());
        QVERIFY(!SystemNotificationPopup::isProcessing());
        QVERIFY(shown());
        press("notificationDismissButton");
        QTRY_COMPARE(dismissals(1), 1);
        // The closed pop-up's pass has ended with an empty queue: nothing is left to show.
        QCoreApplication::processEvents();
        // processEvents does not deliver deferred deletions at this level, so they are sent by
        // hand; any work tied to the dialog's destruction then runs before the final checks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(SystemNotificationPopup::pendingQueue().isEmpty());
        QVERIFY(!SystemNotificationPopup::isProcessing());
        QVERIFY(!shown());
    }

    void goneContextShowsNothing() {
        auto *page = new QLabel();
        _shell->navigator->push(page);
        // The raw page pointer must not be used after the pop. The QPointer turns null when the
        // page is destroyed, so the call below receives a null context.
        const QPointer<QWidget> gone(page);
        _shell->navigator->pop();
        QTRY_VERIFY(!gone);
        SystemNotificationPopup::showNotificationQueue(gone, {notice(1)});
        QVERIFY(!shown());
        QVERIFY(!SystemNotificationPopup::isProcessing());
        // A notice that was never shown must not be reported to the server as dismissed.
        QCOMPARE(dismissals(1), 0);
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(TstSystemNotificationPopup)
#include "tst_system_notification_popup.moc"
