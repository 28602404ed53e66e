// The members screen against the fake server: the list as the server orders it, the menus,
// invitations and their refusals, role changes, removals and joining times in China time
// (run under two zones). Inviting, changing a role and removing follow the suite's server, with
// the workspace and its members made through the API.
#include "save_outcomes.h"
#include "screens/workspaces/workspace_member_model.h"
#include "screens/workspaces/workspace_members_screen.h"
#include "widgets/dialogs/form_dialog.h"
#include "workspace_screen_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Each test drives a real WorkspaceMembersScreen with clicks and menu actions, then compares what
// it shows with what the server holds or was sent. init() gives every test a fresh fixture and a
// workspace id in `_ws`; a test then either scripts replies and fills the fake's state, or calls
// followSuiteServer(), which replaces that id. Both must come before open(), because open() starts
// the first load and waits for it. From there menuOf(), openInvite() and dialogNamed() lead to the
// dialogs whose buttons the test presses. Checks that need the fake's request log stand behind
// onFake() in the tests that follow the suite's server.
class TstWorkspaceMembersScreen : public QObject {
    Q_OBJECT
    WorkspaceScreenFixture f;
    // The workspace that membersPath() and open() address. Both read it when called, so a path
    // kept in a variable goes stale once followSuiteServer() or roleChanges() stores another id
    // here.
    qint64 _ws = 0;

    QString membersPath() const { return QStringLiteral("/api/workspaces/%1/members").arg(_ws); }
    // Only the id is filled in; the other fields of the workspace keep their defaults. The result
    // of the wait is dropped, so a load that doesn't end in time shows up in the caller's own
    // checks.
    WorkspaceMembersScreen *open() {
        Workspace w;
        w.id = _ws;
        auto *screen = new WorkspaceMembersScreen(w);
        f.navigator->push(screen);
        (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, kPatientWaitMs);
        return screen;
    }
    // Reads the model, not the painted card. A row of -1, which rowOfName() gives for an absent
    // name, makes an invalid index and so an empty value: the comparison fails instead of
    // crashing.
    static QVariant cell(WorkspaceMembersScreen *s, int row, int role) { return s->model()->index(row).data(role); }
    // Opens the menu of `row` by its button and gives it.
    QMenu *menuOf(WorkspaceMembersScreen *s, int row) {
        // The menu button is part of the delegate's card and not a widget, so its place is worked
        // out from the row's rectangle and the delegate's menuRect(). The row must be laid out in
        // view for the click to land. The menu is looked up straight after the click, without
        // waiting, and the result is null when none opened; cards() relies on that for the owner.
        QListView *list = s->list();
        const QRect item = list->visualRect(s->model()->index(row));
        WorkspaceScreenFixture::clickAt(list, s->delegate()->menuRect(item).center());
        return s->findChild<QMenu *>("memberActions");
    }
    FormDialog *dialogNamed(WorkspaceMembersScreen *s, const char *name) {
        FormDialog *d = nullptr;
        // QTRY_VERIFY leaves its function with a plain `return;`, which can't stand in a function
        // that returns a pointer, so the lambda takes it. After a timeout the failure is recorded
        // and the caller receives null. The search starts at the window, so a dialog that isn't a
        // child of the screen is found too.
        [&] { QTRY_VERIFY((d = s->window()->findChild<FormDialog *>(name))); }();
        return d;
    }
    // Signs in again to the suite's server, in a workspace of the signed-in user made there.
    void followSuiteServer() {
        // The sign-in has to come first: the workspace must belong to the user who is signed in
        // from now on. The id from init() is overwritten.
        f.followSuiteServer();
        _ws = f.makeCloud(QStringLiteral("合伙账本"));
    }
    FormDialog *openInvite(WorkspaceMembersScreen *s) {
        QTest::mouseClick(s->findChild<QToolButton *>("inviteButton"), Qt::LeftButton);
        return dialogNamed(s, "inviteDialog");
    }

private slots:
    // Qt Test runs this before each data row as well as before each plain test, so no row sees
    // members, scripts or requests left by an earlier one.
    void init() {
        f.setUp();
        _ws = f.addCloud(QStringLiteral("合伙账本"));
    }
    void cleanup() { f.tearDown(); }

    // An empty list: "还没有成员" and the hint; inviting still works.
    void emptyListStillInvites() {
        // Only the first load gets the scripted empty list. The reload after the invitation
        // answers from the fake's state, which is why the test ends with 2 rows: the signed-in
        // user and bob.
        f.server().script("GET", membersPath(), FakeReply::ok(FakeJson::array()));
        f.addUser(QStringLiteral("bob"));
        f.state().settingsOf(f.state().userByName("bob")->id)["allow_workspace_invite"] = 1;
        WorkspaceMembersScreen *s = open();
        QVERIFY(s->findChild<QWidget *>("emptyState")->isVisible());
        QCOMPARE(s->findChild<QLabel *>("emptyTitle")->text(), QStringLiteral("还没有成员"));
        QCOMPARE(s->findChild<QLabel *>("emptyHint")->text(), QStringLiteral("点击右上角的 + 按钮邀请成员"));
        FormDialog *d = openInvite(s);
        d->findChild<QLineEdit *>("usernameField")->setText(QStringLiteral("bob"));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("成员已添加"));
        QCOMPARE(s->model()->rowCount(), 2);
    }

    // The server's order; the owner's card has no menu; an unknown role shows as it is, with a
    // menu; only the own card is tagged; joining times in China time, an unreadable one as it came.
    void cards() {
        // The replies must be scripted before open(). The ids and names are deliberately in no
        // sorted order (9, the user's own, 3, 4), so a screen that sorted its rows would fail the
        // comparison of names.
        f.server().script("GET", membersPath(),
                          FakeReply::ok(FakeJson::array({memberJson(9, "zed", "viewer", "2024-03-01 02:00:00"),
                                                         memberJson(f.userId(), "alice", "editor", "2024-03-01T02:00:00Z"),
                                                         memberJson(3, "owner", "owner", "不是时间"), memberJson(4, "aud", "auditor")})),
                          -1);
        WorkspaceMembersScreen *s = open();
        QCOMPARE(s->model()->rowCount(), 4);
        QStringList names;
        for (int r = 0; r < 4; ++r)
            names << cell(s, r, Qt::DisplayRole).toString();
        QCOMPARE(names, (QStringList{"zed", "alice", "owner", "aud"}));
        // A time without a zone is read as UTC: 02:00 plus eight hours is 10:00. The next row
        // writes the same instant with "T" and "Z" and must give the same text. Using the
        // machine's zone would break one of the two runs.
        QCOMPARE(cell(s, 0, WorkspaceMemberModel::JoinedTextRole).toString(), QStringLiteral("加入时间: 2024-03-01 10:00:00"));
        QCOMPARE(cell(s, 1, WorkspaceMemberModel::JoinedTextRole).toString(), QStringLiteral("加入时间: 2024-03-01 10:00:00"));
        QCOMPARE(cell(s, 2, WorkspaceMemberModel::JoinedTextRole).toString(), QStringLiteral("加入时间: 不是时间"));
        // This member was made without a joining time, so the whole text is empty and not a label
        // with nothing after it.
        QCOMPARE(cell(s, 3, WorkspaceMemberModel::JoinedTextRole).toString(), QString());
        QCOMPARE(cell(s, 3, WorkspaceMemberModel::RoleNameRole).toString(), QStringLiteral("auditor"));
        // The two flags are independent: row 1 is the signed-in user and still has a menu, while
        // row 2 loses its menu through the owner role alone. The unknown role in row 3 keeps one.
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(cell(s, r, WorkspaceMemberModel::IsCurrentUserRole).toBool(), r == 1);
            QCOMPARE(cell(s, r, WorkspaceMemberModel::HasMenuRole).toBool(), r != 2);
        }
        QMenu *menu = menuOf(s, 1);
        QVERIFY(menu);
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList{"修改角色", "移除"}));
        // Closing only schedules the menu's deletion, so the deferred deletes are delivered by
        // hand and the QPointer proves that it is gone. Otherwise menuOf() below would find this
        // old menu by its name and the owner's card would seem to have one.
        QPointer<QMenu> closed(menu);
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!closed);
        QVERIFY(!menuOf(s, 2));
    }

    // "  alice2  " with the role unchanged: {"username":"alice2","role":"editor"}, a reload, "成员已添加".
    void inviteTrimsTheName() {
        followSuiteServer();
        f.registerInvitable(QStringLiteral("bob"));
        // The user's real name is asked for because it need not be "bob" on every server. The
        // literal "bob" in the expected body is compared on the fake only.
        const QString bob = f.env->nameOf(QStringLiteral("bob"));
        WorkspaceMembersScreen *s = open();
        FormDialog *d = openInvite(s);
        QCOMPARE(d->findChild<QComboBox *>("roleField")->currentText(), QStringLiteral("编辑者"));
        // The name field is still empty here, so this click must stop at the message. The count of
        // one POST further down also proves that it sent nothing.
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QCOMPARE(f.snackText(), QStringLiteral("请输入用户名"));
        const bool fake = f.onFake("one invitation and one reload, from the fake's request log");
        // Counted after the first load, so that `loads + 1` below stands for exactly one reload.
        const int loads = fake ? f.requests("GET", membersPath()) : 0;
        d->findChild<QLineEdit *>("usernameField")->setText(QStringLiteral("  %1  ").arg(bob));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        // The second click arrives while the first save is still under way and must not send
        // another invitation.
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("成员已添加"));
        if (fake) {
            const QList<FakeRequest> posts = f.server().requestsTo("POST", membersPath() + QStringLiteral("/invite"));
            QCOMPARE(posts.size(), qsizetype(1));
            // Compared as text, so the order of the keys counts too. "  bob  " was typed, and the
            // spaces must be gone from the body.
            QCOMPARE(QString::fromStdString(posts.first().json().dump()), QStringLiteral(R"({"username":"bob","role":"editor"})"));
            QCOMPARE(f.requests("GET", membersPath()), loads + 1);
        }
        // Read without waiting: the reload has to be finished by the time the snack bar announces
        // success.
        QCOMPARE(s->model()->rowCount(), 2);
        QCOMPARE(f.roleOf(_ws, QStringLiteral("bob")), QStringLiteral("editor"));
    }

    // A refusal with one of the seven words opens "添加失败"; any other message goes to the snack bar.
    void invitationRefusals_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dialog");
        // Each word is set inside a sentence, for example "用户不存在了", so the screen must look for it
        // anywhere in the message and not compare the whole text.
        for (const char *word : {"不存在", "拒绝", "隐私", "不允许", "找不到", "关闭", "无法添加"})
            QTest::newRow(word) << QStringLiteral("用户%1了").arg(QString::fromUtf8(word)) << true;
        QTest::newRow("network down") << QStringLiteral("network down") << false;
    }
    void invitationRefusals() {
        QFETCH(QString, message);
        QFETCH(bool, dialog);
        f.server().script("POST", membersPath() + QStringLiteral("/invite"), FakeReply::error(400, message));
        WorkspaceMembersScreen *s = open();
        FormDialog *d = openInvite(s);
        d->findChild<QLineEdit *>("usernameField")->setText(QStringLiteral("carol"));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        if (dialog) {
            QWidget *notice = nullptr;
            // The notice shows the server's message bare and leaves the snack bar empty, whereas
            // the other branch puts "添加成员失败: " before the message. A refusal is thus reported in
            // one place only.
            QTRY_VERIFY((notice = s->window()->findChild<QWidget *>("failureNotice")));
            QCOMPARE(notice->windowTitle(), QStringLiteral("添加失败"));
            QCOMPARE(notice->findChild<QLabel *>("dialogContent")->text(), message);
            QCOMPARE(f.snackText(), QString());
            const QPointer<QWidget> shownNotice(notice);
            QTest::mouseClick(notice->findChild<QPushButton *>("okButton"), Qt::LeftButton);
            QTRY_VERIFY(!shownNotice);
        } else {
            QTRY_COMPARE(f.snackText(), QStringLiteral("添加成员失败: network down"));
            QVERIFY(!s->window()->findChild<QWidget *>("failureNotice"));
        }
        // The invitation stays open as typed; the invite action is back once it is closed.
        QVERIFY(d->isVisible());
        QCOMPARE(d->findChild<QLineEdit *>("usernameField")->text(), QStringLiteral("carol"));
        // The invite action counts as running for as long as its dialog is open, even after a
        // refusal, which prevents a second invitation dialog.
        QVERIFY(!s->findChild<QToolButton *>("inviteButton")->isEnabled());
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(s->findChild<QToolButton *>("inviteButton")->isEnabled());
    }

    // Inviting and changing a role on their way: "邀请中..." or "保存中...", both buttons off,
    // Escape ignored. A failure (500) shows the action's failure text and keeps the dialog with
    // the name and role chosen; confirming again sends the same body. A lost answer closes the
    // dialog, reloads the members and says so.
    void dialogsHeldUntilTheirSaveEnds_data() {
        QTest::addColumn<bool>("invite");
        QTest::addColumn<QString>("outcome");
        for (const char *outcome : {"slow", "500", "dropped"})
            QTest::addRow("invite, %s", outcome) << true << QString::fromLatin1(outcome);
        for (const char *outcome : {"500", "dropped"})
            QTest::addRow("role, %s", outcome) << false << QString::fromLatin1(outcome);
    }
    // All rows share the check of the held dialog and then part: "dropped" returns early, "500"
    // confirms a second time and joins "slow" in the checks of a successful save.
    void dialogsHeldUntilTheirSaveEnds() {
        QFETCH(bool, invite);
        QFETCH(QString, outcome);
        const qint64 bob = f.addUser(QStringLiteral("bob"));
        // An invitation needs bob to be willing but not yet a member; a role change needs him in
        // the list already. Either state must be in place before open() loads the members.
        if (invite)
            f.state().settingsOf(bob)["allow_workspace_invite"] = 1;
        else
            f.state().addMember(_ws, bob, QStringLiteral("editor"));
        WorkspaceMembersScreen *s = open();
        const QByteArray method = invite ? "POST" : "PUT";
        const QString path = membersPath() + (invite ? QStringLiteral("/invite") : QStringLiteral("/%1").arg(bob));
        FormDialog *d = nullptr;
        if (invite) {
            d = openInvite(s);
            d->findChild<QLineEdit *>("usernameField")->setText(QStringLiteral("bob"));
        } else {
            menuOf(s, s->model()->rowOfName(QStringLiteral("bob")))->findChild<QAction *>("changeRole")->trigger();
            d = dialogNamed(s, "roleDialog");
        }
        QVERIFY(d);
        QPointer<FormDialog> held(d);
        auto *role = d->findChild<QComboBox *>("roleField");
        // "viewer" differs from the editor role that both dialogs start with. For a role change
        // this is essential, since an unchanged role sends nothing and the test would wait for a
        // save that never starts.
        role->setCurrentIndex(role->findData(QStringLiteral("viewer")));
        const QString idle = d->confirmButton()->text();
        const int loads = f.requests("GET", membersPath());
        // Scripted after the first load and before the click, so that the outcome meets this save.
        scriptSaveOutcome(f.server(), method, path, outcome);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        expectDialogSaveOnItsWay(d, d->confirmButton(), d->cancelButton(),
                                 invite ? QStringLiteral("邀请中...") : QStringLiteral("保存中..."));
        // A failed check inside the helper leaves only the helper, so the test has to stop itself
        // here.
        if (QTest::currentTestFailed())
            return;
        if (outcome == QLatin1String("dropped")) {
            QTRY_COMPARE(f.snackText(), QStringLiteral("连接在请求发出后中断，无法确定操作是否成功，已重新加载列表"));
            QTRY_VERIFY(!held);
            QCOMPARE(f.requests("GET", membersPath()), loads + 1);
            // The new role in the reloaded list shows that the server did carry out the save whose
            // answer was lost. That is why the screen reloads and, as the count of one request
            // below shows, doesn't send it again by itself.
            QCOMPARE(cell(s, s->model()->rowOfName(QStringLiteral("bob")), WorkspaceMemberModel::RoleKeyRole).toString(),
                     QStringLiteral("viewer"));
            QCOMPARE(f.requests(method, path), 1);
            QTRY_VERIFY(s->findChild<QToolButton *>("inviteButton")->isEnabled());
            return;
        }
        if (outcome == QLatin1String("500")) {
            QTRY_COMPARE(f.snackText(), (invite ? QStringLiteral("添加成员失败: ") : QStringLiteral("更新角色失败: ")) +
                                            QStringLiteral("服务器内部错误"));
            // `held` is tested first because `d` would dangle if the dialog had been deleted.
            QVERIFY(held && d->isVisible());
            QCOMPARE(d->confirmButton()->text(), idle);
            QVERIFY(d->confirmButton()->isEnabled());
            QVERIFY(d->cancelButton()->isEnabled());
            QCOMPARE(role->currentData().toString(), QStringLiteral("viewer"));
            if (invite)
                QCOMPARE(d->findChild<QLineEdit *>("usernameField")->text(), QStringLiteral("bob"));
            // A definite failure changed nothing on the server, so no reload is expected, unlike
            // after a lost answer.
            QCOMPARE(f.requests("GET", membersPath()), loads);
            QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        }
        QTRY_COMPARE(f.snackText(), invite ? QStringLiteral("成员已添加") : QStringLiteral("角色已更新"));
        QTRY_VERIFY(!held);
        QCOMPARE(cell(s, s->model()->rowOfName(QStringLiteral("bob")), WorkspaceMemberModel::RoleKeyRole).toString(),
                 QStringLiteral("viewer"));
        const QList<FakeRequest> sent = f.server().requestsTo(method, path);
        // After a 500 there are two requests, the failed one and the repeat; a slow save has one.
        // Equal first and last bodies show that the failure didn't alter what the dialog held.
        QCOMPARE(sent.size(), qsizetype(outcome == QLatin1String("500") ? 2 : 1));
        QCOMPARE(sent.last().body, sent.first().body);
        QVERIFY(s->findChild<QToolButton *>("inviteButton")->isEnabled());
    }

    // Saved unchanged: nothing sent or shown; changed: PUT {"role"}, a reload, "角色已更新"; a
    // viewer's change is refused by the server with its message, the list unchanged.
    void roleChanges() {
        followSuiteServer();
        const qint64 bob = f.inviteMember(_ws, QStringLiteral("bob"), QStringLiteral("editor"));
        const QString bobName = f.env->nameOf(QStringLiteral("bob"));
        WorkspaceMembersScreen *s = open();
        const int row = s->model()->rowOfName(bobName);
        menuOf(s, row)->findChild<QAction *>("changeRole")->trigger();
        FormDialog *d = dialogNamed(s, "roleDialog");
        QCOMPARE(d->findChild<QComboBox *>("roleField")->currentData().toString(), QStringLiteral("editor"));
        QPointer<FormDialog> unchanged(d);
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        // The action has ended once its dialog is gone; anything it sent has been answered.
        QTRY_VERIFY(!unchanged);
        // Zero requests would prove nothing if read too early, so the count waits until no work is
        // in flight.
        QVERIFY(waitForNoWorkInFlight());
        if (f.onFake("no PUT for an unchanged role, from the fake's request log"))
            QCOMPARE(f.requests("PUT", membersPath() + QStringLiteral("/%1").arg(bob)), 0);
        QCOMPARE(f.snackText(), QString());

        // `row` is still valid because nothing was reloaded. After the real change below, the row
        // is looked up again by name.
        menuOf(s, row)->findChild<QAction *>("changeRole")->trigger();
        d = dialogNamed(s, "roleDialog");
        auto *box = d->findChild<QComboBox *>("roleField");
        box->setCurrentIndex(box->findData(QStringLiteral("viewer")));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("角色已更新"));
        if (f.onFake("the PUT's body, from the fake's request log"))
            QCOMPARE(QString::fromStdString(f.server().requestsTo("PUT", membersPath() + QStringLiteral("/%1").arg(bob)).first().json().dump()),
                     QStringLiteral(R"({"role":"viewer"})"));
        QCOMPARE(cell(s, s->model()->rowOfName(bobName), WorkspaceMemberModel::RoleNameRole).toString(), QStringLiteral("查看者"));
        QCOMPARE(f.roleOf(_ws, QStringLiteral("bob")), QStringLiteral("viewer"));

        // Now as a viewer of another user's workspace.
        const qint64 other = f.env->workspaceWithRole(QStringLiteral("viewer"), QStringLiteral("别人的"));
        f.inviteMember(other, QStringLiteral("carol"), QStringLiteral("editor"), QStringLiteral("boss"));
        // From here membersPath() and open() address the other workspace. The first screen stays
        // on the navigator's stack, so the checks below go through `viewer`.
        _ws = other;
        WorkspaceMembersScreen *viewer = open();
        const int carolRow = viewer->model()->rowOfName(f.env->nameOf(QStringLiteral("carol")));
        // The menu and the dialog are offered to a viewer as well; the screen leaves the decision
        // about the right to change roles to the server.
        menuOf(viewer, carolRow)->findChild<QAction *>("changeRole")->trigger();
        d = dialogNamed(viewer, "roleDialog");
        box = d->findChild<QComboBox *>("roleField");
        box->setCurrentIndex(box->findData(QStringLiteral("admin")));
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(f.snackText().startsWith(QStringLiteral("更新角色失败: ")));
        // The wording of the refusal depends on the server, so the test asks only that some text
        // follows the prefix.
        QVERIFY(f.snackText().size() > QStringLiteral("更新角色失败: ").size());
        QCOMPARE(cell(viewer, carolRow, WorkspaceMemberModel::RoleKeyRole).toString(), QStringLiteral("editor"));
        QCOMPARE(f.roleOf(other, QStringLiteral("carol")), QStringLiteral("editor"));
    }

    // Remove: a confirmation only, DELETE without a body, "成员已移除"; cancelling sends nothing.
    void removeAsksOnlyForConfirmation() {
        followSuiteServer();
        const qint64 bob = f.inviteMember(_ws, QStringLiteral("bob"), QStringLiteral("editor"));
        const QString bobName = f.env->nameOf(QStringLiteral("bob"));
        WorkspaceMembersScreen *s = open();
        // Built after followSuiteServer(), because it contains the new workspace's id.
        const QString path = membersPath() + QStringLiteral("/%1").arg(bob);
        menuOf(s, s->model()->rowOfName(bobName))->findChild<QAction *>("remove")->trigger();
        FormDialog *d = dialogNamed(s, "removeDialog");
        QCOMPARE(d->findChild<QLabel *>("dialogContent")->text(), QStringLiteral("确定要移除成员 \"%1\" 吗？").arg(bobName));
        // No input field means that the name needn't be typed to confirm.
        QVERIFY(!d->findChild<QLineEdit *>());
        QPointer<FormDialog> cancelled(d);
        d->cancelButton()->click();
        QTRY_VERIFY(!cancelled);
        QVERIFY(waitForNoWorkInFlight());
        const bool fake = f.onFake("the DELETE as sent, from the fake's request log");
        if (fake)
            QCOMPARE(f.requests("DELETE", path), 0);
        // Asked of the server itself, so the cancelled removal is also checked where there is no
        // request log to count.
        QCOMPARE(f.roleOf(_ws, QStringLiteral("bob")), QStringLiteral("editor"));
        menuOf(s, s->model()->rowOfName(bobName))->findChild<QAction *>("remove")->trigger();
        d = dialogNamed(s, "removeDialog");
        QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("成员已移除"));
        if (fake)
            QCOMPARE(f.server().requestsTo("DELETE", path).first().body, QByteArray());
        // -1 means that the name is no longer in the list, and the empty role below means that the
        // server no longer counts bob as a member.
        QCOMPARE(s->model()->rowOfName(bobName), -1);
        QCOMPARE(f.roleOf(_ws, QStringLiteral("bob")), QString());
    }

    // A thousand members: one model; it opens and scrolls to the end.
    void thousandMembers() {
        FakeJson list = FakeJson::array();
        // Gives ids 100 to 1099 and names user0 to user999, each of them distinct.
        for (int i = 0; i < 1000; ++i)
            list.push_back(memberJson(100 + i, QStringLiteral("user%1").arg(i), "editor", "2024-03-01 02:00:00"));
        f.server().script("GET", membersPath(), FakeReply::ok(list));
        WorkspaceMembersScreen *s = open();
        QCOMPARE(s->model()->rowCount(), 1000);
        // Attached once the list is loaded, it watches the model while the view scrolls and
        // reports any broken model rule as a test failure.
        QAbstractItemModelTester tester(s->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        s->list()->scrollToBottom();
        // Probes a point 40 pixels above the lower edge of the viewport. The last row is 999;
        // accepting 990 and up leaves room for card height and margins. A point between cards
        // gives row -1, and the check is tried again until it times out.
        QTRY_VERIFY(s->list()->indexAt(QPoint(40, s->list()->viewport()->height() - 40)).row() >= 990);
    }
};

// Supplies a main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TstWorkspaceMembersScreen)
#include "tst_workspace_members_screen.moc"
