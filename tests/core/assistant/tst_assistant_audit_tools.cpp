// The data assistant's audit-log tools against the local database file and the fake server:
// the definitions the model is offered, how the model's arguments reach the repository, and the
// result and error texts it gets back.
#include "assistant/assistant_audit_tools.h"
#include "dual_mode_workspace.h"

#include <QTest>

#include <limits>

namespace {

// An entry as each store keeps it: JSON text in the local row, objects on the server.
void seedLog(DualModeWorkspace &ws, qint64 id, const char *operation, const char *entityType, const char *time,
             std::optional<Json> oldData = std::nullopt, std::optional<Json> changes = std::nullopt,
             std::optional<qint64> workspaceId = std::nullopt) {
    const auto stored = [&ws](const Json &value) {
        return ws.isLocal() ? Json(JsonUtils::toStd(JsonUtils::dump(value))) : value;
    };
    Json fields = Json::object();
    fields["id"] = id;
    fields["username"] = "alice";
    fields["operation_type"] = operation;
    fields["entity_type"] = entityType;
    // Entity ids lie 40 above the entry's own id (entry 7 refers to 47), so a result that mixes up
    // the two is noticed.
    fields["entity_id"] = 40 + id;
    fields["entity_name"] = "尿素";
    // Without old data the field is still written, as JSON null; the summaries are expected to
    // report that as has_old_data false.
    fields["old_data"] = oldData ? stored(*oldData) : Json();
    fields["new_data"] = stored(Json::object({{"name", "尿素"}, {"stock", 5}}));
    fields["changes"] = changes ? stored(*changes) : Json();
    fields["operation_time"] = time;
    fields["note"] = Json();
    // Only detail() passes a workspace id, to place an entry outside the current workspace.
    ws.insertRecord(ws.isLocal() ? QStringLiteral("operation_logs") : QStringLiteral("audit_logs"), fields, workspaceId);
}

// Calls a tool as the model would, with arguments given as JSON text, waits for the answer and
// parses it. Text that must match to the letter is therefore compared through a dump of the parsed
// value, or, as in errors(), without this helper.
Json run(AssistantAuditTools &tools, const char *name, const char *arguments) {
    return JsonUtils::parse(await(tools.executeToolCall(QString::fromLatin1(name), JsonUtils::parse(QByteArray(arguments)))));
}

} // namespace

// The search and detail tests run once per storage mode and expect the same results from both
// stores; the argument errors use local mode only and the failing repository server mode only.
// Each test that runs a tool sets up its own workspace first, so no entries carry over from one
// data row to the next.
class TstAssistantAuditTools : public QObject {
    Q_OBJECT

private slots:
    // The definitions are compared as one dumped string, so a changed key order, description or
    // enum value fails as surely as a missing parameter.
    void definitionsAreTheFixedText() {
        const QString expected = QStringLiteral(
            R"([{"type":"function","function":{"name":"search_audit_logs","description":"搜索当前Workspace的操作审计日志。可以按实体类型、操作类型、操作人、时间范围、关键词等条件筛选，支持分页。返回匹配的日志列表和总数。用于追溯谁在什么时间做了什么操作。","parameters":{"type":"object","properties":{"entity_type":{"type":"string","description":"实体类型筛选","enum":["product","customer","supplier","employee","purchase","sale","return","income","remittance","workspace_data"]},"operation_type":{"type":"string","description":"操作类型筛选","enum":["CREATE","UPDATE","DELETE","COVER"]},"username":{"type":"string","description":"操作人用户名筛选"},"search":{"type":"string","description":"搜索关键词（匹配实体名称或备注）"},"start_time":{"type":"string","description":"开始时间（格式: YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS）"},"end_time":{"type":"string","description":"结束时间（格式: YYYY-MM-DD 或 YYYY-MM-DD HH:MM:SS）"},"cascade_only":{"type":"boolean","description":"是否仅筛选级联操作（如删除产品导致的关联记录删除）"},"page":{"type":"integer","description":"页码（从1开始，默认1）"},"page_size":{"type":"integer","description":"每页数量（默认50，最大100）"}}}}},{"type":"function","function":{"name":"get_audit_log_detail","description":"获取单条操作日志的完整详情，包括修改前后的完整数据（old_data、new_data）和变更摘要（changes）。用于深入了解某条具体操作的细节。","parameters":{"type":"object","properties":{"log_id":{"type":"integer","description":"日志记录的ID"}},"required":["log_id"]}}}])");
        QCOMPARE(JsonUtils::dump(AssistantAuditTools::buildToolDefinitions()), expected);
    }

    // What the model sends -> the page and size the repository is asked for, and the filters
    // the server receives.
    void argumentsReachTheRepository_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("filterQuery"); // server mode: the query past page and size
        struct Row {
            const char *name, *arguments;
            int page, pageSize;
            const char *filterQuery;
        };
        // The expected numbers show the limits: page_size is held between 1 and 100, page is at
        // least 1, and fractions are cut, so 20.9 gives 20 and 2.7 gives 2. A page of 1e12 stops
        // at the largest int instead of overflowing. A null counts as not given, and cascade_only
        // given as the text "true" sets no filter but is no error either.
        const Row rows[] = {
            {"none", "{}", 1, 50, ""},
            {"nulls", R"({"page":null,"page_size":null,"search":null})", 1, 50, ""},
            {"size above 100", R"({"page_size":500})", 1, 100, ""},
            {"fraction cut", R"({"page_size":20.9,"page":2.7})", 2, 20, ""},
            {"size zero", R"({"page_size":0})", 1, 1, ""},
            {"size negative", R"({"page_size":-5})", 1, 1, ""},
            {"page zero", R"({"page":0})", 1, 50, ""},
            {"page negative", R"({"page":-3})", 1, 50, ""},
            {"size huge", R"({"page_size":1e12})", 1, 100, ""},
            {"size hugely negative", R"({"page_size":-1e300})", 1, 1, ""},
            {"page huge", R"({"page":1e12})", std::numeric_limits<int>::max(), 50, ""},
            {"cascade as text", R"({"cascade_only":"true"})", 1, 50, ""},
            {"cascade on", R"({"cascade_only":true})", 1, 50, "cascade_only=true"},
            {"filters as written", R"({"operation_type":"update","username":"bob","search":"a+b"})", 1, 50,
             "operation_type=update&search=a%2Bb&username=bob"},
        };
        // Crosses the 14 argument rows with both modes, 28 runs in all; the mode's name in front
        // keeps the row names distinct.
        for (StorageMode mode : {StorageMode::Local, StorageMode::Server})
            for (const Row &r : rows)
                QTest::addRow("%s/%s", qPrintable(storageModeName(mode)), r.name)
                    << mode << QString::fromUtf8(r.arguments) << r.page << r.pageSize << QString::fromUtf8(r.filterQuery);
    }
    void argumentsReachTheRepository() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, arguments);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(QString, filterQuery);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes audit entries of fixed ids into its store");
        seedLog(ws, 1, "UPDATE", "product", "2024-03-05 08:00:00");
        // Drops whatever the setup sent, because the test below expects exactly one request.
        if (ws.isServer())
            ws.server().clearRequests();
        AssistantAuditTools tools;

        const Json result = run(tools, "search_audit_logs", arguments.toUtf8().constData());
        QVERIFY2(!result.contains("error"), result.dump().c_str());
        QCOMPARE(result["page"].get<int>(), page);
        QCOMPARE(result["page_size"].get<int>(), pageSize);
        // "update" in lower case and the cascade filter match nothing; the others find the one entry on page 1.
        const bool found = page == 1 && !arguments.contains(QLatin1String("update")) &&
                           !arguments.contains(QLatin1String(R"("cascade_only":true)"));
        // A page beyond the data is an empty list, not an error: page 2 and the largest int both
        // give no logs here.
        QCOMPARE(result["logs"].size(), std::size_t(found ? 1 : 0));
        if (ws.isServer()) {
            const auto sent = ws.server().requestsTo("GET", QStringLiteral("/api/audit-logs"));
            QCOMPARE(sent.size(), 1);
            QUrlQuery query(sent.first().query);
            QCOMPARE(query.queryItemValue(QStringLiteral("page")), QString::number(page));
            QCOMPARE(query.queryItemValue(QStringLiteral("page_size")), QString::number(pageSize));
            // With page and size taken out, the rest must equal filterQuery exactly, so a
            // parameter sent for a null or ignored argument would fail the test. The expected
            // order is operation_type, search, username, which differs from the order in the
            // arguments.
            query.removeAllQueryItems(QStringLiteral("page"));
            query.removeAllQueryItems(QStringLiteral("page_size"));
            // The fully encoded form keeps the plus of "a+b" visible as %2B; a bare plus could be
            // read as a space by the receiver.
            QCOMPARE(query.query(QUrl::FullyEncoded), filterQuery);
        }
    }

    void hintAndSummaries_data() { addStorageModes(); }
    // Covers paging and the short form of an entry: 120 sales at the default size of 50 make three
    // pages of 50, 50 and 20, and one product update supplies the change text.
    void hintAndSummaries() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes audit entries of fixed ids into its store");
        // Each entry is one second later than the one before: entry 61 is at 08:01:01 and entry
        // 120 at 08:02:00. The order by time is thus known, and the newest sale is entry 120.
        for (int i = 1; i <= 120; ++i)
            seedLog(ws, i, "CREATE", "sale",
                    qPrintable(QStringLiteral("2024-03-05 08:%1:%2").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))));
        // This entry is newer than all the sales but is a product, so it must stay out of the sale
        // total of 120.
        seedLog(ws, 121, "UPDATE", "product", "2024-03-06 09:00:00", Json::object({{"name", "尿素"}, {"stock", 3}}),
                Json::object({{"stock", Json::object({{"old", 3}, {"new", 5}})}}));
        AssistantAuditTools tools;

        const Json first = run(tools, "search_audit_logs", R"({"entity_type":"sale"})");
        QCOMPARE(first["total"].get<int>(), 120);
        QCOMPARE(first["total_pages"].get<int>(), 3);
        // Comparing dumps checks the JSON type along with the text, and a mismatch prints both
        // values.
        QCOMPARE(JsonUtils::dump(first["hint"]), JsonUtils::dump(Json("还有更多记录，可增大page_size或翻页查看")));
        QCOMPARE(first["logs"].size(), std::size_t(50));
        const Json summary = first["logs"][0];
        // The first log is the newest sale. Old and new data appear only as the two has_ flags, to
        // be fetched in full with get_audit_log_detail, and the entity id is 40 + 120 = 160.
        QCOMPARE(JsonUtils::dump(summary),
                 QStringLiteral(R"({"id":120,"username":"alice","operation_type":"CREATE","entity_type":"sale","entity_id":160,"entity_name":"尿素","operation_time":"2024-03-05 08:02:00","note":null,"changes":null,"has_old_data":false,"has_new_data":true})"));

        const Json last = run(tools, "search_audit_logs", R"({"entity_type":"sale","page":3})");
        // On the last page the key is still present, with null as its value. Its presence is
        // checked first because the lookup in a const object expects the key to exist.
        QVERIFY(last.contains("hint"));
        QVERIFY(last["hint"].is_null());
        QCOMPARE(last["logs"].size(), std::size_t(20));

        // Entry 121 is the only UPDATE. Its stored change of stock from 3 to 5 comes back as a
        // readable line instead of the object.
        const Json update = run(tools, "search_audit_logs", R"({"operation_type":"UPDATE"})");
        QCOMPARE(JsonUtils::dump(update["logs"][0]["changes"]), JsonUtils::dump(Json("stock: 3 → 5")));
        QCOMPARE(JsonUtils::dump(update["logs"][0]["has_old_data"]), JsonUtils::dump(Json(true)));
    }

    void detail_data() { addStorageModes(); }
    // Reads three entries by id: one with null fields, one with old data and changes, and one that
    // belongs to another workspace.
    void detail() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes audit entries of fixed ids into its store");
        // The time is seeded with a "T" and milliseconds; the result below must show it as
        // "2024-03-05 08:00:00".
        seedLog(ws, 7, "COVER", "workspace_data", "2024-03-05T08:00:00.120", std::nullopt, std::nullopt);
        seedLog(ws, 8, "DELETE", "product", "2024-03-05 09:00:00", Json::object({{"name", "尿素"}}),
                Json::object({{"stock", Json::object({{"old", 3}, {"new", 5}})}}));
        const qint64 other = ws.otherWorkspaceId();
        // Entry 9 does exist, so the failure expected for it below can come only from its
        // workspace.
        seedLog(ws, 9, "CREATE", "product", "2024-03-05 09:00:00", std::nullopt, std::nullopt, other);
        AssistantAuditTools tools;

        // The id 7.9 is cut to 7, not rounded to 8, which is also a seeded entry and would give a
        // different result. The dump also fixes the key order, and each type name is followed by
        // its Chinese display name.
        QCOMPARE(JsonUtils::dump(run(tools, "get_audit_log_detail", R"({"log_id":7.9})")),
                 QStringLiteral(R"({"id":7,"username":"alice","operation_type":"COVER","operation_type_display":"覆盖","entity_type":"workspace_data","entity_type_display":"全域","entity_id":47,"entity_name":"尿素","operation_time":"2024-03-05 08:00:00","note":null,"old_data":null,"new_data":{"name":"尿素","stock":5},"changes":null})"));
        const Json deleted = run(tools, "get_audit_log_detail", R"({"log_id":8})");
        QCOMPARE(JsonUtils::dump(deleted["operation_type_display"]), JsonUtils::dump(Json("删除")));
        QCOMPARE(JsonUtils::dump(deleted["entity_type_display"]), JsonUtils::dump(Json("产品")));
        // Both values must come back as JSON objects in either mode, although the local row holds
        // them as text.
        QCOMPARE(JsonUtils::dump(deleted["old_data"]), QStringLiteral(R"({"name":"尿素"})"));
        QCOMPARE(JsonUtils::dump(deleted["changes"]), QStringLiteral(R"({"stock":{"old":3,"new":5}})"));

        // The message is the general failure prefix followed by the cause. The two parts are
        // checked apart, which leaves the wording around the cause free.
        const Json foreign = run(tools, "get_audit_log_detail", R"({"log_id":9})");
        QVERIFY2(JsonUtils::toQString(foreign["error"].get<std::string>()).startsWith(QStringLiteral("工具执行失败: ")),
                 foreign.dump().c_str());
        QVERIFY(JsonUtils::toQString(foreign["error"].get<std::string>()).contains(QStringLiteral("日志不存在")));
    }

    // There are two forms of error: a known tool with a bad argument gives the failure prefix and
    // the argument's name, while an unknown tool gives only its name.
    void errors_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error");
        // A number sent as text is refused, not converted, and a missing log_id gives the same
        // message, as the next row shows.
        QTest::newRow("id as text") << "get_audit_log_detail" << R"({"log_id":"12"})"
                                    << "工具执行失败: 参数log_id必须是数字";
        QTest::newRow("no id") << "get_audit_log_detail" << "{}" << "工具执行失败: 参数log_id必须是数字";
        QTest::newRow("page as text") << "search_audit_logs" << R"({"page":"2"})"
                                      << "工具执行失败: 参数page必须是数字";
        QTest::newRow("filter not text") << "search_audit_logs" << R"({"username":5})"
                                         << "工具执行失败: 参数username必须是文本";
        QTest::newRow("unknown tool") << "foo" << "{}" << "未知工具: foo";
        // Differs from the real tool only in its capital S.
        QTest::newRow("name compared exactly") << "Search_audit_logs" << "{}" << "未知工具: Search_audit_logs";
    }
    void errors() {
        QFETCH(QString, tool);
        QFETCH(QString, arguments);
        QFETCH(QString, error);
        DualModeWorkspace ws(StorageMode::Local);
        AssistantAuditTools tools;
        const QString text = await(tools.executeToolCall(tool, JsonUtils::parse(arguments)));
        // The error comes back as the tool's answer, not as an exception. Comparing the whole text
        // also proves that "error" is the only key.
        QCOMPARE(text, JsonUtils::dump(Json::object({{"error", JsonUtils::toStd(error)}})));
    }

    // When the server answers with an error, the model gets the server's message behind the usual
    // prefix; neither the status 500 nor the code DB_ERROR appears in the text.
    void repositoryFailureIsItsTextForm() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failing answer");
        ws.server().script("GET", QStringLiteral("/api/audit-logs"),
                           FakeReply::error(500, QStringLiteral("数据库故障"), QStringLiteral("DB_ERROR")), -1);
        AssistantAuditTools tools;
        const Json result = run(tools, "search_audit_logs", "{}");
        QVERIFY2(result.contains("error"), result.dump().c_str());
        QCOMPARE(JsonUtils::dump(result["error"]), JsonUtils::dump(Json("工具执行失败: 数据库故障")));
    }
};

QTEST_GUILESS_MAIN(TstAssistantAuditTools)
#include "tst_assistant_audit_tools.moc"
