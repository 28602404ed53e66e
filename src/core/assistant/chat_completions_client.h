#pragma once

// One streamed request to the chat-completions service: its own HTTP client (none of the
// business server's headers or retry rules), the POST with the bearer key, and the event stream
// read as it arrives. Never fails: every failure comes back as `StreamResult::error`.
//
// Time limits: 30 s to make the connection (a connection failure), 300 s for the response head
// and, once the head is in, 300 s without any byte of the body (both a time-out); a moment after
// "[DONE]" the answer ends whether or not the connection does. Size limits:
// the body of a refusal, one event line and the whole stream; past one the transfer is aborted.
//
// An answer is whole only at "[DONE]"; what comes after it is dropped (a console line). Any
// other end once part of the answer was handed on (a close, a broken connection, the silence
// limit, a size limit, an abort) gives that part back with `StreamResult::cut`; before any part,
// a failure.

#include "assistant/chat_stream_parser.h"
#include "utils/json_utils.h"

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

// What one request sends.
struct ChatRequest {
    QString apiKey;
    qint64 maxTokens = 4000;
    Json messages = Json::array();
    QString model;
    std::optional<double> temperature; // none: the key is left out
    Json tools = Json::array();
};

// The service's base address: a preference with the built-in address in its place.
namespace ChatCompletionsAddress {
QString baseUrl();
void setBaseUrl(const QString &url);
} // namespace ChatCompletionsAddress

// The time limits of one request. (Outside the class: a nested struct with default member
// initializers cannot be a default argument inside its own class.)
struct ChatTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds head{300000};
    std::chrono::milliseconds silence{300000};
    // After "[DONE]" the answer is whole: a piece already on its way is still read, but the
    // question does not wait on a server that keeps the connection open.
    std::chrono::milliseconds afterDone{250};
};

// The size limits of one answer: a refusal's body and one event line are small; a 64,000-token
// answer is a few MB of events.
struct ChatReplyLimits {
    qsizetype errorBodyBytes = qsizetype(1) * 1024 * 1024;
    qsizetype lineChars = qsizetype(1) * 1024 * 1024;
    qsizetype streamBytes = qsizetype(64) * 1024 * 1024;
    // What the reply holds that the stream has not yet taken.
    qint64 readBufferBytes = qint64(256) * 1024;
};

class ChatCompletionsClient {
public:
    using Timeouts = ChatTimeouts;
    using Limits = ChatReplyLimits;

    explicit ChatCompletionsClient(Timeouts timeouts = {}, Limits limits = {}) : _timeouts(timeouts), _limits(limits) {}
    ~ChatCompletionsClient();

    // The compact body: "model", "messages", "stream", "max_tokens", "tools", "tool_choice",
    // then "temperature" only when one is given.
    static QByteArray requestBody(const ChatRequest &request);

    // Sends one request to `ChatCompletionsAddress::baseUrl()` + "/chat/completions".
    // `onContent` and `onReasoning` get the non-null deltas in stream order, those read together
    // joined into one call per run of one kind. The stream is read in slices of a few
    // milliseconds, so the event loop runs on however fast and long it comes.
    QCoro::Task<StreamResult> _makeStreamRequest(ChatRequest request, ChatStreamParser::Callback onContent,
                                                 ChatStreamParser::Callback onReasoning);

    // Aborts the request under way, if any; it then ends with its failure text.
    void abort();
    // Gives the requests started from now on these time limits (tests: a question's last pass
    // waited out under a short limit, the passes before it answered under a long one).
    void setTimeoutsForTests(Timeouts timeouts) { _timeouts = timeouts; }

private:
    Timeouts _timeouts;
    Limits _limits;
    QPointer<QNetworkReply> _reply;
};
