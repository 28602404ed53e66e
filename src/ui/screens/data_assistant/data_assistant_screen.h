#pragma once

#include "assistant/assistant_data_snapshot.h"
#include "assistant/chat_completions_client.h"
#include "assistant/chat_history_store.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>

class AnswerBubble;
class AssistantAuditTools;
class AssistantQuestionFlow;
class ChatBubbleDelegate;
class LoadFailureBar;
class LongPressFilter;
class QLabel;
class ChatListView;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

// The intervals of the screen, shortened by tests.
struct DataAssistantIntervals {
    std::chrono::milliseconds scrollDelay{100};
    std::chrono::milliseconds glide{300};
    std::chrono::milliseconds longPress{500};
    std::chrono::milliseconds repaint{40};
    ChatTimeouts chat{};
};

// The data assistant: questions about the current workspace's data, answered by the
// chat-completions service as they stream in. The screen owns the snapshot, the conversation,
// the audit-log tools and the question flow; the message list is a view over the conversation
// whose answer bubbles are widgets only while their rows are in view. A read of the opening that
// failed (who is asking, the conversation, the snapshot of the books) shows its reason under the
// title with "重试".
class DataAssistantScreen : public QWidget {
    Q_OBJECT
public:
    explicit DataAssistantScreen(QWidget *parent = nullptr);
    explicit DataAssistantScreen(DataAssistantIntervals intervals, QWidget *parent = nullptr);
    ~DataAssistantScreen() override;

    ChatHistoryStore &store() { return _store; }
    AssistantDataSnapshot &snapshot() { return _snapshot; }
    AssistantQuestionFlow &flow() { return *_flow; }
    // The answer bubbles that exist now (those in view).
    int bubbleWidgetCount() const;
    AnswerBubble *bubbleAt(int row) const;
    // Every answer bubble in view shows all of its texts (they are laid out over several turns).
    bool bubblesLaidOut() const;

    void copyToClipboard(const QString &text);
    void scrollChatToBottom(bool animate = false);
    // Moves the list as the screen's own scroll, which does not count as the user scrolling away.
    void scrollItselfTo(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _buildChat(QWidget *page);
    void _send();
    void _updateBusy();
    // The failure line: why the opening or the snapshot's last load failed, or hidden.
    void _showOpeningFailure();
    void _scheduleSync();
    void _syncBubbles();
    void _dropBubbles();
    // Shows the row's message in its bubble; false when it has none or it showed that already.
    bool _fillBubble(int row);
    void _rowChanged(int row);
    void _bubbleHeightChanged(AnswerBubble *bubble);
    void _flushRepaints();
    void _turnRefreshIcon();

    DataAssistantIntervals _intervals;
    AssistantDataSnapshot _snapshot;
    ChatHistoryStore _store{&_snapshot};
    std::shared_ptr<AssistantAuditTools> _tools;
    std::unique_ptr<AssistantQuestionFlow> _flow;

    QStackedWidget *_stack = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    QToolButton *_refreshButton = nullptr;
    QToolButton *_clearButton = nullptr;
    ChatListView *_list = nullptr;
    ChatBubbleDelegate *_delegate = nullptr;
    QWidget *_statusRow = nullptr;
    QLabel *_statusLabel = nullptr;
    QPlainTextEdit *_field = nullptr;
    QToolButton *_sendButton = nullptr;
    LongPressFilter *_longPress = nullptr;

    QHash<int, QPointer<AnswerBubble>> _bubbles;
    QSet<int> _dirtyRows;
    QTimer _syncTimer;
    QTimer _repaintTimer;
    QTimer _scrollTimer;
    bool _scrollAnimated = false;
    // Asked to the end and not scrolled away since: the list's range, which grows after the
    // scroll as rows are measured again, takes the view with it.
    bool _followingEnd = false;
    bool _scrollingItself = false;
    QVariantAnimation *_glide = nullptr;
    QTimer _refreshTurn;
    int _refreshAngle = 0;
};
