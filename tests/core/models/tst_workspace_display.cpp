// The plain rules under the workspace screens: member order, the overview's slices and labels,
// server times in China time whatever the machine's zone, and the local record counts.
#include "dual_mode_workspace.h"
#include "reports/overview_chart_slices.h"
#include "repositories/local_workspace_table.h"
#include "rules/workspace_roles.h"
#include "test_support.h"
#include "utils/dates/china_time.h"

#include <QtTest>

// Checks the display rules of a workspace as plain data in and text out, without any widget. Most
// tests come in pairs: the _data slot fills a table of rows, and Qt Test then runs its partner
// once per row, fetching the columns by name. Small helpers build the inputs and flatten the
// results into string lists, so one comparison covers order and content together. The last test
// instead fills a local store with rows of two workspaces and counts them. The metatype
// declarations let the optional string and the overview travel through those rows as QVariants.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(WorkspaceOverview)

namespace {
WorkspaceMember member(const QString &name, const QString &role) {
    WorkspaceMember m;
    m.username = name;
    m.role = role;
    return m;
}

// Reduces the sorted members to their names, so a failed comparison shows the order directly.
QStringList names(const QList<WorkspaceMember> &members) {
    QStringList out;
    for (const WorkspaceMember &m : members)
        out << m.username;
    return out;
}

// Starts every known table at zero, in tableNames() order, then overwrites the given ones. The
// order of the arguments therefore never reaches the overview, and a name that is not in
// tableNames() is dropped silently, so a misspelt table shows up as a missing count.
WorkspaceOverview overviewOf(std::initializer_list<std::pair<const char *, qint64>> counts) {
    WorkspaceOverview o;
    for (const QString &table : WorkspaceOverview::tableNames())
        o.counts.append({table, 0});
    for (const auto &[table, count] : counts)
        for (auto &entry : o.counts)
            if (entry.first == QLatin1String(table))
                entry.second = count;
    return o;
}

// "产品 1 -|0" for each slice: legend text, label (or "-") and colour index.
QStringList describe(const OverviewChartGroup &group) {
    QStringList out;
    // A slice without a label prints "-", which keeps it distinct from one whose label is an empty
    // string.
    for (const OverviewSlice &s : group.slices)
        out << s.legendText() + QLatin1Char(' ') + s.label.value_or(QStringLiteral("-")) + QLatin1Char('|') + QString::number(s.colourIndex);
    return out;
}
} // namespace

class TstWorkspaceDisplay : public QObject {
    Q_OBJECT
private slots:
    void membersSortByRoleThenCodeUnits_data() {
        QTest::addColumn<QList<WorkspaceMember>>("members");
        QTest::addColumn<QStringList>("expected");
        // Rank outweighs the name: "Al" would precede "amy" by code units, yet the unknown role
        // "guest" puts it last.
        QTest::newRow("ranks, unknown last")
            << QList<WorkspaceMember>{member("Bob", "admin"), member("amy", "viewer"), member("Zed", "owner"), member("Cy", "editor"),
                                      member("Al", "guest")}
            << QStringList{"Zed", "Bob", "Cy", "amy", "Al"};
        QTest::newRow("upper case first") << QList<WorkspaceMember>{member("b", "viewer"), member("B", "viewer")}
                                          << QStringList{"B", "b"};
        QTest::newRow("Latin before Chinese")
            << QList<WorkspaceMember>{member(QStringLiteral("张三"), "editor"), member("zoe", "editor")}
            << QStringList{"zoe", QStringLiteral("张三")};
        // Were the role texts compared, "auditor" would put y first. Expecting x first shows that
        // unknown roles share one rank and fall back to the name.
        QTest::newRow("unknown roles keep their names' order")
            << QList<WorkspaceMember>{member("y", "auditor"), member("x", "guest")} << QStringList{"x", "y"};
    }
    void membersSortByRoleThenCodeUnits() {
        QFETCH(QList<WorkspaceMember>, members);
        QFETCH(QStringList, expected);
        QCOMPARE(names(sortMembersByRole(members)), expected);
    }

    void rolesThatManageMembers() {
        QVERIFY(canManageMembers("owner"));
        QVERIFY(canManageMembers("admin"));
        QVERIFY(!canManageMembers("editor"));
        QVERIFY(!canManageMembers("viewer"));
        // Roles match case-sensitively, so "Admin" gets no rights.
        QVERIFY(!canManageMembers("Admin"));
    }

    void overviewSlices_data() {
        QTest::addColumn<WorkspaceOverview>("overview");
        QTest::addColumn<bool>("entities");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("slices");
        // 1 of 13 is 7.7 % and stays bare, although the record group below labels 6 %: the two
        // groups have different label thresholds.
        QTest::newRow("7.7 % unlabelled, 92 % labelled")
            << overviewOf({{"products", 1}, {"employees", 12}}) << true << QStringLiteral("实体 (13)")
            << QStringList{QStringLiteral("产品 1 -|0"), QStringLiteral("员工 12 92%|1")};
        // With a total of zero there are no slices, but the title still carries the total.
        QTest::newRow("nothing") << overviewOf({}) << true << QStringLiteral("实体 (0)") << QStringList{};
        QTest::newRow("records nothing") << overviewOf({}) << false << QStringLiteral("记录 (0)") << QStringList{};
        QTest::newRow("exactly 6 % labelled") << overviewOf({{"purchases", 6}, {"sales", 94}}) << false << QStringLiteral("记录 (100)")
                                              << QStringList{QStringLiteral("采购 6 6%|0"), QStringLiteral("销售 94 94%|1")};
        // 5.9 % would round to 6 %, so the threshold has to be applied to the exact share, before
        // rounding. Empty tables take no colour: returns gets index 0 because purchases and sales
        // have no slice.
        QTest::newRow("5.9 % not") << overviewOf({{"returns", 59}, {"income", 941}}) << false << QStringLiteral("记录 (1000)")
                                   << QStringList{QStringLiteral("退货 59 -|0"), QStringLiteral("进账 941 94%|1")};
        // 12.5 and 87.5 both round up, to 13 and 88, so the labels of one chart may add up to 101
        // %.
        QTest::newRow("12.5 % rounds up") << overviewOf({{"customers", 1}, {"suppliers", 7}}) << true << QStringLiteral("实体 (8)")
                                          << QStringList{QStringLiteral("客户 1 13%|0"), QStringLiteral("供应商 7 88%|1")};
        QTest::newRow("order of the table, colours by shown index")
            << overviewOf({{"remittance", 1}, {"purchases", 1}, {"income", 1}, {"sales", 1}, {"returns", 1}}) << false
            << QStringLiteral("记录 (5)")
            << QStringList{QStringLiteral("采购 1 20%|0"), QStringLiteral("销售 1 20%|1"), QStringLiteral("退货 1 20%|2"),
                           QStringLiteral("进账 1 20%|3"), QStringLiteral("汇款 1 20%|4")};
    }
    void overviewSlices() {
        QFETCH(WorkspaceOverview, overview);
        QFETCH(bool, entities);
        QFETCH(QString, title);
        QFETCH(QStringList, slices);
        const OverviewChartGroup group = entities ? entityChartGroup(overview) : recordChartGroup(overview);
        QCOMPARE(group.title, title);
        QCOMPARE(describe(group), slices);
    }

    // Run under two zones (see tests/CMakeLists.txt): the same texts.
    void serverTimesInChinaTime_data() {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("printed");
        // A time without a zone is read as UTC: 02:30 plus eight hours is 10:30.
        QTest::newRow("zone-less with a blank") << std::optional<QString>("2024-05-01 02:30:00") << "2024-05-01 10:30:00" << false;
        QTest::newRow("UTC with T and Z") << std::optional<QString>("2024-05-01T02:30:00Z") << "2024-05-01 10:30:00" << false;
        // The text already carries China's offset, so its clock time must come out unshifted.
        QTest::newRow("offset") << std::optional<QString>("2024-03-01T10:00:00+08:00") << "2024-03-01 10:00:00" << false;
        QTest::newRow("past midnight") << std::optional<QString>("2024-12-31 20:00:00") << "2025-01-01 04:00:00" << false;
        // Unreadable text is shown as it came and logged; the empty and absent values below give
        // an empty text and no log entry.
        QTest::newRow("unreadable") << std::optional<QString>("abc") << "abc" << true;
        QTest::newRow("empty") << std::optional<QString>("") << "" << false;
        QTest::newRow("none") << std::optional<QString>() << "" << false;
    }
    void serverTimesInChinaTime() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, shown);
        QFETCH(bool, printed);
        // Has to exist before displayText() runs, or the parse message would be missed.
        LogCapture log;
        QCOMPARE(ChinaTime::displayText(stored), shown);
        QCOMPARE(log.contains(QStringLiteral("日期时间解析失败: ")), printed);
    }

    // Every user's rows of the workspace count, no other workspace's.
    void localCountsCoverEveryUserOfTheWorkspaceOnly() {
        DualModeWorkspace ws(StorageMode::Local);
        const qint64 other = ws.addOtherWorkspace();
        ws.addParty("customers", QStringLiteral("王大明"));
        ws.addParty("customers", QStringLiteral("李四"));
        ws.addParty("suppliers", QStringLiteral("农资公司"));
        // The explicit userId gives this employee a user of its own; the count of 1 below holds
        // only if rows are chosen by workspace and not by user.
        ws.insertRecord("employees", Json{{"name", "小张"}, {"userId", 999}});
        ws.addRecord("sales", QStringLiteral("尿素"));
        ws.addProduct(QStringLiteral("尿素"), 10);
        // Decoys in the other workspace: without the workspace filter, customers would count 3 and
        // sales 2.
        ws.addParty("customers", QStringLiteral("别处"), other);
        ws.addRecord("sales", QStringLiteral("磷肥"), std::nullopt, other);
        const WorkspaceOverview counts = await(LocalWorkspaceTable::countRecords(ws.workspaceId()));
        QCOMPARE(counts.count("customers"), 2);
        QCOMPARE(counts.count("suppliers"), 1);
        QCOMPARE(counts.count("employees"), 1);
        QCOMPARE(counts.count("sales"), 1);
        QCOMPARE(counts.count("products"), 1);
        QCOMPARE(counts.count("income"), 0);
        // Tables without rows keep their entry with a zero, as income does, so all nine are
        // listed.
        QCOMPARE(counts.counts.size(), qsizetype(9));
        // An id that was never created yields zero counts instead of an error.
        const WorkspaceOverview none = await(LocalWorkspaceTable::countRecords(424242));
        for (const auto &[table, count] : none.counts)
            QCOMPARE(count, 0);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TstWorkspaceDisplay)
#include "tst_workspace_display.moc"
