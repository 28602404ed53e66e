#pragma once

// The data assistant's conversation of one signed-in user in one workspace: finding out whose
// conversation it is when the screen opens, loading it (the server's copy of a server workspace,
// else the preferences' copy), saving it after each change and removing it.
//
// Saves are started without waiting. The preference is set at once and written to its file off the
// window's thread; once the file holds it, the server's copy is written by one PUT at a time, and a
// save made while a PUT runs waits with the newest text only, so the server always ends with the
// newest conversation. A save the file refused is printed and told once (`saveFailed`), and its
// text is not sent to the server: the server never holds what this machine could not keep.

#include "assistant/chat_message_model.h"
#include "models/workspace_key.h"
#include "utils/made_once.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class AssistantDataSnapshot;

class ChatHistoryStore : public QObject {
    Q_OBJECT
public:
    // `snapshot` (may be none) gets the workspace and its preload once start-up has loaded the
    // conversation.
    explicit ChatHistoryStore(AssistantDataSnapshot *snapshot = nullptr, QObject *parent = nullptr);
    ~ChatHistoryStore() override;

    static QString welcomeText();
    // "chat_history_<user>_<workspace's stored form>": a local and a server workspace with the
    // same id, or server workspaces of two servers, never share a conversation.
    static QString historyKey(qint64 userId, const WorkspaceKey &workspace);
    // "user_<user>_show_reasoning".
    static QString showReasoningKey(qint64 userId);

    ChatMessageModel &messageModel() { return _model; }
    const ChatMessageModel &messageModel() const { return _model; }
    std::optional<qint64> userId() const { return _user; }
    std::optional<WorkspaceKey> workspaceKey() const { return _workspace; }
    bool showReasoning() const { return _reasoning; }
    bool isLoadingHistory() const { return _loadingHistory; }
    // A save is still on its way to the server.
    bool isSyncing() const;

    // Start-up: the user, the workspace, the show-reasoning setting, the conversation, then the
    // snapshot's preload without waiting. Never fails: why it could not start, or why the
    // conversation (the server's copy, or this machine's) could not be read, is `openingFailure`.
    QCoro::Task<> initializeAndLoadHistory();
    // Start-up again after it failed; a conversation of the welcome message alone starts over.
    QCoro::Task<> retryOpening();
    const std::optional<QString> &openingFailure() const { return _openingFailure; }
    QCoro::Task<> loadChatHistory();
    QCoro::Task<> loadChatHistoryFromServer();
    QCoro::Task<> loadChatHistoryFromLocal();
    // Writes the conversation as it stands now; nobody waits for it. A failure is printed and, the
    // first time after a save that worked, told by `saveFailed`.
    void saveChatHistory();
    // The clearing after the user confirmed: the server's copy removed, then the preference,
    // the list back to the welcome message. Fails, clearing nothing, while the conversation could
    // not be read (`historyUnread`, with `historyUnreadText`) and when the server's copy could not
    // be removed (the conversation on screen is then saved again, to both copies).
    QCoro::Task<> clearStoredHistory();
    // The conversation shown is not known to be the stored one: it is being read, or reading it
    // failed (the opening, the server's copy with this machine's standing in, or a stored copy
    // that cannot be read). `openingFailure` says why.
    bool historyUnread() const { return _historyUnread; }
    // Why clearing does nothing now.
    QString historyUnreadText() const;

    void addSystemMessage();
    void addUserMessage(const QString &content);
    void addAssistantMessage(const QString &content);
    void updateAssistantMessage(const QString &content, const QString &reasoning);
    // Adds streamed pieces to the last assistant message: the cost of a piece is its own length,
    // not the answer's.
    void appendToAssistantMessage(const QString &contentPiece, const QString &reasoningPiece);

signals:
    void loadingHistoryChanged(bool loading);
    void openingFailureChanged();
    // The list should show its end, scrolling there with or without animation.
    void scrollToBottomRequested(bool animated);
    // An assistant message took an answer's place: the question is over.
    void answerAdded();
    // The conversation's file refused a save (the reason in the user's words); not repeated for
    // the saves that fail after it, until one works again.
    void saveFailed(const QString &reason);

private:
    void _setOpeningFailure(std::optional<QString> failure);
    struct PutChain;
    QCoro::Task<> _initialize();
    void _setLoadingHistory(bool loading);
    static QCoro::Task<> _afterWritten(QPointer<ChatHistoryStore> self, std::shared_ptr<PutChain> puts,
                                       WorkspaceKey workspace, QFuture<QString> written,
                                       std::shared_ptr<MadeOnce<QString>> text, quint64 save, quint64 clearings);
    void _saveFailed(const QString &reason);

    ChatMessageModel _model;
    AssistantDataSnapshot *_snapshot;
    std::optional<qint64> _user;
    std::optional<QString> _openingFailure;
    std::optional<WorkspaceKey> _workspace;
    bool _reasoning = true;
    bool _loadingHistory = true;
    bool _historyUnread = true;
    std::shared_ptr<PutChain> _puts;
    bool _saveFailureTold = false;
};
