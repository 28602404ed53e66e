// The notification bell and the list sheet against the fake server: the badge, the header
// actions and their failure texts, the cards, the three ways to close the sheet, late answers
// and a list of 10,000 notifications; a member's writes read, marked read and cleared on the
// suite's server.
#include "feedback/snack_bar.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "styling/material_colors.h"
#include "views/notifications/notification_list_model.h"
#include "views/notifications/notification_list_sheet.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/notification_icon.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

#include "widget_events.h"

#include <memory>

namespace {
// Runs the notification bell, the list sheet, its model and its card delegate. Most cases put
// notifications into a fake server, open the sheet as a coroutine and wait for a page of its stack
// before they compare labels, buttons and the requests sent. `_closed` counts the close callback
// and `_returned` tells that the awaited sheet has ended. One case uses the suite's server
// instead, and the look of the cards and the long list are checked on the model without a sheet.
// `cleanup` waits for open requests before it takes the window and then the server away.
FakeJson notification(qint64 id, qint64 userId, qint64 workspaceId, bool isNew, const char *patch = "{}") {
    FakeJson n = FakeJson::parse(R"({"operatorUsername":"bob","operationType":"UPDATE","entityType":"product",
        "entityId":5,"entityName":"尿素","operationTime":"2024-05-01 10:00:00","note":null})");
    n["id"] = id;
    n["userId"] = userId;
    n["workspaceId"] = workspaceId;
    n["isNew"] = isNew;
    // Applied last, so a patch can replace the fixed fields as well as the four set from the
    // parameters.
    n.update(FakeJson::parse(patch));
    return n;
}

// Builds the client's own item directly from JSON, for the cases that fill the model without
// asking a server.
NotificationItem item(const char *json) { return NotificationItem::fromJson(Json::parse(json)); }

} // namespace

// One object runs all the cases, so what a case leaves in the members is still there for the next
// one; `init` therefore sets them anew.
class TstNotificationListSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    std::unique_ptr<QWidget> _window;
    // The workspace that the sheet is opened for; seeded notifications carry the same id.
    qint64 _workspace = 0;
    // Counts calls instead of keeping a flag, so that a close callback run twice is noticed.
    int _closed = 0;
    // Turns true only after the awaited sheet has ended, which is later than the moment it
    // disappears from view.
    bool _returned = false;

    FakeBusinessServer &server() { return _env->server(); }
    // Ids run from 1 to `count`, so a case that adds more has to continue after them, as
    // `newestLoadWins` does with id 3 after a seed of 2.
    void seed(int count, bool isNew) {
        for (int i = 0; i < count; ++i)
            _env->state().notifications.append(notification(i + 1, _env->userId(), _workspace, isNew));
    }
    // Null while no sheet exists, which `closeRoutes` uses to check that it is gone. The helpers
    // below dereference the result, so they need an open sheet.
    NotificationListSheet *sheet() const { return _window->findChild<NotificationListSheet *>(); }
    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // sheet can be looked up right after the call, before its notifications have arrived.
    NotificationListSheet *openSheet() {
        // The test object is passed as a parameter and not captured: parameters are copied into
        // the coroutine's frame, while captures would die with the lambda at the end of
        // `openSheet`, long before the coroutine ends.
        auto task = [](TstNotificationListSheet *t) -> QCoro::Task<> {
            co_await showNotificationListSheet(t->_window.get(), [t] { ++t->_closed; }, t->_workspace);
            t->_returned = true;
        };
        // The task runs on its own; its end is watched through `_returned`.
        _running.push_back(task(this));
        return sheet();
    }
    // Keeps the task objects until `cleanup`, so the cases can watch `_returned` without awaiting
    // anything themselves.
    std::vector<QCoro::Task<>> _running;
    // The index as text: 0 until the first answer, 1 for the failure text with its retry button, 2
    // for the empty texts and 3 for the cards.
    QString shownPage() const {
        auto *stack = sheet()->findChild<QStackedWidget *>();
        return QString::number(stack->currentIndex());
    }
    // `isVisible` is also false when a parent is hidden, so a button counts as shown only on a
    // sheet that is itself on screen.
    bool visibleButton(const char *name) const { return sheet()->findChild<QPushButton *>(name)->isVisible(); }
    QString title() const { return sheet()->findChild<QLabel *>("sheetTitle")->text(); }
    // Looks the bar up by the top-level window of the widget, so a case can pass the sheet or
    // anything in it.
    SnackBar *snack(QWidget *over) const { return SnackBar::current(over->window()); }

private slots:
    // Starts a fake server of the case's own with alice signed in. The user must exist before the
    // workspace, which is created under her id.
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::OwnFake);
        _workspace = _env->state().addWorkspace(_env->userId(), QStringLiteral("合伙账本"), QStringLiteral("server"))["id"].get<qint64>();
        _window = std::make_unique<QWidget>();
        // The size matters to the press and drag positions in `closeRoutes`, which also expects a
        // sheet height of 560 in this window.
        _window->resize(480, 800);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _closed = 0;
        _returned = false;
    }
    // The order matters: dialogs close first, then running requests end, then the tasks are
    // dropped, and only then do the window and the server that they used go.
    void cleanup() {
        deleteOpenDialogs();
        // Loads still on their way end before the server goes; the closed sheet is deleted.
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // `processEvents` does not carry out `deleteLater` by itself, so the deferred deletions
        // are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _running.clear();
        _window.reset();
        _env.reset();
    }

    void badge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text"); // "" for no badge
        QTest::addColumn<int>("sideMargin");
        // A single digit gets 6 at the side, longer texts get 4; together with the minimum of 18
        // this keeps a short badge from becoming too narrow.
        QTest::newRow("9") << 9 << "9" << 6;
        QTest::newRow("10") << 10 << "10" << 4;
        QTest::newRow("999") << 999 << "999" << 4;
        // 999 is the last count shown in full; from 1000 on the text is 999+.
        QTest::newRow("1000") << 1000 << "999+" << 4;
        // Zero and a negative count hide the badge. The margin of these rows is not compared,
        // because the case skips the text checks for them.
        QTest::newRow("0") << 0 << "" << 0;
        QTest::newRow("-1") << -1 << "" << 0;
    }
    // The badge text and its side space; presses on the badge reach the bell.
    void badge() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QFETCH(int, sideMargin);
        int taps = 0;
        // The window owns the bell, so it goes in `cleanup`. The callback refers to the local
        // `taps`, which is fine as presses are sent only within this case.
        auto *bell = new NotificationIcon(count, [&taps] { ++taps; }, _window.get());
        bell->show();
        QCOMPARE(bell->toolTip(), QStringLiteral("通知"));
        auto *badge = bell->findChild<QLabel *>("notificationBadge");
        QCOMPARE(badge->isVisible(), !text.isEmpty());
        if (!text.isEmpty()) {
            QCOMPARE(badge->text(), text);
            QCOMPARE(badge->contentsMargins().left(), sideMargin);
            QVERIFY(badge->width() >= 18 && badge->height() >= 18);
            // Clicks at the spot that the badge covers, where a badge that swallowed the press
            // would leave the bell without its tap.
            QTest::mouseClick(bell, Qt::LeftButton, {}, badge->geometry().center());
            QCOMPARE(taps, 1);
        }
        // For the rows with a badge this checks that it also disappears when the count changes
        // later, not just when the bell is created with zero.
        bell->setCount(0);
        QVERIFY(!badge->isVisible());
    }

    // Header actions by list: unread -> both, all read -> "清除" only, empty -> neither and the
    // empty texts.
    void headerActionsFollowTheList_data() {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("markRead");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<QString>("title");
        // The title counts read and unread together: 2 + 1 gives 3. An empty list has no number at
        // all.
        QTest::newRow("unread") << 2 << 1 << true << true << "通知 (3)";
        QTest::newRow("all read") << 0 << 2 << false << true << "通知 (2)";
        QTest::newRow("empty") << 0 << 0 << false << false << "通知";
    }
    void headerActionsFollowTheList() {
        QFETCH(int, unread);
        QFETCH(int, read);
        // The first `unread` entries are new and the rest are read; for 2 and 1 that makes ids 1
        // and 2 new and id 3 read.
        for (int i = 0; i < unread + read; ++i)
            _env->state().notifications.append(notification(i + 1, _env->userId(), _workspace, i < unread));
        NotificationListSheet *s = openSheet();
        QFETCH(QString, title);
        // The fetched column hides the method of the same name, hence `this->`.
        QTRY_COMPARE(this->title(), title);
        // For the empty row the title could match before the answer is there, so the case also
        // waits until the first page has been left.
        QTRY_VERIFY(shownPage() != "0");
        QTEST(visibleButton("markAllReadButton"), "markRead");
        QTEST(visibleButton("clearButton"), "clear");
        if (unread + read == 0) {
            QCOMPARE(shownPage(), QStringLiteral("2"));
            QVERIFY(s->findChild<QLabel *>("emptyText")->isVisible());
            QCOMPARE(s->findChild<QLabel *>("emptyText")->text(), QStringLiteral("暂无消息"));
            QCOMPARE(s->findChild<QLabel *>("emptyHint")->text(), QStringLiteral("其他成员的操作会显示在这里"));
        } else {
            QCOMPARE(s->findChild<QListView *>("notificationList")->model()->rowCount(), unread + read);
        }
    }

    // Another member's writes in a shared workspace come as cards; marked read, then cleared,
    // the server keeps that. The workspace, the member and the writes are made through the API:
    // this case follows the suite's server.
    void membersWritesReadMarkedAndCleared() {
        _env.reset(); // its end resets the server client
        // A separate step after the reset: a plain assignment would create the new server before
        // the old one ends, and that end would then reset the client the new one had just set up.
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        const ApiSeeder alice = _env->apiAs(QStringLiteral("alice"));
        // Replaces the id from `init`, which belonged to the fake server just dropped.
        _workspace = _env->makeWorkspace(QStringLiteral("合伙账本"));
        _env->inviteNewMember(_workspace, QStringLiteral("bob"), QStringLiteral("editor"));
        const ApiSeeder bob = _env->apiAs(QStringLiteral("bob"));
        // Bob's two writes, a creation and then a change of the same customer, are the two
        // notifications that alice should see.
        const qint64 customer = bob.post(QStringLiteral("/api/customers"), Json::parse(R"({"name":"张三"})"), _workspace)["id"].get<qint64>();
        bob.put(QStringLiteral("/api/customers/%1").arg(customer), Json::parse(R"({"name":"张三丰"})"), _workspace);
        // Asks the server as alice and past the sheet, so the counts below show what the server
        // keeps and not what the client displays.
        const auto unread = [&] {
            const Json page = alice.get(QStringLiteral("/api/notifications?limit=100"), _workspace);
            int count = 0;
            for (const Json &n : page.value("notifications", Json::array()))
                count += n.value("isNew", false) ? 1 : 0;
            return count;
        };
        QCOMPARE(unread(), 2);

        NotificationListSheet *s = openSheet();
        QTRY_COMPARE(title(), QStringLiteral("通知 (2)"));
        QTRY_COMPARE(shownPage(), QStringLiteral("3"));
        const QAbstractItemModel *cards = s->findChild<QListView *>("notificationList")->model();
        QStringList sentences;
        for (int row = 0; row < cards->rowCount(); ++row) {
            sentences << cards->index(row, 0).data(NotificationListModel::SentenceRole).toString();
            // Both writes concern one customer, so the two cards show the same id.
            QCOMPARE(cards->index(row, 0).data(NotificationListModel::IdLineRole).toString(), QStringLiteral("ID: %1").arg(customer));
        }
        const QString who = _env->nameOf(QStringLiteral("bob"));
        // Sorted so that the case does not depend on the order of the cards. 修 sorts before 创 by
        // its code, so the change is expected first.
        sentences.sort();
        QCOMPARE(sentences, (QStringList{who + QStringLiteral(" 修改了"), who + QStringLiteral(" 创建了")}));

        QTest::mouseClick(s->findChild<QPushButton *>("markAllReadButton"), Qt::LeftButton);
        QTRY_VERIFY(snack(s));
        QCOMPARE(snack(s)->message(), QStringLiteral("已标记全部已读"));
        // The button disappears once no card is new; the count on the server is read only after
        // that.
        QTRY_VERIFY(!visibleButton("markAllReadButton"));
        QCOMPARE(unread(), 0);

        QTest::mouseClick(s->findChild<QPushButton *>("clearButton"), Qt::LeftButton);
        QDialog *confirm = nullptr;
        // The dialog appears some time after the click, so the lookup is repeated until it is
        // found and visible; the assignment inside the condition keeps the pointer for the next
        // step.
        QTRY_VERIFY((confirm = s->findChild<QDialog *>("clearHistoryDialog")) && confirm->isVisible());
        QTest::mouseClick(confirm->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(shownPage(), QStringLiteral("2"));
        // Reads the list from the server again, since an empty page alone would not show that the
        // notifications are gone there too.
        QVERIFY(alice.get(QStringLiteral("/api/notifications?limit=100"), _workspace).value("notifications", Json::array()).empty());
    }

    void failedLoadOffersRetry() {
        seed(2, true);
        // The scripted reply serves one request: the retry below already gets the real list, and
        // the later failure needs a script of its own.
        server().script("GET", "/api/notifications", FakeReply::error(400, QStringLiteral("请求无效")));
        NotificationListSheet *s = openSheet();
        QTRY_COMPARE(shownPage(), QStringLiteral("1"));
        QCOMPARE(s->findChild<QLabel *>("errorText")->text(), QStringLiteral("加载通知失败: 请求无效"));
        QVERIFY(!s->findChild<QLabel *>("emptyText")->isVisible());
        QTest::mouseClick(s->findChild<QPushButton *>("retryButton"), Qt::LeftButton);
        QTRY_COMPARE(shownPage(), QStringLiteral("3"));
        // Exactly two requests, the failed one and the one from the button: the sheet does not
        // repeat a refused load on its own.
        QCOMPARE(server().requestsTo("GET", "/api/notifications").size(), 2);
        QCOMPARE(title(), QStringLiteral("通知 (2)"));

        // A later failure keeps the cards under the line that says why.
        server().script("GET", "/api/notifications", FakeReply::error(400, QStringLiteral("请求无效")));
        QAction *refresh = s->findChild<QAction *>("refreshAction");
        refresh->trigger();
        QTRY_VERIFY(s->findChild<LoadFailureBar *>()->isVisible());
        // Unlike the first failure, which had nothing to show and took the whole page, this one
        // leaves page 3 and its two cards in place.
        QCOMPARE(shownPage(), QStringLiteral("3"));
        QCOMPARE(s->findChild<LoadFailureBar *>()->textLabel()->text(), QStringLiteral("加载通知失败: 请求无效"));
        QCOMPARE(s->findChild<QListView *>("notificationList")->model()->rowCount(), 2);
    }

    // One POST, one reload, then the plain bar for 1 s.
    void markAllRead() {
        seed(3, true);
        NotificationListSheet *s = openSheet();
        // Waits for the loaded list, because the button is offered only when it holds something
        // unread.
        QTRY_VERIFY(visibleButton("markAllReadButton"));
        QTest::mouseClick(s->findChild<QPushButton *>("markAllReadButton"), Qt::LeftButton);
        QTRY_VERIFY(snack(s));
        QCOMPARE(snack(s)->message(), QStringLiteral("已标记全部已读"));
        QCOMPARE(snack(s)->durationMs(), 1000);
        QCOMPARE(server().requestsTo("POST", "/api/notifications/mark-read").size(), 1);
        // One load from opening the sheet and one after the marking. Both are done by the time the
        // bar shows.
        QCOMPARE(server().requestsTo("GET", "/api/notifications").size(), 2);
        // After the reload the entries are read but still there, so only clearing is offered.
        QVERIFY(!visibleButton("markAllReadButton"));
        QVERIFY(visibleButton("clearButton"));
    }

    // Confirmed: POST, empty content under the old count, the plain bar. Cancelled or dismissed
    // (Escape, a press outside): nothing sent. Refused: the error's text form, list kept. The
    // connection dropped after the request went out: the history may be cleared or not, so the
    // list is read again and the bar says that the outcome is unknown, not that it failed.
    void clearHistory_data() {
        // The column names either the way the dialog is answered or what happens on the server
        // after it was confirmed.
        QTest::addColumn<QString>("answer");
        QTest::newRow("confirm") << "confirm";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("outside") << "outside";
        QTest::newRow("refused") << "refused";
        QTest::newRow("cleared, then dropped") << "cleared, then dropped";
        QTest::newRow("dropped, not cleared") << "dropped, not cleared";
    }
    void clearHistory() {
        QFETCH(QString, answer);
        // Twelve read entries: clearing is offered without anything being unread.
        seed(12, false);
        if (answer == "refused")
            server().script("POST", "/api/notifications/clear", FakeReply::error(403, QStringLiteral("无权清除"), QStringLiteral("FORBIDDEN")));
        // The fault lets the server carry out the clearing and then drops the connection. The
        // script in the next branch answers in place of the server, so there the 12 entries stay.
        if (answer == "cleared, then dropped")
            server().fault("POST", "/api/notifications/clear", FakeFault::dropped());
        if (answer == "dropped, not cleared")
            server().script("POST", "/api/notifications/clear", FakeReply::dropped());
        NotificationListSheet *s = openSheet();
        QTRY_COMPARE(shownPage(), QStringLiteral("3"));
        QTest::mouseClick(s->findChild<QPushButton *>("clearButton"), Qt::LeftButton);
        QDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = s->findChild<QDialog *>("clearHistoryDialog")) && confirm->isVisible());
        QCOMPARE(confirm->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要清除所有历史消息吗？此操作不可恢复。"));
        // The last branch also serves the refused and the dropped rows, which differ from the
        // plain confirmation only in what the server does.
        if (answer == "cancel")
            QTest::mouseClick(confirm->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
        else if (answer == "escape")
            QTest::keyClick(confirm, Qt::Key_Escape);
        else if (answer == "outside")
            QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(5, 40));
        else
            QTest::mouseClick(confirm->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);

        // The empty page comes without a new count, so the title still says 12 although no card is
        // left.
        if (answer == "confirm") {
            QTRY_COMPARE(shownPage(), QStringLiteral("2"));
            QCOMPARE(title(), QStringLiteral("通知 (12)"));
            QVERIFY(!visibleButton("clearButton"));
            QTRY_VERIFY(snack(s));
            QCOMPARE(snack(s)->message(), QStringLiteral("已清除历史消息"));
            QCOMPARE(server().requestsTo("POST", "/api/notifications/clear").size(), 1);
        } else if (answer == "refused") {
            // A clear refusal leaves no doubt about the outcome, so the cards stay and the bar
            // gives the server's reason after the word for failure.
            QTRY_VERIFY(snack(s));
            QCOMPARE(snack(s)->message(), QStringLiteral("清除失败: 无权清除"));
            QCOMPARE(shownPage(), QStringLiteral("3"));
            QCOMPARE(s->findChild<QListView *>("notificationList")->model()->rowCount(), 12);
        } else if (answer.contains("dropped")) {
            QTRY_VERIFY(snack(s));
            QVERIFY2(snack(s)->message().contains(QStringLiteral("无法确定操作是否成功")), qPrintable(snack(s)->message()));
            QVERIFY(!snack(s)->message().contains(QStringLiteral("失败")));
            // The clearing is sent once and not repeated after the drop; the second read of the
            // list is what tells the sheet the actual state.
            QCOMPARE(server().requestsTo("POST", "/api/notifications/clear").size(), 1);
            QCOMPARE(server().requestsTo("GET", "/api/notifications").size(), 2);
            // The reread list decides the page: empty when the server had cleared before the drop,
            // otherwise the 12 cards again.
            const bool cleared = answer == "cleared, then dropped";
            QCOMPARE(shownPage(), cleared ? QStringLiteral("2") : QStringLiteral("3"));
            QCOMPARE(s->findChild<QListView *>("notificationList")->model()->rowCount(), cleared ? 0 : 12);
        } else {
            // Either state will do here: the dialog may already be deleted or may only be hidden
            // and waiting for its deletion.
            QTRY_VERIFY(!s->findChild<QDialog *>("clearHistoryDialog") ||
                        !s->findChild<QDialog *>("clearHistoryDialog")->isVisible());
            // The answer has reached the action, which has let the dialog go; whatever it sent
            // has been answered.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!s->findChild<QDialog *>("clearHistoryDialog"));
            QVERIFY(waitForNoWorkInFlight());
            // Checked only after the wait above, since a request sent late would otherwise be
            // missed.
            QVERIFY(server().requestsTo("POST", "/api/notifications/clear").isEmpty());
            // A press or Escape meant for the dialog must not close the sheet beneath it as well.
            QVERIFY(sheet() && sheet()->isVisible());
        }
    }

    void cardLook_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("idLine");
        QTest::addColumn<QRgb>("operationColour");
        QTest::addColumn<QRgb>("tagColour");
        // The fields shared by the rows, without braces: the helper below joins them with a row's
        // own fields into one object.
        const char *base = R"("id":1,"userId":1,"workspaceId":1,"operatorUsername":"bob","operationTime":"2024-05-01 10:00:00","isNew":false)";
        // Returns Qt Test's row by reference, so the expected columns can be appended to the call.
        auto row = [&](const char *name, const char *fields) -> QTestData & {
            return QTest::newRow(name) << QStringLiteral("{%1,%2}").arg(QLatin1String(base), QLatin1String(fields));
        };
        // The entry has an id, 9, but whole-workspace data shows no id line.
        row("cover workspace data", R"("operationType":"COVER","entityType":"workspace_data","entityId":9)")
            << "bob 覆盖了" << "全域数据" << "" << MaterialColors::purple.rgb(500) << MaterialColors::deepPurple.rgb(500);
        // An unknown operation is put into the sentence as received and coloured grey, instead of
        // being left out.
        row("unknown operation", R"("operationType":"MERGE","entityType":"sale","entityId":4,"entityName":"单1")")
            << "bob MERGE了" << "销售记录" << "ID: 4" << MaterialColors::grey.rgb(500) << MaterialColors::indigo.rgb(500);
        // Without an entity id the line is empty. The tag colour here is shade 700, while the
        // other rows use 500.
        row("create without id", R"("operationType":"CREATE","entityType":"return")")
            << "bob 创建了" << "退货记录" << "" << MaterialColors::green.rgb(500) << MaterialColors::amber.rgb(700);
        // The type is treated like an unknown operation: its raw name becomes the tag, in grey.
        row("delete of unknown type", R"("operationType":"DELETE","entityType":"gadget","entityId":2)")
            << "bob 删除了" << "gadget" << "ID: 2" << MaterialColors::red.rgb(500) << MaterialColors::grey.rgb(500);
        row("update remittance", R"("operationType":"UPDATE","entityType":"remittance","entityId":3)")
            << "bob 修改了" << "汇款记录" << "ID: 3" << MaterialColors::blue.rgb(500) << MaterialColors::pink.rgb(500);
    }
    void cardLook() {
        QFETCH(QString, json);
        NotificationListModel model;
        model.setNotifications({item(json.toUtf8().constData())});
        const QModelIndex index = model.index(0);
        QTEST(index.data(NotificationListModel::SentenceRole).toString(), "sentence");
        QTEST(index.data(NotificationListModel::TagRole).toString(), "tag");
        QTEST(index.data(NotificationListModel::IdLineRole).toString(), "idLine");
        // The colours are chosen from the raw operation and entity type that the model hands out,
        // not from the translated sentence or tag.
        const QString op = index.data(NotificationListModel::OperationRole).toString();
        QTEST(NotificationCardLook::operationColour(op).rgba(), "operationColour");
        QTEST(NotificationCardLook::entityTypeColour(index.data(NotificationListModel::EntityTypeRole).toString()).rgba(),
              "tagColour");
    }

    // Escape, a press outside and a drag down each close the sheet and run onClosed once.
    void closeRoutes_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("escape") << "escape";
        QTest::newRow("outside") << "outside";
        QTest::newRow("drag down") << "drag";
    }
    void closeRoutes() {
        QFETCH(QString, route);
        seed(1, true);
        NotificationListSheet *s = openSheet();
        QTRY_COMPARE(shownPage(), QStringLiteral("3"));
        // The sheet leaves 240 of the window's 800 uncovered, and the outside press at y 50 relies
        // on that.
        QVERIFY(s->height() == 560);
        if (route == "escape") {
            QTest::keyClick(s, Qt::Key_Escape);
        } else if (route == "outside") {
            QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(200, 50));
        } else {
            // The points are in the sheet's coordinates, so 12 starts the drag close to its top
            // edge.
            QPointF at(240, 12);
            sendMouse(s, QEvent::MouseButtonPress, at, Qt::LeftButton);
            at.ry() += 50;
            sendMouse(s, QEvent::MouseMove, at, Qt::LeftButton);
            // Halfway, after 50, the sheet has to be still there; after 100 in all and the release
            // it closes.
            QVERIFY(s->isVisible());
            at.ry() += 50;
            sendMouse(s, QEvent::MouseMove, at, Qt::LeftButton);
            sendMouse(s, QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
        QTRY_VERIFY(_returned);
        // The sheet is gone with its wait, so nothing is left to run onClosed again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sheet());
        // Compared last, after the wait and the deletion, so a second call on the way out would
        // have been counted.
        QCOMPARE(_closed, 1);
    }

    // A load answering after the sheet has closed changes nothing and shows nothing.
    void lateAnswerAfterClose() {
        seed(2, true);
        server().fault("GET", "/api/notifications", FakeFault::slow(300));
        NotificationListSheet *s = openSheet();
        // Waits until the request has reached the server; an Escape before that would close the
        // sheet with no answer on its way.
        QTRY_COMPARE(server().requestsTo("GET", "/api/notifications").size(), 1);
        QTest::keyClick(s, Qt::Key_Escape);
        QTRY_VERIFY(_returned);
        // The held-back answer arrives after the close.
        QVERIFY(waitForNoWorkInFlight());
        // Gives whatever the late answer has queued a chance to run before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(_closed, 1);
        QVERIFY(!SnackBar::current(_window.get()));
    }

    // Only the load started last is applied: a slow first load is dropped.
    void newestLoadWins() {
        seed(2, true);
        // Holds the first answer until it is released below, so the order of the two answers is
        // fixed and does not depend on timing.
        server().fault("GET", "/api/notifications", FakeFault::heldBack());
        NotificationListSheet *s = openSheet();
        QTRY_COMPARE(server().requestsTo("GET", "/api/notifications").size(), 1);
        // Added between the two loads so that the newer one can be told by its count: 3 instead of
        // the 2 seeded.
        _env->state().notifications.append(notification(3, _env->userId(), _workspace, true));
        s->findChild<QAction *>("refreshAction")->trigger();
        QTRY_COMPARE(title(), QStringLiteral("通知 (3)"));
        // The slow first answer lands after the second.
        server().releaseHeld();
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // The same text as before the release: had the first answer been applied on arrival, it
        // would have replaced the newer list.
        QCOMPARE(title(), QStringLiteral("通知 (3)"));
        QCOMPARE(s->findChild<QListView *>("notificationList")->model()->rowCount(), 3);
    }

    // 10,000 cards in one view through the delegate: no widget per card, scrolling to the end.
    void tenThousandCards() {
        QList<NotificationItem> items;
        // The entries are identical, ids included, since only their number matters here. Each has
        // a change so that the cards are not the smallest possible.
        for (int i = 0; i < 10000; ++i)
            items.append(item(R"({"id":1,"userId":1,"workspaceId":1,"operatorUsername":"bob","operationType":"UPDATE",
                "entityType":"product","entityId":5,"entityName":"尿素","operationTime":"2024-05-01 10:00:00","isNew":true,
                "changes":{"price":{"old":1,"new":2}}})"));
        NotificationListModel model;
        // Attached before the model is filled, so the tester also watches the change from empty to
        // 10,000 rows and reports a broken model rule as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setNotifications(items);
        // A local with a parent: it is destroyed at the end of the case, before the window, and
        // takes itself off the window's children. The model is declared earlier and so outlives
        // it.
        QListView view(_window.get());
        // `setItemDelegate` does not take ownership, so the view is given as the parent to delete
        // the delegate.
        view.setItemDelegate(new NotificationCardDelegate(&view));
        view.setModel(&model);
        view.resize(460, 500);
        view.show();
        QCOMPARE(model.rowCount(), 10000);
        view.scrollToBottom();
        // A position above 0 shows that the view has laid out more than it can show and has really
        // moved.
        QVERIFY(view.verticalScrollBar()->value() > 0);
        QVERIFY(view.findChildren<QLabel *>().isEmpty());
    }
};

// Supplies `main` with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstNotificationListSheet)
#include "tst_notification_list_sheet.moc"
