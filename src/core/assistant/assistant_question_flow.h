#pragma once

// One question of the data assistant, from the typed text to the stored answer: the user's
// model settings read per question, the snapshot made sure of, up to ten streamed requests with
// the audit-log tools the model asks for in between (at most 16 calls run a request, each call
// after them answered as not run; a request that asks for more than 128 ends the question with a
// notice), the answer shown as it streams and stored at the end. An answer cut before its end
// keeps what came, followed by `cutNotice`: it is shown and stored as cut, never as whole.
// Every failure ends as an assistant message in the chat; nothing is raised. It names the step
// that failed, with its cause: reading the sign-in or the model settings from the business
// server, reading the workspace's data, or the chat server (ChatFailureText).
//
// The screen owns it (with the conversation, the snapshot and the tools) and shows its busy
// state, status text and open reasoning panels; tests drive it without a screen. Destroying it
// aborts the request under way, and nothing of a question runs on after it is gone.

#include "assistant/chat_completions_client.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <memory>

class AssistantAuditTools;
class AssistantDataSnapshot;
class ChatHistoryStore;

class AssistantQuestionFlow : public QObject {
    Q_OBJECT
public:
    AssistantQuestionFlow(ChatHistoryStore &store, AssistantDataSnapshot &snapshot,
                          std::shared_ptr<AssistantAuditTools> tools, ChatTimeouts timeouts = {}, ChatReplyLimits limits = {},
                          QObject *parent = nullptr);
    ~AssistantQuestionFlow() override;

    // At most this many requests per question.
    static constexpr int maxPasses = 10;
    // What an answer holds when every pass ended in tool calls.
    static QString passLimitNotice();
    // What an answer holds when one pass asked for more than `ToolCallMerger::maxKeptCalls` calls.
    static QString toolCallLimitNotice();
    // What follows the part of an answer that was cut before its end, on a paragraph of its own.
    static QString cutNotice(const QString &reason);
    // The result given to the model for a call past `ToolCallMerger::maxCalls` of one pass,
    // which is not run.
    static QString toolCallNotRunResult();

    bool isLoading() const { return _loading; }
    // Empty: the screen's default wording.
    const QString &statusText() const { return _status; }
    // Rows of the chat whose reasoning panel is open.
    const QSet<int> &expandedReasoning() const { return _expanded; }
    bool reasoningAutoCollapsed() const { return _autoCollapsed; }
    // The header of a reasoning panel was pressed.
    void toggleReasoning(int row);

    // The chat requests started from now on get these time limits (tests).
    void setChatTimeoutsForTests(ChatTimeouts timeouts) { _client.setTimeoutsForTests(timeouts); }

    // Asks `input` (trimmed). An empty question, or one while another is answered, does
    // nothing. The returned task may be dropped; it never fails.
    QCoro::Task<> sendQuestion(QString input);

signals:
    // The question was taken: the screen empties its input.
    void questionAccepted();
    void loadingChanged(bool loading);
    void statusTextChanged(const QString &text);
    void expandedReasoningChanged();

private:
    QCoro::Task<> _answer();
    void _setLoading(bool loading);
    void _setStatus(const QString &text);
    void _setExpanded(int row, bool open);
    // Ends the question with an assistant message in place of an answer.
    void _finishWith(const QString &text);

    ChatHistoryStore &_store;
    AssistantDataSnapshot &_snapshot;
    std::shared_ptr<AssistantAuditTools> _tools;
    ChatCompletionsClient _client;
    bool _loading = false;
    QString _status;
    QSet<int> _expanded;
    bool _autoCollapsed = false;
};
