// The data assistant screen against a business server (the fake, or the one
// VALDRIN_TEST_SERVER_URL names) and the test's own fake chat service: its
// states, the message list as a view with bubble widgets only in view, copying, the reasoning
// panel, sideways-scrolling tables, answers that load nothing, and closing it mid-answer.
#include "assistant/assistant_question_flow.h"
#include "case_guard.h"
#include "dual_mode_workspace.h"
#include "fake_chat_server.h"
#include "feedback/snack_bar.h"
#include "files/file_write.h"
#include "screens/data_assistant/answer_bubble.h"
#include "screens/data_assistant/answer_markdown.h"
#include "screens/data_assistant/chat_bubble_delegate.h"
#include "screens/data_assistant/clear_chat_dialog.h"
#include "screens/data_assistant/data_assistant_screen.h"
#include "servers/account_server.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "type_text.h"
#include "widgets/layout_turns.h"
#include "widgets/lists/load_failure_bar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

DataAssistantIntervals fast() {
    DataAssistantIntervals i;
    i.scrollDelay = 10ms;
    i.glide = 0ms;
    i.longPress = 150ms;
    i.repaint = 10ms;
    i.chat = {kAnsweredRequestLimit, kAnsweredRequestLimit, kAnsweredRequestLimit};
    return i;
}

QString message(const char *role, const QString &content, const QString &reasoning = {}) {
    Json m = Json::object({{"role", role}, {"content", content.toStdString()}});
    if (!reasoning.isEmpty())
        m["reasoning_content"] = reasoning.toStdString();
    return JsonUtils::dump(m);
}

QString conversation(const QStringList &messages) { return QLatin1Char('[') + messages.join(QLatin1Char(',')) + QLatin1Char(']'); }

template <typename T>
T *child(QWidget *w, const char *name) {
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        failCase(QStringLiteral("no widget ") + QLatin1String(name));
    return c;
}

// Counts the events of one type that reach `watched` while it lives.
class EventCounter : public QObject {
public:
    EventCounter(QObject *watched, QEvent::Type type, int &count) : _type(type), _count(count) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == _type)
            ++_count;
        return false;
    }

private:
    QEvent::Type _type;
    int &_count;
};

// Calls `added` with each child given to `parent` while it lives.
class ChildWatcher : public QObject {
public:
    ChildWatcher(QObject *parent, std::function<void(QObject *)> added) : _added(std::move(added)) { parent->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::ChildAdded)
            _added(static_cast<QChildEvent *>(event)->child());
        return false;
    }

private:
    std::function<void(QObject *)> _added;
};

QString snack(QWidget *w) {
    SnackBar *bar = SnackBar::current(w->window());
    return bar ? bar->message() : QString();
}

} // namespace

class TstDataAssistantScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<DualModeWorkspace> _ws;
    std::unique_ptr<AccountServer> _account;
    std::unique_ptr<FakeChatServer> _chat;

    // REST calls as the signed-in user, to the server the screen talks to: the key, the settings
    // and the stored conversation are put there as the user's other client would.
    ApiSeeder api() const {
        return ApiSeeder(ApiService::instance().baseUrl(), ApiService::instance().getToken().value_or(QString()));
    }
    void storeConversation(const QString &text) {
        api().put(QStringLiteral("/api/workspaces/%1/chat-history").arg(_ws->workspaceId()),
                  Json::object({{"chat_data", text.toStdString()}}));
    }
    void setSetting(const char *key, const Json &value) { api().put(QStringLiteral("/api/settings"), Json::object({{key, value}})); }
    std::unique_ptr<DataAssistantScreen> open(const DataAssistantIntervals &intervals = fast()) {
        auto screen = std::make_unique<DataAssistantScreen>(intervals);
        screen->resize(800, 900);
        screen->show();
        if (!QTest::qWaitFor([&] { return !screen->store().isLoadingHistory() && !screen->snapshot().isPreloading(); }, 60000))
            failCase(QStringLiteral("the screen did not load"));
        return screen;
    }
    QListView *list(DataAssistantScreen *s) { return child<QListView>(s, "messageList"); }
    // The centre of row `row`'s painted bubble and of its copy icon, in the list's viewport.
    QRect bubbleOf(DataAssistantScreen *s, int row, bool icon = false) {
        auto *view = list(s);
        auto *delegate = static_cast<ChatBubbleDelegate *>(view->itemDelegate());
        const QModelIndex index = view->model()->index(row, 0);
        return icon ? delegate->copyIconRect(view->visualRect(index), index) : delegate->bubbleRect(view->visualRect(index), index);
    }

private slots:
    void init() {
        SnackBar::setDurationScaleForTests(1.0);
        _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
        _account = std::make_unique<AccountServer>(*_ws);
        // The chat service is always the test's own, whichever business server holds the key.
        _chat = std::make_unique<FakeChatServer>();
        ChatCompletionsAddress::setBaseUrl(_chat->baseUrl());
        setSetting("deepseek_api_key", "sk-t");
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() {
        QVERIFY(waitForNoWorkInFlight());
        _chat.reset();
        _account.reset();
        _ws.reset();
    }

    // Loading the history, then a question: the busy state, Enter sending nothing, the answer.
    void statesWhileLoadingAndAnswering() {
        const bool heldBack = onFakeServer(*_ws, "the loading state, while the fake holds the history's answer back");
        if (heldBack)
            _ws->server().fault("GET", QStringLiteral("/api/workspaces/%1/chat-history").arg(_ws->workspaceId()),
                                FakeFault::slow(150));
        auto screen = std::make_unique<DataAssistantScreen>(fast());
        screen->resize(800, 900);
        screen->show();
        if (heldBack) {
            QVERIFY(child<QLabel>(screen.get(), "historyLoadingText")->isVisible());
            QCOMPARE(child<QLabel>(screen.get(), "historyLoadingText")->text(), QStringLiteral("正在加载对话记录..."));
            QVERIFY(!child<QPlainTextEdit>(screen.get(), "questionField")->isVisible());
            QVERIFY(child<QToolButton>(screen.get(), "refreshButton")->isVisible());
            QVERIFY(child<QToolButton>(screen.get(), "clearButton")->isVisible());
        }
        QTRY_VERIFY(child<QPlainTextEdit>(screen.get(), "questionField")->isVisible());
        QTRY_VERIFY(!screen->snapshot().isPreloading());
        if (qEnvironmentVariableIsSet("VALDRIN_GRAB"))
            screen->grab().save(qEnvironmentVariable("VALDRIN_GRAB") + QStringLiteral("/assistant_empty.png"));

        ChatScript slow = ChatScript::events({ChatScript::reasoning(QStringLiteral("先想")), ChatScript::content(QStringLiteral("**答**")),
                                              ChatScript::content(QString(), "stop"), ChatScript::done()});
        slow.pieceDelayMs = 120;
        slow.holdAfter = 1; // the answer waits after its reasoning until the busy state has been seen
        _chat->enqueue(slow);
        auto *field = child<QPlainTextEdit>(screen.get(), "questionField");
        typeText(field, QStringLiteral("问"));
        QTest::mouseClick(child<QToolButton>(screen.get(), "sendButton"), Qt::LeftButton);
        QTRY_VERIFY(child<QWidget>(screen.get(), "statusRow")->isVisible());
        QCOMPARE(child<QLabel>(screen.get(), "statusLabel")->text(), QStringLiteral("正在分析数据..."));
        QCOMPARE(field->toPlainText(), QString());
        QVERIFY(!child<QToolButton>(screen.get(), "sendButton")->isEnabled());
        QVERIFY(!child<QToolButton>(screen.get(), "refreshButton")->isEnabled());
        QVERIFY(child<QToolButton>(screen.get(), "clearButton")->isEnabled());
        typeText(field, QStringLiteral("再问"));
        QTest::keyClick(field, Qt::Key_Return); // nothing while an answer runs
        QCOMPARE(field->toPlainText(), QStringLiteral("再问"));
        QTRY_VERIFY(screen->bubbleAt(2) && screen->bubbleAt(2)->findChild<QWidget *>("reasoningBody")->isVisible());
        if (qEnvironmentVariableIsSet("VALDRIN_GRAB"))
            screen->grab().save(qEnvironmentVariable("VALDRIN_GRAB") + QStringLiteral("/assistant_busy.png"));
        _chat->resume();
        QTRY_VERIFY(!screen->flow().isLoading());
        QCOMPARE(_chat->requestCount(), 1);
        QVERIFY(!child<QWidget>(screen.get(), "statusRow")->isVisible());
        QVERIFY(child<QToolButton>(screen.get(), "sendButton")->isEnabled());
        QTRY_COMPARE(screen->bubbleAt(2)->content(), QStringLiteral("**答**"));
        // The panel closed once the answer began.
        QVERIFY(!screen->bubbleAt(2)->findChild<QWidget *>("reasoningBody")->isVisible());
        QTRY_VERIFY(!screen->store().isSyncing());
    }

    // The snapshot of the books read on opening fails: the screen says why, with "重试", which
    // reads it again.
    void failedSnapshotReadShowsItsReason() {
        FAKE_SERVER_ONLY(*_ws, "scripts a failing read of the products");
        _ws->server().script("GET", QStringLiteral("/api/products"), FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        auto screen = open();
        auto *bar = screen->findChild<LoadFailureBar *>();
        QTRY_VERIFY(bar->isVisibleTo(screen.get()));
        QVERIFY2(bar->textLabel()->text().startsWith(QStringLiteral("获取数据失败: ")), qPrintable(bar->textLabel()->text()));
        QVERIFY(bar->textLabel()->text().contains(QStringLiteral("服务器内部错误")));

        _ws->server().clearScripts();
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar->isVisibleTo(screen.get()));
        QVERIFY(screen->snapshot().systemData().has_value());
    }

    // The conversation could not be read: the screen says why with "重试"; "清空对话" asks
    // nothing, clears nothing and says so; read again, the conversation shows and clears.
    void clearingAnUnreadConversation() {
        FAKE_SERVER_ONLY(*_ws, "scripts a failing read of the conversation");
        storeConversation(conversation({message("user", QStringLiteral("旧问题")), message("assistant", QStringLiteral("旧回答"))}));
        const QString path = QStringLiteral("/api/workspaces/%1/chat-history").arg(_ws->workspaceId());
        _ws->server().script("GET", path, FakeReply::error(500, QStringLiteral("坏了")), -1);
        auto screen = open();
        auto *bar = screen->findChild<LoadFailureBar *>();
        QTRY_VERIFY(bar->isVisibleTo(screen.get()));
        QVERIFY2(bar->textLabel()->text().startsWith(QStringLiteral("从服务器加载问答记录失败: 坏了")), qPrintable(bar->textLabel()->text()));
        const QString before = screen->store().messageModel().storedForm();

        _ws->server().clearRequests();
        QTest::mouseClick(child<QToolButton>(screen.get(), "clearButton"), Qt::LeftButton);
        QTRY_COMPARE(snack(screen.get()), QStringLiteral("对话记录未能读取，未清空。请点击“重试”重新读取后再清空。"));
        QVERIFY(!screen->findChild<ClearChatDialog *>());
        QCOMPARE(screen->store().messageModel().storedForm(), before);
        QCOMPARE(_ws->server().requestsTo("DELETE", path).size(), 0);
        QVERIFY(bar->isVisibleTo(screen.get()));
        SnackBar::current(screen.get())->dismiss();

        _ws->server().clearScripts();
        QTest::mouseClick(bar->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!bar->isVisibleTo(screen.get()));
        QTRY_COMPARE(screen->store().messageModel().rowCount(), 2);
        QTest::mouseClick(child<QToolButton>(screen.get(), "clearButton"), Qt::LeftButton);
        ClearChatDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen->findChild<ClearChatDialog *>()));
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
        QTRY_COMPARE(snack(screen.get()), QStringLiteral("对话记录已清空"));
        QCOMPARE(screen->store().messageModel().rowCount(), 1);
        QCOMPARE(_ws->server().requestsTo("DELETE", path).size(), 1);
    }

    // Clearing while an answer streams: the welcome message only, the answer no longer shows.
    void clearingWhileAnswering() {
        auto screen = open();
        ChatScript slow = ChatScript::events({ChatScript::content(QStringLiteral("一")), ChatScript::content(QStringLiteral("二")),
                                              ChatScript::content(QStringLiteral("三"), "stop")});
        slow.pieceDelayMs = 150;
        slow.holdAfter = 1; // the rest comes once the chat has been cleared
        _chat->enqueue(slow);
        typeText(child<QPlainTextEdit>(screen.get(), "questionField"), QStringLiteral("问"));
        QTest::keyClick(child<QPlainTextEdit>(screen.get(), "questionField"), Qt::Key_Return);
        QTRY_VERIFY(screen->bubbleAt(2) && screen->bubbleAt(2)->content() == QStringLiteral("一")); // the answer has begun
        QTest::mouseClick(child<QToolButton>(screen.get(), "clearButton"), Qt::LeftButton);
        ClearChatDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen->findChild<ClearChatDialog *>()));
        QTRY_VERIFY(dialog->isVisible());
        QTest::mouseClick(child<QPushButton>(dialog, "confirmButton"), Qt::LeftButton);
        _chat->resume();
        QTRY_COMPARE(screen->store().messageModel().rowCount(), 1);
        QTRY_VERIFY(!screen->flow().isLoading());
        QCOMPARE(screen->store().messageModel().rowCount(), 1);
        QCOMPARE(screen->store().messageModel().data(screen->store().messageModel().index(0), ChatMessageModel::RoleRole).toString(),
                 QStringLiteral("system"));
        QTRY_VERIFY(!screen->store().isSyncing());
    }

    // Long press and the copy icon copy the same content, each with one snack bar.
    void copying() {
        storeConversation(conversation({message("user", QStringLiteral("问题一")), message("assistant", QStringLiteral("回答一")),
                                        R"({"role":"assistant"})"}));
        auto screen = open();
        QClipboard *clipboard = QGuiApplication::clipboard();
        QWidget *viewport = list(screen.get())->viewport();

        const QPoint user = bubbleOf(screen.get(), 0).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, user);
        QTRY_COMPARE(clipboard->text(), QStringLiteral("问题一"));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, user);
        QCOMPARE(snack(screen.get()), QStringLiteral("文本已复制到剪贴板"));
        SnackBar::current(screen.get())->dismiss();
        clipboard->clear();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, bubbleOf(screen.get(), 0, true).center());
        QCOMPARE(clipboard->text(), QStringLiteral("问题一"));
        QCOMPARE(snack(screen.get()), QStringLiteral("文本已复制到剪贴板"));

        QTRY_VERIFY(screen->bubbleAt(1) && screen->bubblesLaidOut());
        AnswerBubble *answer = screen->bubbleAt(1);
        QTest::mouseClick(child<QToolButton>(answer, "copyButton"), Qt::LeftButton);
        QCOMPARE(clipboard->text(), QStringLiteral("回答一"));
        clipboard->clear();
        QWidget *body = child<AnswerMarkdownBody>(answer, "answerMarkdown")->viewport();
        QTest::mousePress(body, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_COMPARE(clipboard->text(), QStringLiteral("回答一"));
        QTest::mouseRelease(body, Qt::LeftButton, {}, QPoint(5, 5));

        QTRY_VERIFY(screen->bubbleAt(2));
        clipboard->setText(QStringLiteral("旧"));
        QTest::mouseClick(child<QToolButton>(screen->bubbleAt(2), "copyButton"), Qt::LeftButton);
        QCOMPARE(clipboard->text(), QString()); // no content copies an empty text
    }

    void reasoningPanel_data() {
        QTest::addColumn<int>("showReasoning");
        QTest::addColumn<QString>("reasoning");
        QTest::addColumn<bool>("panel");
        QTest::newRow("shown") << 1 << "想过" << true;
        QTest::newRow("empty reasoning") << 1 << "" << false;
        QTest::newRow("switched off") << 0 << "想过" << false;
    }
    void reasoningPanel() {
        QFETCH(int, showReasoning);
        QFETCH(QString, reasoning);
        QFETCH(bool, panel);
        setSetting("show_reasoning_content", showReasoning);
        storeConversation(conversation({message("user", QStringLiteral("问")), message("assistant", QStringLiteral("答"), reasoning)}));
        auto screen = open();
        QTRY_VERIFY(screen->bubbleAt(1));
        AnswerBubble *answer = screen->bubbleAt(1);
        QCOMPARE(child<QWidget>(answer, "reasoningPanel")->isVisible(), panel);
        if (!panel)
            return;
        // Loaded answers start closed; the header opens and closes the panel.
        auto *body = child<QWidget>(answer, "reasoningBody");
        QVERIFY(!body->isVisible());
        QTest::mouseClick(child<QToolButton>(answer, "reasoningHeader"), Qt::LeftButton);
        QVERIFY(body->isVisible());
        QVERIFY(screen->flow().expandedReasoning().contains(1));
        QTest::mouseClick(child<QToolButton>(answer, "reasoningHeader"), Qt::LeftButton);
        QVERIFY(!body->isVisible());
    }

    // A wide table scrolls sideways inside a bubble at most 80 % of the window wide; an image and
    // a link in an answer reach nothing.
    void tablesAndRemoteResources() {
        RawHttpServer remote([](QTcpSocket *, int, int) {});
        QStringList header, rule, cells;
        for (int c = 0; c < 30; ++c) {
            header << QStringLiteral("列名%1").arg(c);
            rule << QStringLiteral("---");
            cells << QStringLiteral("数值%1").arg(c);
        }
        const QString table = QStringLiteral("| %1 |\n| %2 |\n| %3 |").arg(header.join(" | "), rule.join(" | "), cells.join(" | "));
        const QString answer = QStringLiteral("表格如下：\n") + table + QStringLiteral("\n\n![图](%1/image.png) [链接](%1/page)").arg(remote.baseUrl());
        storeConversation(conversation({message("user", QStringLiteral("给我表格")), message("assistant", answer)}));
        auto screen = open();
        QTRY_VERIFY(screen->bubbleAt(1) && screen->bubblesLaidOut());
        AnswerBubble *bubble = screen->bubbleAt(1);
        auto *strip = child<ScrollableMarkdownTable>(bubble, "scrollableTable");
        QTRY_VERIFY(strip->horizontalScrollBar()->maximum() > 0);
        QVERIFY(strip->horizontalScrollBar()->isVisible());
        QVERIFY(bubble->bubble()->width() <= int(screen->window()->width() * 0.8));
        // The question stands on the right, the answer on the left.
        const QRect question = bubbleOf(screen.get(), 0);
        QVERIFY(question.right() > list(screen.get())->viewport()->width() - 40);
        QVERIFY(bubble->bubble()->mapTo(screen.get(), QPoint()).x() < 40);
        if (qEnvironmentVariableIsSet("VALDRIN_GRAB"))
            screen->grab().save(qEnvironmentVariable("VALDRIN_GRAB") + QStringLiteral("/assistant_table.png"));
        // Click on the link text: nothing is opened or fetched.
        const auto bodies = bubble->findChildren<AnswerMarkdownBody *>("answerMarkdown");
        for (AnswerMarkdownBody *body : bodies)
            QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, QPoint(body->viewport()->width() / 4, body->viewport()->height() - 5));
        QCoreApplication::processEvents();
        QCOMPARE(remote.connectionCount(), 0);
    }

    // An answer whose stream ends before "[DONE]" reads as cut: what came, then why it ends
    // there, and the send button is free again.
    void cutAnswerReadsAsCut() {
        auto screen = open();
        _chat->enqueue(ChatScript::events({ChatScript::content(QStringLiteral("每袋 120 ")), ChatScript::content(QStringLiteral("元。"))}));
        typeText(child<QPlainTextEdit>(screen.get(), "questionField"), QStringLiteral("多少钱"));
        QTest::mouseClick(child<QToolButton>(screen.get(), "sendButton"), Qt::LeftButton);
        QTRY_VERIFY(!screen->flow().isLoading());
        QVERIFY(child<QToolButton>(screen.get(), "sendButton")->isEnabled());
        AnswerBubble *bubble = nullptr;
        QTRY_VERIFY((bubble = screen->bubbleAt(2)));
        QString shown;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                shown.clear();
                for (auto *body : bubble->findChildren<AnswerMarkdownBody *>(QStringLiteral("answerMarkdown")))
                    shown += body->toPlainText();
                return shown.contains(QStringLiteral("回答未完成"));
            }(),
            5000);
        QVERIFY2(shown.startsWith(QStringLiteral("每袋 120 元。")), qPrintable(shown));
        QVERIFY2(shown.trimmed().endsWith(QStringLiteral("⚠ 回答未完成：服务器的答复未发完（没有结束标记）")), qPrintable(shown));
        QTRY_VERIFY(!screen->store().isSyncing());
    }

    // A long answer is shown as views of its pieces while it streams in: a piece once complete
    // keeps its view (only the last piece is laid out again as the answer grows, never the whole
    // answer), and together the views show the whole answer.
    void longAnswerKeepsTheViewsOfItsPieces() {
        auto screen = open();
        QList<QByteArray> events;
        QString answer;
        for (int i = 0; i < 700; ++i) {
            const QString piece = i % 12 == 11 ? QStringLiteral("\n\n") : QStringLiteral("第%1句，这是一段说明文字。").arg(i);
            answer += piece;
            events << ChatScript::content(piece);
        }
        QVERIFY(answer.size() > 2 * AnswerMarkdownColumn::maxPieceChars);
        events << ChatScript::content(QString(), "stop") << ChatScript::done();
        ChatScript script = ChatScript::events(events);
        script.pieceDelayMs = 1;
        _chat->enqueue(script);
        typeText(child<QPlainTextEdit>(screen.get(), "questionField"), QStringLiteral("问"));
        QTest::mouseClick(child<QToolButton>(screen.get(), "sendButton"), Qt::LeftButton);
        const auto column = [&]() -> AnswerMarkdownColumn * {
            AnswerBubble *bubble = screen->bubbleAt(2);
            return bubble ? bubble->findChild<AnswerMarkdownColumn *>(QStringLiteral("answerSegments")) : nullptr;
        };
        // The stream and its layout take a piece per turn: each wait ends with the answer's own
        // end (the stream over, the whole text in, the bubble laid out), the bound only keeps a
        // broken run from hanging, however loaded the machine.
        constexpr int untilTheAnswerEnds = 60000;
        QTRY_VERIFY_WITH_TIMEOUT(column() && column()->views().size() >= 2, untilTheAnswerEnds);
        const QPointer<AnswerBubble> bubble = screen->bubbleAt(2);
        const QPointer<QWidget> firstPiece = column()->views().first();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->flow().isLoading(), untilTheAnswerEnds);
        QTRY_COMPARE_WITH_TIMEOUT(screen->bubbleAt(2)->content(), answer, untilTheAnswerEnds);
        QCOMPARE(screen->bubbleAt(2), bubble.data());
        QTRY_VERIFY_WITH_TIMEOUT(bubble->isLaidOut(), untilTheAnswerEnds);
        QCOMPARE(column()->views().first(), firstPiece.data());
        QVERIFY(column()->views().size() >= 3);
        QString shown;
        for (QWidget *view : column()->views())
            shown += static_cast<AnswerMarkdownBody *>(view)->toPlainText();
        QString expected = answer;
        QCOMPARE(shown.remove(QLatin1Char('\n')), expected.remove(QLatin1Char('\n')));
    }

    // A long answer read from the history is laid out a piece per turn of the event loop: in
    // between, its views show the answer from its start, and its row is measured again as it
    // grows; once laid out, the views show all of it and the list stands at its end.
    void longStoredAnswerIsLaidOutOverTurns() {
        QString answer;
        for (int i = 0; i < 800; ++i)
            answer += i % 10 == 9 ? QStringLiteral("\n\n") : QStringLiteral("第%1句，这是一段较长的说明文字。").arg(i);
        answer += QStringLiteral("全文完。");
        QVERIFY(answer.size() > 5 * AnswerMarkdownColumn::maxPieceChars);
        storeConversation(conversation({message("user", QStringLiteral("问")), message("assistant", answer)}));
        LayoutTurns::instance().setTurnTime(0ms); // one piece per turn
        const auto restore = qScopeGuard([] { LayoutTurns::instance().setTurnTime(LayoutTurns::defaultTurnTime); });
        QString whole = answer;
        whole.remove(QLatin1Char('\n'));
        const auto shown = [](AnswerMarkdownColumn *column) {
            QString text;
            for (QWidget *view : column->views())
                text += static_cast<AnswerMarkdownBody *>(view)->toPlainText();
            return text.remove(QLatin1Char('\n'));
        };
        // Each turn's views, watched from the bubble's making on.
        auto screen = std::make_unique<DataAssistantScreen>(fast());
        int turns = 0;
        QStringList wrong;
        QStringList late;
        ChildWatcher watcher(list(screen.get())->viewport(), [&](QObject *child) {
            auto *bubble = qobject_cast<AnswerBubble *>(child);
            if (!bubble)
                return;
            connect(bubble, &AnswerBubble::heightChanged, this, [&, bubble] {
                ++turns;
                auto *column = bubble->findChild<AnswerMarkdownColumn *>(QStringLiteral("answerSegments"));
                const QString now = shown(column);
                if (!whole.startsWith(now))
                    wrong << now.left(40);
                // A view made in a turn shows by its end, its text laid out at the column's width
                // (not at a default width first, nor shown at a later pass outside the turn).
                if (!column->isVisible())
                    return;
                for (QWidget *view : column->views()) {
                    const auto *body = static_cast<AnswerMarkdownBody *>(view);
                    if (!body->isVisible() || int(body->document()->textWidth()) != column->width())
                        late << QStringLiteral("%1/%2").arg(body->document()->textWidth()).arg(column->width());
                }
            });
        });
        screen->resize(800, 900);
        screen->show();
        QTRY_VERIFY(screen->bubbleAt(1) && screen->bubblesLaidOut());
        AnswerBubble *bubble = screen->bubbleAt(1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('|'))));
        QVERIFY2(late.isEmpty(), qPrintable(late.join(QLatin1Char('|'))));
        QVERIFY2(turns >= 5, qPrintable(QString::number(turns)));
        QCOMPARE(shown(child<AnswerMarkdownColumn>(bubble, "answerSegments")), whole);
        QListView *view = list(screen.get());
        const QModelIndex row = view->model()->index(1, 0);
        QTRY_COMPARE(view->visualRect(row).height(), bubble->heightForWidth(view->viewport()->width()));
        QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
        QTRY_VERIFY(view->visualRect(row).bottom() <= view->viewport()->height());
    }

    // The pieces of a streamed answer are shown at the screen's frames: between two frames the
    // list is not repainted at each piece (it once was, its bubble's texts drawn again 100,000
    // times for an answer of 100,000 pieces).
    void streamedPiecesWaitForTheNextFrame() {
        DataAssistantIntervals intervals = fast();
        intervals.repaint = 1h; // no frame within this case
        intervals.scrollDelay = 1h;
        auto screen = open(intervals);
        ChatHistoryStore &store = screen->store();
        store.messageModel().append(Json::object({{"role", "assistant"}, {"content", ""}}));
        const int row = store.messageModel().rowCount() - 1;
        QTRY_VERIFY(screen->bubbleAt(row));
        QTRY_VERIFY(list(screen.get())->visualRect(store.messageModel().index(row)).intersects(list(screen.get())->viewport()->rect()));
        QCoreApplication::processEvents();
        int paints = 0;
        EventCounter counter(list(screen.get())->viewport(), QEvent::Paint, paints);
        for (int i = 0; i < 300; ++i) {
            store.appendToAssistantMessage(QStringLiteral("字%1 ").arg(i), QString());
            QCoreApplication::processEvents();
        }
        QVERIFY2(paints <= 3, qPrintable(QString::number(paints)));
    }

    // A long conversation opens; bubble widgets exist only for the rows in view.
    void longConversation() {
        QStringList messages;
        for (int i = 0; i < 5000; ++i)
            messages << message("user", QStringLiteral("问题%1").arg(i)) << message("assistant", QStringLiteral("回答 **%1**").arg(i));
        storeConversation(conversation(messages));
        auto screen = open();
        QCOMPARE(screen->store().messageModel().rowCount(), 10000);
        QListView *view = list(screen.get());
        const auto bounded = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const int perView = view->viewport()->height() / 40 + 4;
            const int widgets = int(screen->findChildren<AnswerBubble *>().size());
            return widgets > 0 && widgets <= perView && screen->bubbleWidgetCount() == widgets;
        };
        QTRY_VERIFY_WITH_TIMEOUT(bounded(), 30000);
        for (int value : {view->verticalScrollBar()->maximum() / 2, view->verticalScrollBar()->maximum() / 4, 0}) {
            view->verticalScrollBar()->setValue(value);
            QTRY_VERIFY_WITH_TIMEOUT(bounded(), 30000);
        }
    }

    // The conversation's file refuses a save: the screen says so, with the reason, once.
    void aRefusedSaveIsShown() {
        auto screen = open();
        const QString file = Preferences::instance().fileOf(
            ChatHistoryStore::historyKey(*screen->store().userId(), *screen->store().workspaceKey()));
        FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{FileWrite::SaveStep::Write, 0, true});
        screen->store().addUserMessage(QStringLiteral("问"));
        const QString said = QStringLiteral("保存对话历史失败: ") + FileWrite::diskFullText(file);
        QTRY_COMPARE(snack(screen.get()), said);
        SnackBar::current(screen.get())->dismiss();
        screen->store().addUserMessage(QStringLiteral("再问"));
        QTRY_VERIFY(!screen->store().isSyncing());
        FileWrite::injectFailureForTests(file, std::nullopt);
        QVERIFY(snack(screen.get()) != said);
    }

    // Closing the screen mid-answer or mid-refresh: no crash, no snack bar, the request ends.
    void closingMidWay() {
        auto screen = open();
        ChatScript slow = ChatScript::events({ChatScript::content(QStringLiteral("一")), ChatScript::content(QStringLiteral("二"))});
        slow.pieceDelayMs = 150;
        slow.holdAfter = 1; // never ends by itself: only the client can end the transfer
        _chat->enqueue(slow);
        typeText(child<QPlainTextEdit>(screen.get(), "questionField"), QStringLiteral("问"));
        QTest::keyClick(child<QPlainTextEdit>(screen.get(), "questionField"), Qt::Key_Return);
        QTRY_COMPARE(_chat->requestCount(), 1);
        QTest::mouseClick(child<QToolButton>(screen.get(), "refreshButton"), Qt::LeftButton); // disabled: nothing
        QTRY_VERIFY(screen->bubbleAt(2));
        screen.reset();
        QTRY_COMPARE(_chat->openConnections(), 0);

        auto again = open();
        QTest::mouseClick(child<QToolButton>(again.get(), "refreshButton"), Qt::LeftButton);
        QTRY_COMPARE(snack(again.get()), QStringLiteral("数据已刷新"));
        QTest::mouseClick(child<QToolButton>(again.get(), "refreshButton"), Qt::LeftButton);
        QVERIFY(!child<QToolButton>(again.get(), "refreshButton")->isEnabled());
        again.reset();
    }
};

QTEST_MAIN(TstDataAssistantScreen)
#include "tst_data_assistant_screen.moc"
