// The data assistant's snapshot of a workspace and the system prompt around it, against the
// local database file and the fake server.
#include "assistant/assistant_data_snapshot.h"
#include "dual_mode_workspace.h"
#include "repositories/goods_records/sale_repository.h"
#include "servers/account_server.h"
#include "services/api_service.h"

#include <QTest>

// Checks what AssistantDataSnapshot loads, caches and puts into the system prompt. Tests that read
// data build a DualModeWorkspace, hand its key to the snapshot with setWorkspace, then await
// either fetchSystemData, which returns the data or an object with an error, or preloadSystemData
// and refreshSystemData, which fill the cache behind systemData and systemDataJson. The table
// descriptions, role descriptions and prompt are checked without any stored data. A function
// ending in _data supplies the rows for the test of the same name. Where requests are counted, the
// fake server's log is cleared after the set-up, so set-up traffic stays out of the count.
class TstAssistantDataSnapshot : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs snapshotText once per row added here; the rows must carry the "mode" column
    // that QFETCH reads.
    void snapshotText_data() { addStorageModes(); }
    void snapshotText() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        AccountServer account(ws);
        ws.addProduct(QStringLiteral("尿素"), 100);
        const qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        ws.addRecord(QStringLiteral("sales"), QStringLiteral("尿素"), customer);
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());

        const Json data = await(snapshot.fetchSystemData());
        // The keys are collected in the order the object yields them. The expected list is not
        // alphabetical, so it matches only while Json keeps insertion order; a sorting object
        // would put currentAsker first.
        QStringList keys;
        for (const auto &item : data.items())
            keys << QString::fromStdString(item.key());
        QCOMPARE(keys, QStringList({"databaseStructure", "products", "sales", "purchases", "returns", "customers",
                                    "suppliers", "employees", "income", "remittance", "currentAsker", "currentWorkspace"}));
        QCOMPARE(JsonUtils::dump(data["databaseStructure"]), JsonUtils::dump(AssistantDataSnapshot::databaseStructure()));
        QCOMPARE(data["sales"].size(), std::size_t(1));
        QCOMPARE(data["customers"][0]["name"].get<std::string>(), std::string("张三"));
        QCOMPARE(data["products"][0]["name"].get<std::string>(), std::string("尿素"));

        // The whole text: the fixed parts, and each list as the workspace data file's gathering reads it.
        const Json rows = await(WorkspaceDataFile::gatherData());
        // The expected text is joined by hand instead of being dumped from one object, so that key
        // order, commas and the absence of spaces are pinned along with the values. A list added
        // to the snapshot has to be added to the loop below at the same position.
        QString expected = QStringLiteral(R"({"databaseStructure":)") + JsonUtils::dump(AssistantDataSnapshot::databaseStructure());
        for (const char *key : {"products", "sales", "purchases", "returns", "customers", "suppliers", "employees", "income", "remittance"})
            expected += QStringLiteral(",\"%1\":").arg(QLatin1String(key)) + JsonUtils::dump(rows[key]);
        // These two objects are copied from the result under test, so this comparison fixes only
        // their place at the end of the text. Their contents are checked separately below.
        expected += QStringLiteral(R"(,"currentAsker":)") + JsonUtils::dump(data["currentAsker"]) +
                    QStringLiteral(R"(,"currentWorkspace":)") + JsonUtils::dump(data["currentWorkspace"]) + QLatin1Char('}');
        const QString text = JsonUtils::dump(data);
        QCOMPARE(text, expected);
        QVERIFY(text.contains(QStringLiteral(R"("name":"张三")"))); // Chinese raw, no \u escapes
        // The asker is the owner in both storage modes here. The user id is a bare number while
        // the name is quoted, which the exact text comparison would notice if either changed type.
        const QString asker = QStringLiteral(R"({"userId":%1,"username":"%2","role":"owner","roleDescription":"拥有者（拥有所有权限，包括删除workspace）"})")
                                  .arg(account.userId()).arg(ws.username());
        QCOMPARE(JsonUtils::dump(data["currentAsker"]), asker);
        // The expected name is read back from the snapshot, so this line proves the id, the
        // storage type, the key order and an unquoted true or false, but nothing about the name.
        // The check after it at least requires the name not to be empty.
        QCOMPARE(JsonUtils::dump(data["currentWorkspace"]),
                 QStringLiteral(R"({"id":%1,"name":"%2","storageType":"%3","isCloudWorkspace":%4})")
                     .arg(ws.workspaceId())
                     .arg(JsonUtils::toQString(data["currentWorkspace"]["name"].get<std::string>()))
                     .arg(storageModeName(mode))
                     .arg(ws.isServer() ? "true" : "false"));
        QVERIFY(!JsonUtils::toQString(data["currentWorkspace"]["name"].get<std::string>()).isEmpty());
    }

    // The descriptions are compared as one compact string, so a changed column, a reordered table
    // or a reworded sentence fails here, and an intended change must be made in this literal too.
    // The function is static and needs no workspace.
    void tableDescriptionsAreTheFixedText() {
        QCOMPARE(JsonUtils::dump(AssistantDataSnapshot::databaseStructure()), QStringLiteral(
            R"({"tables":[{"name":"workspaces","columns":["id","name","description","storage_type","owner_id"],"description":"Workspace表，存储工作空间信息。storage_type为server（云端）或local（本地）。所有业务数据都按workspaceId隔离。"},{"name":"workspace_members","columns":["id","workspace_id","user_id","role"],"description":"Workspace成员表，记录成员和角色。role可为owner/admin/editor/viewer。"},{"name":"products","columns":["id","workspaceId","name","description","stock","unit","supplierId"],"description":"产品表，存储农资产品信息。stock为REAL类型支持小数。单位可以是斤、公斤、袋、件或瓶。supplierId为外键关联到suppliers表。数据按workspaceId隔离。"},{"name":"suppliers","columns":["id","workspaceId","name","note"],"description":"供应商表"},{"name":"customers","columns":["id","workspaceId","name","note"],"description":"客户表"},{"name":"employees","columns":["id","workspaceId","name","note"],"description":"员工表，用于记录收款和汇款的经手人"},{"name":"purchases","columns":["id","workspaceId","productName","quantity","purchaseDate","supplierId","totalPurchasePrice","note"],"description":"采购记录表。quantity为REAL类型支持小数，可为负数表示采购退货。totalPurchasePrice为总进价。"},{"name":"sales","columns":["id","workspaceId","productName","quantity","customerId","saleDate","totalSalePrice","note"],"description":"销售记录表。quantity为REAL类型支持小数。totalSalePrice为总售价。"},{"name":"returns","columns":["id","workspaceId","productName","quantity","customerId","returnDate","totalReturnPrice","note"],"description":"退货记录表。quantity为REAL类型支持小数。totalReturnPrice为总退货金额。"},{"name":"income","columns":["id","workspaceId","incomeDate","customerId","amount","discount","employeeId","paymentMethod","note"],"description":"进账记录表。amount正数为收款、负数为退款。discount为优惠金额。paymentMethod可为现金、微信转账或银行卡。"},{"name":"remittance","columns":["id","workspaceId","remittanceDate","supplierId","amount","employeeId","paymentMethod","note"],"description":"汇款记录表。amount正数为汇款、负数为退款。"},{"name":"operation_logs","columns":["id","workspaceId","userId","username","operation_type","entity_type","entity_id","entity_name","old_data","new_data","changes","operation_time","note"],"description":"操作日志表，记录所有成员的操作历史。operation_type为CREATE/UPDATE/DELETE/COVER。你可以通过工具调用search_audit_logs和get_audit_log_detail来查询日志。"}]})"));
    }

    // The role of the asker: the workspace's owner, a member's role from the server, or none.
    void roles_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("memberRole"); // empty: the user owns the workspace; "-": not a member
        // A fragment of the asker's JSON, looked for with contains. It leaves out userId and
        // username, which depend on the workspace of the run.
        QTest::addColumn<QString>("asker");
        // Whether the load is expected to request the member list. An owner is recognised without
        // it, so only the rows with another owner expect a request.
        QTest::addColumn<bool>("asksMembers");
        // The bracket before the closing quote is the full-width one. An ASCII bracket followed by
        // a quote would end the raw string at that point.
        QTest::newRow("local") << StorageMode::Local << "" << R"("role":"owner","roleDescription":"拥有者（拥有所有权限，包括删除workspace）")" << false;
        QTest::newRow("server owner") << StorageMode::Server << "" << R"("role":"owner","roleDescription":"拥有者（拥有所有权限，包括删除workspace）")" << false;
        QTest::newRow("server editor") << StorageMode::Server << "editor" << R"("role":"editor","roleDescription":"编辑者（可创建、修改、删除数据，但不能管理成员）")" << true;
        // A user missing from the member list gets a JSON null as role, not an empty string or a
        // missing key, and the load still succeeds.
        QTest::newRow("not a member") << StorageMode::Server << "-" << R"("role":null,"roleDescription":"未知角色")" << true;
    }
    void roles() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, memberRole);
        QFETCH(QString, asker);
        QFETCH(bool, asksMembers);
        DualModeWorkspace ws(mode);
        AccountServer account(ws);
        // Only the rows with a memberRole take the workspace away from the user; the two owner
        // rows keep the workspace as it was set up.
        if (!memberRole.isEmpty()) {
            FAKE_SERVER_ONLY(ws, "changes the owner and the members in the store");
            FakeState &state = ws.server().state();
            // The owner is stored under both spellings, so the user is not the owner whichever of
            // them is read. The id 999 only has to differ from ws.userId(), and it matches the
            // "boss" entry in the member list below.
            state.workspaces[ws.workspaceId()]["owner_id"] = 999;
            state.workspaces[ws.workspaceId()]["ownerId"] = 999;
            const auto member = [&ws](qint64 id, qint64 userId, const char *name, const QString &role) {
                return Json::object({{"id", id}, {"workspace_id", ws.workspaceId()}, {"user_id", userId},
                                     {"username", name}, {"role", JsonUtils::toStd(role)}});
            };
            // For "editor" the list holds boss as owner and alice as editor, so the lookup has to
            // match on the user's id and not take the first entry. For "-" it holds boss alone,
            // and the lookup finds nothing.
            Json members = Json::array();
            members.push_back(member(1, 999, "boss", QStringLiteral("owner")));
            if (memberRole != QLatin1String("-"))
                members.push_back(member(2, ws.userId(), "alice", memberRole));
            ws.server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(ws.workspaceId()),
                               FakeReply::ok(members), -1);
        }
        // Cleared after the set-up and before the load, so the count below covers the requests of
        // fetchSystemData alone.
        if (onFakeServer(ws, "the member list asked for only when needed, from the fake's request log"))
            ws.server().clearRequests();
        // The capture has to exist before the load starts, or the message about the role would be
        // missed.
        LogCapture log;
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());
        const Json data = await(snapshot.fetchSystemData());
        // This comes before the lookups because a failed load returns an object with "error" and
        // no currentAsker, and operator[] on a const Json requires the key to exist.
        QVERIFY2(!data.contains("error"), data.dump().c_str());
        QVERIFY2(JsonUtils::dump(data["currentAsker"]).contains(asker), data["currentAsker"].dump().c_str());
        if (onFakeServer(ws, "the member list asked for only when needed, from the fake's request log"))
            QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/workspaces/%1/members").arg(ws.workspaceId())).size(),
                     asksMembers ? 1 : 0);
        // The role failure is logged for the non-member and in no other row. An owner or an editor
        // whose role was found must not leave this message.
        QCOMPARE(log.contains(QStringLiteral("获取用户角色失败: ")), memberRole == QLatin1String("-"));
    }

    // Covers the roles that the rows above do not reach. Matching is case-sensitive, so "Owner" is
    // as unknown as no role at all, and both give the same fallback text.
    void roleDescriptions() {
        QCOMPARE(AssistantDataSnapshot::getRoleDescription(QStringLiteral("admin")), QStringLiteral("管理员（可管理成员和设置，但不能删除workspace）"));
        QCOMPARE(AssistantDataSnapshot::getRoleDescription(QStringLiteral("viewer")), QStringLiteral("查看者（只能查看数据，不能修改）"));
        QCOMPARE(AssistantDataSnapshot::getRoleDescription(QStringLiteral("Owner")), QStringLiteral("未知角色"));
        QCOMPARE(AssistantDataSnapshot::getRoleDescription(std::nullopt), QStringLiteral("未知角色"));
    }

    void everyPageInOrder() {
        DualModeWorkspace ws(StorageMode::Server);
        ws.useTimeouts(fastTimeouts(std::chrono::seconds(30)));
        Json sales = Json::array();
        // 25000 sales with pages of 10000 make three pages of 10000, 10000 and 5000 rows, so there
        // is a last page that is not full. The sales share one date, which leaves the id as the
        // value that shows their order.
        for (qint64 id = 1; id <= 25000; ++id) {
            Json sale = Json::object();
            sale["id"] = id;
            sale["productName"] = "尿素";
            sale["quantity"] = 1;
            sale["saleDate"] = "2024-03-05T08:00:00";
            sale["totalSalePrice"] = 10;
            sales.push_back(sale);
        }
        // The imported product has the name that the sales carry.
        ws.importRecords(Json::object({{"products", Json::parse(R"([{"name": "尿素", "stock": 0, "unit": "袋"}])")}, {"sales", sales}}));
        if (ws.hasFakeServer())
            ws.server().clearRequests();
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());
        const Json data = await(snapshot.fetchSystemData());
        // The dump is cut to 300 bytes because a successful one would hold all 25000 sales.
        QVERIFY2(!data.contains("error"), data.dump().substr(0, 300).c_str());
        if (onFakeServer(ws, "the pages as asked for, from the fake's request log")) {
            QStringList pages;
            for (const FakeRequest &r : ws.server().requestsTo("GET", QStringLiteral("/api/sales")))
                pages << r.queryValue(QStringLiteral("page")) + QLatin1Char('/') + r.queryValue(QStringLiteral("page_size"));
            // Pages after the first are asked for together, each on a connection of its own:
            // they may reach the server in either order.
            pages.sort();
            QCOMPARE(pages, QStringList({"1/10000", "2/10000", "3/10000"}));
        }
        // The three pages add up: 10000 + 10000 + 5000. A lost last page would leave 20000.
        QCOMPARE(data["sales"].size(), std::size_t(25000));
        QList<qint64> order;
        for (const Json &s : data["sales"])
            order << s["id"].get<qint64>();
        // Either direction is accepted, but it must hold across the whole list. Pages joined in
        // the order they arrived, say 2 before 1, would break both directions where the pages
        // meet.
        QVERIFY(std::is_sorted(order.begin(), order.end()) || std::is_sorted(order.rbegin(), order.rend()));
        // is_sorted lets equal neighbours pass, so sorted ids alone do not rule out a repeated
        // row. 25000 distinct ids among 25000 rows mean that none is repeated and none is lost.
        QCOMPARE(QSet<qint64>(order.begin(), order.end()).size(), 25000);

        // fetchAllPages is the same reader with pages of 10000.
        if (ws.hasFakeServer())
            ws.server().clearRequests();
        // The reader holds this repository by reference, so it must stay alive until fetchAllPages
        // has been awaited.
        SaleRepository repo;
        auto reader = [&repo](int page, int pageSize) { return repo.getSales(page, pageSize); };
        const auto all = await(fetchAllPages(reader));
        QCOMPARE(all.items.size(), 25000);
        // Exactly three requests: the end is known without asking for an empty fourth page.
        if (onFakeServer(ws, "three pages read, from the fake's request log"))
            QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 3);
    }

    // One failing list makes the whole load fail. The tests follow the same error through the
    // three ways of loading, then check that a later refresh recovers.
    void failingReadLoadsNothing() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failing read");
        // This one script has to answer three loads in a row, the fetch, the preload and the
        // refresh, and stays in force until clearScripts.
        ws.server().script("GET", QStringLiteral("/api/customers/all"), FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        LogCapture log;
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());
        // The whole text is compared, so the lists that were read successfully must not appear
        // beside the error.
        QCOMPARE(JsonUtils::dump(await(snapshot.fetchSystemData())), QStringLiteral(R"({"error":"获取数据失败: 服务器内部错误"})"));

        await(snapshot.preloadSystemData());
        // Awaiting a preload gives the caller no error. The failure shows only in the empty cache
        // and the log line, and the preloading flag must be down again or later callers would see
        // a load that never ends.
        QVERIFY(!snapshot.systemDataJson());
        QVERIFY(!snapshot.systemData());
        QVERIFY(!snapshot.isPreloading());
        QVERIFY(log.contains(QStringLiteral("⚠ 预加载业务数据失败: 服务器内部错误")));
        // A refresh returns its error text, and an empty optional means success. The server's
        // message is the same as in the log, but the prefix in front of it differs.
        QCOMPARE(await(snapshot.refreshSystemData()), std::optional<QString>(QStringLiteral("获取数据失败: 服务器内部错误")));
        QVERIFY(!snapshot.systemDataJson());

        // A failure is not remembered: once the server answers normally, the same snapshot object
        // loads and fills its cache.
        ws.server().clearScripts();
        QCOMPARE(await(snapshot.refreshSystemData()), std::optional<QString>());
        QVERIFY(snapshot.systemDataJson());
    }

    void preloadCountsCharacters() {
        DualModeWorkspace ws(StorageMode::Local);
        AccountServer account(ws);
        // The emoji is one character but two UTF-16 units, so this name has QString size 4 and
        // only 3 characters. Without it, size() and the character count would agree and the test
        // could not tell them apart.
        ws.addParty(QStringLiteral("customers"), QStringLiteral("张三😀"));
        LogCapture log;
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());
        await(snapshot.preloadSystemData());
        // QVERIFY leaves the test function on failure, so the dereferences below are reached only
        // with a filled cache.
        QVERIFY(snapshot.systemDataJson());
        const QString text = *snapshot.systemDataJson();
        QCOMPARE(text, JsonUtils::dump(*snapshot.systemData()));
        // toUcs4 gives one element per code point, so the emoji counts once in the number that the
        // log must show.
        QVERIFY(log.contains(QStringLiteral("✓ 业务数据已预加载（%1 chars）").arg(text.toUcs4().size())));
    }

    // A refresh and a question during a slow first load wait for it: one set of reads.
    void callersDuringALoadWaitForIt_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("load fills the cache") << false;
        QTest::newRow("load fails") << true;
    }
    void callersDuringALoadWaitForIt() {
        QFETCH(bool, fails);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "delays a read");
        ws.server().clearRequests();
        // Both branches hold the suppliers answer back for 200 ms, so the first load is still
        // running when the refresh and the question start. They differ only in whether that answer
        // is an error.
        if (fails)
            ws.server().script("GET", QStringLiteral("/api/suppliers/all"),
                               [] { auto r = FakeReply::error(500, QStringLiteral("读取失败")); r.delayMs = 200; return r; }(), -1);
        else
            ws.server().fault("GET", QStringLiteral("/api/suppliers/all"), FakeFault::slow(200));
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());

        // The coroutines below write to these variables through references, so they are declared
        // first and must outlive the tasks.
        bool preloadDone = false, questionDone = false, refreshDone = false;
        std::optional<QString> refreshOutcome;
        // Named coroutine lambdas: a temporary closure would die while its coroutine runs.
        auto load = [&snapshot](bool &done) -> QCoro::Task<> {
            co_await snapshot.preloadSystemData();
            done = true;
        };
        // The outcome is stored before the flag is raised, so a test that has seen the flag can
        // read the outcome.
        auto refreshing = [&snapshot](std::optional<QString> &outcome, bool &done) -> QCoro::Task<> {
            outcome = co_await snapshot.refreshSystemData();
            done = true;
        };
        // A QCoro task runs at once up to its first suspension, so the preload is already under
        // way when this call returns and the flag can be checked without turning the event loop.
        auto first = load(preloadDone);
        QVERIFY(snapshot.isPreloading());
        // The refresh counts as refreshing even while it merely waits for the load that was
        // already running.
        auto refresh = refreshing(refreshOutcome, refreshDone);
        QVERIFY(snapshot.isRefreshing());
        auto question = load(questionDone);
        // Neither later caller may return early with an empty cache while the first load is
        // unfinished.
        QVERIFY(!refreshDone && !questionDone);
        // The waiting turns the event loop, which is what lets the delayed answer arrive and the
        // three coroutines resume.
        QTRY_VERIFY(preloadDone && refreshDone && questionDone);

        // One set of reads (the client may try a failing answer again, so count the others).
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/auth/me")).size(), 1);
        // A caller that started its own load would raise this to 2 or 3.
        QCOMPARE(ws.server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 1);
        QVERIFY(!snapshot.isRefreshing());
        QCOMPARE(bool(snapshot.systemDataJson()), !fails);
        // The refresh reports the result of the load it waited for: that load's error, in the
        // refresh wording, or nothing when it succeeded.
        QCOMPARE(refreshOutcome, fails ? std::optional<QString>(QStringLiteral("获取数据失败: 读取失败")) : std::nullopt);
    }

    void prompt_data() {
        QTest::addColumn<QString>("storageType");
        QTest::addColumn<QString>("middle");
        QTest::newRow("server") << "server"
                                << "【当前提问人信息】\n正在向你提问的是Workspace成员，其用户信息在数据的currentAsker字段中，包括：\n"
                                   "- userId：用户ID\n- username：用户名\n- role：角色（owner拥有者/admin管理员/editor编辑者/viewer查看者）\n"
                                   "- roleDescription：角色权限描述";
        QTest::newRow("local") << "local"
                               << "【本地Workspace说明】\n这是一个本地Workspace，数据存储在用户设备上。当前用户是workspace的拥有者（owner）。";
        // With no workspace set, the prompt falls back to the local wording.
        QTest::newRow("unset") << ""
                               << "【本地Workspace说明】\n这是一个本地Workspace，数据存储在用户设备上。当前用户是workspace的拥有者（owner）。";
    }
    void prompt() {
        QFETCH(QString, storageType);
        QFETCH(QString, middle);
        // The introduction and the rules as the prompt must carry them, byte for byte.
        const QString introduction = QStringLiteral(
            "你是Valdrin的数据分析助手。你的职责是**只读分析**系统中的数据，并回答用户的问题。\n"
            "\n"
            "【重要安全声明】\n"
            "⚠️ 你是一个只读分析助手，**绝对不能修改、删除、创建任何数据**。\n"
            "⚠️ 你只能分析和报告现有数据，不能执行任何写操作。\n"
            "⚠️ 如果用户要求你修改数据，请礼貌地拒绝并说明你只有只读权限。\n"
            "\n"
            "【数据隔离说明】\n"
            "当前数据来自一个独立的Workspace（工作空间）。所有数据都严格按Workspace隔离：\n"
            "- 你看到的数据**只属于当前Workspace**，不包含其他Workspace的任何数据\n"
            "- 不同Workspace之间的数据完全隔离，互不可见");
        // The text ends with a line break after the last colon, so the data starts on a line of
        // its own.
        const QString rules = QStringLiteral(
            "【操作日志查询能力】\n"
            "你拥有查询操作日志的工具，可以追溯当前Workspace内所有成员的操作历史：\n"
            "- 使用 search_audit_logs 工具按条件搜索日志（支持按实体类型、操作类型、操作人、时间范围、关键词等筛选）\n"
            "- 使用 get_audit_log_detail 工具查看某条日志的完整详情（包含修改前后的数据）\n"
            "- operation_type包括：CREATE（创建）、UPDATE（修改）、DELETE（删除）、COVER（覆盖导入/恢复）\n"
            "- 级联操作（cascade_only）包括：删除产品/客户/供应商/员工时的关联记录更新、修改产品名称/供应商时的记录同步\n"
            "- 如果用户的问题涉及操作历史、数据变更追溯、谁做了什么等，请主动使用工具查询相关日志\n"
            "- 你可以先用 search_audit_logs 搜索概览，再用 get_audit_log_detail 深入查看具体记录的详情\n"
            "- 日志查询支持分页，如果结果很多请合理使用分页避免数据过多\n"
            "\n"
            "【数据表结构】\n"
            "1. products - 产品表（名称、描述、库存、单位、供应商）\n"
            "2. suppliers - 供应商表\n"
            "3. customers - 客户表\n"
            "4. employees - 员工表（收款/汇款经手人）\n"
            "5. purchases - 采购记录表（quantity支持小数和负数）\n"
            "6. sales - 销售记录表\n"
            "7. returns - 退货记录表（客户退货）\n"
            "8. income - 进账记录表（客户付款/退款，amount正数为收款、负数为退款）\n"
            "9. remittance - 汇款记录表（向供应商付款/退款，amount正数为汇款、负数为退款）\n"
            "10. operation_logs - 操作日志表（通过工具查询）\n"
            "\n"
            "【关键业务逻辑】\n"
            "- 库存stock、数量quantity、金额amount都是REAL类型，支持小数\n"
            "- 采购quantity可为负数，表示采购退货（退货给供应商）\n"
            "- income表的amount可为负数，负数表示退款（客户退款），正数表示收款；退款时discount自动为0\n"
            "- remittance表的amount可为负数，负数表示退款（退货给供应商收回汇款），正数表示汇款\n"
            "- supplierId关联供应商，customerId关联客户，employeeId关联经手人\n"
            "- paymentMethod可为：现金、微信转账、银行卡\n"
            "\n"
            "请根据用户提问，分析数据并提供专业、准确的中文回答。如果需要了解操作历史，请使用工具查询日志。\n"
            "\n"
            "当前Workspace的业务数据：\n");
        // No workspace is opened here: buildSystemPrompt gets the data as ready text, and only the
        // kind of the key chooses the middle section.
        AssistantDataSnapshot snapshot;
        if (storageType == QLatin1String("server"))
            snapshot.setWorkspace(WorkspaceKey::server(12, closedPortUrl()));
        else if (storageType == QLatin1String("local"))
            snapshot.setWorkspace(WorkspaceKey::local(12));
        const QString json = QStringLiteral(R"({"products":[{"name":"尿素"}]})");
        const QString prompt = snapshot.buildSystemPrompt(json);
        // The parts are joined unevenly: one line break before the middle section, so no blank
        // line there, then a blank line before the rules, and the data unchanged with a single
        // line break after it.
        QCOMPARE(prompt, introduction + QLatin1Char('\n') + middle + QStringLiteral("\n\n") + rules + json + QLatin1Char('\n'));
        QVERIFY(prompt.endsWith(QStringLiteral("当前Workspace的业务数据：\n") + json + QLatin1Char('\n')));
        QVERIFY(!prompt.endsWith(QStringLiteral("\n\n")));
        const QStringList lines = prompt.split(QLatin1Char('\n'));
        for (int i = 3; i <= 5; ++i)
            QVERIFY2(lines[i].startsWith(QString::fromUtf16(u"\u26A0\uFE0F")), qPrintable(lines[i]));
        // Exactly one of the two headings may appear, and the unset row counts with the local one.
        QCOMPARE(prompt.contains(QStringLiteral("【当前提问人信息】")), storageType == QLatin1String("server"));
        QCOMPARE(prompt.contains(QStringLiteral("【本地Workspace说明】")), storageType != QLatin1String("server"));
    }
};

// The guiless main provides a QCoreApplication, which the awaited loads need for their event loop,
// without requiring a display.
QTEST_GUILESS_MAIN(TstAssistantDataSnapshot)
#include "tst_assistant_data_snapshot.moc"
