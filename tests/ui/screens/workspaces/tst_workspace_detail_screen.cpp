// The workspace detail screen against the fake server and a real local file: header, switch,
// overview charts, the members card with its poll and permission check, and the owner's and
// members' actions (edit, delete, leave). Switching, editing, deleting and leaving follow the
// suite's server, with workspaces and memberships made through the API.
#include "database/database_helper.h"
#include "repositories/local_workspace_table.h"
#include "save_outcomes.h"
#include "screens/workspaces/workspace_detail_screen.h"
#include "screens/workspaces/workspace_form_dialogs.h"
#include "screens/workspaces/workspace_member_model.h"
#include "screens/workspaces/workspace_members_screen.h"
#include "screens/workspaces/workspace_overview_charts.h"
#include "services/preferences.h"
#include "widgets/fields/text_field_with_counter.h"
#include "widgets/lists/load_state_view.h"
#include "workspace_screen_fixture.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "type_text.h"

using namespace std::chrono_literals;

namespace {
// One entry of a scripted online-status answer. A member for whom no entry is put in the answer is
// expected to read as offline.
FakeJson onlineState(qint64 userId, bool online) {
    FakeJson s = FakeJson::object();
    s["user_id"] = userId;
    s["online"] = online;
    return s;
}
} // namespace

// Each test prepares the server or the local file first, then opens the screen with open(), which
// waits for its loads, and reads the result from named child widgets, the snack bar and the
// request log. State changed on the server after open() reaches the screen only with a later
// request.
class TstWorkspaceDetailScreen : public QObject {
    Q_OBJECT
    WorkspaceScreenFixture f;
    // The outer optional is empty while the screen opened last is still up. Once it has closed,
    // the inner one holds what it closed with, so a close with true compares equal to an optional
    // holding QVariant(true).
    std::optional<std::optional<QVariant>> _closed;
    // Holds the task that fills _closed. open() replaces it for each new screen.
    std::optional<QCoro::Task<>> _watch;

    // Stays suspended until the page closes. It is static and gets the target as a pointer, so the
    // optional pointed to must outlive the wait; here it is a member of the test object.
    static QCoro::Task<> watch(Navigator *navigator, QWidget *page, std::optional<std::optional<QVariant>> *closed) {
        *closed = co_await navigator->pushForResult(page);
    }
    // The fixture's workspaces have ids of their own: a local row, else the server's workspace.
    Workspace workspaceOf(qint64 id) {
        // Asks the local file first: a row with this id makes the target local, and without one
        // the server is asked. An id held by both would therefore be read as the local workspace.
        const bool local = !queryNow(QStringLiteral("SELECT id FROM workspaces WHERE id = ?"), {id}).isEmpty();
        return await(WorkspaceRepository().getWorkspace(WorkspaceTarget{id, local}));
    }
    // The default poll of one hour keeps ticks out of a test's run, so request counts move with
    // the loads and actions of the test itself. A test of the poll passes a short interval
    // instead.
    WorkspaceDetailScreen *open(const Workspace &w, std::chrono::milliseconds poll = 1h) {
        auto *screen = new WorkspaceDetailScreen(w, nullptr, poll);
        // Cleared before the new page is pushed, so the result of a screen opened earlier in the
        // same test is not taken for this one's.
        _closed.reset();
        // A QCoro task starts running at once, so the page is handed to the navigator here and the
        // wait below watches a screen that has begun its work.
        _watch.emplace(watch(f.navigator, screen, &_closed));
        // The owner's actions follow the signed-in user's answer, which may come after the rest.
        (void)QTest::qWaitFor(
            [screen] { return !screen->isLoading() && !screen->isOverviewLoading() && !screen->isAskingOwner(); },
            kPatientWaitMs);
        // The outcome of the wait is dropped: a load that outlasts the limit does not fail here
        // but in the checks of the calling test.
        return screen;
    }
    // Reads the workspace before the screen exists. A test that makes this read fail on purpose
    // has to fetch the workspace earlier and use the other overload.
    WorkspaceDetailScreen *open(qint64 id, std::chrono::milliseconds poll = 1h) { return open(workspaceOf(id), poll); }
    // isVisibleTo() asks whether the widget would show if the screen did, so the window itself
    // need not be visible. A name without a widget also gives false, so names here must match the
    // screen's object names.
    static bool shown(WorkspaceDetailScreen *s, const char *name) {
        auto *w = s->findChild<QWidget *>(name);
        return w && w->isVisibleTo(s);
    }
    // Looks for a label first and then for a button, since some badges are labels and others can
    // be pressed. One of the two must exist under the name, because the button is used without a
    // null check.
    static QString text(WorkspaceDetailScreen *s, const char *name) {
        if (auto *label = s->findChild<QLabel *>(name))
            return label->text();
        return s->findChild<QPushButton *>(name)->text();
    }
    // Goes through the model row by row, so comparing the list checks the order of the members as
    // well as their names.
    static QStringList memberNames(WorkspaceDetailScreen *s) {
        QStringList out;
        for (int r = 0; r < s->memberModel()->rowCount(); ++r)
            out << s->memberModel()->index(r).data().toString();
        return out;
    }
    static QTimer *pollTimer(WorkspaceDetailScreen *s) { return s->findChild<QTimer *>("onlinePollTimer"); }
    // A running total for this workspace, fed by each screen that is open on it. Tests take a
    // value first and compare later ones with it.
    int statusHits(qint64 id) { return f.requests("GET", QStringLiteral("/api/workspaces/%1/members/online-status").arg(id)); }
    // Confirms the password dialog over `s` with `password`.
    PasswordConfirmDialog *passwordDialog(WorkspaceDetailScreen *s) {
        // Waits for the dialog and hands it back; typing the password and pressing confirm are
        // left to the caller.
        PasswordConfirmDialog *d = nullptr;
        // On failure QTRY_VERIFY leaves the enclosing function with a plain return, which does not
        // compile where a pointer is returned. The void lambda takes that return; after a time-out
        // the failure is recorded and the result is null.
        [&] { QTRY_VERIFY((d = s->window()->findChild<PasswordConfirmDialog *>())); }();
        return d;
    }
    // Fires the action itself without opening its menu, so it also works while the button of that
    // menu is hidden. deleteOfAnotherUsersCloudWorkspace() relies on this.
    void trigger(WorkspaceDetailScreen *s, const char *menu, const char *action) {
        s->findChild<QMenu *>(menu)->findChild<QAction *>(action)->trigger();
    }
    // A second user's id and that user a member of `ws` with `role`.
    qint64 addMember(qint64 ws, const QString &name, const QString &role) {
        // Written straight into the fake server's state, not through a request, so it adds nothing
        // to the request counts. Call it before open() if the first load is to show the member.
        const qint64 id = f.addUser(name);
        f.state().addMember(ws, id, role);
        return id;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() {
        // The fixture is taken down while the watching task is still held; the task is dropped
        // after that.
        f.tearDown();
        _watch.reset();
    }

    // A local workspace without rows: both groups empty; no members card, member badge, role
    // badge or "共享", even when the row says it is shared.
    void localWorkspaceWithoutRows() {
        const qint64 id = f.addLocal(QStringLiteral("本地账本"));
        // The flag is set by SQL in the table itself, which gives a local row that claims to be
        // shared.
        auto job = [id](Db &d) { d.exec(QStringLiteral("UPDATE workspaces SET is_shared = 1 WHERE id = ?"), {id}); };
        await(DatabaseHelper::instance().run(job));
        WorkspaceDetailScreen *s = open(id);
        // Proves that the flag reached the screen. Without this the missing "共享" badge below could
        // come from a flag that was never read.
        QVERIFY(s->workspace().is_shared);
        QStringList titles;
        for (QLabel *l : s->findChildren<QLabel *>("groupTitle"))
            titles << l->text();
        QCOMPARE(titles, (QStringList{"实体 (0)", "记录 (0)"}));
        // One "no data" label for each of the two groups.
        QCOMPARE(s->findChildren<QLabel *>("noData").size(), qsizetype(2));
        for (const char *part : {"membersCard", "memberBadge", "roleBadge", "sharedPill"})
            QVERIFY2(!shown(s, part), part);
        QCOMPARE(text(s, "storageBadge"), QStringLiteral("本地"));
        // The counts of a local workspace must not be asked from the server, even though one is
        // there to answer.
        QCOMPARE(f.requests("GET", QStringLiteral("/api/workspaces/%1/overview").arg(id)), 0);
        QVERIFY(shown(s, "editButton")); // the local owner
    }

    // The cloud overview from the server: slices above 0 in order, labels by threshold, legend
    // in palette order.
    void cloudOverviewCharts() {
        const qint64 id = f.addCloud(QStringLiteral("云端账本"));
        // Entities add up to 1 + 12 = 13. Products are 1/13, about 7.7 %, and employees 12/13,
        // about 92.3 %, which places one slice on each side of the label threshold and rounds to
        // "92%". The records hold 3 sales alone.
        FakeJson counts = FakeJson::object();
        counts["products"] = 1;
        counts["employees"] = 12;
        counts["sales"] = 3;
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/overview").arg(id), FakeReply::ok(counts));
        WorkspaceDetailScreen *s = open(id);
        QWidget *entities = s->findChild<QWidget *>("entityGroup");
        QCOMPARE(entities->findChild<QLabel *>("groupTitle")->text(), QStringLiteral("实体 (13)"));
        auto *series = qobject_cast<QPieSeries *>(entities->findChild<QChartView *>("chartView")->chart()->series().first());
        // Two slices for the two entity counts above 0; kinds that the answer leaves out get no
        // slice.
        QCOMPARE(series->count(), 2);
        QVERIFY(!series->slices()[0]->isLabelVisible());
        QVERIFY(series->slices()[1]->isLabelVisible());
        QCOMPARE(series->slices()[1]->label(), QStringLiteral("92%"));
        QStringList legend;
        QList<QColor> colours;
        for (QLabel *l : entities->findChildren<QLabel *>("legendEntry")) {
            // Text and colour are read from dynamic properties of the legend label, so the check
            // does not depend on how the entry is drawn.
            legend << l->property("legendText").toString();
            colours << l->property("legendColour").value<QColor>();
        }
        QCOMPARE(legend, (QStringList{"产品 1", "员工 12"}));
        // The two entries take the first two palette colours in order, and the first slice must
        // have the colour of its legend entry, or the legend would point to the wrong part of the
        // pie.
        QCOMPARE(colours, (QList<QColor>{WorkspaceOverviewCharts::entityPalette()[0], WorkspaceOverviewCharts::entityPalette()[1]}));
        QCOMPARE(series->slices()[0]->color(), colours[0]);
        QWidget *records = s->findChild<QWidget *>("recordGroup");
        QCOMPARE(records->findChild<QLabel *>("groupTitle")->text(), QStringLiteral("记录 (3)"));
    }

    // A failing overview says why, with "重试", in its card only; a failing reload keeps the
    // given workspace and says so. "重试" once the server answers again draws the charts.
    void failuresStayInTheirPlace() {
        const qint64 id = f.addCloud(QStringLiteral("服务器上的名字"));
        // Fetched before the failures are scripted, since the same path is about to answer with an
        // error.
        Workspace given = workspaceOf(id);
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/overview").arg(id), FakeReply::error(500, QStringLiteral("概览出错")), -1);
        f.server().script("GET", QStringLiteral("/api/workspaces/%1").arg(id), FakeReply::error(500, QStringLiteral("详情出错")), -1);
        // Differs from the name the server holds, so the header shows which of the two the screen
        // used once the reload has failed.
        given.name = QStringLiteral("给定的名字");
        WorkspaceDetailScreen *s = open(given);
        QVERIFY(shown(s, "overviewFailed"));
        QCOMPARE(f.snackText(), QStringLiteral("加载 Workspace 详情失败: 详情出错"));
        QCOMPARE(text(s, "workspaceName"), QStringLiteral("给定的名字"));
        // The member list has no failure scripted: the card still comes up with the owner as its
        // one member.
        QVERIFY(shown(s, "membersCard"));
        QCOMPARE(s->memberCount(), 1);
        auto *failed = s->findChild<LoadStateView *>(QStringLiteral("overviewFailed"));
        QCOMPARE(failed->errorLabel()->text(), QStringLiteral("加载概览失败: 概览出错"));

        // With the scripts gone the fake answers from its own state again, so the press on "重试"
        // can succeed.
        f.server().clearScripts();
        QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!shown(s, "overviewFailed"));
        QTRY_VERIFY(s->findChild<WorkspaceOverviewCharts *>());
        QVERIFY(s->findChild<WorkspaceOverviewCharts *>()->isVisibleTo(s));
    }

    // A member list that does not come says why, with "重试", in the card: never "暂无成员" for a
    // workspace that has its owner at least. "重试" once the server answers again lists them.
    void failedMemberListShowsTheFailure() {
        const qint64 id = f.addCloud(QStringLiteral("云账本"));
        const QString members = QStringLiteral("/api/workspaces/%1/members").arg(id);
        f.server().script("GET", members, FakeReply::error(500, QStringLiteral("成员表坏了")), -1);
        WorkspaceDetailScreen *s = open(id);
        // Waited for, not compared at once: open() does not look at the state of the members card.
        QTRY_VERIFY(shown(s, "membersFailed"));
        auto *failed = s->findChild<LoadStateView *>(QStringLiteral("membersFailed"));
        QCOMPARE(failed->errorLabel()->text(), QStringLiteral("获取成员列表失败: 成员表坏了"));
        // The failure and the empty text must not stand together: an empty list would tell the
        // user something the server never said.
        QVERIFY(!shown(s, "noMembers"));

        f.server().clearScripts();
        QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
        // One member, the owner, comes in with the second attempt, and the list takes the place of
        // the failure.
        QTRY_COMPARE(s->memberCount(), 1);
        QVERIFY(!shown(s, "membersFailed"));
        QVERIFY(shown(s, "memberList"));
    }

    // Without an update time a tap on the time changes nothing; the member badge toggles.
    void headerToggles() {
        const qint64 id = f.addCloud(QStringLiteral("合伙账本"));
        addMember(id, QStringLiteral("bob"), QStringLiteral("editor"));
        addMember(id, QStringLiteral("carol"), QStringLiteral("viewer"));
        f.state().workspaces[id]["updated_at"] = nullptr;
        // The stamp has no zone and is read as UTC: 02:30 is shown as 10:30, so the expected text
        // holds for a local time eight hours ahead of UTC.
        f.state().workspaces[id]["created_at"] = "2024-05-01 02:30:00";
        WorkspaceDetailScreen *s = open(id);
        QCOMPARE(text(s, "timeButton"), QStringLiteral("创建时间: 2024-05-01 10:30:00"));
        QTest::mouseClick(s->findChild<QPushButton *>("timeButton"), Qt::LeftButton);
        // The same text as before the press: with no update time there is nothing to switch to.
        QCOMPARE(text(s, "timeButton"), QStringLiteral("创建时间: 2024-05-01 10:30:00"));
        // Three are the owner, bob and carol. The badge is waited for because its number comes
        // from the member list.
        QTRY_COMPARE(text(s, "memberBadge"), QStringLiteral("3 名成员"));
        QTest::mouseClick(s->findChild<QPushButton *>("memberBadge"), Qt::LeftButton);
        // The first press turns the count into the id and the second brings the count back.
        QCOMPARE(text(s, "memberBadge"), QStringLiteral("ID: %1").arg(id));
        QTest::mouseClick(s->findChild<QPushButton *>("memberBadge"), Qt::LeftButton);
        QCOMPARE(text(s, "memberBadge"), QStringLiteral("3 名成员"));
        f.state().workspaces[id]["updated_at"] = "2024-06-01T00:00:00Z";
    }

    // "切换到该 Workspace": the preferences, the snack bar, closed with true; absent when the
    // workspace is the current one, present for a local one of the same id.
    void switchToIt() {
        f.followSuiteServer();
        const qint64 id = f.makeCloud(QStringLiteral("云端账本"));
        // The current workspace gets the same id but the storage type "local". The button must
        // still show for the cloud one, so the screen has to compare the type along with the id.
        ApiService::instance().setWorkspaceId(id, QStringLiteral("同号本地"), QStringLiteral("local"));
        WorkspaceDetailScreen *s = open(id);
        QVERIFY(shown(s, "switchButton"));
        QTest::mouseClick(s->findChild<QPushButton *>("switchButton"), Qt::LeftButton);
        QTRY_VERIFY(_closed.has_value());
        QCOMPARE(*_closed, std::optional<QVariant>(QVariant(true)));
        QCOMPARE(f.snackText(), QStringLiteral("已切换到 Workspace: 云端账本"));
        // The id was the same before the switch, so the storage type and the name are what prove
        // that it was stored.
        QCOMPARE(ApiService::instance().getWorkspaceStorageType(), std::optional<QString>("server"));
        QCOMPARE(ApiService::instance().getCachedWorkspaceName(), std::optional<QString>("云端账本"));
        // Opened once more after the switch, the same workspace is now the current one and offers
        // no button.
        WorkspaceDetailScreen *again = open(id);
        QVERIFY(!shown(again, "switchButton"));
    }

    // Members by role then name; the signed-in user tagged; a member without a state offline.
    void membersCard() {
        const qint64 id = f.addCloud(QStringLiteral("合伙账本"));
        // The five members have five different roles, so the role alone settles the order: Al
        // comes last as "guest", a role outside the usual four, although the alphabet would put
        // him first.
        const qint64 bob = addMember(id, QStringLiteral("Bob"), QStringLiteral("admin"));
        addMember(id, QStringLiteral("amy"), QStringLiteral("viewer"));
        addMember(id, QStringLiteral("Cy"), QStringLiteral("editor"));
        addMember(id, QStringLiteral("Al"), QStringLiteral("guest"));
        // The answer names Bob alone. Cy, in row 2, has no entry and must read as offline.
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/members/online-status").arg(id),
                          FakeReply::ok(FakeJson::array({onlineState(bob, true)})), -1);
        WorkspaceDetailScreen *s = open(id);
        QTRY_COMPARE(memberNames(s), (QStringList{"alice", "Bob", "Cy", "amy", "Al"}));
        WorkspaceMemberModel *m = s->memberModel();
        QVERIFY(m->index(0).data(WorkspaceMemberModel::IsCurrentUserRole).toBool());
        QVERIFY(!m->index(1).data(WorkspaceMemberModel::IsCurrentUserRole).toBool());
        QCOMPARE(m->index(1).data(WorkspaceMemberModel::OnlineTextRole).toString(), QStringLiteral("在线"));
        QCOMPARE(m->index(2).data(WorkspaceMemberModel::OnlineTextRole).toString(), QStringLiteral("离线"));
        // A role without a translation is shown as the server sent it.
        QCOMPARE(m->index(4).data(WorkspaceMemberModel::RoleNameRole).toString(), QStringLiteral("guest"));
        QCOMPARE(text(s, "roleBadge"), QStringLiteral("拥有者"));
        QVERIFY(shown(s, "manageMembersButton"));
        QVERIFY(shown(s, "editButton"));
        // The owner gets no menu for leaving; the editing and managing buttons are there instead.
        QVERIFY(!shown(s, "memberMenuButton"));
    }

    // The signed-in owner with a device whose heartbeat the server holds: the server's own
    // presence answer says online, and so does the owner's row.
    void signedInOwnerOnline() {
        const qint64 id = f.addCloud(QStringLiteral("合伙账本"));
        addMember(id, QStringLiteral("Bob"), QStringLiteral("admin"));
        // No status answer is scripted here. The fake works it out from its devices, and this one
        // belongs to the signed-in user with a heartbeat of this moment. Bob has no device and so
        // stays offline.
        f.state().devices.insert(QStringLiteral("pc-1"), FakeDevice{f.userId(), QStringLiteral("pc-1"), QStringLiteral("windows"),
                                                                    QStringLiteral("门店电脑"), QDateTime::currentDateTime()});
        WorkspaceDetailScreen *s = open(id);
        QTRY_COMPARE(memberNames(s), (QStringList{"alice", "Bob"}));
        // Three steps to a settled row: the status request has arrived, no work is in flight any
        // more, and the events still queued have been handled. Reading the model sooner could
        // catch it before the answer.
        QTRY_VERIFY(statusHits(id) >= 1);
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
        WorkspaceMemberModel *m = s->memberModel();
        QVERIFY(m->index(0).data(WorkspaceMemberModel::IsCurrentUserRole).toBool());
        QCOMPARE(m->index(0).data(WorkspaceMemberModel::OnlineTextRole).toString(), QStringLiteral("在线"));
        QCOMPARE(m->index(1).data(WorkspaceMemberModel::OnlineTextRole).toString(), QStringLiteral("离线"));
        // What the user reads: the online badge at the row's right end is painted in the theme's
        // primary colour for the owner, in grey for Bob.
        QListView *list = s->memberList();
        // The highlight colour of the list's palette stands for the theme's primary colour in the
        // pixel check.
        const QColor primary = list->palette().color(QPalette::Highlight);
        // The picture is in device pixels while visualRect() gives logical ones, hence the factor
        // below: at a ratio of 2 the logical pixel 100 is read at 200.
        const QImage painted = list->viewport()->grab().toImage();
        // Looks through the last 90 logical pixels of the row and is content with one exact match.
        // The rest of the row is left out, so primary colour painted further left does not count
        // as the badge.
        const auto badgeHasPrimary = [&](int row) {
            const QRect rect = list->visualRect(m->index(row));
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = std::max(rect.left(), rect.right() - 90); x <= rect.right(); ++x)
                    if (painted.pixelColor(x * painted.devicePixelRatio(), y * painted.devicePixelRatio()) == primary)
                        return true;
            return false;
        };
        QVERIFY(badgeHasPrimary(0));
        QVERIFY(!badgeHasPrimary(1));
    }

    // What the user's role shows: the badge, "管理成员" and "退出".
    void roleDecidesTheControls_data() {
        QTest::addColumn<QString>("role"); // "" : not in the member list
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("manage");
        QTest::newRow("admin") << "admin" << "管理员" << true;
        QTest::newRow("editor") << "editor" << "编辑者" << false;
        QTest::newRow("viewer") << "viewer" << "查看者" << false;
        // An empty role makes the test script a member list without the signed-in user.
        QTest::newRow("not listed") << "" << "" << false;
    }
    void roleDecidesTheControls() {
        QFETCH(QString, role);
        QFETCH(QString, badge);
        QFETCH(bool, manage);
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        const qint64 id = f.addCloud(QStringLiteral("鲍勃的账本"), bob);
        // Even in the "not listed" case the user is a viewer in the fake's state; it is the
        // scripted list that leaves the user out. The workspace itself is still answered from that
        // state.
        f.state().addMember(id, f.userId(), role.isEmpty() ? QStringLiteral("viewer") : role);
        if (role.isEmpty())
            f.server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(id),
                              FakeReply::ok(FakeJson::array({memberJson(bob, "bob", "owner")})), -1);
        WorkspaceDetailScreen *s = open(id);
        QCOMPARE(shown(s, "roleBadge"), !role.isEmpty());
        if (!role.isEmpty())
            QCOMPARE(text(s, "roleBadge"), badge);
        QCOMPARE(shown(s, "manageMembersButton"), manage);
        // Whoever is listed may leave, so the menu follows the presence of a role and not its
        // rank.
        QCOMPARE(shown(s, "memberMenuButton"), !role.isEmpty());
        QVERIFY(!shown(s, "editButton"));
        QVERIFY(!shown(s, "ownerMenuButton"));
        // One row when the scripted list names bob alone, otherwise bob and the signed-in user.
        QCOMPARE(s->memberModel()->rowCount(), role.isEmpty() ? 1 : 2);
        // The mark for the current user must agree with the user id in each row, which also covers
        // the list without the user: there no row may carry it.
        for (int r = 0; r < s->memberModel()->rowCount(); ++r)
            QCOMPARE(s->memberModel()->index(r).data(WorkspaceMemberModel::IsCurrentUserRole).toBool(),
                     s->memberModel()->memberAt(r).userId == f.userId());
    }

    // An admin demoted elsewhere is refused with the button already gone; when allowed the
    // members screen opens, and closing it reloads the workspace, the role and the members.
    void membersManagementIsCheckedAgain() {
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        const qint64 id = f.addCloud(QStringLiteral("鲍勃的账本"), bob);
        f.state().addMember(id, f.userId(), QStringLiteral("admin"));
        WorkspaceDetailScreen *s = open(id);
        // The button's presence comes from the role loaded at opening; pressing it has the role
        // checked again.
        QVERIFY(shown(s, "manageMembersButton"));
        QTest::mouseClick(s->findChild<QPushButton *>("manageMembersButton"), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<WorkspaceMembersScreen *>(f.navigator->top()));
        // The members screen's own loads have ended before the counts are taken.
        QTRY_VERIFY(!static_cast<WorkspaceMembersScreen *>(f.navigator->top())->isLoading());
        // Both totals are taken only when nothing is on its way, or a late request of the opening
        // would be counted as part of the reload.
        QVERIFY(waitForNoWorkInFlight());
        const int reloads = f.requests("GET", QStringLiteral("/api/workspaces/%1").arg(id));
        const int memberLoads = f.requests("GET", QStringLiteral("/api/workspaces/%1/members").arg(id));
        f.navigator->pop();
        // The workspace is fetched exactly once more after the pop. For the members a higher total
        // is enough, so further reads of that list do not fail the test.
        QTRY_COMPARE(f.requests("GET", QStringLiteral("/api/workspaces/%1").arg(id)), reloads + 1);
        QTRY_VERIFY(f.requests("GET", QStringLiteral("/api/workspaces/%1/members").arg(id)) > memberLoads);

        // Changed on the server alone: the screen still has the admin's button, which is the state
        // the check at the press is there for.
        f.state().membership(id, f.userId()).role = QStringLiteral("editor");
        QTest::mouseClick(s->findChild<QPushButton *>("manageMembersButton"), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("无权限管理成员"));
        // The refusal also updates the screen: the button goes and the badge shows the new role
        // without the page being opened again.
        QVERIFY(!shown(s, "manageMembersButton"));
        QCOMPARE(text(s, "roleBadge"), QStringLiteral("编辑者"));
        QCOMPARE(f.navigator->top(), s);
    }

    // A member list that cannot be read is no refusal: the user reads why the check failed.
    void membersManagementCheckThatFailedSaysWhy() {
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        const qint64 id = f.addCloud(QStringLiteral("鲍勃的账本"), bob);
        f.state().addMember(id, f.userId(), QStringLiteral("admin"));
        WorkspaceDetailScreen *s = open(id);
        QVERIFY(shown(s, "manageMembersButton"));
        // Set after the screen has loaded, so the button is there and the failure hits the check
        // at the press.
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(id),
                          FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        QTest::mouseClick(s->findChild<QPushButton *>("manageMembersButton"), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("检查权限失败: 服务器内部错误"));
        // The members screen must not open on an unanswered check, so the detail screen is still
        // on top.
        QCOMPARE(f.navigator->top(), s);
    }

    // Each member load fetches the states twice in a row, then once per tick with one owner
    // check each; a failed fetch keeps the states and the poll; closing stops it.
    void memberStatusPoll() {
        const qint64 id = f.addCloud(QStringLiteral("合伙账本"));
        const qint64 bob = addMember(id, QStringLiteral("bob"), QStringLiteral("editor"));
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/members/online-status").arg(id),
                          FakeReply::ok(FakeJson::array({onlineState(bob, true)})), -1);
        WorkspaceDetailScreen *slow = open(id);
        // Two fetches follow the member load. The count is taken again once all is quiet, to show
        // that no third one comes before a tick.
        QTRY_COMPARE(statusHits(id), 2);
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(statusHits(id), 2);
        QVERIFY(slow->isPolling());
        // The next fetch waits for the hour's tick.
        QVERIFY(pollTimer(slow)->remainingTimeAsDuration() > 59min);
        QPointer<WorkspaceDetailScreen> first(slow);
        f.navigator->pop();
        // The first screen has to be gone before the second opens: both work on the same id and
        // their requests would run together in statusHits().
        QTRY_VERIFY(!first);
        QVERIFY(waitForNoWorkInFlight());

        WorkspaceDetailScreen *s = open(id, 150ms);
        QTRY_VERIFY(s->isPolling());
        QTRY_COMPARE(s->memberModel()->index(1).data(WorkspaceMemberModel::OnlineTextRole).toString(), QStringLiteral("在线"));
        // One owner check per answered tick (a tick at each end of the window may fall out).
        const int hits = statusHits(id);
        const int me = f.requests("GET", QStringLiteral("/api/auth/me"));
        // Three further fetches at 150 ms each give enough ticks to compare the two totals.
        QTRY_VERIFY(statusHits(id) >= hits + 3);
        QVERIFY(waitForNoWorkInFlight());
        const int ticks = statusHits(id) - hits;
        QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
        // Compares owner checks with ticks and allows a gap of 2. With 4 ticks, for example, 2 to
        // 6 checks pass. An exact match would depend on where in a tick the two totals were read.
        QVERIFY2(qAbs(f.requests("GET", QStringLiteral("/api/auth/me")) - me - ticks) <= 2,
                 qPrintable(QStringLiteral("%1 checks for %2 ticks").arg(f.requests("GET", QStringLiteral("/api/auth/me")) - me).arg(ticks)));
        f.server().clearScripts();
        // The standing script is cleared first so that these errors are what the next fetches get.
        // The reply is set for two requests, after which the fake answers from its own state.
        f.server().script("GET", QStringLiteral("/api/workspaces/%1/members/online-status").arg(id), FakeReply::error(500, QStringLiteral("出错")), 2);
        const int failing = statusHits(id);
        QTRY_VERIFY(statusHits(id) >= failing + 2);
        // Read after the two failing fetches: bob keeps the state of the last good answer and does
        // not fall back to offline.
        QCOMPARE(s->memberModel()->index(1).data(WorkspaceMemberModel::OnlineTextRole).toString(), QStringLiteral("在线"));
        // Two fetches beyond the failing ones show that the timer kept ticking through the errors.
        QTRY_VERIFY(statusHits(id) >= failing + 4);
        QVERIFY(s->isPolling());
        // Closing takes the poll's timer with the screen; nothing asks after that.
        QPointer<QTimer> poll(pollTimer(s));
        QPointer<WorkspaceDetailScreen> closing(s);
        f.navigator->pop();
        QTRY_VERIFY(!closing);
        QVERIFY(!poll);
        QVERIFY(waitForNoWorkInFlight());
        // Taken when nothing is in flight; the total must then stay the same, as no timer is left
        // to raise it.
        const int after = statusHits(id);
        QCoreApplication::processEvents();
        QCOMPARE(statusHits(id), after);
    }

    // Edit: an emptied description is sent as "" and is gone after the reload; a blank name
    // keeps the dialog; ten Chinese characters fit the name, an eleventh is not taken.
    void editWorkspace() {
        f.followSuiteServer();
        const qint64 id = f.makeCloud(QStringLiteral("旧名字"), QStringLiteral("旧的描述"));
        WorkspaceDetailScreen *s = open(id);
        QCOMPARE(text(s, "workspaceDescription"), QStringLiteral("旧的描述"));
        QTest::mouseClick(s->findChild<QToolButton *>("editButton"), Qt::LeftButton);
        WorkspaceEditDialog *d = nullptr;
        QTRY_VERIFY((d = s->window()->findChild<WorkspaceEditDialog *>()));
        d->fields().name->setText(QString());
        // Typed key by key, since setText() would not show what happens to the last character of
        // real input. Eleven characters go in and ten remain.
        typeText(d->fields().name->editor(), QStringLiteral("一二三四五六七八九十十"));
        QCOMPARE(d->fields().name->text(), QStringLiteral("一二三四五六七八九十"));
        // Two spaces count as a blank name: the user is told and the dialog stays.
        d->fields().name->setText(QStringLiteral("  "));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.snackText(), QStringLiteral("请输入 Workspace 名称"));
        QVERIFY(d->isVisible());
        // The spaces at both ends are there to be trimmed: the body below holds the name without
        // them.
        d->fields().name->setText(QStringLiteral(" 新名字 "));
        d->fields().description->setText(QString());
        // Pressed twice in a row: the second press meets a save already under way and must not
        // send another PUT, which the count of one confirms.
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("更新 Workspace 成功"));
        // The suite's server need not be the fake, and the log of requests belongs to the fake, so
        // this part runs there alone.
        if (f.onFake("one PUT and its body, from the fake's request log")) {
            const QList<FakeRequest> puts = f.server().requestsTo("PUT", QStringLiteral("/api/workspaces/%1").arg(id));
            QCOMPARE(puts.size(), qsizetype(1));
            // The emptied description must be in the body as "". Leaving the key out would not
            // tell the server to clear the old text.
            QCOMPARE(QString::fromStdString(puts.first().json().dump()), QStringLiteral(R"({"name":"新名字","description":""})"));
        }
        // Read from the server again, so this checks what was stored and not just what the screen
        // shows. A description that is missing and one that is empty are both accepted.
        const Workspace stored = workspaceOf(id);
        QCOMPARE(stored.name, QStringLiteral("新名字"));
        QVERIFY(stored.description.value_or(QString()).isEmpty());
        QCOMPARE(text(s, "workspaceName"), QStringLiteral("新名字"));
        QVERIFY(!shown(s, "workspaceDescription"));
        QTRY_VERIFY(s->findChild<QToolButton *>("editButton")->isEnabled());
    }

    // Passwords go as typed; blanks keep the dialog; cancelling sends nothing. Leave sends
    // DELETE .../members/{own id} with the password.
    void passwordsGoAsTyped_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("delete") << false;
        QTest::newRow("leave") << true;
    }
    void passwordsGoAsTyped() {
        QFETCH(bool, leave);
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        // Leaving needs a workspace owned by someone else, so bob owns it and the signed-in user
        // joins as editor; for deleting, the signed-in user is the owner.
        const qint64 id = leave ? f.addCloud(QStringLiteral("鲍勃的账本"), bob) : f.addCloud(QStringLiteral("我的账本"));
        if (leave)
            f.state().addMember(id, f.userId(), QStringLiteral("editor"));
        // Leaving is a DELETE on the user's own membership, while deleting is a POST to a path of
        // its own. Both carry the password in the body.
        const QByteArray method = leave ? "DELETE" : "POST";
        const QString path = leave ? QStringLiteral("/api/workspaces/%1/members/%2").arg(id).arg(f.userId())
                                   : QStringLiteral("/api/workspaces/%1/delete").arg(id);
        const char *menu = leave ? "memberMenu" : "ownerMenu";
        const char *action = leave ? "leave" : "delete";
        WorkspaceDetailScreen *s = open(id);
        QVERIFY(shown(s, leave ? "memberMenuButton" : "ownerMenuButton"));
        trigger(s, menu, action);
        PasswordConfirmDialog *d = passwordDialog(s);
        // The first dialog must be gone before the action is triggered again, or passwordDialog()
        // could find the old one.
        QPointer<PasswordConfirmDialog> cancelled(d);
        d->reject();
        // The action has ended once its dialog is gone.
        QTRY_VERIFY(!cancelled);
        QVERIFY(waitForNoWorkInFlight());
        // Cancelling is silent. That it sent nothing shows further down, where the count after the
        // second round is exactly 1.
        QCOMPARE(f.snackText(), QString());
        trigger(s, menu, action);
        d = passwordDialog(s);
        QCOMPARE(d->windowTitle(), leave ? QStringLiteral("退出 Workspace") : QStringLiteral("删除 Workspace"));
        QVERIFY(d->findChild<QLabel *>("dialogContent")->text().contains(leave ? QStringLiteral("鲍勃的账本") : QStringLiteral("我的账本")));
        typeText(d->passwordField(), QStringLiteral("   "));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.snackText(), QStringLiteral("请输入密码"));
        QVERIFY(d->isVisible());
        // The spaces belong to the password and must arrive unchanged, unlike those around a
        // workspace name, which are cut off.
        d->passwordField()->setText(QStringLiteral(" pw "));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.requests(method, path), 1);
        QCOMPARE(QString::fromStdString(f.server().requestsTo(method, path).first().json()["password"].get<std::string>()), QStringLiteral(" pw "));
        // The fake refuses this password, so the action fails and the screen stays open.
        QTRY_VERIFY(f.snackText().startsWith(leave ? QStringLiteral("退出 Workspace 失败: ") : QStringLiteral("删除 Workspace 失败: ")));
        QCOMPARE(f.navigator->top(), s);
        // For deletion this makes sure that no request to leave went out along with it.
        QCOMPARE(f.requests("DELETE", QStringLiteral("/api/workspaces/%1/members/%2").arg(id).arg(f.userId())), leave ? 1 : 0);
    }

    // Edit, delete and leave on their way: "保存中...", "删除中..." or "退出中...", both buttons
    // off, Escape ignored. A failure (500) shows the action's failure text and keeps the dialog
    // with what was typed; confirming again sends the same body, and the action ends as it does.
    // An edit whose answer is lost closes the dialog, reloads and says so.
    void dialogsHeldUntilTheirSaveEnds_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("outcome");
        // The lost answer is tried for the edit alone; the other two actions run with the outcomes
        // named in their rows.
        for (const char *outcome : {"slow", "500", "dropped"})
            QTest::addRow("edit, %s", outcome) << QStringLiteral("edit") << QString::fromLatin1(outcome);
        for (const char *outcome : {"slow", "500"})
            QTest::addRow("delete, %s", outcome) << QStringLiteral("delete") << QString::fromLatin1(outcome);
        QTest::newRow("leave, 500") << QStringLiteral("leave") << QStringLiteral("500");
    }
    void dialogsHeldUntilTheirSaveEnds() {
        QFETCH(QString, action);
        QFETCH(QString, outcome);
        const bool edit = action == QLatin1String("edit");
        const bool leave = action == QLatin1String("leave");
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        const qint64 id = leave ? f.addCloud(QStringLiteral("鲍勃的账本"), bob) : f.addCloud(QStringLiteral("我的账本"));
        if (leave)
            f.state().addMember(id, f.userId(), QStringLiteral("editor"));
        const QByteArray method = edit ? "PUT" : leave ? "DELETE" : "POST";
        const QString path = edit    ? QStringLiteral("/api/workspaces/%1").arg(id)
                             : leave ? QStringLiteral("/api/workspaces/%1/members/%2").arg(id).arg(f.userId())
                                     : QStringLiteral("/api/workspaces/%1/delete").arg(id);
        WorkspaceDetailScreen *s = open(id);
        FormDialog *d = nullptr;
        if (edit) {
            QTest::mouseClick(s->findChild<QToolButton *>("editButton"), Qt::LeftButton);
            WorkspaceEditDialog *form = nullptr;
            QTRY_VERIFY((form = s->window()->findChild<WorkspaceEditDialog *>()));
            form->fields().name->setText(QStringLiteral("新名字"));
            form->fields().description->setText(QStringLiteral("新的描述"));
            d = form;
        } else {
            trigger(s, leave ? "memberMenu" : "ownerMenu", leave ? "leave" : "delete");
            PasswordConfirmDialog *form = passwordDialog(s);
            form->passwordField()->setText(QStringLiteral("secret"));
            d = form;
        }
        // Tells later whether the dialog still exists; the plain pointer must not be used once
        // this one is null.
        QPointer<FormDialog> held(d);
        // Kept before the press, because the button's text changes during the save and has to come
        // back after a failure.
        const QString idle = d->confirmButton()->text();
        // The outcome has to be in place before the press, as the request leaves with it.
        scriptSaveOutcome(f.server(), method, path, outcome);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        expectDialogSaveOnItsWay(d, d->confirmButton(), d->cancelButton(),
                                 edit ? QStringLiteral("保存中...") : leave ? QStringLiteral("退出中...") : QStringLiteral("删除中..."));
        // A failed check inside the helper returns from the helper alone. Without this test the
        // run would go on with a dialog in an unknown state.
        if (QTest::currentTestFailed())
            return;
        // The request reached the server and took effect, but its answer did not come back.
        // Sending it again could apply it twice, so the screen reloads instead: the new name
        // appears after one PUT.
        if (outcome == QLatin1String("dropped")) {
            QTRY_COMPARE(f.snackText(), QStringLiteral("连接在请求发出后中断，无法确定操作是否成功，已重新加载列表"));
            QTRY_VERIFY(!held);
            // The reload shows what the server holds.
            QTRY_COMPARE(text(s, "workspaceName"), QStringLiteral("新名字"));
            QCOMPARE(f.requests(method, path), 1);
            return;
        }
        if (outcome == QLatin1String("500")) {
            const QString failure = edit ? QStringLiteral("更新 Workspace 失败: ") : leave ? QStringLiteral("退出 Workspace 失败: ")
                                                                                   : QStringLiteral("删除 Workspace 失败: ");
            QTRY_COMPARE(f.snackText(), failure + QStringLiteral("服务器内部错误"));
            // The dialog is still up with its idle text and both buttons on, so the user can try
            // again without typing anything anew.
            QVERIFY(held && d->isVisible());
            QCOMPARE(d->confirmButton()->text(), idle);
            QVERIFY(d->confirmButton()->isEnabled());
            QVERIFY(d->cancelButton()->isEnabled());
            if (edit) {
                auto *form = static_cast<WorkspaceEditDialog *>(d);
                QCOMPARE(form->fields().name->text(), QStringLiteral("新名字"));
                QCOMPARE(form->fields().description->text(), QStringLiteral("新的描述"));
                // The header must not run ahead of the server: a refused edit leaves the old name
                // there.
                QCOMPARE(text(s, "workspaceName"), QStringLiteral("我的账本"));
            } else {
                QCOMPARE(static_cast<PasswordConfirmDialog *>(d)->passwordField()->text(), QStringLiteral("secret"));
            }
            // A failed delete or leave must not close the page, so no result has been handed over
            // yet.
            QVERIFY(!_closed.has_value());
            // The scripted error is used up by now, so this second attempt gets the fake's normal
            // answer.
            QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        }
        QTRY_VERIFY(!held);
        if (edit) {
            QTRY_COMPARE(f.snackText(), QStringLiteral("更新 Workspace 成功"));
            QCOMPARE(text(s, "workspaceName"), QStringLiteral("新名字"));
        } else {
            QTRY_VERIFY(_closed.has_value());
            QCOMPARE(*_closed, std::optional<QVariant>(QVariant(true)));
            QCOMPARE(f.snackText(), leave ? QStringLiteral("已退出 Workspace") : QStringLiteral("删除 Workspace 成功"));
        }
        const QList<FakeRequest> sent = f.server().requestsTo(method, path);
        // After a 500 there are two requests, the refused one and the repeat, and their bodies
        // must be equal. A slow save gives one, which shows that the presses made meanwhile sent
        // nothing.
        QCOMPARE(sent.size(), qsizetype(outcome == QLatin1String("500") ? 2 : 1));
        QCOMPARE(sent.last().body, sent.first().body);
    }

    // Deleting or leaving the current workspace forgets it and closes with true; another one
    // leaves the current workspace alone.
    void deleteAndLeaveClearOnlyTheirOwnWorkspace_data() {
        QTest::addColumn<bool>("leave");
        QTest::addColumn<bool>("current");
        QTest::newRow("delete current") << false << true;
        QTest::newRow("delete another") << false << false;
        QTest::newRow("leave current") << true << true;
    }
    void deleteAndLeaveClearOnlyTheirOwnWorkspace() {
        QFETCH(bool, leave);
        QFETCH(bool, current);
        f.followSuiteServer();
        const qint64 id = leave ? f.env->workspaceWithRole(QStringLiteral("editor"), QStringLiteral("鲍勃的账本"))
                                : f.makeCloud(QStringLiteral("我的账本"));
        const qint64 other = f.makeCloud(QStringLiteral("别的账本"));
        // Makes either the workspace under test or the other one current. The name is a filler, as
        // the checks below read the id and the storage type.
        ApiService::instance().setWorkspaceId(current ? id : other, QStringLiteral("x"), QStringLiteral("server"));
        WorkspaceDetailScreen *s = open(id);
        trigger(s, leave ? "memberMenu" : "ownerMenu", leave ? "leave" : "delete");
        PasswordConfirmDialog *d = passwordDialog(s);
        d->passwordField()->setText(QStringLiteral("secret"));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(_closed.has_value());
        QCOMPARE(*_closed, std::optional<QVariant>(QVariant(true)));
        QCOMPARE(f.snackText(), leave ? QStringLiteral("已退出 Workspace") : QStringLiteral("删除 Workspace 成功"));
        // Forgotten if it was the one deleted or left, otherwise still the other id. The storage
        // type must go or stay together with the id.
        QCOMPARE(ApiService::instance().getWorkspaceId(), current ? std::nullopt : std::optional<qint64>(other));
        QCOMPARE(ApiService::instance().getWorkspaceStorageType().has_value(), !current);
    }

    // A cloud workspace whose owner is another user: refused before any dialog or request.
    void deleteOfAnotherUsersCloudWorkspace() {
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        const qint64 id = f.addCloud(QStringLiteral("鲍勃的账本"), bob);
        // Admin is the highest role below the owner, so a refusal here shows that ownership
        // decides and not a high role.
        f.state().addMember(id, f.userId(), QStringLiteral("admin"));
        WorkspaceDetailScreen *s = open(id);
        QVERIFY(!shown(s, "ownerMenuButton"));
        // The button is hidden, yet the action is fired directly, so the check inside the action
        // has to do the refusing.
        trigger(s, "ownerMenu", "delete");
        QTRY_COMPARE(f.snackText(), QStringLiteral("只有 Workspace 拥有者可以删除"));
        QVERIFY(!s->window()->findChild<PasswordConfirmDialog *>());
        // Refused on the client: the server never sees a request to delete.
        QCOMPARE(f.requests("POST", QStringLiteral("/api/workspaces/%1/delete").arg(id)), 0);
    }

    // Local workspaces: the server checks the password (a refusal it answered is a wrong
    // password, a time-out is not), only the local owner may delete, and the screen adds no
    // check of its own.
    void localDeletion_data() {
        QTest::addColumn<QString>("refusal"); // "wrong", "timeout", "stranger"
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "wrong" << "删除 Workspace 失败: 密码不正确，无法删除 Workspace";
        QTest::newRow("time-out") << "timeout" << "";
        QTest::newRow("another local user's") << "stranger" << "";
    }
    void localDeletion() {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        qint64 id = 0;
        if (refusal == QLatin1String("stranger")) {
            // The local row is made while bob is signed in, so that it is his; after that alice
            // signs in again and meets a workspace of another local user.
            f.env->signIn(QStringLiteral("bob"), QStringLiteral("secret"));
            id = f.addLocal(QStringLiteral("鲍勃的本地账本"));
            f.env->signIn(QStringLiteral("alice"), QStringLiteral("secret"));
        } else {
            id = f.addLocal(QStringLiteral("本地账本"));
        }
        // The password of a local workspace is checked through the change-password request. An
        // answered refusal of this kind becomes the message about a wrong password, in place of
        // the server's own text.
        if (refusal == QLatin1String("wrong"))
            f.server().script("POST", QStringLiteral("/api/auth/change-password"),
                              FakeReply::error(400, QStringLiteral("原密码错误"), QStringLiteral("INVALID_PASSWORD")));
        // No answer at all: the user must not be told that the password was wrong when nobody has
        // judged it.
        if (refusal == QLatin1String("timeout"))
            f.server().fault("POST", QStringLiteral("/api/auth/change-password"), FakeFault::silence(), -1);
        ApiService::instance().setWorkspaceId(id, QStringLiteral("本地账本"), QStringLiteral("local"));
        // Taken from the table directly and handed to the screen as it is. The row must exist,
        // since the result is dereferenced unchecked.
        const Workspace row = *await(LocalWorkspaceTable::find(id));
        WorkspaceDetailScreen *s = open(row);
        trigger(s, "ownerMenu", "delete");
        PasswordConfirmDialog *d = passwordDialog(s);
        d->passwordField()->setText(QStringLiteral("secret"));
        // The check is the one request of the deletion: a silenced one is waited out under the
        // short limit.
        std::optional<UnansweredRequestLimit> silenced;
        // The short limit is set just before the press and lifted once the failure is shown, so it
        // covers this one request and the waits before and after keep the normal limit.
        if (refusal == QLatin1String("timeout"))
            silenced.emplace();
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(f.snackText().startsWith(QStringLiteral("删除 Workspace 失败: ")));
        silenced.reset();
        // Where no exact message is given, the test only rules out the one about a wrong password.
        if (!message.isEmpty())
            QCOMPARE(f.snackText(), message);
        else
            QVERIFY(!f.snackText().contains(QStringLiteral("密码不正确")));
        QCOMPARE(f.navigator->top(), s);
        QVERIFY(!_closed.has_value());
        // Nothing may be lost in a refused deletion: the row is still in the table and the
        // workspace is still the current one.
        QVERIFY(await(LocalWorkspaceTable::find(id)).has_value());
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(id));
        f.server().clearFaults();
    }

    // One dialog from both screens, cell for cell: admin allowed in the first five rows, the
    // viewer only to read.
    void permissionsTable() {
        const qint64 id = f.addCloud(QStringLiteral("合伙账本"));
        WorkspaceDetailScreen *s = open(id);
        // Opens the table from the given help button and returns its cells row by row, each as its
        // text, a bar and its style sheet. Both screens go through it, so the two lists can be
        // compared as they are.
        auto cells = [this](QWidget *help) {
            QTest::mouseClick(static_cast<QToolButton *>(help), Qt::LeftButton);
            QDialog *dialog = nullptr;
            [&] { QTRY_VERIFY((dialog = f.stack->window()->findChild<QDialog *>("rolePermissionsDialog"))); }();
            QStringList out;
            for (int r = 0; r <= 6; ++r)
                for (int c = 0; c <= 4; ++c) {
                    auto *cell = dialog->findChild<QLabel *>(QStringLiteral("cell_%1_%2").arg(r).arg(c));
                    // A cell without text is drawn in some other way, so its accessible name
                    // stands in for the mark.
                    const QString shown = cell->text().isEmpty() ? cell->accessibleName() : cell->text();
                    out << shown + QLatin1Char('|') + cell->styleSheet();
                }
            // Waiting for the dialog to be destroyed matters for the second call, which would
            // otherwise find this one under the same name.
            QPointer<QDialog> closed(dialog);
            dialog->findChild<QPushButton *>("okButton")->click();
            [&] { QTRY_VERIFY(!closed); }();
            return out;
        };
        const QStringList fromDetail = cells(s->findChild<QToolButton *>("permissionsHelpButton"));
        // Rows 0 to 6 and columns 0 to 4 make 7 * 5 = 35 cells.
        QCOMPARE(fromDetail.size(), qsizetype(35));
        // Finds a cell in the flat list and cuts off the style: row 6, column 2 is entry 6 * 5 + 2
        // = 32.
        auto mark = [&](int r, int c) { return fromDetail[r * 5 + c].section(QLatin1Char('|'), 0, 0); };
        QCOMPARE(mark(0, 2), QStringLiteral("管理员"));
        for (int r = 1; r <= 5; ++r)
            QCOMPARE(mark(r, 2), QStringLiteral("✅"));
        QCOMPARE(mark(6, 0), QStringLiteral("管理设置"));
        // Row 6 is the one permission in the table that an admin lacks; the viewer in column 4 has
        // just the first.
        QCOMPARE(mark(6, 2), QStringLiteral("❌"));
        QCOMPARE(mark(1, 4), QStringLiteral("✅"));
        for (int r = 2; r <= 6; ++r)
            QCOMPARE(mark(r, 4), QStringLiteral("❌"));
        auto *members = new WorkspaceMembersScreen(workspaceOf(id));
        f.navigator->push(members);
        QTRY_VERIFY(!members->isLoading());
        // The comparison includes the style sheets, so a cell coloured differently on the members
        // screen fails too.
        QCOMPARE(cells(members->findChild<QToolButton *>("permissionsHelpButton")), fromDetail);
    }
};

QTEST_MAIN(TstWorkspaceDetailScreen)
#include "tst_workspace_detail_screen.moc"
