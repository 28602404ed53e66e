// The data assistant's clear and refresh actions as the user meets them: the confirmation
// dialog, its answers, and the snack bars, over a bare host widget and the fake server.
#include "assistant/assistant_data_snapshot.h"
#include "assistant/chat_history_store.h"
#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "screens/data_assistant/clear_chat_dialog.h"
#include "screens/data_assistant/data_assistant_actions.h"
#include "services/preferences.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {
QString chatPath(qint64 workspaceId) { return QStringLiteral("/api/workspaces/%1/chat-history").arg(workspaceId); }
} // namespace

class TstDataAssistantActions : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, so no dialog or snack bar of one
    // answer is left for the next.
    void init() {
        SnackBar::setDurationScaleForTests(100.0);
        _window = std::make_unique<QWidget>();
        _window->resize(900, 640);
        auto *layout = new QVBoxLayout(_window.get());
        // The window owns the host as its parent, so the raw pointer is valid only between init()
        // and cleanup().
        _host = new QWidget(_window.get());
        layout->addWidget(_host);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    void cleanup() {
        _window.reset();
        // The scale is set through a static call and would outlast this case, so it goes back to
        // 1.0.
        SnackBar::setDurationScaleForTests(1.0);
    }

    void clearAsksFirst_data() {
        QTest::addColumn<QString>("answer"); // "confirm", "cancel", "outside"
        QTest::addColumn<bool>("cleared");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("press outside") << "outside" << false;
    }
    void clearAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "reads the server's requests");
        ChatHistoryStore store;
        await(store.initializeAndLoadHistory());
        store.addUserMessage(QStringLiteral("q"));
        // The added question starts a sync; waiting for its end before the requests are cleared
        // leaves only what the clear action sends in the log.
        QTRY_VERIFY(!store.isSyncing());
        ws.server().clearRequests();

        bool done = false;
        // The coroutine reaches its captures through the closure, so `run` is a named local that
        // outlives it rather than a temporary.
        auto run = [&]() -> QCoro::Task<> {
            co_await clearChatHistory(_host, store);
            done = true;
        };
        // Not awaited here: the coroutine stays suspended on the dialog, and this function has to
        // go on to click the answer.
        auto task = run();
        ClearChatDialog *dialog = nullptr;
        // The assignment inside the condition repeats the search at each retry, so `dialog` is set
        // once the wait succeeds.
        QTRY_VERIFY((dialog = _window->findChild<ClearChatDialog *>(QStringLiteral("clearChatDialog"))));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("确认清空"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(),
                 QStringLiteral("确定要清空所有对话记录吗？此操作不可恢复。"));
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("confirmButton"));
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QCOMPARE(confirm->text(), QStringLiteral("确认"));
        QVERIFY(confirm->mapTo(dialog, QPoint()).x() < cancel->mapTo(dialog, QPoint()).x());
        // Any other answer takes the last branch, a click at (5, 5), near the top left corner of
        // the 900 by 640 window.
        if (answer == QLatin1String("confirm"))
            QTest::mouseClick(confirm, Qt::LeftButton);
        else if (answer == QLatin1String("cancel"))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        // `done` turns true only after clearChatHistory() has returned, so the checks below see
        // the final outcome.
        QTRY_VERIFY(done);

        QCOMPARE(ws.server().requestsTo("DELETE", chatPath(ws.workspaceId())).size(), cleared ? 1 : 0);
        QCOMPARE(Preferences::instance().contains(ChatHistoryStore::historyKey(ws.userId(), ws.workspaceKey())), !cleared);
        // Two rows are the opening message and the question; clearing leaves one.
        QCOMPARE(store.messageModel().rowCount(), cleared ? 1 : 2);
        SnackBar *bar = SnackBar::current(_window.get());
        // With no bar the message reads as empty, which is what a refused clear expects.
        QCOMPARE(bar ? bar->message() : QString(), cleared ? QStringLiteral("对话记录已清空") : QString());
    }

    void refreshShowsItsOutcome_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("filled") << false;
        QTest::newRow("failed") << true;
    }
    void refreshShowsItsOutcome() {
        QFETCH(bool, fails);
        DualModeWorkspace ws(StorageMode::Server);
        FAKE_SERVER_ONLY(ws, "scripts a failing read");
        // One failing read is enough to make the whole refresh report failure.
        if (fails)
            ws.server().script("GET", QStringLiteral("/api/customers/all"), FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(ws.workspaceKey());
        await(refreshSystemData(_host, snapshot));
        SnackBar *bar = SnackBar::current(_window.get());
        QVERIFY(bar);
        QCOMPARE(bar->message(), fails ? QStringLiteral("获取数据失败: 服务器内部错误") : QStringLiteral("数据已刷新"));
        // Success must show exactly this green; for a failure any other colour passes.
        QCOMPARE(bar->backgroundColor() == QColor(0x4C, 0xAF, 0x50), !fails);
    }

private:
    std::unique_ptr<QWidget> _window;
    QWidget *_host = nullptr;
};

QTEST_MAIN(TstDataAssistantActions)
#include "tst_data_assistant_actions.moc"
