// The sources of a data comparison: the row normalisers, the workspace list's order and the
// default selections, the data file's decoding, the server snapshot's paging against the fake
// server and the local snapshot against a real database file.
#include "compare/comparison_rows.h"
#include "compare/comparison_selection.h"
#include "compare/comparison_sources.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "services/preferences.h"
#include "utils/failure.h"

#include <QUrlQuery>
#include <QtTest>

#include <algorithm>

using namespace ComparisonRows;

namespace {
// Products with the fields their reader requires.
Json rowsOf(int count, int firstId = 0) {
    // Ids run upwards from firstId and the names follow them, so a test can make pages whose rows
    // differ or, with the same firstId, repeat.
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(Json{{"id", firstId + i}, {"userId", 1}, {"name", "产品" + std::to_string(firstId + i)}});
    return items;
}

// The extra fields are set beside items: {} gives a page that states no count, {"total":700} one
// that does.
FakeReply page(int rows, Json extra = Json::object(), int firstId = 0) {
    Json data = Json::object();
    data["items"] = rowsOf(rows, firstId);
    for (auto &[key, value] : extra.items())
        data[key] = value;
    return FakeReply::ok(data);
}

// The type is the text "local" or "server", which also becomes the first part of the workspace's
// key.
Workspace workspace(qint64 id, const QString &name, const QString &type) {
    Workspace w;
    w.id = id;
    w.name = name;
    w.storage_type = type;
    return w;
}

QString failureText(const ApiError &e) { return failureTextForm(e); }
} // namespace

// Nothing here goes through the screen. The tests call normalisers, selection helpers and snapshot
// builders directly; those that need a server or a database set up their own DualModeWorkspace.
class TstComparisonSources : public QObject {
    Q_OBJECT
private slots:
    // Comparing the dumped text fixes the order of the keys as well as the values. Both sides of a
    // comparison pass through the same shape, so a field missing on one side must come out as the
    // same default or null as on the other.
    void normalisersFillTheFileShapeAndDefaults() {
        // Missing values take their defaults; keys of either spelling are read.
        QCOMPARE(JsonUtils::dump(normalize("products", Json{{"name", "尿素"}, {"supplier_id", 3}, {"stock", "2.5"}})),
                 QStringLiteral("{\"id\":null,\"userId\":null,\"name\":\"尿素\",\"description\":null,\"stock\":2.5,"
                                "\"unit\":\"公斤\",\"supplierId\":3,\"version\":1,\"created_at\":null,\"updated_at\":null}"));
        // The integer 10 becomes 10.0: amounts are normalised to reals, so a side that stores
        // whole numbers compares equal to one that stores reals.
        QCOMPARE(JsonUtils::dump(normalize("income", Json{{"income_date", "2024-03-05"}, {"amount", 10}})),
                 QStringLiteral("{\"id\":null,\"userId\":null,\"incomeDate\":\"2024-03-05\",\"customerId\":null,\"amount\":10.0,"
                                "\"discount\":0.0,\"employeeId\":null,\"paymentMethod\":\"现金\",\"note\":null,\"created_at\":null}"));
        QCOMPARE(JsonUtils::dump(normalize("remittance", Json::object())),
                 QStringLiteral("{\"id\":null,\"userId\":null,\"remittanceDate\":\"\",\"supplierId\":null,\"amount\":0.0,"
                                "\"employeeId\":null,\"paymentMethod\":\"现金\",\"note\":null,\"created_at\":null}"));
        // A null quantity becomes 0.0, but a missing price stays null, so "no price" is not
        // mistaken for a price of 0. The owner id given as the text "7" becomes a number.
        QCOMPARE(JsonUtils::dump(normalize("purchases", Json{{"product_name", "尿素"}, {"quantity", nullptr}, {"user_id", "7"}})),
                 QStringLiteral("{\"id\":null,\"userId\":7,\"productName\":\"尿素\",\"quantity\":0.0,\"purchaseDate\":null,"
                                "\"supplierId\":null,\"totalPurchasePrice\":null,\"note\":null,\"created_at\":null}"));
        // createdAt is accepted as input, but the output key is created_at, one of the few that
        // keep underscores.
        QCOMPARE(JsonUtils::dump(normalize("sales", Json{{"saleDate", "2024-01-02"}, {"customerId", 4}, {"createdAt", "t"}})),
                 QStringLiteral("{\"id\":null,\"userId\":null,\"productName\":\"\",\"quantity\":0.0,\"customerId\":4,"
                                "\"saleDate\":\"2024-01-02\",\"totalSalePrice\":null,\"note\":null,\"created_at\":\"t\"}"));
        // The spaces around the name are kept, so names that differ only in padding still differ.
        // The note 5 turns into text.
        QCOMPARE(JsonUtils::dump(normalize("customers", Json{{"name", " 张三 "}, {"note", 5}})),
                 QStringLiteral("{\"id\":null,\"userId\":null,\"name\":\" 张三 \",\"note\":\"5\",\"created_at\":null,\"updated_at\":null}"));
    }

    void readersOfOneValue_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int of text") << "int" << "\"12\"" << "12";
        // Reals are cut towards zero and not rounded: 12.9 gives 12, and -12.9 gives -12 rather
        // than -13.
        QTest::newRow("int of real") << "int" << "12.9" << "12";
        QTest::newRow("int of negative real") << "int" << "-12.9" << "-12";
        // Text that is no number gives null rather than 0, which leaves the choice of a default to
        // the caller.
        QTest::newRow("int of word") << "int" << "\"x\"" << "null";
        QTest::newRow("int of null") << "int" << "null" << "null";
        QTest::newRow("double of int") << "double" << "3" << "3.0";
        QTest::newRow("double of padded text") << "double" << "\" 2.5 \"" << "2.5";
        QTest::newRow("double of word") << "double" << "\"abc\"" << "null";
        // The real keeps its ".0" as text, so 2.0 and 2 do not turn into the same string.
        QTest::newRow("string of number") << "string" << "2.0" << "\"2.0\"";
        QTest::newRow("string of false") << "string" << "false" << "\"false\"";
        QTest::newRow("string of null") << "string" << "null" << "null";
    }
    void readersOfOneValue() {
        QFETCH(QString, reader);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const Json value = JsonUtils::parse(input);
        // A reader name other than "int" or "double" falls through to the string reader, so a new
        // kind of reader needs its own branch here.
        const Json out = reader == "int" ? toInt(value) : reader == "double" ? toDouble(value) : toStringOrNull(value);
        QCOMPARE(JsonUtils::dump(out), expected);
    }

    // The first key that exists decides, even when it holds null. The search goes on to the other
    // spelling only when the key is absent, so an explicit null is not replaced by an older value.
    void pickStopsAtAPresentNull() {
        QVERIFY(pick(Json{{"supplierId", nullptr}, {"supplier_id", 3}}, {"supplierId", "supplier_id"}).is_null());
        QCOMPARE(pick(Json{{"supplier_id", 3}}, {"supplierId", "supplier_id"}), Json(3));
        QVERIFY(pick(Json::object(), {"supplierId"}).is_null());
    }

    void labelsAndKeys() {
        QCOMPARE(ComparisonSelection::workspaceLabel(workspace(1, "门市", "local")), QStringLiteral("门市（本地）"));
        QCOMPARE(ComparisonSelection::workspaceLabel(workspace(2, "总店", "server")), QStringLiteral("总店（云端）"));
        // Type and id together make the key, since a local and a server workspace may share an id.
        QCOMPARE(ComparisonSelection::workspaceKey(workspace(12, "x", "local")), QStringLiteral("local:12"));
    }

    void sortPutsLocalFirstThenCodeUnitOrder() {
        // "B" has to come before "a": the order is by code unit, where 0x42 is below 0x61, and not
        // alphabetical regardless of case. "中" follows the Latin letters for the same reason. The
        // server's "A" stays behind the local names because the storage type is compared first.
        QList<Workspace> list = {workspace(1, "b", "server"), workspace(2, "中", "local"), workspace(3, "B", "local"),
                                 workspace(4, "a", "local"),  workspace(5, "b", "local"),  workspace(6, "A", "server")};
        ComparisonSelection::sortWorkspaces(list);
        QStringList order;
        for (const Workspace &w : list)
            order << w.storage_type + ":" + w.name;
        QCOMPARE(order, QStringList({"local:B", "local:a", "local:b", "local:中", "server:A", "server:b"}));
    }

    void defaultSelections_data() {
        QTest::addColumn<int>("listSize");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        // The full list is sorted to local:1, local:2, server:3. The left side takes the current
        // workspace, and the right side the second of the list.
        QTest::newRow("current first") << 3 << "local:1" << "local:1" << "local:2";
        // The right side is not moved away from the left one: with local:2 current, both sides
        // hold it.
        QTest::newRow("current second") << 3 << "local:2" << "local:2" << "local:2";
        QTest::newRow("current server") << 3 << "server:3" << "server:3" << "local:2";
        // Without a current workspace both sides start on the first of the list, even though there
        // is a second one.
        QTest::newRow("no current") << 3 << "" << "local:1" << "local:1";
        QTest::newRow("one workspace") << 1 << "local:1" << "local:1" << "local:1";
        // The current key is used although the list does not contain it, and with fewer than two
        // workspaces the right side takes it as well.
        QTest::newRow("current not listed") << 1 << "server:9" << "server:9" << "server:9";
        QTest::newRow("empty list") << 0 << "" << "" << "";
    }
    void defaultSelections() {
        QFETCH(int, listSize);
        QFETCH(QString, current);
        QFETCH(QString, left);
        QFETCH(QString, right);
        // The list is given unsorted on purpose. It is cut after sorting, so a size of 1 leaves
        // local:1, and the map is filled from the cut list so that both agree on what is listed.
        QList<Workspace> list = {workspace(3, "a", "server"), workspace(2, "b", "local"), workspace(1, "a", "local")};
        ComparisonSelection::sortWorkspaces(list);
        list = list.mid(0, listSize);
        QHash<QString, Workspace> map;
        for (const Workspace &w : list)
            map.insert(ComparisonSelection::workspaceKey(w), w);
        SourceSelection l, r;
        // The table writes "no current workspace" as an empty text; it has to become nullopt here,
        // or it would be taken for a key.
        ComparisonSelection::applyDefaultSelections(l, r, list, map, current.isEmpty() ? std::nullopt : std::optional(current));
        QCOMPARE(l.workspaceKey.value_or(QString()), left);
        QCOMPARE(r.workspaceKey.value_or(QString()), right);

        // A file side and a side whose workspace is listed keep what they hold.
        SourceSelection file{CompareSourceType::jsonFile, std::nullopt, nullptr, std::nullopt};
        SourceSelection kept{CompareSourceType::workspace, QStringLiteral("local:2"), nullptr, std::nullopt};
        ComparisonSelection::applyDefaultSelections(file, kept, list, map, current.isEmpty() ? std::nullopt : std::optional(current));
        QVERIFY(!file.workspaceKey);
        // With fewer than two workspaces local:2 is not in the map, so its side is not expected to
        // keep it.
        if (listSize >= 2)
            QCOMPARE(*kept.workspaceKey, QStringLiteral("local:2"));
    }

    void currentKeyWithoutStorageTypeIsLookedUp() {
        const QList<Workspace> list = {workspace(1, "a", "local"), workspace(3, "c", "server")};
        // Without a storage type the id is looked up in the list, and the entry found supplies the
        // type: 3 gives server:3.
        QCOMPARE(ComparisonSelection::currentWorkspaceKey(list, 3, std::nullopt), std::optional<QString>("server:3"));
        QCOMPARE(ComparisonSelection::currentWorkspaceKey(list, 9, std::nullopt), std::nullopt);
        // With the type known no lookup is needed, so local:9 is returned although it is not
        // listed. Without an id there is no key, whatever the type.
        QCOMPARE(ComparisonSelection::currentWorkspaceKey(list, 9, QStringLiteral("local")), std::optional<QString>("local:9"));
        QCOMPARE(ComparisonSelection::currentWorkspaceKey(list, std::nullopt, QStringLiteral("local")), std::nullopt);
    }

    void copyWithKeepsWhatItIsNotGiven() {
        const auto data = std::make_shared<const Json>(Json{{"data", Json::object()}});
        const SourceSelection s{CompareSourceType::workspace, QStringLiteral("local:1"), data, QStringLiteral("a.json")};
        // Switching a side to a file and back must not lose the workspace chosen before or the
        // file already loaded.
        const SourceSelection there = s.copyWith(CompareSourceType::jsonFile).copyWith(CompareSourceType::workspace);
        QCOMPARE(*there.workspaceKey, QStringLiteral("local:1"));
        // These are shared pointers, so the check is that the very same document is passed on and
        // not a copy of it.
        QCOMPARE(there.jsonData, data);
        QCOMPARE(*there.jsonLabel, QStringLiteral("a.json"));
    }

    // The opposite of the import file's strict reading: a byte-order mark is skipped, bad bytes
    // are replaced and a list is accepted as root. Text that is no JSON still throws.
    void dataFilesAreDecodedLeniently() {
        QCOMPARE(ComparisonSelection::decodeFile(QByteArray("\xEF\xBB\xBF{\"a\":1}")), Json({{"a", 1}}));
        // A malformed byte inside a text becomes the replacement character.
        QCOMPARE(ComparisonSelection::decodeFile(QByteArray("{\"a\":\"x\xFFy\"}"))["a"].get<std::string>(),
                 std::string("x\xEF\xBF\xBDy"));
        QVERIFY(ComparisonSelection::decodeFile(QByteArray("[1]")).is_array());
        QVERIFY_THROWS_EXCEPTION(JsonParseError, ComparisonSelection::decodeFile(QByteArray("{oops")));
    }

    void resolvingWithoutASelectionNamesTheSide() {
        TestEnvironment env;
        // A default selection is of the workspace kind, so the message asks for a workspace and
        // not for a file.
        const SourceSelection none;
        QCOMPARE(failureText(errorOf(ComparisonSources::resolveSource(none, "左侧数据源", {}, systemClock()))),
                 QStringLiteral("左侧数据源尚未选择 Workspace"));
        // The key is set, but the map passed is empty. A workspace that is no longer listed gets
        // the same message as none chosen.
        const SourceSelection unlisted{CompareSourceType::workspace, QStringLiteral("local:5"), nullptr, std::nullopt};
        QCOMPARE(failureText(errorOf(ComparisonSources::resolveSource(unlisted, "右侧数据源", {}, systemClock()))),
                 QStringLiteral("右侧数据源尚未选择 Workspace"));
        const SourceSelection noFile{CompareSourceType::jsonFile, std::nullopt, nullptr, std::nullopt};
        QCOMPARE(failureText(errorOf(ComparisonSources::resolveSource(noFile, "右侧数据源", {}, systemClock()))),
                 QStringLiteral("右侧数据源尚未选择 JSON 文件"));
        // A file without a label is called after its side. Its data comes out as it went in,
        // without the normalisers' defaults.
        const SourceSelection unlabelled{CompareSourceType::jsonFile, std::nullopt, std::make_shared<const Json>(Json{{"k", 1}}),
                                         std::nullopt};
        const ResolvedSource file = await(ComparisonSources::resolveSource(unlabelled, "左侧数据源", {}, systemClock()));
        QCOMPARE(file.label, QStringLiteral("左侧数据源 JSON"));
        QCOMPARE(file.data, Json({{"k", 1}}));
    }

    void serverPaging_data() {
        QTest::addColumn<QList<int>>("pageRows");
        QTest::addColumn<QString>("totals");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rows");
        // No count is stated, so a full page of 500 means that more may follow. Only the empty
        // third page ends the reading: 3 requests, 1000 rows.
        QTest::newRow("no totals, full pages until an empty one") << QList<int>{500, 500, 0} << "{}" << 3 << 1000;
        // 499 is below the page size, so no second request is made.
        QTest::newRow("a short page ends it") << QList<int>{499} << "{}" << 1 << 499;
        // A count of 0 beside full pages is no count: the pages go on.
        QTest::newRow("totalPages 0, full pages until a short one")
            << QList<int>{500, 500, 20} << "{\"totalPages\":0}" << 3 << 1020;
        QTest::newRow("total 0, full pages until an empty one") << QList<int>{500, 0} << "{\"total\":0}" << 2 << 500;
        // 700 rows at 500 a page round up to 2 pages, so the third scripted page must not be asked
        // for.
        QTest::newRow("only total") << QList<int>{500, 500, 500} << "{\"total\":700}" << 2 << 1000;
        // The underscore spelling alone is enough to stop after page 2. Where both spellings are
        // present, as in the next row, total_pages wins: 3 pages are read although totalPages says
        // 1.
        QTest::newRow("total_pages without totalPages") << QList<int>{500, 500, 500} << "{\"total_pages\":2}" << 2 << 1000;
        // The one page reader's order of the two names.
        QTest::newRow("total_pages before totalPages") << QList<int>{500, 500, 500} << "{\"totalPages\":1,\"total_pages\":3}" << 3 << 1500;
    }
    void serverPaging() {
        QFETCH(QList<int>, pageRows);
        QFETCH(QString, totals);
        QFETCH(int, requests);
        QFETCH(int, rows);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the pages");
        const qint64 other = ws.otherWorkspaceId();
        // Each page scripted for its own number: pages read ahead arrive in any order.
        int firstId = 1;
        // firstId moves on by the size of each page, so ids run from 1 without gaps across the
        // pages. The check of the row order below relies on that.
        for (int i = 0; i < pageRows.size(); ++i) {
            ws.server().scriptWhen("GET", "/api/products", QUrlQuery{{"page", QString::number(i + 1)}},
                                   page(pageRows[i], JsonUtils::parse(totals), firstId));
            firstId += pageRows[i];
        }
        // The log is emptied so that the number of requests checked below counts this read alone.
        ws.server().clearRequests();
        const QList<Json> read = await(ComparisonSources::fetchServerPaginatedTable("/api/products", other));
        QCOMPARE(read.size(), rows);
        // Rows in page order, whatever order the pages came in.
        for (int i = 0; i < read.size(); ++i)
            QCOMPARE(read[i]["id"].get<int>(), i + 1);
        QList<FakeRequest> sent = ws.server().requestsTo("GET", "/api/products");
        QCOMPARE(sent.size(), requests);
        // The log is in order of arrival, which may vary when pages are read ahead. Sorted by page
        // number, entry i must be page i + 1, which also shows that no page was asked for twice or
        // skipped.
        std::ranges::sort(sent, {}, [](const FakeRequest &r) { return r.queryValue("page").toInt(); });
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent[i].queryValue("page"), QString::number(i + 1));
            QCOMPARE(sent[i].queryValue("page_size"), QStringLiteral("500"));
            // The compared workspace, not the current one.
            QCOMPARE(sent[i].header("X-Workspace-ID"), QByteArray::number(other));
        }
    }

    void serverPageFailures_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The message names the path, so the user can tell which of the tables was unreadable.
        const QString malformed = QStringLiteral("/api/products 返回的分页数据格式错误");
        // An empty message would leave the user with a blank failure, so the general text takes
        // its place; a filled one, as in the next row, is passed on as it is.
        QTest::newRow("unsuccessful, empty message") << QByteArray("{\"success\":false,\"message\":\"\"}") << 200 << malformed;
        QTest::newRow("unsuccessful with message") << QByteArray("{\"success\":false,\"message\":\"无权访问\"}") << 200
                                                   << "无权访问";
        QTest::newRow("no data") << QByteArray("{\"success\":true,\"message\":\"ok\"}") << 200 << malformed;
        QTest::newRow("data null") << QByteArray("{\"success\":true,\"message\":\"ok\",\"data\":null}") << 200 << malformed;
        QTest::newRow("items missing") << QByteArray("{\"success\":true,\"data\":{}}") << 200 << malformed;
        QTest::newRow("items null") << QByteArray("{\"success\":true,\"data\":{\"items\":null,\"total\":3}}") << 200
                                    << malformed;
        QTest::newRow("a row not an object") << QByteArray("{\"success\":true,\"data\":{\"items\":[1]}}") << 200 << malformed;
        // The page count must be a whole number: 2.7 fails the table and is not cut to 2.
        QTest::newRow("a count with a fraction") << QByteArray("{\"success\":true,\"data\":{\"items\":[],\"totalPages\":2.7}}")
                                                 << 200 << malformed;
        QTest::newRow("items not a list") << QByteArray("{\"success\":true,\"data\":{\"items\":{}}}") << 200
                                          << "/api/products 返回的分页数据格式错误";
        // Unlike the field readers above, which accept "12" as a number, the page header does not
        // take a count given as text.
        QTest::newRow("total not a number") << QByteArray("{\"success\":true,\"data\":{\"items\":[],\"total\":\"3\"}}") << 200
                                            << "/api/products 返回的分页数据格式错误";
        QTest::newRow("data a list") << QByteArray("{\"success\":true,\"data\":[]}") << 200
                                     << "/api/products 返回的分页数据格式错误";
        // For a refused token the fixed login text is shown and not the server's own message.
        QTest::newRow("refused token") << QByteArray("{\"success\":false,\"message\":\"登录已过期\",\"error_code\":\"UNAUTHORIZED\"}")
                                       << 401 << "未授权，请重新登录";
    }
    void serverPageFailures() {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, text);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the answer");
        ws.server().script("GET", "/api/products", FakeReply::raw(status, reply, "application/json"), -1);
        const ApiError e = errorOf(ComparisonSources::fetchServerPaginatedTable("/api/products", ws.workspaceId()));
        QCOMPARE(failureTextForm(e), text);
    }

    // Pages that do not add up to the total the first page stated fail the table, never a
    // shorter success: a server that ignores "page", an empty page, a short page. A server that
    // serves fresh rows past the stated total fails too.
    void serverShortShapesFail_data() {
        QTest::addColumn<QList<int>>("pageRows");
        QTest::addColumn<bool>("ignoresPage");
        QTest::addColumn<QString>("text");
        // Page 2 brings the ids of page 1 again. Rows are counted by what is new, so only 500 of
        // the stated 1234 were read.
        QTest::newRow("page ignored") << QList<int>{500, 500, 500} << true
                                      << QStringLiteral("数据读取不完整：共 1234 条记录，只读取到 500 条");
        QTest::newRow("empty page") << QList<int>{500, 500, 0} << false
                                    << QStringLiteral("数据读取不完整：共 1234 条记录，只读取到 1000 条");
        // One row is missing: 500 + 500 + 233 = 1233. Even that must fail, as the comparison would
        // otherwise show the row as a difference.
        QTest::newRow("short page") << QList<int>{500, 500, 233} << false
                                    << QStringLiteral("数据读取不完整：共 1234 条记录，只读取到 1233 条");
        // The rows are new on each page, so the third one brings the sum to 1500, above 1234, and
        // the reading stops there.
        QTest::newRow("past the total") << QList<int>{500, 500, 500, 500, 500, 500} << false
                                        << QStringLiteral("服务器返回的记录多于其声明的总数（1234 条），已停止读取");
    }
    void serverShortShapesFail() {
        QFETCH(QList<int>, pageRows);
        QFETCH(bool, ignoresPage);
        QFETCH(QString, text);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "routes the pages");
        // Pages are asked for several at a time: each is answered by its number.
        ws.server().route("GET", QStringLiteral("/api/shapes"),
                          [pageRows, ignoresPage](const FakeRequest &request, const auto &, const auto &) {
                              // A server that ignores the page number is imitated by answering as
                              // if page 1 had been asked for.
                              const int asked = ignoresPage ? 1 : request.queryValue("page").toInt();
                              int firstId = 1;
                              // The ids start after the rows of the pages before. value() gives 0
                              // beyond the end of the list, so a page read ahead past the last one
                              // is simply empty.
                              for (int p = 1; p < asked; ++p)
                                  firstId += pageRows.value(p - 1);
                              Json data = Json::object();
                              data["items"] = rowsOf(pageRows.value(asked - 1), firstId);
                              data["total"] = 1234;
                              // The huge page count makes sure that the stated total, and not the
                              // number of pages, decides how these reads end.
                              data["total_pages"] = 1000000;
                              return FakeReply::ok(data);
                          });
        const ApiError e = errorOf(ComparisonSources::fetchServerPaginatedTable("/api/shapes", ws.workspaceId()));
        QCOMPARE(failureText(e), text);
    }

    // A server that ignores "page" and states no total serves page 1 again: the table fails
    // instead of passing its first page off as all of it, alone and in a whole snapshot.
    void samePageAgainFailsTheTable() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the pages");
        // Three full pages with the same ids 1 to 500 and no count. Going by size alone, the
        // reader would take them for three different pages.
        for (int p = 1; p <= 3; ++p)
            ws.server().scriptWhen("GET", "/api/products", QUrlQuery{{"page", QString::number(p)}}, page(500, Json::object(), 1));
        const QString text = QStringLiteral("数据读取不完整：第 2 页的记录都已在之前的页中读到，无法确认已读取全部记录");
        QCOMPARE(failureText(errorOf(ComparisonSources::fetchServerPaginatedTable("/api/products", ws.workspaceId()))), text);
        // The snapshot reads the table a second time, so its pages are scripted again.
        for (int p = 1; p <= 3; ++p)
            ws.server().scriptWhen("GET", "/api/products", QUrlQuery{{"page", QString::number(p)}}, page(500, Json::object(), 1));
        const Workspace shop = workspace(ws.workspaceId(), "店", "server");
        // The failure of one table must come out of the whole snapshot with the same words, and
        // not leave a snapshot with that table cut short.
        QCOMPARE(failureText(errorOf(ComparisonSources::buildServerWorkspaceSnapshot(shop, systemClock()))), text);
    }

    // A row without a field its kind's reader requires fails its table, as it fails every list:
    // read with defaults in place of what is missing, such rows of two sides would compare as
    // alike. One row per table, lacking every required field but its id, or only one of them.
    void rowsWithoutRequiredFieldsFail_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        // The rows are made from tableNames(), so a table added there is covered without a change
        // here.
        for (const QString &table : tableNames())
            QTest::addRow("%s, only an id", qPrintable(table)) << table << "{\"id\":5}";
        QTest::newRow("product without name") << "products" << "{\"id\":5,\"userId\":1}";
        QTest::newRow("customer without id") << "customers" << "{\"userId\":1,\"name\":\"张三\"}";
        // user_id is accepted as the owner, so the missing product name is what fails this row.
        QTest::newRow("sale without product") << "sales" << "{\"id\":5,\"user_id\":1,\"quantity\":2}";
        QTest::newRow("income without date") << "income" << "{\"id\":5,\"userId\":1,\"amount\":3}";
        // For a required field null is as bad as missing, although the normaliser alone would let
        // it through.
        QTest::newRow("remittance, owner null") << "remittance" << "{\"id\":5,\"userId\":null,\"remittanceDate\":\"2024-03-05\"}";
        // The type counts too: 7 is not turned into the text "7" for a required field, as the
        // normaliser does for a note.
        QTest::newRow("purchase, product a number") << "purchases" << "{\"id\":5,\"userId\":1,\"productName\":7}";
    }
    void rowsWithoutRequiredFieldsFail() {
        QFETCH(QString, table);
        QFETCH(QString, row);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the rows");
        Json data = Json::object();
        data["items"] = Json::array({JsonUtils::parse(row)});
        // The total matches the single row, so the count is in order and the row itself is the one
        // thing that can fail.
        data["total"] = 1;
        const QString path = QStringLiteral("/api/") + table;
        ws.server().scriptWhen("GET", path, QUrlQuery{{"page", "1"}}, FakeReply::ok(data));
        const Workspace shop = workspace(ws.workspaceId(), "店", "server");
        QCOMPARE(failureText(errorOf(ComparisonSources::buildServerWorkspaceSnapshot(shop, systemClock()))),
                 path + QStringLiteral(" 返回的分页数据格式错误"));
    }

    void endlessPagesStopAfterAThousand() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts endless pages");
        // Full pages of fresh sales, each page scripted for its own number, up to the one past
        // the thousandth.
        for (int p = 1; p <= ComparisonSources::maxServerPages + 1; ++p) {
            // Ids start at p * 500, so page 1 holds 500 to 999 and page 2 goes on at 1000.
            // Repeated ids would end the read early with the message about pages already seen, and
            // the limit would not be reached.
            Json items = Json::array();
            for (int i = 0; i < 500; ++i)
                items.push_back(Json{{"id", p * 500 + i}, {"userId", 1}, {"productName", "尿素"}});
            Json data = Json::object();
            // No total is stated, so nothing but the limit can end the reading of these full
            // pages.
            data["items"] = std::move(items);
            ws.server().scriptWhen("GET", "/api/sales", QUrlQuery{{"page", QString::number(p)}}, FakeReply::ok(data));
        }
        ws.server().clearRequests();
        const ApiError e = errorOf(ComparisonSources::buildServerWorkspaceSnapshot(workspace(ws.workspaceId(), "店", "server"), systemClock()));
        // The limit fails the snapshot; the thousand pages read so far are not passed off as the
        // whole table.
        QCOMPARE(failureTextForm(e), QStringLiteral("/api/sales 分页过多，请检查接口返回"));
        // The page past the thousandth is asked for: only it tells that more come.
        QCOMPARE(ws.server().requestsTo("GET", "/api/sales").size(), 1001);
        // The other eight tables were read to their end all the same, and nothing was written.
        QCOMPARE(ws.server().requestsTo("GET", "/api/products").size(), 1);
        for (const FakeRequest &r : ws.server().requests())
            QCOMPARE(r.method, QByteArray("GET"));
    }

    void serverSnapshotHasTheFileShape() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the request log");
        const qint64 other = ws.otherWorkspaceId();
        ws.addParty("customers", "张三", other);
        ws.addRecord("sales", "尿素", std::nullopt, other);
        // Emptied after the records are added: the loop at the end demands GET of each request in
        // the log, which is meant for the snapshot's own requests.
        ws.server().clearRequests();
        // The instant ends in 500 milliseconds, so an export time cut to whole seconds would not
        // match.
        const Clock clock = [] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714541112500)); };
        const Json snapshot = await(ComparisonSources::buildServerWorkspaceSnapshot(workspace(other, "分店", "server"), clock));
        QCOMPARE(snapshot["exportInfo"]["workspaceName"], Json("分店"));
        QCOMPARE(snapshot["exportInfo"]["workspaceId"], Json(other));
        // The header carries the signed-in user's name, which is what an import file's summary
        // reads as well.
        QCOMPARE(snapshot["exportInfo"]["username"], Json(JsonUtils::toStd(ws.username())));
        QCOMPARE(JsonUtils::toQString(snapshot["exportInfo"]["exportTime"].get<std::string>()),
                 TimeText::localIso(clock()));
        QStringList keys;
        for (const auto &[key, value] : snapshot["data"].items())
            keys << JsonUtils::toQString(key);
        // Compared as lists, so the tables must come in the order of tableNames() and none may be
        // missing, even if it has no rows.
        QCOMPARE(keys, tableNames());
        QCOMPARE(snapshot["data"]["customers"].size(), size_t(1));
        QCOMPARE(snapshot["data"]["sales"][0]["productName"], Json("尿素"));
        QCOMPARE(snapshot["data"]["products"][0]["unit"], Json("袋"));
        // The other workspace is compared while the current one stays as it is, so the header has
        // to name the compared one in each request.
        for (const FakeRequest &r : ws.server().requests()) {
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.header("X-Workspace-ID"), QByteArray::number(other));
        }
    }

    void localSnapshotReadsOnlyTheSignedInUsersRows() {
        DualModeWorkspace ws(StorageMode::Local);
        // A second user is given a customer in the same workspace. A query by workspace alone
        // would return both customers.
        execNow(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
        // The database assigns the id, so it is read back for the insert below.
        const qint64 bob = queryNow(QStringLiteral("SELECT id FROM users WHERE username = 'bob'")).first().at(0).toLongLong();
        ws.addParty("customers", "张三");
        execNow(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (?, ?, '李四')"), {bob, ws.workspaceId()});
        execNow(QStringLiteral("INSERT INTO products (userId, workspaceId, name, stock, unit) VALUES (?, ?, '尿素', 3, '袋')"),
                {ws.userId(), ws.workspaceId()});
        execNow(QStringLiteral("INSERT INTO income (userId, workspaceId, incomeDate, amount, paymentMethod, created_at) "
                               "VALUES (?, ?, '2024-01-01', 5, '银行卡', '2024-01-01T08:00:00.000')"),
                {ws.userId(), ws.workspaceId()});
        // The workspace is the signed-in one, so user and workspace both match for 张三, the product
        // and the income, and only the user differs for 李四.
        const Json snapshot =
            await(ComparisonSources::buildLocalWorkspaceSnapshot(workspace(ws.workspaceId(), "店", "local"), systemClock()));
        QCOMPARE(snapshot["data"]["customers"].size(), size_t(1));
        QCOMPARE(snapshot["data"]["customers"][0]["name"], Json("张三"));
        QCOMPARE(snapshot["data"]["customers"][0]["userId"], Json(ws.userId()));
        // Stored integers read as real numbers.
        QCOMPARE(snapshot["data"]["products"][0]["stock"], Json(3.0));
        QCOMPARE(snapshot["data"]["income"][0]["amount"], Json(5.0));
        QCOMPARE(snapshot["data"]["income"][0]["paymentMethod"], Json("银行卡"));
        QCOMPARE(snapshot["exportInfo"]["username"], Json("alice"));
    }

    // The local rows are read by the records' own readers: what the lists read is compared, what
    // they refuse fails the snapshot with the same words.
    void localSnapshotReadsWhatTheListsRead() {
        DualModeWorkspace ws(StorageMode::Local);
        execNow(QStringLiteral("INSERT INTO products (userId, workspaceId, name, stock, unit) VALUES (?, ?, '尿素', 12.5, '袋')"),
                {ws.userId(), ws.workspaceId()});
        const Workspace shop = workspace(ws.workspaceId(), "店", "local");
        // Read before the oversized sale is inserted, so this part shows that a fractional stock
        // comes through unchanged.
        const Json snapshot = await(ComparisonSources::buildLocalWorkspaceSnapshot(shop, systemClock()));
        QCOMPARE(snapshot["data"]["products"][0]["stock"], Json(12.5));

        // 1e300 is a valid number for the database and for a double, yet beyond what the sales
        // reader accepts. The snapshot has to fail rather than compare a changed value.
        execNow(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity) VALUES (?, ?, '尿素', 1e300)"),
                {ws.userId(), ws.workspaceId()});
        try {
            await(ComparisonSources::buildLocalWorkspaceSnapshot(shop, systemClock()));
            // Reached only if the read succeeded. An exception of another type is not caught here
            // and fails the test as well.
            QFAIL("the snapshot was read");
        } catch (const JsonRangeError &e) {
            QCOMPARE(failureTextForm(e), QStringLiteral("本地数据中字段 quantity 的数值超出范围"));
        }
    }

    void localSnapshotWithoutAUserRowFails() {
        DualModeWorkspace ws(StorageMode::Local);
        // The preference now names a user without a row in users, so there is no id to select the
        // rows by. The snapshot must fail instead of coming out empty, which would look like a
        // workspace without data.
        Preferences::instance().setString(QStringLiteral("current_username"), QStringLiteral("nobody"));
        const ApiError e =
            errorOf(ComparisonSources::buildLocalWorkspaceSnapshot(workspace(ws.workspaceId(), "店", "local"), systemClock()));
        QCOMPARE(failureTextForm(e), QStringLiteral("无法确定当前本地用户"));
    }
};

QTEST_MAIN(TstComparisonSources)
#include "tst_comparison_sources.moc"
