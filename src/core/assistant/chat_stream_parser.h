#pragma once

// Reading the chat-completions service's event stream, in pure parts: the line splitter with
// its carry, the delta parser and the tool-call merger. The transport hands over one decoded
// piece per read; what a piece holds matters (the carry is dropped at the end), so the parts
// keep that boundary. "[DONE]" ends the answer: the rest of its piece and every later piece
// are dropped unread.

#include "assistant/growing_text.h"
#include "utils/json_utils.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// The outcome of one streamed request.
struct StreamResult {
    // The answer text collected; none only on an error result.
    std::optional<QString> content;
    QString reasoningContent;
    // The merged tool calls, each {"id","type","function":{"name","arguments"}}; empty unless
    // the stream finished with "tool_calls" and at least one call was merged.
    Json toolCalls = Json::array();
    // The stream finished with "tool_calls" but asked for more than `ToolCallMerger::maxKeptCalls`
    // calls: `toolCalls` holds the first of them only, and none of them is to be run.
    bool tooManyToolCalls = false;
    // A complete, user-readable failure text; when set, the other fields mean nothing.
    std::optional<QString> error;
    // The stream ended before "[DONE]" once part of the answer had come: why, user-readable.
    // `content` and `reasoningContent` hold the part that came and `toolCalls` is empty (a call
    // cut short is never run): the answer is not whole.
    std::optional<QString> cut;

    static StreamResult failure(QString text) {
        StreamResult r;
        r.error = std::move(text);
        return r;
    }
};

// A stream that passed one of its size limits.
class StreamTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Splits decoded pieces into lines at "\n"; the part after the last "\n" waits in the carry for
// the next piece. A line past `maxLineChars`, ended or not, throws StreamTooLarge.
class SseLineSplitter {
public:
    explicit SseLineSplitter(qsizetype maxLineChars) : _maxLineChars(maxLineChars) {}
    QStringList feed(const QString &piece);
    // The same splitting, each line handed to `onLine` as soon as it is found; when `onLine`
    // returns false the rest of the piece is neither measured nor kept, and its start is returned
    // (-1 when the whole piece was taken). An over-long line after a line that ends the stream
    // then never fails it.
    qsizetype feedEach(const QString &piece, const std::function<bool(const QString &)> &onLine);
    const QString &carry() const { return _carry; }

private:
    QString _carry;
    qsizetype _maxLineChars;
};

// Joins tool-call fragments by their "index", in the order in which indexes first appeared.
// A stream may hold millions of fragments, so a fragment finds its call by a hash of the index.
// Each call may become a server request: only the first `maxCalls` of a pass are run, and the
// calls after them, up to `maxKeptCalls` in all, are kept so that each can be answered that it
// was not run. A pass asking for more than that is refused whole (`overflowed`).
class ToolCallMerger {
public:
    static constexpr int maxCalls = 16;
    static constexpr int maxKeptCalls = 128;

    void merge(const Json &fragment);
    // The calls merged so far.
    Json calls() const;
    bool isEmpty() const { return _calls.empty(); }
    // A fragment with a new index came after `maxKeptCalls` calls.
    bool overflowed() const { return _overflowed; }

private:
    std::vector<Json> _calls;
    std::unordered_map<qint64, std::size_t> _byIndex; // index -> position in _calls
    bool _overflowed = false;
};

// The delta parser: handles the lines of each piece, collects answer, reasoning, finish reason
// and tool calls, and calls back with every non-null delta in stream order.
class ChatStreamParser {
public:
    using Callback = std::function<void(const QString &)>;

    ChatStreamParser(Callback onContent, Callback onReasoning, qsizetype maxLineChars);

    // One decoded piece. Throws StreamTooLarge when a line grows past its limit.
    void feedPiece(const QString &piece);
    // The stream has ended: the carry is dropped unread.
    StreamResult finish() const;
    // The stream ended before "[DONE]": what came, marked as cut for `reason`.
    StreamResult finishCut(const QString &reason) const;
    // "[DONE]" came: the answer is whole, however the connection ends after it, and nothing
    // after it is read.
    bool sawDone() const { return _done; }
    // Something other than blank lines came after "[DONE]" (and was dropped).
    bool droppedAfterDone() const { return _droppedAfterDone; }
    // A delta of the answer or of its reasoning has been handed on: there is something to keep.
    bool shownAnything() const { return !_content.isEmpty() || !_reasoning.isEmpty(); }

    // One "data: " line of the stream; false when it was "[DONE]".
    bool handleLine(const QString &line);

private:
    void _handleEvent(const Json &event);

    Callback _onContent;
    Callback _onReasoning;
    SseLineSplitter _lines;
    GrowingText<QString> _content;
    GrowingText<QString> _reasoning;
    Json _finishReason;
    ToolCallMerger _toolCalls;
    bool _done = false;
    bool _droppedAfterDone = false;
};
