// The report as the comparison screen reads it (tolerantly), the texts of its tiles and cells,
// and the import file's strict reading, checks, summary and success line.
#include "backup/workspace_import_file.h"
#include "compare/comparison_report.h"

#include <QtTest>

using namespace ComparisonReportText;

// The two halves follow opposite rules: a comparison report is read with defaults for whatever is
// missing or of the wrong type, while an import file is turned down with a message that the tests
// compare word for word.
class TstComparisonReport : public QObject {
    Q_OBJECT
private slots:
    // The input mixes usable parts with misfits at each level: a number among the tables, a text
    // among the entries, a number among the field changes, a list where a row belongs, and entries
    // that are no list.
    void reportIsReadTolerantly() {
        const Json report = JsonUtils::parse(QByteArray(R"({"leftLabel":"门市（本地）","rightLabel":"backup.json",
            "summary":{"added":2,"removed":1},
            "tables":[5,{"table":"sales","tableLabel":"销售","leftCount":3,"rightCount":4,"added":1,"modified":1,
                         "omittedEntries":0,"entries":["x",{"type":" modified ","key":"k","left":[1],
                         "fieldChanges":[{"field":"数量","left":2,"right":3},7]}]},
                      {"table":"products","entries":"none"}]})"));
        const ComparisonReport r = ComparisonReport::read(report);
        QCOMPARE(r.leftLabel, QStringLiteral("门市（本地）"));
        QCOMPARE(r.added, 2);
        // The first table states one modified row, but the summary leaves the count out, so the
        // total is 0: totals are read from the summary and not added up from the tables.
        QCOMPARE(r.modified, 0);
        QCOMPARE(r.unchanged, 0);
        // The 5 is dropped and the two objects stay, the second one too although its entries are
        // unusable.
        QCOMPARE(r.tables.size(), 2);
        const ReportTable &sales = r.tables[0];
        QCOMPARE(sales.unchanged, 0);
        QCOMPARE(sales.entries.size(), 1);
        // The type arrives as " modified " and is trimmed.
        QCOMPARE(sales.entries[0].type, QStringLiteral("modified"));
        // The list [1] is no row, so an empty object takes its place and later code can treat left
        // as an object.
        QVERIFY(sales.entries[0].left.is_object() && sales.entries[0].left.empty());
        QCOMPARE(sales.entries[0].fieldChanges.size(), 1);
        QVERIFY(r.tables[1].entries.isEmpty());

        // A list in place of the whole report gives the default side names and no tables instead
        // of a failure.
        const ComparisonReport none = ComparisonReport::read(Json::array());
        QCOMPARE(none.leftLabel, QStringLiteral("左侧"));
        QCOMPARE(none.rightLabel, QStringLiteral("右侧"));
        QVERIFY(none.tables.isEmpty());
    }

    void cellValues_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        // Null and empty text look the same in a cell, but 0 and false are values and must stay
        // visible.
        QTest::newRow("null") << "null" << "(空)";
        QTest::newRow("empty text") << "\"\"" << "(空)";
        QTest::newRow("text") << "\"尿素\"" << "尿素";
        QTest::newRow("zero") << "0" << "0";
        // The ".0" is kept, so a real 2.0 can be told from an integer 2 in the report.
        QTest::newRow("whole real") << "2.0" << "2.0";
        QTest::newRow("real") << "2.5" << "2.5";
        QTest::newRow("false") << "false" << "false";
    }
    void cellValues() {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(formatCellValue(JsonUtils::parse(json)), text);
    }

    void tileTexts() {
        // The braces give type, key, left row, right row and field changes. An added row exists
        // only on the right and a removed one only on the left, and the tile prints the side that
        // exists.
        ReportEntry added{"added", "k", Json::object(), Json{{"名称", "尿素"}, {"数量", 2.0}}, {}};
        QCOMPARE(entryPrefix("added") + entryTypeText("added"), QStringLiteral("+新增"));
        QCOMPARE(tileLines(added), QStringList{QStringLiteral("{\"名称\":\"尿素\",\"数量\":2.0}")});
        ReportEntry removed{"removed", "k", Json{{"名称", "甲"}}, Json::object(), {}};
        QCOMPARE(entryPrefix("removed") + entryTypeText("removed"), QStringLiteral("-删除"));
        QCOMPARE(tileLines(removed), QStringList{QStringLiteral("{\"名称\":\"甲\"}")});
        // With field changes the tile has one line per field instead of the whole row; a null on
        // either side reads "(空)" as in the cells.
        ReportEntry modified{"modified", "k", Json{{"数量", 2}}, Json{{"数量", 3}},
                             {{"数量", 2, 3}, {"备注", "x", nullptr}}};
        QCOMPARE(tileLines(modified), (QStringList{QStringLiteral("数量: 2 → 3"), QStringLiteral("备注: x → (空)")}));
        // A modified entry without field changes falls back to the right row as a whole, so the
        // tile is not blank.
        ReportEntry unchangedFields{"modified", "k", Json{{"a", 1}}, Json{{"a", 2}}, {}};
        QCOMPARE(tileLines(unchangedFields), QStringList{QStringLiteral("{\"a\":2}")});
        // An unknown type gets a blank for its sign and the general word "变更".
        QCOMPARE(entryPrefix("moved") + entryTypeText("moved"), QStringLiteral(" 变更"));
        QCOMPARE(entryPrefix("modified"), QStringLiteral("~"));
        // The argument is the number left out; the 300 is part of the notice itself.
        QCOMPARE(omittedNotice(50), QStringLiteral("仅展示前 300 条差异，另有 50 条未展示。"));
    }

    void importFilesAreReadStrictly_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        // An empty failure text means that decoding must succeed.
        QTest::newRow("object") << QByteArray("{\"exportInfo\":{},\"data\":{}}") << "";
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF{}") << "JSON 解析失败，位置 0";
        QTest::newRow("malformed UTF-8") << QByteArray("{\"a\":\"\xFF\"}") << "文件不是有效的 UTF-8 文本";
        QTest::newRow("not JSON") << QByteArray("{oops") << "JSON 解析失败，位置 2";
        QTest::newRow("a list") << QByteArray("[]") << "文件内容必须是 JSON 对象";
    }
    void importFilesAreReadStrictly() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        try {
            WorkspaceImportFile::decode(bytes);
            // Reached only if nothing was thrown, so this fails when a message was expected.
            QCOMPARE(QString(), failure);
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), failure);
        }
    }

    void importSummary() {
        const Json file = JsonUtils::parse(QByteArray(R"({"exportInfo":{"workspaceName":"门市","workspaceId":12,
            "exportTime":"2024-05-01T13:45:12.500","version":"2.4.0"},
            "data":{"products":[{},{}],"suppliers":[{}],"income":null}})"));
        const WorkspaceImportFile::Summary s = WorkspaceImportFile::summarize(file, "alice", WorkspaceKey::local(12));
        // The header names no user. The placeholder is shown instead, and the file counts as
        // another user's for alice.
        QCOMPARE(s.username, QStringLiteral("未知"));
        QVERIFY(s.otherUser);
        QVERIFY(!s.otherWorkspace);
        QCOMPARE(s.exportTime, QStringLiteral("2024-05-01T13:45:12.500"));
        // The list has nine kinds in a fixed order whatever the file contains. Returns are missing
        // and read 0, and the null income does not make the summary fail, unlike the object given
        // for returns at the end of this test.
        QCOMPARE(s.counts.size(), 9);
        QCOMPARE(s.counts[0], (std::pair<QString, qint64>{"产品", 2}));
        QCOMPARE(s.counts[1], (std::pair<QString, qint64>{"供应商", 1}));
        QCOMPARE(s.counts[6], (std::pair<QString, qint64>{"退货", 0}));
        QVERIFY(WorkspaceImportFile::summarize(file, "未知", WorkspaceKey::local(13)).otherWorkspace);
        // The same workspace when its id is written as a real; 12.5 names none.
        Json realId = file;
        // The id is compared as a number, so 12.0 is still workspace 12, while 12.5 must not be
        // cut down to it.
        realId["exportInfo"]["workspaceId"] = 12.0;
        QVERIFY(!WorkspaceImportFile::summarize(realId, "alice", WorkspaceKey::local(12)).otherWorkspace);
        realId["exportInfo"]["workspaceId"] = 12.5;
        QVERIFY(WorkspaceImportFile::summarize(realId, "alice", WorkspaceKey::local(12)).otherWorkspace);
        // A header that says which workspace it is: the id alone is not enough.
        Json named = file;
        WorkspaceKey::server(12, QStringLiteral("http://127.0.0.1:9")).writeTo(named["exportInfo"]);
        QVERIFY(WorkspaceImportFile::summarize(named, "alice", WorkspaceKey::local(12)).otherWorkspace);
        QVERIFY(WorkspaceImportFile::summarize(named, "alice", WorkspaceKey::server(12, QStringLiteral("http://127.0.0.2:9"))).otherWorkspace);
        // A slash at the end of the server address makes no difference, while another host with
        // the same id above does.
        QVERIFY(!WorkspaceImportFile::summarize(named, "alice", WorkspaceKey::server(12, QStringLiteral("http://127.0.0.1:9/"))).otherWorkspace);

        // A file with data but no exportInfo is refused with a type of its own, so the type is
        // checked here instead of the message.
        QVERIFY_THROWS_EXCEPTION(ImportFileRefused, WorkspaceImportFile::summarize(Json{{"backupInfo", Json::object()}, {"data", Json::object()}}, "a", WorkspaceKey::local(1)));
        // Returns an empty text when nothing is thrown, so a check that no longer fires shows up
        // as a mismatch in the comparisons below.
        const auto failureOf = [](const char *text) {
            try {
                WorkspaceImportFile::summarize(JsonUtils::parse(QByteArray(text)), "a", WorkspaceKey::local(1));
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        QCOMPARE(failureOf(R"({"exportInfo":{},"data":[]})"), QStringLiteral("data 必须是 JSON 对象"));
        QCOMPARE(failureOf(R"({"exportInfo":{},"data":{"returns":{}}})"), QStringLiteral("returns 必须是 JSON 数组"));
    }

    void countLine() {
        // Remittances are missing from the counts and show as null, which differs from the 0 of a
        // kind that was counted and had nothing. Without any counts the line is empty.
        QCOMPARE(WorkspaceImportFile::countLine(JsonUtils::parse(QByteArray(
                     R"({"counts":{"suppliers":2,"customers":1,"employees":0,"products":3,"purchases":2,"sales":1,"returns":0,"income":0}})"))),
                 QStringLiteral("供应商: 2, 客户: 1, 员工: 0, 产品: 3, 采购: 2, 销售: 1, 退货: 0, 进账: 0, 汇款: null"));
        QCOMPARE(WorkspaceImportFile::countLine(Json::object()), QString());
    }
};

QTEST_MAIN(TstComparisonReport)
#include "tst_comparison_report.moc"
