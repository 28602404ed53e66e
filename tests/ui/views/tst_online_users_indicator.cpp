// The online-members indicator against the fake server: which presence changes are reported,
// when it polls and when it stays idle, what the chip and the members dialog show; members'
// presence as the suite's server tells it.
#include "notifications/member_presence_changes.h"
#include "notifications/notification_settings_service.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "views/workspaces/online_members_dialog.h"
#include "views/workspaces/online_users_indicator.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QStyle>
#include <QtTest>

#include "widget_events.h"

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {
// "bob+" online, "bob-" offline; ids from the names' first letter, "bob#7" for id 7.
FakeJson members(const QStringList &specs) {
    FakeJson list = FakeJson::array();
    for (const QString &spec : specs) {
        const bool online = spec.endsWith(QLatin1Char('+'));
        QString name = spec.chopped(1);
        qint64 id = name.front().unicode();
        if (name.contains(QLatin1Char('#'))) {
            id = name.section(QLatin1Char('#'), 1).toLongLong();
            name = name.section(QLatin1Char('#'), 0, 0);
        }
        FakeJson m = FakeJson::object();
        m["user_id"] = id;
        m["username"] = name.toStdString();
        m["role"] = "editor";
        m["is_online"] = online;
        m["device_count"] = online ? 1 : 0;
        m["devices"] = FakeJson::array();
        list.push_back(m);
    }
    return list;
}

QList<WorkspaceMemberOnlineDetail> details(const QStringList &specs) {
    QList<WorkspaceMemberOnlineDetail> out;
    for (const auto &m : members(specs))
        out.append(WorkspaceMemberOnlineDetail::fromJson(m));
    return out;
}
} // namespace

class TstOnlineUsersIndicator : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _env;
    std::unique_ptr<QWidget> _window;
    qint64 _workspace = 0;
    QStringList _reports;
    // How many polls the server had when each report was made: read from the fake's log, so
    // left empty against another server.
    QList<int> _pollsAtReport;
    QString _detailsPath;

    FakeBusinessServer &server() { return _env->server(); }
    int polls() { return int(server().requestsTo("GET", _detailsPath).size()); }
    void notePolls() {
        if (_env->hasFakeServer())
            _pollsAtReport << polls();
    }
    OnlineUsersIndicator *make(OnlineUsersIndicator::Intervals intervals) {
        auto *indicator = new OnlineUsersIndicator(
            [this](const QString &n) {
                _reports << QLatin1Char('+') + n;
                notePolls();
            },
            [this](const QString &n) {
                _reports << QLatin1Char('-') + n;
                notePolls();
            },
            _window.get(), intervals);
        indicator->show();
        return indicator;
    }
    // The poll and settings-reload timers of the chip.
    static QList<QPointer<QTimer>> ownTimers(OnlineUsersIndicator *indicator) {
        QList<QPointer<QTimer>> timers;
        for (QTimer *timer : indicator->findChildren<QTimer *>(Qt::FindDirectChildrenOnly))
            timers.append(timer);
        return timers;
    }
    static bool started(OnlineUsersIndicator *indicator) {
        const QList<QPointer<QTimer>> timers = ownTimers(indicator);
        return !timers.isEmpty() && std::all_of(timers.begin(), timers.end(), [](const auto &t) { return t->isActive(); });
    }
    QString chipText(OnlineUsersIndicator *indicator) const {
        return indicator->findChild<QLabel *>("onlineUsersText")->text();
    }
    void answer(const QStringList &specs, int times = 1, int delayMs = 0) {
        FakeReply reply = FakeReply::ok(members(specs));
        reply.delayMs = delayMs;
        server().script("GET", _detailsPath, reply, times);
    }

private slots:
    void init() {
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::OwnFake);
        _workspace = _env->state().addWorkspace(_env->userId(), QStringLiteral("合伙账本"), QStringLiteral("server"))["id"].get<qint64>();
        ApiService::instance().setWorkspaceId(_workspace, QStringLiteral("合伙账本"), QStringLiteral("server"));
        NotificationSettingsService::resetForTests();
        _detailsPath = QStringLiteral("/api/workspaces/%1/members/online-details").arg(_workspace);
        _window = std::make_unique<QWidget>();
        _window->resize(480, 700);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        _reports.clear();
        _pollsAtReport.clear();
    }
    void cleanup() {
        deleteOpenDialogs();
        _window.reset();
        // Dialogs closed above go, and requests still on their way end before the server goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(waitForNoWorkInFlight());
        _env.reset();
    }

    // The comparison alone, case by case.
    void changes_data() {
        QTest::addColumn<QStringList>("previous");
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first load") << QStringList{} << QStringList{"bob+", "carol+"} << QStringList{};
        QTest::newRow("online -> missing") << QStringList{"bob+"} << QStringList{} << QStringList{"-bob"};
        QTest::newRow("online -> offline") << QStringList{"bob+"} << QStringList{"bob-"} << QStringList{"-bob"};
        QTest::newRow("missing -> online") << QStringList{"carol-"} << QStringList{"carol-", "bob+"} << QStringList{"+bob"};
        QTest::newRow("offline -> online") << QStringList{"bob-"} << QStringList{"bob+"} << QStringList{"+bob"};
        QTest::newRow("missing -> offline") << QStringList{"carol-"} << QStringList{"carol-", "bob-"} << QStringList{};
        QTest::newRow("two on, one off, list order")
            << QStringList{"dave+", "carol-", "erin-"} << QStringList{"erin+", "dave-", "carol+"}
            << QStringList{"+erin", "+carol", "-dave"};
        QTest::newRow("own user never") << QStringList{"alice+", "bob-"} << QStringList{"alice-", "bob-"} << QStringList{};
        QTest::newRow("own user coming") << QStringList{"bob-"} << QStringList{"alice+", "bob-"} << QStringList{};
        QTest::newRow("id twice: first place, later record")
            << QStringList{"bob#7+", "carol+"} << QStringList{"carol+", "bob#7+", "robert#7-"} << QStringList{"-bob"};
    }
    void changes() {
        QFETCH(QStringList, previous);
        QFETCH(QStringList, current);
        const MemberPresenceChanges c = detectMemberChanges(details(previous), details(current), QStringLiteral("alice"));
        QStringList got;
        for (const QString &n : c.cameOnline)
            got << QLatin1Char('+') + n;
        for (const QString &n : c.wentOffline)
            got << QLatin1Char('-') + n;
        QTEST(got, "expected");
    }

    // Through the widget: the first load reports nobody, the next one reports the changes in
    // order, and the own user is left out; the poll keeps running.
    void reportsFromPolls() {
        answer({"alice+", "bob+", "carol-", "dave-"});
        answer({"alice-", "dave+", "bob-", "carol+"}, -1);
        OnlineUsersIndicator *indicator = make({50ms, 1h, 1h});
        QTRY_COMPARE(indicator->onlineCount(), 2);
        QTRY_VERIFY(polls() >= 4);
        QCOMPARE(_reports, (QStringList{"+dave", "+carol", "-bob"}));
        QCOMPARE(chipText(indicator), QStringLiteral("成员: 2"));
        QVERIFY(indicator->findChild<QLabel *>("onlineUsersArrow")->isVisible());
        // Placed 8 from the top and the right of the area it is laid over.
        // Clear of the scroll bar that the page beneath may show.
        QCOMPARE(indicator->geometry().right(),
                 _window->width() - 1 - 8 - indicator->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, _window.get()));
        QCOMPARE(indicator->y(), 8);

        // Disposal stops the polling: its timers go with it (a request already on its way may
        // still land).
        const QList<QPointer<QTimer>> timers = ownTimers(indicator);
        QCOMPARE(timers.size(), 2);
        delete indicator;
        for (const QPointer<QTimer> &timer : timers)
            QVERIFY(!timer);
        QVERIFY(waitForNoWorkInFlight());
        const int after = polls();
        QCoreApplication::processEvents();
        QCOMPARE(polls(), after);
    }

    // Members of a shared workspace who send their heartbeats: the chip counts them, one coming
    // online later is reported, and the dialog lists them with their role and device. The
    // workspace, the members and their heartbeats go through the API: this case follows the
    // suite's server.
    void presenceOfMembers() {
        _env.reset(); // its end resets the server client
        _env = std::make_unique<SignedInServer>(QStringLiteral("alice"), QStringLiteral("secret"), TestServer::FromEnvironment);
        // Made afresh with the new server client, as in init(): the old ones keep the dropped one.
        NotificationSettingsService::resetForTests();
        _workspace = _env->makeWorkspace(QStringLiteral("合伙账本"));
        ApiService::instance().setWorkspaceId(_workspace, QStringLiteral("合伙账本"), QStringLiteral("server"));
        const auto heartbeat = [&](const QString &name) {
            Json device = Json::object();
            device["device_id"] = (name + QStringLiteral("-pc")).toStdString();
            device["platform"] = "Windows";
            device["device_name"] = "前台电脑";
            _env->apiAs(name).post(QStringLiteral("/api/users/heartbeat"), device);
        };
        _env->inviteNewMember(_workspace, QStringLiteral("bob"), QStringLiteral("editor"));
        _env->inviteNewMember(_workspace, QStringLiteral("carol"), QStringLiteral("editor"));
        heartbeat(QStringLiteral("bob"));
        OnlineUsersIndicator *indicator = make({50ms, 1h, 1h});
        QTRY_COMPARE(chipText(indicator), QStringLiteral("成员: 1"));
        QVERIFY(_reports.isEmpty()); // the first load reports nobody
        heartbeat(QStringLiteral("carol"));
        const QString carol = _env->nameOf(QStringLiteral("carol"));
        QTRY_COMPARE(_reports, QStringList{QLatin1Char('+') + carol});
        QCOMPARE(chipText(indicator), QStringLiteral("成员: 2"));

        QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
        OnlineMembersDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<OnlineMembersDialog *>()));
        QTRY_COMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("在线成员 (2)"));
        QAbstractItemModel *model = dialog->findChild<QTreeView *>("onlineMemberList")->model();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            names << index.data().toString();
            QCOMPARE(index.data(OnlineMembersDialog::RoleNameRole).toString(), QStringLiteral("编辑者"));
            QCOMPARE(model->rowCount(index), 1);
            QCOMPARE(model->index(0, 0, index).data(OnlineMembersDialog::PlatformTextRole).toString(), QStringLiteral("平台: Windows"));
        }
        names.sort();
        QStringList expected{_env->nameOf(QStringLiteral("bob")), carol};
        expected.sort();
        QCOMPARE(names, expected);
        dialog->reject();
    }

    // A local workspace and no current workspace: no room taken, no timer, no request.
    void idleOutsideServerWorkspaces_data() {
        QTest::addColumn<bool>("local");
        QTest::newRow("local") << true;
        QTest::newRow("none") << false;
    }
    void idleOutsideServerWorkspaces() {
        QFETCH(bool, local);
        if (local)
            ApiService::instance().setWorkspaceId(_workspace + 100, QStringLiteral("本地"), QStringLiteral("local"));
        else
            ApiService::instance().clearWorkspaceId();
        OnlineUsersIndicator *indicator = make({50ms, 50ms, 50ms});
        QTRY_VERIFY(!indicator->isLoading());
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        // Neither the poll nor the settings reload was started.
        const QList<QPointer<QTimer>> timers = ownTimers(indicator);
        QCOMPARE(timers.size(), 2);
        for (const QPointer<QTimer> &timer : timers)
            QVERIFY(!timer->isActive());
        QVERIFY(!indicator->isServerWorkspace());
        QCOMPARE(indicator->size(), QSize(0, 0));
        QCOMPARE(polls(), 0);
        QVERIFY(server().requestsTo("GET", "/api/settings").isEmpty());
    }

    // Chip hidden while the toggle is off, reports still made; on again shows the count at once.
    void toggleHidesChipOnly() {
        QVERIFY(await(NotificationSettingsService::instance().setShowOnlineUsers(false)));
        answer({"bob-"});
        answer({"bob+"}, -1);
        OnlineUsersIndicator *indicator = make({50ms, 1h, 1h});
        QTRY_COMPARE(_reports, QStringList{"+bob"});
        QCOMPARE(indicator->size(), QSize(0, 0));
        QVERIFY(!indicator->findChild<QWidget *>("onlineUsersChip")->isVisible());
        QVERIFY(await(NotificationSettingsService::instance().setShowOnlineUsers(true)));
        QVERIFY(indicator->findChild<QWidget *>("onlineUsersChip")->isVisible());
        QCOMPARE(chipText(indicator), QStringLiteral("成员: 1"));
        QVERIFY(indicator->width() > 0);
    }

    // An all-offline list shows "成员: 0" without the arrow; the chip still opens the dialog,
    // which says nobody is online. A failed first load shows no count and opens nothing: nobody
    // knows who is online; its owner learns why (loadFailure), and a later read shows the count.
    void zeroCount() {
        answer({"alice-", "bob-"}, -1);
        OnlineUsersIndicator *indicator = make({1h, 1h, 1h});
        QTRY_VERIFY(!indicator->isLoading());
        QCOMPARE(chipText(indicator), QStringLiteral("成员: 0"));
        QVERIFY(!indicator->findChild<QLabel *>("onlineUsersArrow")->isVisible());
        QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
        OnlineMembersDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<OnlineMembersDialog *>()));
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("在线成员 (0)"));
        QVERIFY(dialog->findChild<QLabel *>("noOnlineMembers")->isVisible());
    }
    void failedFirstLoadShowsNoCount() {
        server().script("GET", _detailsPath, FakeReply::error(500, QStringLiteral("服务器错误")), -1);
        OnlineUsersIndicator *indicator = make({1h, 1h, 1h});
        QTRY_VERIFY(!indicator->isLoading());
        QCOMPARE(chipText(indicator), QStringLiteral("成员: —"));
        QCOMPARE(indicator->loadFailure(), std::optional<QString>(QStringLiteral("加载在线成员失败: 服务器错误")));
        QVERIFY(!indicator->findChild<QLabel *>("onlineUsersArrow")->isVisible());
        QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
        QCoreApplication::processEvents();
        QVERIFY(!_window->findChild<OnlineMembersDialog *>());

        server().clearScripts();
        answer({"alice+", "bob-"}, -1);
        indicator->reloadMembers();
        QTRY_COMPARE(chipText(indicator), QStringLiteral("成员: 1"));
        QVERIFY(!indicator->loadFailure());
    }

    // Rows of the dialog: own mark, role names and colours, device lines; its refresh reports
    // nothing and leaves the chip alone; closing stops it.
    void membersDialog() {
        FakeJson first = members({"alice+", "bob+", "carol-"});
        first[0]["user_id"] = _env->userId();
        first[0]["role"] = "owner";
        first[1]["role"] = "guest";
        first[1]["devices"] = FakeJson::parse(R"([{"device_name":"前台电脑","platform":"Windows","current_action":"编辑销售单"},
                                                  {"device_name":"手机","platform":"Android"}])");
        first[1]["device_count"] = 2;
        server().script("GET", _detailsPath, FakeReply::ok(first), 1);
        OnlineUsersIndicator *indicator = make({1h, 1h, 50ms});
        QTRY_COMPARE(chipText(indicator), QStringLiteral("成员: 2"));
        // The start-up loads (the own user's id among them) are done once both timers run.
        QTRY_VERIFY(started(indicator));
        answer({"alice+", "bob-", "carol+", "dave+"}, -1);

        QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
        OnlineMembersDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<OnlineMembersDialog *>()));
        QAbstractItemModel *model = dialog->findChild<QTreeView *>("onlineMemberList")->model();
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("在线成员 (2)"));
        QCOMPARE(model->rowCount(), 2);
        const QModelIndex own = model->index(0, 0), guest = model->index(1, 0);
        QCOMPARE(own.data().toString(), QStringLiteral("alice (当前用户)"));
        QCOMPARE(own.data(OnlineMembersDialog::RoleNameRole).toString(), QStringLiteral("拥有者"));
        QCOMPARE(guest.data(OnlineMembersDialog::RoleNameRole).toString(), QStringLiteral("guest"));
        QCOMPARE(WorkspaceRoleLook::colour(QStringLiteral("guest")), WorkspaceRoleLook::colour(QStringLiteral("anything")));
        QCOMPARE(guest.data(OnlineMembersDialog::DeviceCountTextRole).toString(), QStringLiteral("2 个设备"));
        QCOMPARE(model->rowCount(guest), 2);
        QCOMPARE(model->index(0, 0, guest).data(OnlineMembersDialog::PlatformTextRole).toString(), QStringLiteral("平台: Windows"));
        QCOMPARE(model->index(0, 0, guest).data(OnlineMembersDialog::ActionTextRole).toString(), QStringLiteral("操作: 编辑销售单"));
        QCOMPARE(model->index(1, 0, guest).data(OnlineMembersDialog::ActionTextRole).toString(), QString());

        // The dialog's own refresh.
        QTRY_COMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("在线成员 (3)"));
        QVERIFY(_reports.isEmpty());
        QCOMPARE(chipText(indicator), QStringLiteral("成员: 2"));

        // Closed: the dialog goes with its refresh timer; the chip's own poll is an hour away.
        const QPointer<OnlineMembersDialog> closed(dialog);
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closed);
        QVERIFY(waitForNoWorkInFlight());
        const int after = polls();
        QCoreApplication::processEvents();
        QCOMPARE(polls(), after);
    }

    // A refresh makes the rows anew: the list stays scrolled where the user left it, on the same
    // member, open as it was.
    void refreshKeepsThePlace() {
        QStringList crowd;
        for (int i = 1; i <= 30; ++i)
            crowd << QStringLiteral("m%1#%2+").arg(i).arg(1000 + i);
        answer(crowd, -1);
        OnlineUsersIndicator *indicator = make({1h, 1h, 20ms});
        QTRY_COMPARE(chipText(indicator), QStringLiteral("成员: 30"));
        QTest::mouseClick(indicator, Qt::LeftButton, {}, indicator->rect().center());
        OnlineMembersDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<OnlineMembersDialog *>()));
        auto *tree = dialog->findChild<QTreeView *>("onlineMemberList");
        QTRY_VERIFY(tree->verticalScrollBar()->maximum() > 0);
        QAbstractItemModel *model = tree->model();
        tree->setExpanded(model->index(20, 0), true);
        tree->setCurrentIndex(model->index(20, 0));
        tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum() / 2);
        const int scrolled = tree->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);

        // The second request after this point starts only once the first one's answer is shown.
        const int before = polls();
        QTRY_VERIFY(polls() >= before + 2);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
        QVERIFY(tree->isExpanded(model->index(20, 0)));
        QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("m21"));
    }

    // A poll whose answer is late holds the next ticks back: a server that never answers would
    // otherwise collect one more poll every tick. Nothing started behind it, so its answer is
    // the newest and stands; the polls go on after it.
    void latePollHoldsBackTheNextTicks() {
        answer({"bob-"});
        answer({"bob+"}, 1, 400);
        answer({"bob-"}, -1);
        OnlineUsersIndicator *indicator = make({20ms, 1h, 1h});
        QTRY_COMPARE(_reports, (QStringList{"+bob", "-bob"}));
        QCOMPARE(_pollsAtReport.first(), 2); // the first load and the late poll, nothing more
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(indicator->onlineCount(), 0);
    }

    // The settings are read again on their own timer.
    void settingsReloadedPeriodically() {
        answer({"bob-"}, -1);
        make({1h, 50ms, 1h});
        QTRY_VERIFY(server().requestsTo("GET", "/api/settings").size() >= 3);
    }
};

QTEST_MAIN(TstOnlineUsersIndicator)
#include "tst_online_users_indicator.moc"
