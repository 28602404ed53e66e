// The data assistant's conversation: start-up, loading from the server's copy and the
// preferences' copy, the stored form, ordered saves to the server, clearing, and each member's
// own copy, against the fake server and the local database file.
#include "assistant/chat_history_store.h"
#include "dual_mode_workspace.h"
#include "files/file_write.h"
#include "servers/account_server.h"
#include "services/api_service.h"
#include "services/preferences.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// The raw string keeps \n as the two characters backslash and n, which is how JSON writes a line
// feed. Tests compare this text whole with the stored form, so its key order, lack of spaces and
// wording must match exactly what the store writes.
const QString welcomeStored = QStringLiteral(
    R"({"role":"system","content":"欢迎使用数据分析助手！\n我可以帮您分析当前 Workspace 中的业务数据、操作记录等信息。"})");
// The stored form of a conversation holding nothing but the welcome. Tests expect it wherever
// there is nothing to show, and after a successful clear.
const QString welcomeOnly = QLatin1Char('[') + welcomeStored + QLatin1Char(']');
// The server's text and this machine's text differ on purpose: one comparison of the screen then
// tells which copy was read. The optional reasoning_content here also checks that it survives
// loading and writing out again.
const QString storedChat = QStringLiteral(R"([{"role":"user","content":"旧问题"},{"role":"assistant","content":"旧回答","reasoning_content":"想"}])");
const QString localChat = QStringLiteral(R"([{"role":"user","content":"本机问题"}])");

QString chatPath(qint64 workspaceId) { return QStringLiteral("/api/workspaces/%1/chat-history").arg(workspaceId); }

// The conversation on screen, in its stored form.
QString shown(const ChatHistoryStore &store) { return store.messageModel().storedForm(); }

// Gives nullopt when nothing is stored under the key, which is not the same as an empty text; the
// clearing tests rely on that difference. The key holds both the user and the workspace, so
// members sharing a machine do not meet in one entry.
std::optional<QString> localCopy(qint64 userId, const WorkspaceKey &workspace) {
    return Preferences::instance().getString(ChatHistoryStore::historyKey(userId, workspace));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the test
// of the same name. Tests that open a store build their workspace first, because the store works
// through the ApiService and Preferences singletons, and seed or script the answers before
// initializeAndLoadHistory() reads them.
class TstChatHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void modelPassesTheTester() {
        ChatMessageModel model;
        // The tester listens to the model's signals, so it has to be attached before the first
        // change. In QtTest mode a broken model rule, such as a row count that disagrees with the
        // announced insert, fails this test instead of only being logged.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.append(Json::object({{"role", "user"}, {"content", "q"}}));
        model.append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
        model.updateLast(QStringLiteral("a"), QStringLiteral("r"));
        QCOMPARE(model.data(model.index(1), ChatMessageModel::ReasoningContentRole).toString(), QStringLiteral("r"));
        QCOMPARE(model.roleNames().value(ChatMessageModel::RoleRole), QByteArray("role"));
        QCOMPARE(model.roleNames().value(ChatMessageModel::ReasoningContentRole), QByteArray("reasoning_content"));
        model.removeLast();
        model.reset({Json::object({{"role", "system"}, {"content", "w"}})});
        QCOMPARE(model.rowCount(), 1);
    }

    // A reader that follows a streamed answer gets what was appended (multi-byte characters
    // whole), and is told to read the whole text again once it is replaced or is another row.
    void followingAStreamedText() {
        ChatMessageModel model;
        const QString whole = QStringLiteral("<read it whole>");
        // textSince() gives no value when the mark cannot be continued from. The lambda turns that
        // into a text no message here contains, so "read it whole" stays distinct from an empty
        // string, which means nothing was added.
        const auto since = [&](int row, ChatMessageModel::TextMark &mark) {
            return model.textSince(row, "content", mark).value_or(whole);
        };
        model.append(Json::object({{"role", "user"}, {"content", "q"}}));
        model.append(Json::object({{"role", "assistant"}, {"content", "答"}}));
        // The mark is the reader's place in the text. A fresh one belongs to no row, so
        // textSince() refuses it; text() returns the whole content and sets the mark, and only
        // then can later reads ask for just the addition.
        ChatMessageModel::TextMark mark;
        QCOMPARE(since(1, mark), whole); // never read
        QCOMPARE(model.text(1, "content", mark), QStringLiteral("答"));
        // The first argument extends the content and the second the reasoning. Two appends between
        // reads come back joined: after 答, the reader gets 案, the emoji, the comma and 完 in one
        // string.
        model.appendToLast(QStringLiteral("案\U0001F600"), QString());
        model.appendToLast(QStringLiteral("，完"), QStringLiteral("想"));
        QCOMPARE(since(1, mark), QStringLiteral("案\U0001F600，完"));
        // The read just before moved the mark to the end, so the same question now gives an empty
        // string rather than the whole text.
        QCOMPARE(since(1, mark), QString());
        QVERIFY(model.hasText(1, "reasoning_content"));
        QVERIFY(!model.hasText(0, "reasoning_content"));
        // A copy is used for the wrong-row question, so that whatever textSince() does to it, the
        // original mark still stands at the end of row 1 for the later reads.
        ChatMessageModel::TextMark other = mark;
        QCOMPARE(since(0, other), whole);
        // What was appended is in every whole reading of the conversation: the role's text, a
        // stored copy taken now (written out elsewhere) and the messages themselves.
        QCOMPARE(model.data(model.index(1), ChatMessageModel::ContentRole).toString(), QStringLiteral("答案\U0001F600，完"));
        // The head of the text spans its JSON and its pieces, and leaves a character cut at its
        // end out whole.
        QCOMPARE(model.textHead(1, "content", 2), QStringLiteral("答案"));
        // Lengths count UTF-16 units and the emoji takes two: 答 is unit 1, 案 is 2, the emoji is 3
        // and 4. A head of 3 would cut the pair in half, so it stops at two characters; a head of
        // 4 holds the emoji, and 100 simply gives the full six units.
        QCOMPARE(model.textHead(1, "content", 3), QStringLiteral("答案"));
        QCOMPARE(model.textHead(1, "content", 4), QStringLiteral("答案\U0001F600"));
        QCOMPARE(model.textHead(1, "content", 100), QStringLiteral("答案\U0001F600，完"));
        QCOMPARE(model.data(model.index(1), ChatMessageModel::ContentHeadRole).toString(), QStringLiteral("答案\U0001F600，完"));
        QVERIFY(model.data(model.index(1), ChatMessageModel::HasReasoningRole).toBool());
        // The copy is taken before ！ is appended and written out after it. The result must lack ！,
        // which shows that the copy is a snapshot that later appends do not reach, as writing it
        // out elsewhere requires.
        const ChatMessageModel::StoredCopy copy = model.storedCopy();
        model.appendToLast(QStringLiteral("！"), QString());
        QCOMPARE(ChatMessageModel::storedFormOf(copy),
                 QStringLiteral("[{\"role\":\"user\",\"content\":\"q\"},{\"role\":\"assistant\",\"content\":\"答案\U0001F600，完\","
                                "\"reasoning_content\":\"想\"}]"));
        QCOMPARE(JsonUtils::textAt(model.messages().last(), {"content"}), QStringLiteral("答案\U0001F600，完！"));
        QCOMPARE(since(1, mark), QStringLiteral("！"));
        // updateLast() replaces the text instead of extending it, so the mark no longer points
        // into anything valid, although the row number is the same. The reader must be told to
        // start again, or it would add new text to an old beginning.
        model.updateLast(QStringLiteral("新"), QString());
        QCOMPARE(since(1, mark), whole);
        QCOMPARE(model.text(1, "content", mark), QStringLiteral("新"));
        model.removeLast();
        model.append(Json::object({{"role", "assistant"}, {"content", "新"}}));
        QCOMPARE(since(1, mark), whole); // the same text, another message
        model.reset({Json::object({{"role", "assistant"}, {"content", "x"}})});
        QCOMPARE(since(0, mark), whole);
    }

    // What the server answers -> what the user sees, with a local copy in place.
    void loadFromServer_data() {
        // The prefix picks the route to the answer: "stored:" puts the text into the fake's own
        // store, so its normal handler replies, while "script:" fixes the status and the raw body.
        QTest::addColumn<QString>("answer"); // "stored:<text>", "script:<status>:<body>"
        QTest::addColumn<QString>("expected");
        // True where the server failed or sent something unreadable, so the local copy stands in.
        // A well-formed answer that holds no conversation (success false, null data, no chat_data,
        // an empty list) is believed instead and gives the welcome, even though a local copy
        // exists.
        QTest::addColumn<bool>("fallsBack");
        QTest::newRow("server copy") << "stored:" + storedChat << storedChat << false;
        QTest::newRow("success false") << R"(script:200:{"success":false,"message":"无"})" << welcomeOnly << false;
        QTest::newRow("no data") << R"(script:200:{"success":true,"message":"成功","data":null})" << welcomeOnly << false;
        QTest::newRow("status 500") << R"(script:500:{"success":false,"message":"服务器错误"})" << localChat << true;
        QTest::newRow("empty list") << "stored:[]" << welcomeOnly << false;
        QTest::newRow("no chat_data") << R"(script:200:{"success":true,"message":"成功","data":{}})" << welcomeOnly << false;
        // The answer itself is valid JSON; the text inside chat_data is the broken part, an array
        // cut off after its first brace. The rows after it hold text that parses but has the wrong
        // shape: an object, then an array whose element is a number.
        QTest::newRow("not JSON") << "script:200:{\"success\":true,\"data\":{\"chat_data\":\"[{\"}}" << localChat << true;
        QTest::newRow("object not array") << "script:200:{\"success\":true,\"data\":{\"chat_data\":\"{\\\"role\\\":\\\"user\\\"}\"}}"
                                          << localChat << true;
        QTest::newRow("element 5") << R"(script:200:{"success":true,"data":{"chat_data":"[5]"}})" << localChat << true;
        // chat_data has to be a string holding JSON. A real array is refused even when empty,
        // unlike the string "[]" above, which counts as an empty conversation.
        QTest::newRow("chat_data not text") << R"(script:200:{"success":true,"data":{"chat_data":[]}})" << localChat << true;
    }
    void loadFromServer() {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(bool, fallsBack);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the conversation's answers");
        // The local copy is seeded for each row, so a row expecting the welcome also proves that
        // this copy was passed over and not merely missing.
        Preferences::instance().setString(ChatHistoryStore::historyKey(ws.userId(), ws.workspaceKey()), localChat);
        if (answer.startsWith(QLatin1String("stored:"))) {
            ws.server().state().chatHistories[ws.workspaceId()][ws.userId()] = answer.mid(7);
        } else {
            // Splitting at colons is good enough for the status in field 1 but would break up the
            // body, which has colons of its own. section() from field 2 keeps everything after the
            // status together: "script:200:{"a":1}" gives {"a":1}.
            const QStringList parts = answer.split(QLatin1Char(':'));
            const int status = parts[1].toInt();
            ws.server().script("GET", chatPath(ws.workspaceId()),
                               FakeReply::raw(status, answer.section(QLatin1Char(':'), 2).toUtf8(), "application/json"), -1);
        }
        // Emptied just before the store opens, so that the count of PUTs below covers loading
        // alone.
        ws.server().clearRequests();
        LogCapture log;
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());

        QCOMPARE(shown(store), expected);
        QVERIFY(!store.isLoadingHistory());
        QCOMPARE(log.contains(QStringLiteral("从服务器加载问答记录失败: ")), fallsBack);
        // A local copy standing in for the server's is told, never passed off as the server's.
        QCOMPARE(store.openingFailure().has_value(), fallsBack);
        if (fallsBack)
            QVERIFY(store.openingFailure()->endsWith(QStringLiteral("（显示的是本机保存的记录）")));
        // Loading writes nothing anywhere.
        QCOMPARE(ws.server().requestsTo("PUT", chatPath(ws.workspaceId())).size(), 0);
        // Even when the server's conversation is the one shown, loading leaves the older local
        // text in place; only a save or a clear changes it.
        QCOMPARE(localCopy(ws.userId(), ws.workspaceKey()), std::optional<QString>(localChat));
    }

    void loadInALocalWorkspace_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("local copy") << localChat << localChat;
        QTest::newRow("none") << QString() << welcomeOnly;
    }
    void loadInALocalWorkspace() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        DualModeWorkspace ws(StorageMode::Local);
        // A local workspace still has a signed-in account, served by a fake of its own. The
        // history key therefore takes the user from here, and that fake's request log can show
        // that no conversation was asked for.
        AccountServer account(ws);
        // An empty column means that the key is left absent, not that an empty text is stored
        // under it.
        if (!stored.isEmpty())
            Preferences::instance().setString(ChatHistoryStore::historyKey(account.userId(), ws.workspaceKey()), stored);
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        QCOMPARE(shown(store), expected);
        QCOMPARE(store.workspaceKey(), std::optional(WorkspaceKey::local(ws.workspaceId())));
        // An account server is at hand, yet a local workspace must not ask it for the
        // conversation: its history lives on this machine alone.
        QCOMPARE(account.localModeServer()->requestsTo("GET", chatPath(ws.workspaceId())).size(), 0);
    }

    void storedFormAndPutBody_data() { addStorageModes(); }
    void storedFormAndPutBody() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        AccountServer account(ws);
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        store.addUserMessage(QStringLiteral("q"));
        store.addAssistantMessage(QStringLiteral("a"));

        const QString expected = QLatin1Char('[') + welcomeStored +
                                 QStringLiteral(R"(,{"role":"user","content":"q"},{"role":"assistant","content":"a"}])");
        // Compared without waiting: the local copy is already written when addAssistantMessage()
        // returns. The server's copy arrives later through the event loop, hence the QTRY_COMPARE
        // below.
        QCOMPARE(localCopy(account.userId(), ws.workspaceKey()), std::optional<QString>(expected));
        if (onFakeServer(ws, "the stored conversation and the body as sent, from the fake's store and request log")) {
            QTRY_COMPARE(ws.server().state().chatHistories[ws.workspaceId()].value(ws.userId()), expected);
            const auto puts = ws.server().requestsTo("PUT", chatPath(ws.workspaceId()));
            // chat_data carries the conversation as a string, JSON inside JSON, not as a nested
            // array. Only the last PUT is checked, because the two saves may leave as two requests
            // or be joined in one.
            QCOMPARE(puts.last().body, JsonUtils::dumpUtf8(Json::object({{"chat_data", JsonUtils::toStd(expected)}})));
        }

        // An answer of the reasoning model keeps its reasoning; an empty one is left out.
        store.messageModel().append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
        // updateAssistantMessage() fills the last row, so an empty assistant row is appended
        // before each call; without it, this call would overwrite the earlier answer "a". The
        // second answer gets empty reasoning, and its stored form must then have no
        // reasoning_content key at all.
        store.updateAssistantMessage(QStringLiteral("b"), QStringLiteral("想了想"));
        store.messageModel().append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
        store.updateAssistantMessage(QStringLiteral("c"), QString());
        store.saveChatHistory();
        QTRY_VERIFY(!store.isSyncing());
        QVERIFY(localCopy(account.userId(), ws.workspaceKey())
                    ->endsWith(QStringLiteral(R"({"role":"assistant","content":"b","reasoning_content":"想了想"},{"role":"assistant","content":"c"}])")));

        // Reopening shows the stored welcome once.
        ChatHistoryStore reopened;
        await(reopened.initializeAndLoadHistory());
        QCOMPARE(shown(reopened), *localCopy(account.userId(), ws.workspaceKey()));
        // Welcome, q, a, b and c. The welcome comes back as part of the stored text, so adding it
        // again on opening would make six.
        QCOMPARE(reopened.messageModel().rowCount(), 5);
    }

    void nothingStoredWithoutAWorkspaceOrUser() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the server's requests");
        ws.server().clearRequests();
        {
            // Without a workspace there is no key to store under. The inner block ends this store
            // before the id is set again, so its message cannot be saved late into the real
            // workspace.
            ApiService::instance().clearWorkspaceId();
            ChatHistoryStore store;
            await(store.initializeAndLoadHistory());
            QCOMPARE(shown(store), welcomeOnly);
            store.addUserMessage(QStringLiteral("q"));
        }
        ApiService::instance().setWorkspaceId(ws.workspaceId());
        {
            LogCapture log;
            // With the account's answer failing, the user is unknown, the other half of the key.
            // Opening must still end: the loading flag drops, the welcome is shown and the reason
            // is kept in openingFailure().
            ws.server().script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("坏了")), -1);
            ChatHistoryStore store;
            await(store.initializeAndLoadHistory());
            QVERIFY(log.contains(QStringLiteral("初始化失败: ")));
            QCOMPARE(store.openingFailure(), std::optional<QString>(QStringLiteral("初始化失败: 坏了")));
            QCOMPARE(shown(store), welcomeOnly);
            QVERIFY(!store.isLoadingHistory());
            store.addUserMessage(QStringLiteral("q"));
        }
        // Checked once for both blocks, as the request log was emptied before the first. Messages
        // typed in either state stay on screen only, and the conversation is not even asked for.
        QVERIFY(!localCopy(ws.userId(), ws.workspaceKey()));
        QCOMPARE(ws.server().requestsTo("PUT", chatPath(ws.workspaceId())).size(), 0);
        QCOMPARE(ws.server().requestsTo("GET", chatPath(ws.workspaceId())).size(), 0);
    }

    void showReasoning_data() {
        QTest::addColumn<bool>("settingsFail");
        QTest::addColumn<std::optional<bool>>("stored");
        // std::optional gives three states: stored true, stored false and never stored. A server
        // answer wins and replaces the stored value (true becomes false). When the settings cannot
        // be read the stored value decides, and with none the reasoning is shown but that default
        // is not written down.
        QTest::addColumn<bool>("shows");
        QTest::addColumn<std::optional<bool>>("storedAfter");
        QTest::newRow("server says 0") << false << std::optional<bool>(true) << false << std::optional<bool>(false);
        QTest::newRow("settings fail, stored false") << true << std::optional<bool>(false) << false << std::optional<bool>(false);
        QTest::newRow("settings fail, none stored") << true << std::optional<bool>() << true << std::optional<bool>();
    }
    void showReasoning() {
        QFETCH(bool, settingsFail);
        QFETCH(std::optional<bool>, stored);
        QFETCH(bool, shows);
        QFETCH(std::optional<bool>, storedAfter);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts the settings");
        const QString key = ChatHistoryStore::showReasoningKey(ws.userId());
        if (stored)
            Preferences::instance().setBool(key, *stored);
        if (settingsFail)
            ws.server().script("GET", QStringLiteral("/api/settings"), FakeReply::error(500, QStringLiteral("坏了")), -1);
        else
            ApiSeeder(ws.server().baseUrl(), *ApiService::instance().getToken())
                .put(QStringLiteral("/api/settings"), Json::object({{"show_reasoning_content", 0}}));
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        QCOMPARE(store.showReasoning(), shows);
        QCOMPARE(Preferences::instance().getBool(key), storedAfter);
    }

    void eachMemberHasTheirOwnCopy() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "adds a member and signs in as them");
        FakeBusinessServer &server = ws.server();
        const qint64 bob = server.addUser(QStringLiteral("bob"), QStringLiteral("secret"));
        server.state().addMember(ws.workspaceId(), bob, QStringLiteral("editor"));
        const qint64 outsider = server.addUser(QStringLiteral("carol"), QStringLiteral("secret"));
        // Kept because the token decides who the next store belongs to. Each store lives in its
        // own block, so it is gone before the token changes and cannot send its conversation under
        // another member's name.
        const QString aliceToken = *ApiService::instance().getToken();
        {
            ChatHistoryStore alice;
            await(alice.initializeAndLoadHistory());
            alice.addUserMessage(QStringLiteral("alice 的问题"));
            // The save has to end while Alice's token is still set; otherwise its PUT might leave
            // with Bob's.
            QTRY_VERIFY(!alice.isSyncing());
        }
        ApiService::instance().setToken(server.issueToken(bob));
        {
            ChatHistoryStore bobStore;
            await(bobStore.initializeAndLoadHistory());
            // Alice's conversation is already on the server for this same workspace, so the bare
            // welcome shows that Bob's read is keyed by member and not by workspace alone.
            QCOMPARE(shown(bobStore), welcomeOnly);
            bobStore.addUserMessage(QStringLiteral("bob 的问题"));
            QTRY_VERIFY(!bobStore.isSyncing());
            QVERIFY(server.state().chatHistories[ws.workspaceId()].contains(bob));
        }
        QVERIFY(server.state().chatHistories[ws.workspaceId()].value(ws.userId()).contains(QStringLiteral("alice 的问题")));
        QVERIFY(!server.state().chatHistories[ws.workspaceId()].value(ws.userId()).contains(QStringLiteral("bob")));
        ApiService::instance().setToken(aliceToken);
        {
            ChatHistoryStore alice;
            await(alice.initializeAndLoadHistory());
            QVERIFY(shown(alice).contains(QStringLiteral("alice 的问题")));
            QVERIFY(!shown(alice).contains(QStringLiteral("bob")));
        }
        // A non-member is refused like on the other workspace routes.
        ApiService::instance().setToken(server.issueToken(outsider));
        const ApiError refused = errorOf(ApiService::instance().get(chatPath(ws.workspaceId())));
        QCOMPARE(refused.statusCode, std::optional<int>(404));
    }

    void savesReachTheServerInOrder() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "delays the server's answers");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        ws.server().clearRequests();
        // The delay keeps the first PUT unanswered while the other saves are made, which is what
        // forces them to queue behind it. With a quick answer the number of PUTs would depend on
        // timing.
        ws.server().fault("PUT", chatPath(ws.workspaceId()), FakeFault::slow(150), -1);
        for (int i = 1; i <= 4; ++i)
            store.addUserMessage(QStringLiteral("问题%1").arg(i));
        // Taken before any waiting: the local copy must already hold all four questions at this
        // point, while the server catches up only once syncing ends.
        const QString newest = shown(store);
        QCOMPARE(localCopy(ws.userId(), ws.workspaceKey()), std::optional<QString>(newest));
        QTRY_VERIFY(!store.isSyncing());
        QCOMPARE(ws.server().state().chatHistories[ws.workspaceId()].value(ws.userId()), newest);
        // The first save went at once; the three made meanwhile became one PUT of the newest text.
        const auto puts = ws.server().requestsTo("PUT", chatPath(ws.workspaceId()));
        QCOMPARE(puts.size(), 2);
        QCOMPARE(JsonUtils::toQString(puts.last().json()["chat_data"].get<std::string>()), newest);
    }

    // A save the conversations' file refuses: printed each time, told once until a save works
    // again, never sent to the server, and the file keeps the conversation it had.
    void aRefusedSaveIsToldOnceAndNotSent() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the server's requests");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        store.addUserMessage(QStringLiteral("第一问"));
        QTRY_VERIFY(!store.isSyncing());
        const QString file = Preferences::instance().fileOf(ChatHistoryStore::historyKey(ws.userId(), ws.workspaceKey()));
        // A file that cannot be opened reads as empty, so the check that the first reading is not
        // empty matters: without it, two failed reads would compare equal and prove nothing.
        const auto bytes = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        QVERIFY(!before.isEmpty());
        ws.server().clearRequests();
        QSignalSpy told(&store, &ChatHistoryStore::saveFailed);
        LogCapture log;
        // Makes writes to this one file fail at the Sync step, and takes the failure away again
        // when given false.
        const auto refuse = [&](bool on) {
            FileWrite::injectFailureForTests(
                file, on ? std::optional(FileWrite::InjectedFailure{FileWrite::SaveStep::Sync, 0, true}) : std::nullopt);
        };
        refuse(true);
        store.addUserMessage(QStringLiteral("第二问"));
        // Waiting here keeps the two refused saves apart. Made back to back they could be joined
        // into one, and the log would not hold the two lines counted below.
        QTRY_VERIFY(!store.isSyncing());
        store.addUserMessage(QStringLiteral("第三问"));
        QTRY_VERIFY(!store.isSyncing());
        // Lifted before the checks, because a failing QCOMPARE returns from the test at once and
        // would leave the file refusing writes.
        refuse(false);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toString(), FileWrite::diskFullText(file));
        QCOMPARE(log.lines().filter(QStringLiteral("保存对话历史失败: ") + FileWrite::diskFullText(file)).size(), 2);
        QCOMPARE(ws.server().requestsTo("PUT", chatPath(ws.workspaceId())).size(), 0);
        QCOMPARE(bytes(), before);

        // The fourth save works, and one PUT is enough to carry the second and third questions
        // too, since each save sends the whole conversation. Its success also ends the silence, so
        // the next refusal is told again and the count goes from 1 to 2.
        store.addUserMessage(QStringLiteral("第四问"));
        QTRY_VERIFY(!store.isSyncing());
        QCOMPARE(ws.server().requestsTo("PUT", chatPath(ws.workspaceId())).size(), 1);
        QCOMPARE(ws.server().state().chatHistories[ws.workspaceId()].value(ws.userId()), shown(store));
        refuse(true);
        store.addUserMessage(QStringLiteral("第五问"));
        QTRY_COMPARE(told.size(), 2);
        refuse(false);
    }

    void failedPutKeepsTheLocalCopy() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failing save");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        ws.server().script("PUT", chatPath(ws.workspaceId()), FakeReply::error(500, QStringLiteral("存储失败")), -1);
        LogCapture log;
        store.addUserMessage(QStringLiteral("q"));
        QTRY_VERIFY(!store.isSyncing());
        QVERIFY(log.contains(QStringLiteral("⚠ 同步问答记录到服务器失败: ")));
        // The local copy is written whatever the server answers, so a failed PUT costs only the
        // server's copy. Syncing ends on failure as well, or the wait above would time out.
        QCOMPARE(localCopy(ws.userId(), ws.workspaceKey()), std::optional<QString>(shown(store)));
    }

    void clearRemovesBothCopies_data() {
        QTest::addColumn<bool>("deleteFails");
        QTest::newRow("deleted") << false;
        QTest::newRow("DELETE 500") << true;
    }
    void clearRemovesBothCopies() {
        QFETCH(bool, deleteFails);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the server's store");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        store.addUserMessage(QStringLiteral("q"));
        QTRY_VERIFY(!store.isSyncing());
        QVERIFY(ws.server().state().chatHistories[ws.workspaceId()].contains(ws.userId()));
        if (deleteFails)
            ws.server().script("DELETE", chatPath(ws.workspaceId()), FakeReply::error(500, QStringLiteral("坏了")), -1);
        LogCapture log;
        // Taken before the clear, as the failing row needs to find this exact text again on
        // screen, on this machine and on the server.
        const QString before = shown(store);
        if (deleteFails)
            QCOMPARE(errorOf(store.clearStoredHistory()).message, QStringLiteral("坏了"));
        else
            await(store.clearStoredHistory());
        QVERIFY(!ws.server().requestsTo("DELETE", chatPath(ws.workspaceId())).isEmpty()); // a 500 may be tried again
        QCOMPARE(log.contains(QStringLiteral("⚠ 清空服务器问答记录失败: ")), deleteFails);
        // A DELETE that failed clears nothing: the server may still hold the conversation, so the
        // screen and this machine keep it too, and it is sent again.
        QCOMPARE(shown(store), deleteFails ? before : welcomeOnly);
        // After a clear the entry is gone, not replaced by an empty list or by the welcome that
        // the screen shows.
        QCOMPARE(localCopy(ws.userId(), ws.workspaceKey()), deleteFails ? std::optional(before) : std::nullopt);
        // A failed DELETE is followed by a new save, so the server is checked only once that has
        // ended. In the other row the same wait makes sure that no late PUT brought the
        // conversation back.
        QTRY_VERIFY(!store.isSyncing());
        QCOMPARE(ws.server().state().chatHistories[ws.workspaceId()].contains(ws.userId()), deleteFails);
        if (deleteFails)
            QCOMPARE(ws.server().state().chatHistories[ws.workspaceId()].value(ws.userId()), before);
    }

    // A conversation that could not be read is not cleared: the reason is the opening failure
    // (which the screen shows with "重试"), clearing fails with its words and touches no copy,
    // and reading it again after the cause is gone makes it clearable.
    void anUnreadConversationIsNotCleared_data() {
        QTest::addColumn<StorageMode>("mode");
        QTest::addColumn<QString>("kind");
        // Only the start of the expected text is compared, because the damaged copy's message goes
        // on with details that are not fixed here.
        QTest::addColumn<QString>("failure");
        QTest::newRow("server copy unreadable") << StorageMode::Server << "serverCopy" << "从服务器加载问答记录失败: 坏了（显示的是本机保存的记录）";
        QTest::newRow("stored copy damaged") << StorageMode::Local << "localCopy" << "读取对话记录失败: ";
        QTest::newRow("opening failed") << StorageMode::Server << "opening" << "初始化失败: 坏了";
    }
    void anUnreadConversationIsNotCleared() {
        QFETCH(StorageMode, mode);
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        DualModeWorkspace ws(mode);
        if (ws.isServer())
            FAKE_SERVER_ONLY(ws, "scripts the failing reads");
        AccountServer account(ws);
        FakeBusinessServer &server = ws.isServer() ? ws.server() : *account.localModeServer();
        const QString key = ChatHistoryStore::historyKey(account.userId(), ws.workspaceKey());
        // Damaged JSON goes in only where the local copy is the thing that fails. The other rows
        // get a readable one that differs from the server's, so the last part can tell which was
        // loaded.
        const QString stored = kind == QLatin1String("localCopy") ? QStringLiteral("[{\"role\":\"user\"") : localChat;
        Preferences::instance().setString(key, stored);
        if (ws.isServer())
            server.state().chatHistories[ws.workspaceId()][ws.userId()] = storedChat;
        if (kind == QLatin1String("serverCopy"))
            server.script("GET", chatPath(ws.workspaceId()), FakeReply::error(500, QStringLiteral("坏了")), -1);
        else if (kind == QLatin1String("opening"))
            server.script("GET", QStringLiteral("/api/auth/me"), FakeReply::error(500, QStringLiteral("坏了")), -1);
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        QVERIFY(store.historyUnread());
        QVERIFY2(store.openingFailure() && store.openingFailure()->startsWith(failure), qPrintable(store.openingFailure().value_or(QString())));
        const QString before = shown(store);

        server.clearRequests();
        const ApiError refused = errorOf(store.clearStoredHistory());
        QCOMPARE(refused.message, store.historyUnreadText());
        QVERIFY(refused.message.contains(QStringLiteral("未清空")));
        QCOMPARE(shown(store), before);
        // The stored text must come through unchanged even when it is damaged: a refused clear
        // neither repairs nor removes it.
        QCOMPARE(localCopy(account.userId(), ws.workspaceKey()), std::optional(stored));
        QCOMPARE(server.requestsTo("DELETE", chatPath(ws.workspaceId())).size(), 0);

        // Removes the cause: without the scripts the fake answers from its own state again, and
        // the local row gets a readable copy by hand. The same store is then retried rather than a
        // new one opened, so its unread state has to be reset by retryOpening().
        server.clearScripts();
        if (kind == QLatin1String("localCopy"))
            Preferences::instance().setString(key, localChat);
        await(store.retryOpening());
        QVERIFY(!store.historyUnread());
        QVERIFY(!store.openingFailure());
        // In the server rows the server's conversation must now take the screen over from whatever
        // stood there after the failed opening.
        QCOMPARE(shown(store), ws.isServer() ? storedChat : localChat);
        await(store.clearStoredHistory());
        QCOMPARE(shown(store), welcomeOnly);
    }

    // A save's text is written out off the window's thread before its PUT leaves: a clearing
    // meanwhile is not undone by that PUT arriving after the DELETE. A PUT already sent (its
    // text made at once) ends before the DELETE leaves.
    void aClearRightAfterASaveStaysCleared() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the server's store");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        ws.server().clearRequests();
        store.addUserMessage(QStringLiteral("q"));
        // No wait after addUserMessage(): the clear has to start while that save is still under
        // way, which is the case being tested.
        await(store.clearStoredHistory());
        QTRY_VERIFY(!store.isSyncing());
        QVERIFY(!localCopy(ws.userId(), ws.workspaceKey()));
        QVERIFY(!ws.server().state().chatHistories[ws.workspaceId()].contains(ws.userId()));
        const QList<FakeRequest> requests = ws.server().requests();
        // A PUT before the DELETE is allowed, so the search starts from the first DELETE and looks
        // for PUTs only from there on. The end check comes first, since with no DELETE the range
        // would be empty and none_of would pass for nothing.
        const auto deleted = std::find_if(requests.begin(), requests.end(), [](const FakeRequest &r) { return r.method == "DELETE"; });
        QVERIFY(deleted != requests.end());
        QVERIFY(std::none_of(deleted, requests.end(), [](const FakeRequest &r) { return r.method == "PUT"; }));
    }

    // A PUT still waiting for its answer when the conversation is cleared: the DELETE waits for
    // it, so the server cannot take the two in the other order.
    void aClearWaitsForThePutOnItsWay() {
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the server's store");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        ws.server().fault("PUT", chatPath(ws.workspaceId()), FakeFault::slow(300));
        store.addUserMessage(QStringLiteral("q"));
        // Waits until the server has received the PUT. Its answer is still held back for up to 300
        // ms, so the clear below meets a request truly on its way.
        QTRY_VERIFY(!ws.server().requestsTo("PUT", chatPath(ws.workspaceId())).isEmpty());
        bool putEndedFirst = false;
        // The observer looks at the store at the moment the DELETE reaches the server, as a check
        // after the clear could not tell the order. The flag starts false, so the test also fails
        // if no DELETE arrives.
        ws.server().setRequestObserver([&](const FakeRequest &r) {
            if (r.method == "DELETE")
                putEndedFirst = !store.isSyncing();
        });
        await(store.clearStoredHistory());
        // Taken off before the test ends, because the observer holds references to the local flag
        // and store.
        ws.server().setRequestObserver({});
        QVERIFY(putEndedFirst);
        QVERIFY(!ws.server().state().chatHistories[ws.workspaceId()].contains(ws.userId()));
        QCOMPARE(shown(store), welcomeOnly);
    }
};

QTEST_GUILESS_MAIN(TstChatHistoryStore)
#include "tst_chat_history_store.moc"
