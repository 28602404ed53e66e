#include "screens/data_assistant/data_assistant_actions.h"

#include "assistant/assistant_data_snapshot.h"
#include "assistant/chat_history_store.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "screens/data_assistant/clear_chat_dialog.h"
#include "utils/failure.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<> clearChatHistory(QWidget *host, ChatHistoryStore &store) {
    QPointer guard(host);
    QPointer storeGuard(&store);
    // A conversation that could not be read is not cleared: the screen would empty while the
    // stored one stays. The failure line above the list offers to read it again.
    if (store.historyUnread()) {
        showErrorSnackBar(host, store.historyUnreadText());
        co_return;
    }
    const bool confirmed = co_await showAndTake(new ClearChatDialog(host), [](ClearChatDialog &d) {
        return d.result() == QDialog::Accepted;
    });
    if (!confirmed || !guard || !storeGuard)
        co_return;
    try {
        co_await store.clearStoredHistory();
        if (guard && storeGuard)
            showSuccessSnackBar(host, QStringLiteral("对话记录已清空"));
    } catch (const std::exception &e) {
        if (guard)
            showErrorSnackBar(host, QStringLiteral("清空失败: ") + failureTextForm(e));
    }
}

QCoro::Task<> refreshSystemData(QWidget *host, AssistantDataSnapshot &snapshot) {
    QPointer guard(host);
    const std::optional<QString> failure = co_await snapshot.refreshSystemData();
    if (!guard)
        co_return;
    if (failure)
        showErrorSnackBar(host, *failure);
    else
        showSuccessSnackBar(host, QStringLiteral("数据已刷新"));
}
