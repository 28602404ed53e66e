// The workspace list of the workspace screen: a tap makes a workspace current and keeps the
// list open; the details page and its results; an empty and a failed list. The tap and the empty
// list follow the suite's server, with workspaces and members made through the API.
#include "screens/workspaces/workspace_card_model.h"
#include "screens/workspaces/workspace_detail_screen.h"
#include "screens/workspaces/workspace_list_screen.h"
#include "widgets/page_frame/page_app_bar.h"
#include "workspace_screen_fixture.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QtTest>

class TstWorkspaceListScreen : public QObject {
    Q_OBJECT
    WorkspaceScreenFixture f;
    std::optional<std::optional<QVariant>> _closed;
    std::optional<QCoro::Task<>> _watch;

    static QCoro::Task<> watch(Navigator *navigator, QWidget *page, std::optional<std::optional<QVariant>> *closed) {
        *closed = co_await navigator->pushForResult(page);
    }
    WorkspaceListScreen *open() {
        auto *screen = new WorkspaceListScreen();
        _closed.reset();
        _watch.emplace(watch(f.navigator, screen, &_closed));
        (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, kPatientWaitMs);
        return screen;
    }
    static bool current(WorkspaceListScreen *s, const QString &name) {
        return s->model()->index(s->model()->rowOfName(name)).data(WorkspaceCardModel::CurrentRole).toBool();
    }
    static void click(WorkspaceListScreen *s, const QString &name, bool info) {
        QListView *list = s->list();
        QTRY_VERIFY(list->isVisible());
        const QRect item = list->visualRect(s->model()->index(s->model()->rowOfName(name)));
        WorkspaceScreenFixture::clickAt(list, info ? s->delegate()->partRect(item, WorkspaceCardDelegate::Part::Info).center()
                                                   : item.topLeft() + QPoint(40, 40));
    }
    WorkspaceDetailScreen *openDetails(WorkspaceListScreen *s, const QString &name) {
        click(s, name, true);
        WorkspaceDetailScreen *detail = nullptr;
        [&] { QTRY_VERIFY((detail = qobject_cast<WorkspaceDetailScreen *>(f.navigator->top()))); }();
        (void)QTest::qWaitFor([detail] { return !detail->isLoading(); }, kPatientWaitMs);
        return detail;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() {
        f.tearDown();
        _watch.reset();
    }

    // A tap moves "当前" and the frame, says so and leaves the list open; back gives no result.
    void tapMakesCurrentAndStays() {
        f.followSuiteServer();
        const qint64 a = f.makeCloud(QStringLiteral("甲"));
        const qint64 b = f.makeCloud(QStringLiteral("乙"), QStringLiteral("第二个账本"));
        f.inviteMember(b, QStringLiteral("bob"), QStringLiteral("viewer")); // shared from then on
        ApiService::instance().setWorkspaceId(a, QStringLiteral("甲"), QStringLiteral("server"));
        WorkspaceListScreen *s = open();
        QCOMPARE(s->findChild<PageAppBar *>()->titleLabel()->text(), QStringLiteral("Workspace 列表"));
        QTRY_VERIFY(current(s, QStringLiteral("甲")));
        QVERIFY(s->model()->index(s->model()->rowOfName(QStringLiteral("乙"))).data(WorkspaceCardModel::SharedRole).toBool());
        click(s, QStringLiteral("乙"), false);
        QCOMPARE(f.snackText(), QStringLiteral("已切换到 Workspace: 乙"));
        QVERIFY(current(s, QStringLiteral("乙")));
        QVERIFY(!current(s, QStringLiteral("甲")));
        QCOMPARE(ApiService::instance().getWorkspaceId(), std::optional<qint64>(b));
        QCOMPARE(f.navigator->top(), s);
        QVERIFY(!s->findChild<QPushButton *>("createButton"));
        f.navigator->pop();
        QTRY_VERIFY(_closed.has_value());
        QVERIFY(!_closed->has_value());
    }

    // A local and a cloud workspace with the same id are never both current.
    void sameIdOfTheOtherStorageIsNotCurrent() {
        Workspace cloud;
        cloud.id = 5;
        cloud.name = QStringLiteral("云端");
        Workspace local = cloud;
        local.name = QStringLiteral("本地");
        local.storage_type = QStringLiteral("local");
        WorkspaceCardModel model;
        model.setWorkspaces({cloud, local});
        model.setCurrent(5, QStringLiteral("local"));
        QVERIFY(!model.index(0).data(WorkspaceCardModel::CurrentRole).toBool());
        QVERIFY(model.index(1).data(WorkspaceCardModel::CurrentRole).toBool());
        model.setCurrent(5, std::nullopt);
        QVERIFY(!model.index(0).data(WorkspaceCardModel::CurrentRole).toBool());
        QVERIFY(!model.index(1).data(WorkspaceCardModel::CurrentRole).toBool());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // No workspace: "还没有 Workspace" and no create button.
    void emptyList() {
        f.followSuiteServer();
        WorkspaceListScreen *s = open();
        QVERIFY(s->findChild<QWidget *>("emptyState")->isVisible());
        QCOMPARE(s->findChild<QLabel *>("emptyTitle")->text(), QStringLiteral("还没有 Workspace"));
        QVERIFY(!s->findChild<QPushButton *>("createButton"));
    }

    // The details closing with true reload the current workspace and the list; back reloads
    // only the list (once); a failed reload keeps the earlier list.
    void detailResults() {
        const qint64 a = f.addCloud(QStringLiteral("甲"));
        f.addCloud(QStringLiteral("乙"));
        ApiService::instance().setWorkspaceId(a, QStringLiteral("甲"), QStringLiteral("server"));
        WorkspaceListScreen *s = open();
        WorkspaceDetailScreen *detail = openDetails(s, QStringLiteral("乙"));
        int loads = f.requests("GET", QStringLiteral("/api/workspaces"));
        QTest::mouseClick(detail->findChild<QPushButton *>("switchButton"), Qt::LeftButton);
        QTRY_COMPARE(f.navigator->top(), s);
        QTRY_COMPARE(f.requests("GET", QStringLiteral("/api/workspaces")), loads + 1);
        QTRY_VERIFY(current(s, QStringLiteral("乙")));

        detail = openDetails(s, QStringLiteral("甲"));
        loads = f.requests("GET", QStringLiteral("/api/workspaces"));
        // Made current elsewhere meanwhile: going back does not read the current workspace again.
        ApiService::instance().setWorkspaceId(a, QStringLiteral("甲"), QStringLiteral("server"));
        f.navigator->pop();
        QTRY_COMPARE(f.requests("GET", QStringLiteral("/api/workspaces")), loads + 1);
        QTRY_VERIFY(!s->isLoading());
        QVERIFY(waitForNoWorkInFlight());
        QCOMPARE(f.requests("GET", QStringLiteral("/api/workspaces")), loads + 1);
        QVERIFY(current(s, QStringLiteral("乙")));

        f.server().script("GET", QStringLiteral("/api/workspaces"), FakeReply::error(500, QStringLiteral("列表出错")), -1);
        openDetails(s, QStringLiteral("甲"));
        f.navigator->pop();
        QTRY_COMPARE(f.snackText(), QStringLiteral("加载 Workspace 列表失败: 列表出错"));
        QCOMPARE(s->model()->rowCount(), 2);
        QVERIFY(s->list()->isVisible());
    }
};

QTEST_MAIN(TstWorkspaceListScreen)
#include "tst_workspace_list_screen.moc"
