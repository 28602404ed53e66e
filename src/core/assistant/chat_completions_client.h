#pragma once

// One streamed request to the chat-completions service: its own HTTP client (none of the
// business server's headers or retry rules), the POST with the bearer key, and the event stream
// read as it arrives, on a thread of its own (ChatStreamWorker): the window's thread gets what
// was parsed, joined, a few times a second. Never fails: every failure comes back as
// `StreamResult::error`, in words that name the chat server (ChatFailureText).
//
// Time limits: 30 s to make the connection (a connection failure), 300 s for the response head
// and, once the head is in, 300 s without any byte of the body (both a time-out). Whether the
// request left is what the network layer saw (`RequestDeparture`): a request that never left
// could not connect, whatever the time-out or error. Size limits: the body of a refusal, one
// event line and the whole stream, counted as it is parsed; past one the transfer is aborted.
//
// An answer is whole at "[DONE]", and the transfer ends there: nothing after it is read (what
// came in the same read is only looked at, for a console line). Any other end once part of the
// answer was handed on (a close, a broken connection, the silence limit, a size limit, an abort)
// gives that part back with `StreamResult::cut`; before any part, a failure.

#include "assistant/chat_stream_limits.h"
#include "assistant/chat_stream_parser.h"
#include "utils/json_utils.h"

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ChatStreamChannel;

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
    // joined into one call per run of one kind, on the calling thread, at most every
    // `ChatTimeouts::handOnEvery`: the event loop runs on however fast and long the stream comes.
    QCoro::Task<StreamResult> makeStreamRequest(ChatRequest request, ChatStreamParser::Callback onContent,
                                                 ChatStreamParser::Callback onReasoning);

    // Aborts the request under way, if any; it then ends with its failure text.
    void abort();
    // Gives the requests started from now on these time limits (tests: a question's last pass
    // waited out under a short limit, the passes before it answered under a long one).
    void setTimeoutsForTests(Timeouts timeouts) { _timeouts = timeouts; }

private:
    Timeouts _timeouts;
    Limits _limits;
    std::weak_ptr<ChatStreamChannel> _channel; // of the request under way
};
