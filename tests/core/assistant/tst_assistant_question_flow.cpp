// The data assistant's question flow against the fake business server (settings, snapshot,
// audit log, conversation) and the fake chat-completions service: passes with tools, status
// texts, reasoning panels, what is stored, and every way a question can fail.
#include "api_seeder.h"
#include "assistant/assistant_audit_tools.h"
#include "assistant/assistant_data_snapshot.h"
#include "assistant/assistant_question_flow.h"
#include "assistant/chat_history_store.h"
#include "dual_mode_workspace.h"
#include "fake_chat_server.h"
#include "servers/account_server.h"
#include "services/api_service.h"
#include "services/preferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("sk-secret-123");

// Limits an answering chat fake never runs into on a loaded machine.
const ChatTimeouts kAnsweredChat{kAnsweredRequestLimit, kAnsweredRequestLimit, kAnsweredRequestLimit};
// For a question whose last pass stops being answered after a part: the head and silence
// limits run out after a few seconds, which the pass before it and the part, answered, stay
// within on a loaded machine.
const ChatTimeouts kUnansweredChat{kAnsweredRequestLimit, 3s, 3s};
// For a question whose later pass is never answered at all: the short head limit of that pass
// is waited out.
const ChatTimeouts kSilentPassChat{kAnsweredRequestLimit, kUnansweredRequestLimit, kUnansweredRequestLimit};

// A signed-in user in a workspace with the assistant's objects, the chat fake as the service.
struct Rig {
    explicit Rig(StorageMode mode = StorageMode::Server, ChatReplyLimits limits = {},
                 ChatTimeouts chatLimits = kAnsweredChat)
        : ws(mode), account(ws), replyLimits(limits) {
        ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
        setSetting("deepseek_api_key", kKey.toStdString());
        useChatLimits(chatLimits);
    }
    // A flow over the same conversation whose requests have these limits.
    void useChatLimits(ChatTimeouts chatLimits) {
        flow = std::make_unique<AssistantQuestionFlow>(store, snapshot, tools, chatLimits, replyLimits);
        QObject::connect(flow.get(), &AssistantQuestionFlow::statusTextChanged, flow.get(),
                         [this](const QString &s) { statuses << s; });
    }
    // The passes after the first are asked under these limits; the first keeps the flow's own.
    // The flow says it analyses the tools' results just before it asks a later pass.
    void useLaterPassLimits(ChatTimeouts chatLimits) {
        QObject::connect(flow.get(), &AssistantQuestionFlow::statusTextChanged, flow.get(),
                         [this, chatLimits](const QString &s) {
                             if (s == QStringLiteral("正在分析日志数据..."))
                                 flow->setChatTimeoutsForTests(chatLimits);
                         });
    }
    // Nothing of a case is left on its way when its servers go.
    ~Rig() {
        if (!QTest::qWaitFor([this] { return !store.isSyncing() && noWorkInFlight(); }, 20000))
            qWarning("a case left a request running");
    }
    FakeBusinessServer &business() { return ws.isServer() ? ws.server() : *account.localModeServer(); }
    // Changes one of the user's settings through the REST API, as the user's other client would.
    void setSetting(const char *key, const Json &value) { api().put(QStringLiteral("/api/settings"), Json::object({{key, value}})); }
    // REST calls as the signed-in user, to the server the client talks to.
    ApiSeeder api() const {
        return ApiSeeder(ApiService::instance().baseUrl(), ApiService::instance().getToken().value_or(QString()));
    }
    // Start-up as the screen runs it, then the snapshot's load.
    void start() {
        await(store.initializeAndLoadHistory());
        QVERIFY(QTest::qWaitFor([this] { return !snapshot.isPreloading(); }, kPatientWaitMs));
    }
    void ask(const QString &question) { await(flow->sendQuestion(question)); }
    QString stored() const { return store.messageModel().storedForm(); }
    Json lastMessage() const { return store.messageModel().messages().last(); }

    DualModeWorkspace ws;
    AccountServer account;
    FakeChatServer chat;
    AssistantDataSnapshot snapshot;
    ChatHistoryStore store{&snapshot};
    std::shared_ptr<AssistantAuditTools> tools = std::make_shared<AssistantAuditTools>();
    ChatReplyLimits replyLimits;
    std::unique_ptr<AssistantQuestionFlow> flow;
    QStringList statuses;
};

QString content(const Json &message) { return JsonUtils::toQString(message.value("content", std::string())); }

ChatScript toolPass(const QString &id, const QString &arguments, const QByteArray &before = {}) {
    QList<QByteArray> pieces;
    if (!before.isEmpty())
        pieces << before;
    pieces << ChatScript::toolCall(0, id, QStringLiteral("search_audit_logs"), arguments) << ChatScript::done();
    return ChatScript::events(pieces);
}

} // namespace

class TstAssistantQuestionFlow : public QObject {
    Q_OBJECT

private slots:
    void blankQuestionAndMissingKey() {
        Rig rig;
        rig.start();
        const QString before = rig.stored();
        rig.ask(QStringLiteral("   "));
        QCOMPARE(rig.stored(), before);
        QCOMPARE(rig.chat.requestCount(), 0);

        rig.setSetting("deepseek_api_key", nullptr);
        rig.ask(QStringLiteral(" 问 "));
        const QList<Json> &messages = rig.store.messageModel().messages();
        QCOMPARE(content(messages.at(messages.size() - 2)), QStringLiteral("问"));
        QCOMPARE(content(messages.last()), QStringLiteral("请先在设置中配置您的DeepSeek API Key。"));
        QCOMPARE(rig.chat.requestCount(), 0);
        QVERIFY(!rig.flow->isLoading());
    }

    // Pass 0 asks for a search, pass 1 answers; in both storage modes.
    void toolLoop_data() { addStorageModes(); }
    void toolLoop() {
        QFETCH(StorageMode, mode);
        Rig rig(mode);
        rig.start();
        rig.store.messageModel().append(Json::object({{"role", "assistant"}, {"content", "旧错误"}}));
        rig.chat.enqueue(toolPass(QStringLiteral("call_1"), QStringLiteral("{\"page\":1}")));
        rig.chat.enqueue(ChatScript::events({ChatScript::content(QStringLiteral("答"), "stop"), ChatScript::done()}));
        LogCapture log;
        rig.ask(QStringLiteral("谁改了价格"));

        QCOMPARE(rig.chat.requestCount(), 2);
        const Json second = rig.chat.json(1)["messages"];
        QVERIFY(second[0]["role"] == "system");
        QVERIFY(second[0]["content"].get<std::string>().find(rig.snapshot.systemDataJson()->toStdString()) !=
                std::string::npos);
        // The welcome message is not sent, an earlier assistant message is.
        QCOMPARE(JsonUtils::dump(second[1]), QStringLiteral("{\"role\":\"assistant\",\"content\":\"旧错误\"}"));
        QCOMPARE(JsonUtils::dump(second[2]), QStringLiteral("{\"role\":\"user\",\"content\":\"谁改了价格\"}"));
        QCOMPARE(JsonUtils::dump(second[3]),
                 QStringLiteral("{\"role\":\"assistant\",\"content\":\"\",\"tool_calls\":[{\"id\":\"call_1\",\"type\":\"function\","
                                "\"function\":{\"name\":\"search_audit_logs\",\"arguments\":\"{\\\"page\\\":1}\"}}]}"));
        const QString result = await(rig.tools->executeToolCall(QStringLiteral("search_audit_logs"), Json::object({{"page", 1}})));
        QCOMPARE(JsonUtils::dump(second[4]),
                 JsonUtils::dump(Json::object({{"role", "tool"}, {"tool_call_id", "call_1"}, {"content", result.toStdString()}})));
        QCOMPARE(second.size(), std::size_t(5));
        QVERIFY(!rig.chat.json(0).contains("reasoning_content"));
        QVERIFY(!rig.chat.body(1).contains("reasoning_content"));
        QVERIFY(rig.chat.body(0).endsWith(",\"tool_choice\":\"auto\",\"temperature\":0.4}"));

        QCOMPARE(rig.statuses, QStringList({"正在检索操作日志...", "正在分析日志数据...", ""}));
        QVERIFY(!rig.flow->isLoading());
        const QString expected = QStringLiteral("{\"role\":\"user\",\"content\":\"谁改了价格\"},{\"role\":\"assistant\",\"content\":\"答\"}]");
        QVERIFY2(rig.stored().endsWith(expected), qPrintable(rig.stored()));
        const QString local =
            Preferences::instance().getString(ChatHistoryStore::historyKey(rig.account.userId(), rig.ws.workspaceKey())).value_or(QString());
        QVERIFY(local.endsWith(expected));
        if (mode == StorageMode::Server) {
            QTRY_VERIFY(!rig.store.isSyncing());
            const Json onServer = rig.api().get(QStringLiteral("/api/workspaces/%1/chat-history").arg(rig.ws.workspaceId()));
            QVERIFY(JsonUtils::toQString(onServer["chat_data"].get<std::string>()).endsWith(expected));
        }
        QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(kKey));
    }

    // The reasoner: no temperature, reasoning sent back with the tool turn, the separator while
    // streaming, the last pass's reasoning stored; the panel opens, closes once, opens again.
    void reasoner() {
        Rig rig;
        rig.setSetting("deepseek_model", "deepseek-reasoner");
        rig.start();
        rig.chat.enqueue(toolPass(QStringLiteral("c1"), QStringLiteral("{}"), ChatScript::reasoning(QStringLiteral("想一"))));
        rig.chat.enqueue(ChatScript::events({ChatScript::reasoning(QStringLiteral("想二")), ChatScript::content(QStringLiteral("答")),
                                             ChatScript::content(QString(), "stop"), ChatScript::done()}));
        QStringList shown;
        QList<bool> panel;
        const int answerRow = rig.store.messageModel().rowCount() + 1;
        QObject::connect(&rig.store.messageModel(), &QAbstractItemModel::dataChanged, [&] {
            shown << JsonUtils::toQString(rig.lastMessage().value("reasoning_content", std::string()));
        });
        QObject::connect(rig.flow.get(), &AssistantQuestionFlow::expandedReasoningChanged,
                         [&] { panel << rig.flow->expandedReasoning().contains(answerRow); });
        rig.ask(QStringLiteral("问"));

        QCOMPARE(rig.chat.requestCount(), 2);
        QVERIFY(!rig.chat.json(0).contains("temperature"));
        QVERIFY(rig.chat.body(1).endsWith(",\"tool_choice\":\"auto\"}"));
        const Json turn = rig.chat.json(1)["messages"][2];
        QVERIFY(turn["reasoning_content"] == "想一");
        QVERIFY(shown.contains(QStringLiteral("想一\n\n---\n*[已检索操作日志，继续分析...]*\n\n想二")));
        QCOMPARE(content(rig.lastMessage()), QStringLiteral("答"));
        QVERIFY(rig.lastMessage()["reasoning_content"] == "想二");
        QCOMPARE(panel, QList<bool>({true, false}));
        QVERIFY(!rig.flow->expandedReasoning().contains(answerRow));
        QVERIFY(rig.flow->reasoningAutoCollapsed());
    }

    void tenToolPasses() {
        Rig rig;
        rig.start();
        rig.chat.enqueue(toolPass(QStringLiteral("c"), QStringLiteral("not json"), ChatScript::reasoning(QStringLiteral("想"))));
        rig.ask(QStringLiteral("问"));
        QCOMPARE(rig.chat.requestCount(), AssistantQuestionFlow::maxPasses);
        QCOMPARE(content(rig.lastMessage()), AssistantQuestionFlow::passLimitNotice());
        QVERIFY(JsonUtils::toQString(rig.lastMessage()["reasoning_content"].get<std::string>()).startsWith(QStringLiteral("想")));
        // Arguments that are no JSON run the search with none: page 1 of 50.
        const Json last = rig.chat.json(9)["messages"];
        const Json result = JsonUtils::parse(JsonUtils::toQString(last.back()["content"].get<std::string>()));
        QVERIFY(result["page"] == 1);
        QVERIFY(result["page_size"] == 50);
        QCOMPARE(last.size(), std::size_t(2 + 2 * 9));
        QVERIFY(!rig.flow->isLoading());
    }

    // Each call may be a request to the business server: a pass runs 16 and answers the calls
    // after them as not run, so the model still answers; a pass asking for more than the calls
    // kept runs none.
    void toolCallsPerPass_data() {
        QTest::addColumn<int>("calls");
        QTest::newRow("at the cap: all run") << ToolCallMerger::maxCalls;
        QTest::newRow("one past the cap: 16 run") << ToolCallMerger::maxCalls + 1;
        QTest::newRow("past the calls kept: none run") << ToolCallMerger::maxKeptCalls + 1;
    }
    void toolCallsPerPass() {
        QFETCH(int, calls);
        Rig rig;
        FAKE_SERVER_ONLY(rig.ws, "counts the audit-log searches in its request log");
        rig.start();
        QList<QByteArray> pieces;
        for (int i = 0; i < calls; ++i)
            pieces << ChatScript::toolCall(i, QStringLiteral("c%1").arg(i), QStringLiteral("search_audit_logs"),
                                           QStringLiteral("{}"), i == calls - 1);
        // A piece each call: at the usual pace between pieces, over a hundred take seconds.
        ChatScript calling = ChatScript::events(pieces << ChatScript::done());
        calling.pieceDelayMs = 1;
        rig.chat.enqueue(calling);
        rig.chat.enqueue(ChatScript::events({ChatScript::content(QStringLiteral("答"), "stop"), ChatScript::done()}));
        const auto searches = [&rig] { return rig.business().requestsTo("GET", "/api/audit-logs").size(); };
        const qsizetype before = searches();
        rig.ask(QStringLiteral("问"));
        QVERIFY(!rig.flow->isLoading());
        if (calls <= ToolCallMerger::maxKeptCalls) {
            QCOMPARE(rig.chat.requestCount(), 2);
            const Json sent = rig.chat.json(1)["messages"];
            QCOMPARE(sent.size(), std::size_t(3 + calls));
            QCOMPARE(searches() - before, qsizetype(std::min(calls, ToolCallMerger::maxCalls)));
            // Every call has its answer, by its id.
            QCOMPARE(sent.back()["tool_call_id"], Json(JsonUtils::toStd(QStringLiteral("c%1").arg(calls - 1))));
            if (calls > ToolCallMerger::maxCalls)
                QCOMPARE(JsonUtils::toQString(sent.back()["content"].get<std::string>()), AssistantQuestionFlow::toolCallNotRunResult());
            QCOMPARE(content(rig.lastMessage()), QStringLiteral("答"));
        } else {
            QCOMPARE(rig.chat.requestCount(), 1);
            QCOMPARE(searches(), before);
            QCOMPARE(content(rig.lastMessage()), AssistantQuestionFlow::toolCallLimitNotice());
            QVERIFY(AssistantQuestionFlow::toolCallLimitNotice().contains(QLatin1String("128")));
        }
    }

    // What the chat shows after a failed question; sending works again.
    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("starts");
        QTest::newRow("500 after streamed text") << "500" << "API请求失败。\n聊天服务器出错（状态码 500）：坏了";
        QTest::newRow("never answers") << "silent" << "请求超时：API响应时间过长";
        QTest::newRow("closed port") << "closed" << "网络连接失败：无法连接到聊天服务器";
        QTest::newRow("closed after the request") << "drop" << "请求异常：";
        QTest::newRow("invalid UTF-8") << "badUtf8" << "请求异常：";
        QTest::newRow("settings refused") << "settings" << "抱歉，发生了错误: 无法从业务服务器读取模型设置（API Key 等）：设置坏了";
        QTest::newRow("settings unreachable") << "settingsDown" << "抱歉，发生了错误: 无法从业务服务器读取模型设置（API Key 等）：";
    }
    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, starts);
        ChatReplyLimits limits;
        limits.streamBytes = 2000;
        const bool timesOut = starts.startsWith(QStringLiteral("请求超时"));
        Rig rig(StorageMode::Server, limits, kAnsweredChat);
        FAKE_SERVER_ONLY(rig.ws, "scripts the answers");
        if (timesOut)
            rig.useLaterPassLimits(kSilentPassChat);
        rig.start();
        rig.chat.enqueue(toolPass(QStringLiteral("c1"), QStringLiteral("{}"), ChatScript::content(QStringLiteral("先说"))));
        if (kind == QLatin1String("500"))
            rig.chat.enqueue(ChatScript::refusal(500, "坏了"));
        else if (kind == QLatin1String("silent"))
            rig.chat.enqueue(ChatScript::silence());
        else if (kind == QLatin1String("closed"))
            ChatCompletionsAddress::setBaseUrl(closedPortUrl());
        else if (kind == QLatin1String("drop"))
            rig.chat.enqueue(ChatScript::closedAfterRequest());
        else if (kind == QLatin1String("badUtf8"))
            rig.chat.enqueue(ChatScript::events({"data: {\"choices\":[{\"delta\":{\"content\":\"\xc3\x28\"}}]}\n\n"}));
        else if (kind == QLatin1String("settings"))
            rig.ws.server().script("GET", QStringLiteral("/api/settings"), FakeReply::error(500, QStringLiteral("设置坏了"), QStringLiteral("BROKEN")), -1);
        else if (kind == QLatin1String("settingsDown"))
            rig.ws.server().script("GET", QStringLiteral("/api/settings"), FakeReply::dropped(), -1);
        LogCapture log;
        const int before = rig.store.messageModel().rowCount();
        rig.ask(QStringLiteral("问"));

        QVERIFY(!rig.flow->isLoading());
        QCOMPARE(rig.flow->statusText(), QString());
        QCOMPARE(rig.store.messageModel().rowCount(), before + 2); // the question and the failure, no answer
        QVERIFY2(content(rig.lastMessage()).startsWith(starts), qPrintable(content(rig.lastMessage())));
        QVERIFY(!content(rig.lastMessage()).contains(QStringLiteral("请求超时：请求超时")));
        QVERIFY(rig.lastMessage()["role"] == "assistant");
        if (kind == QLatin1String("drop"))
            QCOMPARE(rig.chat.requestCount(), 2); // the first pass, then exactly one POST
        QVERIFY(!log.lines().join(QLatin1Char('\n')).contains(kKey));
        QVERIFY(!rig.stored().contains(kKey));

        // Sending works again.
        if (timesOut)
            rig.useChatLimits(kAnsweredChat);
        rig.ws.server().clearScripts();
        ChatCompletionsAddress::setBaseUrl(rig.chat.baseUrl());
        rig.chat.enqueue(ChatScript::events({ChatScript::content(QStringLiteral("好了"), "stop"), ChatScript::done()}));
        rig.ask(QStringLiteral("再问"));
        QCOMPARE(content(rig.lastMessage()), QStringLiteral("好了"));
    }

    // A question that fails before its chat request names the step that failed and its cause,
    // never a guess at the chat server or its key: signing in, reading the model settings, reading
    // the workspace's data, the business server not reachable at all; and the chat server itself
    // not reachable while the business server answers.
    void eachStepNamesItsFailure_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("cause");
        QTest::newRow("signing in") << "me" << "抱歉，发生了错误: 无法从业务服务器读取登录信息：" << "登录坏了";
        QTest::newRow("model settings") << "settings" << "抱歉，发生了错误: 无法从业务服务器读取模型设置（API Key 等）：" << "设置坏了";
        QTest::newRow("workspace data") << "data" << "加载业务数据失败，请稍后重试。\n获取数据失败: " << "商品坏了";
        QTest::newRow("business server unreachable") << "businessDown" << "抱歉，发生了错误: 无法从业务服务器读取登录信息："
                                                     << "无法连接到服务器";
        QTest::newRow("chat server unreachable") << "chatDown" << "网络连接失败：无法连接到聊天服务器（服务器拒绝了连接）"
                                                 << "请检查网络连接";
    }
    void eachStepNamesItsFailure() {
        QFETCH(QString, kind);
        QFETCH(QString, starts);
        QFETCH(QString, cause);
        Rig rig;
        FAKE_SERVER_ONLY(rig.ws, "scripts the business server's failures");
        const QString business = ApiService::instance().baseUrl();
        if (kind == QLatin1String("data"))
            rig.ws.server().script("GET", QStringLiteral("/api/products"), FakeReply::error(500, QStringLiteral("商品坏了")), -1);
        rig.start();
        if (kind == QLatin1String("me"))
            rig.ws.server().script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("登录坏了")), -1);
        else if (kind == QLatin1String("settings"))
            rig.ws.server().script("GET", QStringLiteral("/api/settings"), FakeReply::error(500, QStringLiteral("设置坏了")), -1);
        else if (kind == QLatin1String("businessDown"))
            ApiService::instance().setBaseUrl(closedPortUrl());
        else if (kind == QLatin1String("chatDown"))
            ChatCompletionsAddress::setBaseUrl(closedPortUrl());
        rig.ask(QStringLiteral("问"));
        ApiService::instance().setBaseUrl(business);

        const QString said = content(rig.lastMessage());
        QVERIFY2(said.startsWith(starts), qPrintable(said));
        QVERIFY2(said.contains(cause), qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("API密钥")), qPrintable(said));
        QCOMPARE(rig.chat.requestCount(), 0); // the chat server was up, and asked nothing
        QVERIFY(!rig.flow->isLoading());
    }

    // An answer that ends before "[DONE]" after a tool pass keeps what this pass showed, followed
    // by why it ends there; the conversation is stored so (the question, the part and its notice),
    // never with the part as a whole answer. What comes after "[DONE]" is not part of the answer.
    void answerEnds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason"); // empty: a whole answer
        const QString closed = QStringLiteral("服务器未发完答复就关闭了连接");
        const QString noEnd = QStringLiteral("服务器的答复未发完（没有结束标记）");
        QTest::newRow("ended without [DONE]") << "close" << noEnd;
        QTest::newRow("connection cut") << "cut" << closed;
        QTest::newRow("silence limit") << "stall" << QStringLiteral("请求超时：API响应时间过长");
        QTest::newRow("size limit") << "long" << QStringLiteral("回答数据过大（超过 2000 字节），已停止接收");
        QTest::newRow("data after [DONE]") << "afterDone" << QString();
        QTest::newRow("unfinished code block") << "codeBlock" << noEnd;
    }
    void answerEnds() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        ChatReplyLimits limits;
        limits.streamBytes = 2000;
        const bool stall = kind == QLatin1String("stall");
        Rig rig(StorageMode::Server, limits, stall ? kUnansweredChat : kAnsweredChat);
        rig.start();
        rig.chat.enqueue(toolPass(QStringLiteral("c1"), QStringLiteral("{}"), ChatScript::content(QStringLiteral("先说"))));
        const QByteArray x = ChatScript::content(QStringLiteral("x"));
        const QByteArray part = ChatScript::content(QStringLiteral("每袋 120 元。"));
        ChatScript script;
        if (kind == QLatin1String("close"))
            script = ChatScript::events({part});
        else if (kind == QLatin1String("cut")) {
            script = ChatScript::events({part, x, ChatScript::done()});
            script.holdAfter = 1;
        } else if (stall) {
            script = ChatScript::events({part, x});
            script.stallAfter = 1;
        } else if (kind == QLatin1String("long")) {
            script = ChatScript::events(QList<QByteArray>{part} + QList<QByteArray>(40, x));
            script.holdAfter = 1;
        } else if (kind == QLatin1String("afterDone")) {
            script = ChatScript::events({part + ChatScript::done(), ChatScript::content(QStringLiteral("多余多余多余"))});
            script.holdAfter = 1;
        } else if (kind == QLatin1String("codeBlock"))
            script = ChatScript::events({ChatScript::content(QStringLiteral("```\n单价"))});
        rig.chat.enqueue(script);
        // The part is shown before the stream goes on (or is cut).
        QObject::connect(&rig.store.messageModel(), &QAbstractItemModel::dataChanged, [&] {
            if (!content(rig.lastMessage()).contains(QStringLiteral("元。")))
                return;
            if (kind == QLatin1String("cut"))
                rig.chat.closeConnections();
            else
                rig.chat.resume();
        });
        const int before = rig.store.messageModel().rowCount();
        rig.ask(QStringLiteral("多少钱"));

        QVERIFY(!rig.flow->isLoading());
        QCOMPARE(rig.store.messageModel().rowCount(), before + 2);
        const QString shown = content(rig.lastMessage());
        if (reason.isEmpty()) {
            QCOMPARE(shown, QStringLiteral("每袋 120 元。"));
        } else if (kind == QLatin1String("codeBlock")) {
            QCOMPARE(shown, QStringLiteral("```\n单价\n```\n\n") + AssistantQuestionFlow::cutNotice(reason));
        } else {
            // What this pass showed, as far as it came: never the tool pass's text, never cut away.
            const QString notice = QStringLiteral("\n\n") + AssistantQuestionFlow::cutNotice(reason);
            QVERIFY2(shown.startsWith(QStringLiteral("每袋 120 元。")) && shown.endsWith(notice), qPrintable(shown));
            const QString partial = shown.chopped(notice.size()).mid(QStringLiteral("每袋 120 元。").size());
            QCOMPARE(partial, QString(partial.size(), QLatin1Char('x')));
        }
        QVERIFY(AssistantQuestionFlow::cutNotice(QStringLiteral("连接中断")) == QStringLiteral("⚠ 回答未完成：连接中断"));
        // What history keeps is what the chat shows.
        const QString stored = Preferences::instance()
                                   .getString(ChatHistoryStore::historyKey(*rig.store.userId(), *rig.store.workspaceKey()))
                                   .value_or(QString());
        const QList<Json> kept = ChatMessageModel::fromStoredForm(stored);
        QCOMPARE(content(kept.last()), shown);
        QCOMPARE(content(kept.at(kept.size() - 2)), QStringLiteral("多少钱"));
    }

    // An answer cut while only its reasoning had come: the notice takes the answer's place and
    // the reasoning shown stays, in the chat and in what is stored.
    void reasoningOnlyThenCut() {
        Rig rig;
        rig.start();
        rig.chat.enqueue(ChatScript::events({ChatScript::reasoning(QStringLiteral("先想")), ChatScript::reasoning(QStringLiteral("再想"))}));
        rig.ask(QStringLiteral("多少钱"));
        const QString notice = AssistantQuestionFlow::cutNotice(QStringLiteral("服务器的答复未发完（没有结束标记）"));
        QCOMPARE(content(rig.lastMessage()), notice);
        QCOMPARE(JsonUtils::toQString(rig.lastMessage().value("reasoning_content", std::string())), QStringLiteral("先想再想"));
        QVERIFY(rig.stored().endsWith(QStringLiteral(R"({"role":"assistant","content":")") + notice +
                                      QStringLiteral(R"(","reasoning_content":"先想再想"}])")));
    }

    // A question during the first snapshot load waits for it: one set of reads, one request.
    // A load that fails answers that it failed and sends nothing.
    void snapshotLoad_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("slow load") << false;
        QTest::newRow("failed load") << true;
    }
    void snapshotLoad() {
        QFETCH(bool, fails);
        Rig rig;
        FAKE_SERVER_ONLY(rig.ws, "delays the record reads");
        const QString suppliers = QStringLiteral("/api/suppliers/all");
        if (fails)
            rig.ws.server().script("GET", suppliers, FakeReply::error(500, QStringLiteral("坏了")), -1);
        else
            rig.ws.server().fault("GET", suppliers, FakeFault::heldBack());
        // The held read comes once the question waits for the load.
        QObject::connect(rig.flow.get(), &AssistantQuestionFlow::statusTextChanged, rig.flow.get(),
                         [&rig](const QString &s) {
                             if (s == QStringLiteral("正在加载业务数据..."))
                                 rig.ws.server().releaseHeld();
                         });
        await(rig.store.initializeAndLoadHistory());
        QVERIFY(rig.snapshot.isPreloading());
        rig.ask(QStringLiteral("问"));
        if (fails) {
            QCOMPARE(content(rig.lastMessage()), QStringLiteral("加载业务数据失败，请稍后重试。\n获取数据失败: 坏了"));
            QCOMPARE(rig.chat.requestCount(), 0);
        } else {
            QCOMPARE(rig.chat.requestCount(), 1);
            QCOMPARE(rig.ws.server().requestsTo("GET", suppliers).size(), 1);
            QCOMPARE(rig.chat.json(0)["messages"][0]["content"].get<std::string>().find("获取数据失败"), std::string::npos);
            QCOMPARE(content(rig.lastMessage()), QStringLiteral("好"));
        }
        QVERIFY(!rig.flow->isLoading());
    }

    // The flow's owner goes while the answer streams: the request is aborted, nothing is written.
    void ownerClosedMidStream() {
        Rig rig;
        rig.start();
        ChatScript slow = ChatScript::events({ChatScript::content(QStringLiteral("a")), ChatScript::content(QStringLiteral("b"))});
        slow.pieceDelayMs = 200;
        slow.holdAfter = 1; // never ends by itself: only the client can end the transfer
        rig.chat.enqueue(slow);
        QObject::connect(&rig.store.messageModel(), &QAbstractItemModel::dataChanged, [&] { rig.flow.reset(); });
        const QString question = QStringLiteral("问");
        auto task = rig.flow->sendQuestion(question);
        QTRY_VERIFY(!rig.flow);
        QTRY_COMPARE(rig.chat.openConnections(), 0);
        QTRY_VERIFY(task.isReady()); // the aborted request is taken up on a later turn of the loop
        QCOMPARE(content(rig.lastMessage()), QStringLiteral("a")); // the streamed part, never stored as an answer
    }
};

QTEST_GUILESS_MAIN(TstAssistantQuestionFlow)
#include "tst_assistant_question_flow.moc"
