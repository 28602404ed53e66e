// The system-notification history: times at UTC+8 whatever the machine's zone (this test
// also runs under a second TZ), relative times, the Markdown-stripped preview, pages, the
// sort toggle, read marking and the detail page's action.
#include "fake_business_server.h"
#include "feedback/snack_bar.h"
#include "notifications/system_notification_service.h"
#include "screens/notifications/system_notification_list_model.h"
#include "screens/notifications/system_notification_screen.h"
#include "services/api_service.h"
#include "system_notification_fixture.h"
#include "url_catcher.h"
#include "views/notifications/system_notification_popup.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QApplication>
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;
using Screen = SystemNotificationScreen;

namespace {
// The text must end in Z: Qt reads an ISO time without a zone as local time, and the result would
// then change with the machine's TZ.
std::chrono::system_clock::time_point at(const char *utc) {
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate);
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
}

// The id is part of the title, so titles() tells which notices are shown and in what order. A null
// publish time leaves created_at, the same for all notices, as the only time to go by.
FakeJson notice(qint64 id, const char *published, bool read = false) {
    FakeJson n = FakeJson::object();
    n["id"] = id;
    n["title"] = QStringLiteral("通知%1").arg(id).toStdString();
    n["content"] = "**内容**";
    n["published_at"] = published ? FakeJson(published) : FakeJson(nullptr);
    n["created_at"] = "2024-01-01T00:00:00";
    n["is_read"] = read;
    return n;
}

// A null argument leaves its key out of the reply, whereas 0 is sent as 0. The page tests need
// both: a total of 0 and a missing total_pages are different answers.
FakeJson page(std::initializer_list<FakeJson> items, FakeJson total, FakeJson current, FakeJson pages) {
    FakeJson data = FakeJson::object();
    data["notifications"] = FakeJson::array();
    for (const FakeJson &n : items)
        data["notifications"].push_back(n);
    if (!total.is_null())
        data["total"] = total;
    if (!current.is_null())
        data["page"] = current;
    if (!pages.is_null())
        data["total_pages"] = pages;
    return data;
}
} // namespace

// Most tests script or fill the fake server first, call open(), and then wait with the QTRY
// macros, because the loading goes on in the event loop. The formatting tests call the screen's
// static functions and open nothing. Checks that something did not happen first wait until no work
// is in flight; otherwise they would pass simply by being too early.
class TstSystemNotificationScreen : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;
    // References to the fixture's own pointers: the shell that open() creates lands in the
    // fixture. They are bound in declaration order, so _fixture has to stay above them.
    std::unique_ptr<FakeBusinessServer> &_server = _fixture.server;
    std::unique_ptr<StubShell> &_shell = _fixture.shell;
    // Becomes null by itself when the navigator deletes the screen, which closedMidLoad waits for.
    QPointer<Screen> _screen;

    const QString kHistory = QStringLiteral("/api/system-notifications");

    // Returns while the first load may still be running. The screen gets a clock fixed at 10:00
    // UTC, so relative times come out the same on any day.
    void open() {
        RouteTable routes = stubRoutes();
        routes.add(QStringLiteral("/system_notifications"), [](const QVariant &) -> QWidget * {
            return new Screen([] { return at("2024-03-05T10:00:00Z"); });
        });
        _shell = std::make_unique<StubShell>(std::move(routes));
        _shell->navigator->pushNamed(QStringLiteral("/system_notifications"));
        _screen = qobject_cast<Screen *>(_shell->navigator->top());
        QVERIFY(_screen);
    }
    QAbstractItemModel *model() const { return _screen->listView()->model(); }
    // A hidden list counts as no cards, whatever its model still holds, because the loading, empty
    // and failure states take its place.
    int cardCount() const { return _screen->listView()->isVisibleTo(_screen) ? model()->rowCount() : 0; }
    bool unread(int row) const { return model()->index(row, 0).data(SystemNotificationListModel::UnreadRole).toBool(); }
    QString cardTime(int row) const { return model()->index(row, 0).data(SystemNotificationListModel::TimeRole).toString(); }
    void clickCard(int row) {
        QListView *view = _screen->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model()->index(row, 0)).center());
    }
    QStringList titles() const {
        QStringList out;
        for (int row = 0; row < cardCount(); ++row)
            out << model()->index(row, 0).data().toString();
        return out;
    }
    // Finds a widget by name only if it would be seen on this screen. Absent and hidden both give
    // nullptr, so "not visible" covers either, and a pointer got here should be fetched again
    // after a load.
    template <typename T = QWidget>
    T *visible(const char *name) const {
        for (T *w : _screen->findChildren<T *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(_screen))
                return w;
        return nullptr;
    }
    bool loaded() const { return !visible("loadingIndicator"); }
    // Counts requests, not loads: a load that is retried adds more than one.
    int historyGets() const { return int(_server->requestsTo("GET", kHistory).size()); }

private slots:
    void init() { _fixture.start(); }
    void cleanup() { _fixture.stop(); }

    // Every readable time is moved to UTC+8 and cut to minutes, while a text that can't be read
    // comes back unchanged.
    void fullTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // 01:30 without a zone is taken as UTC, and eight hours more make 09:30.
        QTest::newRow("zone-less is UTC") << "2024-03-05T01:30:00" << "2024-03-05 09:30";
        QTest::newRow("China offset") << "2024-03-05T09:30:00+08:00" << "2024-03-05 09:30";
        QTest::newRow("Z") << "2024-03-05T01:30:00Z" << "2024-03-05 09:30";
        // 01:30 at -05:00 is 06:30 UTC, hence 14:30 in China.
        QTest::newRow("minus five") << "2024-03-05T01:30:00-05:00" << "2024-03-05 14:30";
        // 20:15 plus eight hours passes midnight, so the date moves on too. Seconds and
        // milliseconds are dropped.
        QTest::newRow("next day") << "2024-03-05T20:15:09.123" << "2024-03-06 04:15";
        // Blanks at the ends are trimmed, and a space may stand in place of the T.
        QTest::newRow("blanks around") << " 2024-03-05 01:07:00 " << "2024-03-05 09:07";
        QTest::newRow("unreadable") << "昨天" << "昨天";
        QTest::newRow("empty") << "" << "";
    }
    void fullTime() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Screen::formatFullTime(text), shown);
    }

    // All ages are measured from 10:00 UTC on 5 March 2024, the time that relativeTime() passes
    // in.
    void relativeTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A time ahead of the clock, as from a server running slightly fast, gives no negative
        // age.
        QTest::newRow("future") << "2024-03-05T10:05:00Z" << "刚刚";
        QTest::newRow("59 s") << "2024-03-05T09:59:01Z" << "刚刚";
        // Units are rounded down: 90 seconds are one minute, and 25 hours below are one day.
        QTest::newRow("90 s") << "2024-03-05T09:58:30Z" << "1分钟前";
        QTest::newRow("59 min") << "2024-03-05T09:01:00Z" << "59分钟前";
        QTest::newRow("zone-less 2 h") << "2024-03-05T08:00:00" << "2小时前";
        QTest::newRow("25 h") << "2024-03-04T09:00:00Z" << "1天前";
        // 2024 is a leap year, so 5 February is 29 days back and 4 February is 30, where the text
        // changes from an age to a date.
        QTest::newRow("29 days") << "2024-02-05T10:00:00Z" << "29天前";
        QTest::newRow("30 days") << "2024-02-04T10:00:00Z" << "2024-02-04";
        // 20:00 UTC on the 3rd is already 04:00 on the 4th in China, and the date shown is the
        // Chinese one.
        QTest::newRow("30 days, date in China") << "2024-02-03T20:00:00Z" << "2024-02-04";
        QTest::newRow("unreadable") << "not a time" << "not a time";
    }
    void relativeTime() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Screen::formatTime(text, at("2024-03-05T10:00:00Z")), shown);
    }

    void stripMarkdown_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        // The blank line collapses into a single break, a link keeps its text only, and an image
        // leaves a placeholder with its caption.
        QTest::newRow("the example") << "# 标题\n\n**粗体** 与 [链接](x) ![图](y)" << "标题\n粗体 与 链接 [图片: 图]";
        QTest::newRow("center markers go") << "[center]居中[/center]" << "居中";
        QTest::newRow("right markers stay") << "[right]右[/right]" << "[right]右[/right]";
        QTest::newRow("center is case-sensitive") << "[CENTER]x" << "[CENTER]x";
        // Markdown has six heading levels; a seventh # makes it ordinary text, which stays as
        // written.
        QTest::newRow("heading levels") << "###### 六\n####### 七" << "六\n####### 七";
        QTest::newRow("emphasis") << "_斜_ 与 ***粗斜***" << "斜 与 粗斜";
        // A star with nothing to close it is not emphasis and must survive.
        QTest::newRow("lone star") << "a * b" << "a * b";
        QTest::newRow("quote") << "> 引用" << "引用";
        QTest::newRow("lists") << "- 一\n* 二\n+ 三\n12. 四" << "一\n二\n三\n四";
        // Only the fence and backtick marks go; the code between them stays, as does the blank
        // before x.
        QTest::newRow("code") << "```\ncode\n``` `x`" << "code\n x";
        QTest::newRow("rule") << "上\n---\n下" << "上\n下";
        // Table rows are dropped whole, cells included, along with the separator row.
        QTest::newRow("table") << "| a | b |\n|---|:-:|\n正文" << "正文";
        QTest::newRow("empty link text") << "[](x)后" << "后";
    }
    void stripMarkdown() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(Screen::stripMarkdown(text), plain);
    }

    void previewCut() {
        // 99 characters and one emoji: 100 code points but 101 QChars, since the emoji takes a
        // surrogate pair. It must pass uncut, which shows that the limit counts code points and
        // that no pair is split.
        const QString hundred = QString(99, QChar(u'字')) + QString::fromUcs4(U"\U0001F33E");
        QCOMPARE(Screen::preview(hundred), hundred);
        QCOMPARE(Screen::preview(hundred + QStringLiteral("多")), hundred + QStringLiteral("..."));
        // A text of megabytes is read as far as its detail shows: 4 MiB of links that never close
        // (which the syntax pattern would scan to the end from each bracket) is read at once.
        const QString brackets = QStringLiteral("[a](").repeated(1024 * 1024);
        // "[a](" has 4 characters, so 25 of them fill the 100 exactly before the dots.
        QCOMPARE(Screen::preview(brackets), QStringLiteral("[a](").repeated(25) + QStringLiteral("..."));
    }

    // 45 notices at 20 a page make three pages, so page 2 is the one with both arrows enabled.
    void pagesAndArrows() {
        for (qint64 id = 1; id <= 45; ++id)
            _server->state().addSystemNotification(notice(id, "2024-03-01T00:00:00"));
        open();
        QTRY_VERIFY(loaded());
        QCOMPARE(cardCount(), 20);
        // Attached after the first load, the tester watches the model through the page changes and
        // refreshes that follow and fails the test if rows are changed without the proper signals.
        QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(visible<QLabel>("totalLabel")->text(), QStringLiteral("共 45 条"));
        QCOMPARE(visible<QLabel>("pageLabel")->text(), QStringLiteral("1 / 3"));
        QVERIFY(!visible<QToolButton>("previousPage")->isEnabled());
        QTest::mouseClick(visible<QToolButton>("nextPage"), Qt::LeftButton);
        // The label may be away while a page loads, and QTRY_COMPARE evaluates this over and over,
        // so a missing label has to count as an empty text.
        QTRY_COMPARE(visible<QLabel>("pageLabel") ? visible<QLabel>("pageLabel")->text() : QString(), QStringLiteral("2 / 3"));
        QVERIFY(visible<QToolButton>("previousPage")->isEnabled());
        QVERIFY(visible<QToolButton>("nextPage")->isEnabled());
        QCOMPARE(_server->requestsTo("GET", kHistory).last().rawQuery, QStringLiteral("page=2&page_size=20"));
        // Page 1 held notices 1 to 20, so page 2 begins with 21.
        QCOMPARE(titles().first(), QStringLiteral("通知21"));

        // F5 is the refresh: page 1 again.
        _screen->setFocus();
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(visible<QLabel>("pageLabel") ? visible<QLabel>("pageLabel")->text() : QString(), QStringLiteral("1 / 3"));
        QTest::mouseClick(visible<QToolButton>("refreshButton"), Qt::LeftButton);
        // Four requests: the opening, the next page, F5 and the refresh button.
        QTRY_COMPARE(historyGets(), 4);
    }

    // Each reply is scripted right before the load that is to receive it. Between them they cover
    // a reply with missing fields, a last page and an empty one.
    void pageShapes() {
        // "total" 0 with items: no total line; no "total_pages": no page row.
        _server->script("GET", kHistory, FakeReply::ok(page({notice(1, nullptr)}, 0, nullptr, nullptr)));
        open();
        QTRY_VERIFY(loaded());
        QCOMPARE(cardCount(), 1);
        // A total of 0 beside an actual notice can't be right, so the line is hidden instead of
        // saying "共 0 条".
        QVERIFY(!visible("totalLabel"));
        QVERIFY(!visible("pageRow"));
        // The last of two pages: only the previous arrow.
        _server->script("GET", kHistory, FakeReply::ok(page({notice(1, nullptr)}, 21, 2, 2)));
        _screen->loadNotifications(2);
        QTRY_VERIFY(visible("pageRow"));
        QVERIFY(visible<QToolButton>("previousPage")->isEnabled());
        QVERIFY(!visible<QToolButton>("nextPage")->isEnabled());
        // An empty page: the bell and "暂无通知".
        _server->script("GET", kHistory, FakeReply::ok(page({}, 0, 1, 1)));
        _screen->loadNotifications(1);
        QTRY_VERIFY(visible("emptyState"));
    }

    void failedAndOverlappingLoads() {
        _server->script("GET", kHistory, FakeReply::ok(page({notice(1, nullptr), notice(2, nullptr)}, 2, 1, 1)));
        open();
        QTRY_COMPARE(titles(), (QStringList{"通知1", "通知2"}));
        // Two errors for one load: a 500 is asked for once more before the load gives up. With the
        // opening's request that makes the 3 awaited below.
        _server->script("GET", kHistory, FakeReply::error(500, QStringLiteral("坏了")), 2);
        // Has to exist before the load, so that the failure message is logged while it listens.
        LogCapture log;
        _screen->loadNotifications(1);
        QTRY_COMPARE(historyGets(), 3);
        QTRY_VERIFY(loaded());
        // A failed reload keeps the page that was already there and reports in a bar, not in a
        // snack bar. Compare the failed first load, which has nothing to keep.
        QCOMPARE(titles(), (QStringList{"通知1", "通知2"}));
        QVERIFY(!SnackBar::current(_shell->window.get()));
        QVERIFY(log.contains(QStringLiteral("获取系统通知历史失败: ")));
        QCOMPARE(visible<LoadFailureBar>("loadFailureBar")->textLabel()->text(), QStringLiteral("获取系统通知历史失败: 坏了"));

        // Two loads at once: the later one is shown even when the earlier answers last.
        _server->script("GET", kHistory, FakeReply::ok(page({notice(7, nullptr)}, 1, 1, 1)));
        // Replies are handed out in the order scripted: the first load gets notice 7, which is
        // held back, and the second gets notice 8.
        _server->script("GET", kHistory, FakeReply::ok(page({notice(8, nullptr)}, 1, 1, 1)));
        _server->fault("GET", kHistory, FakeFault::heldBack());
        _screen->loadNotifications(1);
        // The first request must have reached the server before the second load starts; otherwise
        // the two could swap replies. It is the fourth, after the opening and the two errors.
        QTRY_COMPARE(historyGets(), 4);
        _screen->loadNotifications(1);
        QTRY_COMPARE(titles(), QStringList{"通知8"});
        // The slow earlier answer lands now.
        _server->releaseHeld();
        // Waits for the late answer to come in, then lets its queued events run. Only then does an
        // unchanged list prove that the answer was discarded.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        QCOMPARE(titles(), QStringList{"通知8"});
    }

    // A first page that does not come shows why, with "重试", in place of the list: never the bell
    // and "暂无通知". "重试" once the server answers again shows the page.
    void failedFirstLoadShowsTheFailure_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("text");
        // The same failure in two forms: an HTTP error, and a 200 whose envelope says success is
        // false. Both must show the server's own message.
        QTest::newRow("server error") << 500 << QStringLiteral(R"({"success":false,"message":"坏了"})")
                                      << QStringLiteral("获取系统通知历史失败: 坏了");
        QTest::newRow("refusing envelope") << 200 << QStringLiteral(R"({"success":false,"message":"无权查看"})")
                                           << QStringLiteral("获取系统通知历史失败: 无权查看");
    }
    void failedFirstLoadShowsTheFailure() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, text);
        _server->script("GET", kHistory, FakeReply::json(status, FakeJson::parse(body.toStdString())), -1);
        open();
        QTRY_VERIFY(loaded());
        auto *failed = visible<LoadStateView>("loadFailedState");
        QVERIFY(failed);
        QCOMPARE(failed->errorLabel()->text(), text);
        // The empty state would claim that there are no notices, and the bar belongs to a list
        // that is already on show. Neither fits a first load that failed.
        QVERIFY(!visible("emptyState"));
        QVERIFY(!visible("loadFailureBar"));

        // The refusal has to be removed before the good page is scripted, so that the retry meets
        // the good one.
        _server->clearScripts();
        _server->script("GET", kHistory, FakeReply::ok(page({notice(1, nullptr)}, 1, 1, 1)));
        QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(titles(), QStringList{"通知1"});
        QVERIFY(!visible("loadFailedState"));
        QCOMPARE(visible<QLabel>("totalLabel")->text(), QStringLiteral("共 1 条"));
    }

    void sortToggle() {
        // Given in an order that is not by time, so the default order and the sorted one can be
        // told apart.
        _server->script("GET", kHistory,
                        FakeReply::ok(page({notice(1, "2024-01-01T00:00:00"), notice(2, nullptr), notice(3, "2024-03-01T00:00:00")}, 3, 1, 1)));
        open();
        QTRY_COMPARE(titles(), (QStringList{"通知1", "通知2", "通知3"}));
        auto *toggle = visible<QToolButton>("sortToggle");
        QCOMPARE(toggle->toolTip(), QStringLiteral("当前: 默认排序"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // Newest first; 2 has no publish time and sorts by its creation time.
        QTRY_COMPARE(titles(), (QStringList{"通知3", "通知1", "通知2"}));
        QCOMPARE(toggle->toolTip(), QStringLiteral("当前: 按时间排序"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The second click brings back the order of the server, so sorting must not lose it.
        QTRY_COMPARE(titles(), (QStringList{"通知1", "通知2", "通知3"}));
        // One request for the whole test: the toggle reorders the notices already loaded and asks
        // the server for nothing.
        QCOMPARE(historyGets(), 1);
    }

    // Opening an unread notice does three things, each checked here: it tells the server, takes
    // the notice out of the pop-up queue and clears the unread mark on the card. A notice already
    // read only opens.
    void openingMarksRead() {
        _server->state().addSystemNotification(notice(1, "2024-03-05T09:58:30Z"));
        _server->state().addSystemNotification(notice(2, nullptr));
        _server->state().users.first().systemNotificationsRead.insert(2); // the one user's mark
        open();
        QTRY_COMPARE(cardCount(), 2);
        // Published at 09:58:30 against a clock of 10:00:00: 90 seconds, shown as one minute.
        QCOMPARE(cardTime(0), QStringLiteral("1分钟前"));
        // 1 also waits in the pop-up queue (with no screen to show on, only 9 left it).
        FakeJson first = notice(9, nullptr);
        first["priority"] = "urgent";
        SystemNotificationPopup::showNotificationQueue(nullptr, {SystemNotification::fromJson(first),
                                                                 SystemNotification::fromJson(notice(1, nullptr))});
        // The queue is static and not part of this screen, so the test makes sure that notice 1 is
        // waiting there before the click is to remove it.
        QCOMPARE(SystemNotificationPopup::pendingQueue().size(), 1);

        QVERIFY(unread(0));
        clickCard(0);
        // The request is sent while the detail page is already opening, so it has to be awaited.
        QTRY_COMPARE(_server->requestsTo("POST", "/api/system-notifications/1/read").size(), 1);
        QVERIFY(SystemNotificationPopup::pendingQueue().isEmpty());
        auto *detail = qobject_cast<_NotificationDetailPage *>(_shell->navigator->top());
        QVERIFY(detail);
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("detailTitle"))->text(), QStringLiteral("通知1"));
        _shell->navigator->pop();
        QTRY_COMPARE(cardCount(), 2);
        // The card is read again after the return to the list: the mark must be gone without a
        // refresh by the user.
        QVERIFY(!unread(0));

        // A read one sends nothing.
        clickCard(1);
        QVERIFY(qobject_cast<_NotificationDetailPage *>(_shell->navigator->top()));
        // Whatever the click sent has been answered.
        QCoreApplication::processEvents();
        // The check for no request means something only once anything the click might have started
        // is over.
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(SystemNotificationService::requestsInFlight(), 0);
        QCOMPARE(_server->requestsTo("POST", "/api/system-notifications/2/read").size(), 0);
        // Still the one from the first card: going back and opening another notice repeats
        // nothing.
        QCOMPARE(_server->requestsTo("POST", "/api/system-notifications/1/read").size(), 1);
    }

    // These pages are pushed straight onto a shell of the test's own, without the history screen.
    // Three kinds of target behave differently: a route is pushed on top, a link leaves the app
    // and the page stays, and a tab replaces the whole stack.
    void detailActions() {
        FakeJson nav = notice(1, "2024-03-05T01:30:00");
        nav["action_type"] = "navigate";
        // Written without a slash, yet it must lead to "/help" in the stack below.
        nav["action_value"] = "help";
        nav["tags"] = FakeJson::array({"新功能", "帮助"});
        FakeJson link = notice(2, nullptr);
        link["action_type"] = "link";
        link["action_value"] = "https://example.cn/x";
        StubShell shell;
        auto *page = new _NotificationDetailPage(SystemNotification::fromJson(nav));
        shell.navigator->push(page);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("detailTime"))->text(), QStringLiteral("2024-03-05 09:30"));
        auto *action = page->findChild<QPushButton *>(QStringLiteral("detailActionButton"));
        QCOMPARE(action->text(), QStringLiteral("前往查看"));
        QTest::mouseClick(action, Qt::LeftButton);
        // The detail page stays under the new one, so going back returns to it.
        QTRY_COMPARE(shell.stack(), (QStringList{"/home", "notificationDetailPage", "/help"}));

        // Takes https addresses while it exists, so the click is recorded and no browser opens. It
        // must be there before the click.
        UrlCatcher catcher({"https"});
        auto *linkPage = new _NotificationDetailPage(SystemNotification::fromJson(link));
        shell.navigator->push(linkPage);
        QCOMPARE(linkPage->findChild<QPushButton *>(QStringLiteral("detailActionButton"))->text(), QStringLiteral("打开链接"));
        QTest::mouseClick(linkPage->findChild<QPushButton *>(QStringLiteral("detailActionButton")), Qt::LeftButton);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://example.cn/x")});
        QCOMPARE(shell.navigator->top(), linkPage);

        // A tab target replaces the stack, the detail page with it.
        FakeJson tab = notice(3, nullptr);
        tab["action_type"] = "navigate";
        tab["action_value"] = "/personal-center";
        shell.navigator->push(new _NotificationDetailPage(SystemNotification::fromJson(tab)));
        QTest::mouseClick(shell.navigator->top()->findChild<QPushButton *>(QStringLiteral("detailActionButton")), Qt::LeftButton);
        QTRY_COMPARE(shell.stack(), QStringList{"/personal-center-tab"});
    }

    // The screen is popped while its request is still out, so the answer must find nothing left to
    // update and do no harm.
    void closedMidLoad() {
        FakeReply slow = FakeReply::ok(page({notice(1, nullptr)}, 1, 1, 1));
        // Long enough for the pop to come first, since open() does not wait for the load.
        slow.delayMs = 150;
        _server->script("GET", kHistory, slow);
        open();
        _shell->navigator->pop();
        QTRY_VERIFY(!_screen);
        // The answer lands on a screen that is gone.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // The closed screen did not ask again.
        QCOMPARE(historyGets(), 1);
    }
};

QTEST_MAIN(TstSystemNotificationScreen)
#include "tst_system_notification_screen.moc"
