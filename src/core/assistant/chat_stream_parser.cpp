/*
 * Decoded text goes in piece by piece and a StreamResult comes out. feedPiece cuts each piece into
 * lines, handleLine parses the JSON behind "data: ", and _handleEvent sorts each delta into
 * reasoning, answer text and tool-call fragments. The callbacks run inside feedPiece, before it
 * returns. Lines, texts and calls build up across pieces, so pieces must be fed in stream order;
 * finish or finishCut then copies the state out without changing it.
 */
#include "assistant/chat_stream_parser.h"

#include <utility>

namespace {

// A text field of a JSON object, or none when absent, null or not a text.
std::optional<QString> textField(const Json &object, const char *key) {
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    // The type is checked before the read because get<std::string> throws on null or a number.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return JsonUtils::toQString(it->get<std::string>());
}

} // namespace

// Never stops early, so the text after the last "\n" stays in the carry. When a line is too long,
// the exception also discards the lines gathered from this piece.
QStringList SseLineSplitter::feed(const QString &piece) {
    QStringList lines;
    feedEach(piece, [&lines](const QString &line) {
        lines << line;
        return true;
    });
    return lines;
}

// With "ab" in the carry and the piece "c\nd", `onLine` gets "abc", "d" becomes the carry and -1
// is returned. Had `onLine` returned false, the result would be 2 and "d" would not be kept.
qsizetype SseLineSplitter::feedEach(const QString &piece, const std::function<bool(const QString &)> &onLine) {
    // Only the new piece is searched and the carry grows in place: a long line arriving a few
    // bytes at a time is not copied and searched again for every piece. Every line is measured
    // before it is kept, whether it ends in this piece or waits for the next: a line past the
    // limit is refused however the bytes arrive.
    const auto refuse = [this] {
        _carry.clear();
        throw StreamTooLarge(QStringLiteral("单行事件数据过大（超过 %1 个字符），已停止接收").arg(_maxLineChars).toStdString());
    };
    qsizetype start = 0;
    for (qsizetype end = piece.indexOf(QLatin1Char('\n')); end >= 0; end = piece.indexOf(QLatin1Char('\n'), start)) {
        // The "\n" is not counted and a line exactly at the limit passes: with a limit of 5 and 3
        // characters carried, 2 more are accepted and 3 more throw.
        if (_carry.size() + (end - start) > _maxLineChars)
            refuse();
        _carry += QStringView(piece).sliced(start, end - start);
        start = end + 1;
        // The carry is emptied before the callback runs, so the next line starts clean even if
        // `onLine` stops or throws.
        if (!onLine(std::exchange(_carry, QString())))
            return start;
    }
    if (_carry.size() + (piece.size() - start) > _maxLineChars)
        refuse();
    _carry += QStringView(piece).sliced(start);
    return -1;
}

void ToolCallMerger::merge(const Json &fragment) {
    if (!fragment.is_object())
        return;
    const auto indexIt = fragment.find("index");
    if (indexIt == fragment.end())
        return;
    const std::optional<qint64> index = JsonUtils::integerValue<qint64>(*indexIt);
    if (!index)
        return;
    const auto known = _byIndex.find(*index);
    // Only a new index meets the cap: after 128 calls, fragments of those calls still merge, while
    // a 129th index sets the flag and is dropped.
    if (known == _byIndex.end() && _calls.size() >= std::size_t(maxKeptCalls)) {
        _overflowed = true;
        return;
    }
    const Json function = fragment.value("function", Json::object());
    const QString name = textField(function, "name").value_or(QString());
    const QString arguments = textField(function, "arguments").value_or(QString());
    const std::optional<QString> id = textField(fragment, "id");

    // The first non-empty id and name win, while arguments add up: `{"a":` followed by `1}` gives
    // `{"a":1}`. get_ref throws on another type, so it relies on the creation code below storing
    // all three as strings, empty if need be.
    if (known != _byIndex.end()) {
        Json &call = _calls[known->second];
        if (call["id"].get_ref<const std::string &>().empty() && id && !id->isEmpty())
            call["id"] = JsonUtils::toStd(*id);
        Json &f = call["function"];
        if (f["name"].get_ref<const std::string &>().empty() && !name.isEmpty())
            f["name"] = JsonUtils::toStd(name);
        // Appended in place: arguments streamed in many small pieces are not copied per piece.
        f["arguments"].get_ref<std::string &>() += JsonUtils::toStd(arguments);
        return;
    }
    Json call = Json::object();
    call["id"] = JsonUtils::toStd(id.value_or(QString()));
    call["type"] = JsonUtils::toStd(textField(fragment, "type").value_or(QStringLiteral("function")));
    Json f = Json::object();
    f["name"] = JsonUtils::toStd(name);
    f["arguments"] = JsonUtils::toStd(arguments);
    call["function"] = std::move(f);
    // The size before the push is the new call's position, so this must come before push_back. A
    // first fragment with index 7 gets position 0.
    _byIndex.emplace(*index, _calls.size());
    _calls.push_back(std::move(call));
}

Json ToolCallMerger::calls() const {
    Json list = Json::array();
    for (const Json &call : _calls)
        list.push_back(call);
    return list;
}

ChatStreamParser::ChatStreamParser(Callback onContent, Callback onReasoning, qsizetype maxLineChars)
    : _onContent(std::move(onContent)), _onReasoning(std::move(onReasoning)), _lines(maxLineChars) {}

void ChatStreamParser::feedPiece(const QString &piece) {
    if (_done) {
        _droppedAfterDone = _droppedAfterDone || !piece.trimmed().isEmpty();
        return;
    }
    // Each line is judged as it is found: after "[DONE]" the rest of the piece is only looked at
    // for whether anything came, never measured against the line limit.
    const qsizetype rest = _lines.feedEach(piece, [this](const QString &line) { return handleLine(line); });
    // A result of 0 or more means handleLine met "[DONE]"; it is where the text after that line
    // starts, possibly the very end of the piece.
    if (rest >= 0)
        _droppedAfterDone = _droppedAfterDone || !QStringView(piece).sliced(rest).trimmed().isEmpty();
}

bool ChatStreamParser::handleLine(const QString &raw) {
    const QString line = raw.trimmed();
    if (_done) {
        _droppedAfterDone = _droppedAfterDone || !line.isEmpty();
        return false;
    }
    if (!line.startsWith(QLatin1String("data: ")))
        return true;
    const QString payload = line.mid(6).trimmed();
    if (payload == QLatin1String("[DONE]")) {
        _done = true;
        return false;
    }
    if (payload.isEmpty())
        return true;
    Json event;
    try {
        event = JsonUtils::parse(payload);
    } catch (const JsonParseError &) {
        // A payload that is not valid JSON is skipped and the stream goes on.
        return true;
    }
    _handleEvent(event);
    return true;
}

void ChatStreamParser::_handleEvent(const Json &event) {
    if (!event.is_object())
        return;
    const auto choices = event.find("choices");
    if (choices == event.end() || !choices->is_array() || choices->empty())
        return;
    const Json &choice = choices->front();
    if (!choice.is_object())
        return;
    // Read before the delta check, so an event without a delta still counts. Each event with a
    // choice overwrites it, with null when the field is absent; an empty "choices" leaves it
    // alone.
    _finishReason = choice.value("finish_reason", Json());
    const auto delta = choice.find("delta");
    if (delta == choice.end() || !delta->is_object())
        return;
    // When one delta holds both texts, reasoning is handed on before content. An empty text is
    // handed on too.
    if (const std::optional<QString> reasoning = textField(*delta, "reasoning_content")) {
        _reasoning.append(*reasoning);
        if (_onReasoning)
            _onReasoning(*reasoning);
    }
    if (const std::optional<QString> content = textField(*delta, "content")) {
        _content.append(*content);
        if (_onContent)
            _onContent(*content);
    }
    const auto toolCalls = delta->find("tool_calls");
    if (toolCalls != delta->end() && toolCalls->is_array())
        for (const Json &fragment : *toolCalls)
            _toolCalls.merge(fragment);
}

StreamResult ChatStreamParser::finish() const {
    StreamResult result;
    result.content = _content.joined();
    result.reasoningContent = _reasoning.joined();
    // A finish reason that is null or no text simply compares unequal, so it needs no type check.
    // Calls merged under another finish reason are left out.
    if (_finishReason == "tool_calls" && !_toolCalls.isEmpty()) {
        result.toolCalls = _toolCalls.calls();
        result.tooManyToolCalls = _toolCalls.overflowed();
    }
    return result;
}

// Does not look at the finish reason: even after "tool_calls" the merged calls are left out.
StreamResult ChatStreamParser::finishCut(const QString &reason) const {
    StreamResult result;
    result.content = _content.joined();
    result.reasoningContent = _reasoning.joined();
    result.cut = reason;
    return result;
}
