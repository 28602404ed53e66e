/*
 * Holds a conversation as a flat list of JSON messages and keeps text that is still streaming in
 * as separate UTF-8 pieces beside its message. Three lists run in step, one entry per row: the
 * message, its pieces and a version number. Readers get a field as the JSON text followed by its
 * pieces; the two are joined in the JSON only when the whole list is asked for or a copy is
 * written out. A version changes when a row's text is replaced, not when it grows, so a reader
 * holding a mark can fetch just the new end.
 */
#include "assistant/chat_message_model.h"

#include "utils/json_utils.h"

ChatMessageModel::ChatMessageModel(QObject *parent) : QAbstractListModel(parent) {}

// A valid parent is a message, and messages have no children.
int ChatMessageModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_messages.size()); }

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= _messages.size())
        return {};
    const Json &message = _messages.at(index.row());
    const auto field = [&](const char *key) {
        QString text = JsonUtils::textAt(message, {key});
        // The pieces continue the stored text, so a read during streaming is complete without
        // settling the row.
        if (const Pieces *pieces = _piecesOf(index.row(), key))
            text += QString::fromUtf8(pieces->joined());
        return text;
    };
    switch (role) {
    case Qt::DisplayRole:
    case ContentRole: return field("content");
    case RoleRole: return JsonUtils::textAt(message, {"role"});
    case ReasoningContentRole: return field("reasoning_content");
    case ContentHeadRole: return textHead(index.row(), "content", headUnits);
    case HasReasoningRole: return hasText(index.row(), "reasoning_content");
    default: return {};
    }
}

const QList<Json> &ChatMessageModel::messages() const {
    // Callers get plain JSON with no pieces beside it, so the lists are written to here even
    // though the method is const.
    _settle();
    return _messages;
}

QString ChatMessageModel::role(int row) const {
    if (row < 0 || row >= _messages.size())
        return QString();
    return JsonUtils::textAt(_messages.at(row), {"role"});
}

// An empty list asks for row -1, which role() answers with an empty string, so the result is
// false.
bool ChatMessageModel::lastIsAssistant() const { return role(int(_messages.size()) - 1) == QLatin1String("assistant"); }

// Any key other than "content" selects the reasoning pieces, so callers may pass only the two text
// field names.
const ChatMessageModel::Pieces &ChatMessageModel::StreamedPieces::of(const char *key) const {
    return qstrcmp(key, "content") == 0 ? content : reasoning;
}

ChatMessageModel::Pieces &ChatMessageModel::StreamedPieces::of(const char *key) {
    return qstrcmp(key, "content") == 0 ? content : reasoning;
}

const ChatMessageModel::Pieces *ChatMessageModel::_piecesOf(int row, const char *key) const {
    if (row < 0 || row >= _pieces.size())
        return nullptr;
    const Pieces &pieces = _pieces.at(row).of(key);
    // Null stands for nothing streamed as well as for no such row; hasText() takes a non-null
    // result as text present.
    return pieces.isEmpty() ? nullptr : &pieces;
}

namespace {

// The streamed pieces joined to the end of the message's text fields.
void joinChatPieces(Json &message, const ChatMessageModel::StreamedPieces &streamed) {
    for (const char *key : {"content", "reasoning_content"}) {
        const ChatMessageModel::Pieces &pieces = streamed.of(key);
        if (pieces.isEmpty())
            continue;
        // A missing key is added here as null; null or any other non-text value then becomes an
        // empty text that the blocks can be appended to.
        Json &field = message[key];
        if (!field.is_string())
            field = std::string();
        std::string &text = field.get_ref<std::string &>();
        text.reserve(text.size() + size_t(pieces.size()));
        for (const QByteArray &block : pieces.blocks())
            text.append(block.constData(), size_t(block.size()));
    }
}

} // namespace

void ChatMessageModel::_settle() const {
    for (qsizetype row = 0; row < _pieces.size(); ++row) {
        // Read through a const view, since non-const access makes a shared QList copy itself even
        // when no row has anything to join.
        const StreamedPieces &streamed = std::as_const(_pieces).at(row);
        if (streamed.content.isEmpty() && streamed.reasoning.isEmpty())
            continue;
        joinChatPieces(_messages[row], streamed);
        // Without this the same text would be read and stored twice. The version stays as it was:
        // field and pieces together have the same byte count before and after, so marks handed out
        // earlier still fit.
        _pieces[row] = {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const {
    return {{RoleRole, "role"}, {ContentRole, "content"}, {ReasoningContentRole, "reasoning_content"}};
}

void ChatMessageModel::append(Json message) {
    const int row = int(_messages.size());
    beginInsertRows({}, row, row);
    // All three lists grow before endInsertRows(), because views may read the new row as soon as
    // it is announced.
    _messages.append(std::move(message));
    _pieces.append(StreamedPieces{});
    // Numbers are not reused: if the row with version 5 is removed and another takes its index,
    // that one gets 6 and a mark from the old row no longer matches.
    _versions.append(++_lastVersion);
    endInsertRows();
}

void ChatMessageModel::reset(QList<Json> messages) {
    beginResetModel();
    _messages = std::move(messages);
    // Pieces left from the previous conversation would be read as the end of the new messages.
    _pieces = QList<StreamedPieces>(_messages.size());
    _versions.clear();
    for (qsizetype i = 0; i < _messages.size(); ++i)
        _versions.append(++_lastVersion);
    endResetModel();
}

void ChatMessageModel::updateLast(const QString &content, const QString &reasoning) {
    if (_messages.isEmpty())
        return;
    // Pieces left here would be read as a continuation of the new text.
    _pieces.last() = {};
    Json &last = _messages.last();
    last["content"] = JsonUtils::toStd(content);
    last["reasoning_content"] = JsonUtils::toStd(reasoning);
    // Makes textSince() refuse older marks, whose byte counts refer to the replaced text.
    _versions.last() = ++_lastVersion;
    const QModelIndex at = index(int(_messages.size()) - 1);
    emit dataChanged(at, at);
}

void ChatMessageModel::updateLastReasoning(const QString &reasoning) {
    if (_messages.isEmpty())
        return;
    // Streamed content stays. The version covers the whole row, though, so marks on the content
    // are refused too and it has to be read in full again.
    _pieces.last().reasoning = {};
    _messages.last()["reasoning_content"] = JsonUtils::toStd(reasoning);
    _versions.last() = ++_lastVersion;
    const QModelIndex at = index(int(_messages.size()) - 1);
    emit dataChanged(at, at);
}

void ChatMessageModel::appendToLast(const QString &contentPiece, const QString &reasoningPiece) {
    if (_messages.isEmpty())
        return;
    // Both fields become texts, as a set would make them. Read first: the list is not written
    // to (and so not copied, while a save still shares it) when they are texts already.
    const Json &current = std::as_const(_messages).last();
    for (const char *key : {"content", "reasoning_content"}) {
        const auto it = current.find(key);
        if (it == current.end() || !it->is_string())
            _messages.last()[key] = std::string();
    }
    for (auto [key, piece] : {std::pair<const char *, const QString *>{"content", &contentPiece}, {"reasoning_content", &reasoningPiece}}) {
        if (piece->isEmpty())
            continue;
        // The version is left alone, since growth keeps earlier marks usable.
        _pieces.last().of(key).append(piece->toUtf8());
    }
    const QModelIndex at = index(int(_messages.size()) - 1);
    emit dataChanged(at, at);
}

void ChatMessageModel::removeLast() {
    if (_messages.isEmpty())
        return;
    const int row = int(_messages.size()) - 1;
    beginRemoveRows({}, row, row);
    _pieces.removeLast();
    _messages.removeLast();
    _versions.removeLast();
    endRemoveRows();
}

// Points into the stored JSON without copying, so the result holds only until the list next
// changes. Null covers a row out of range, a message that is not an object and a missing or
// non-text field.
const std::string *ChatMessageModel::_field(int row, const char *key) const {
    if (row < 0 || row >= _messages.size() || !_messages[row].is_object())
        return nullptr;
    const auto it = _messages[row].find(key);
    return it != _messages[row].end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
}

QString ChatMessageModel::text(int row, const char *key, TextMark &mark) const {
    const std::string *field = _field(row, key);
    const Pieces *pieces = _piecesOf(row, key);
    const size_t held = field ? field->size() : 0;
    // The mark counts UTF-8 bytes, not QString units, over field and pieces together; textSince()
    // continues from that offset.
    mark = {row >= 0 && row < _versions.size() ? _versions[row] : 0, held + (pieces ? size_t(pieces->size()) : 0)};
    QString text = field ? QString::fromUtf8(field->data(), qsizetype(held)) : QString();
    if (pieces)
        text += QString::fromUtf8(pieces->joined());
    return text;
}

std::optional<QString> ChatMessageModel::textSince(int row, const char *key, TextMark &mark) const {
    // No value means the caller's text is no longer the start of the current one and text() is
    // needed; an empty string means nothing was added.
    if (row < 0 || row >= _versions.size() || mark.version != _versions[row])
        return std::nullopt;
    const std::string *field = _field(row, key);
    const Pieces *pieces = _piecesOf(row, key);
    const size_t held = field ? field->size() : 0;
    const size_t size = held + (pieces ? size_t(pieces->size()) : 0);
    if (size < mark.bytes)
        return std::nullopt;
    // Appended pieces are whole characters: the new bytes begin one.
    QString more;
    if (mark.bytes < held)
        more = QString::fromUtf8(field->data() + mark.bytes, qsizetype(held - mark.bytes));
    // With 10 bytes in the field, 6 in the pieces and a mark at 12, the field adds nothing, the
    // pieces are read from offset 2, and the mark moves to 16.
    if (pieces)
        more += QString::fromUtf8(pieces->joined(qsizetype(std::max(mark.bytes, held) - held)));
    mark.bytes = size;
    return more;
}

bool ChatMessageModel::hasText(int row, const char *key) const {
    const std::string *field = _field(row, key);
    return (field && !field->empty()) || _piecesOf(row, key);
}

QString ChatMessageModel::textHead(int row, const char *key, qsizetype maxUnits) const {
    // A UTF-16 unit takes at most three UTF-8 bytes (a character of four bytes takes two units).
    const size_t wanted = size_t(std::max<qsizetype>(0, maxUnits)) * 3;
    QByteArray head;
    const auto take = [&](const char *data, size_t size) {
        if (size_t(head.size()) < wanted)
            head.append(data, qsizetype(std::min(size, wanted - size_t(head.size()))));
    };
    if (const std::string *field = _field(row, key))
        take(field->data(), field->size());
    if (const Pieces *pieces = _piecesOf(row, key))
        for (const QByteArray &block : pieces->blocks())
            take(block.constData(), size_t(block.size()));
    // A character cut at the end is left out whole.
    qsizetype lead = head.size();
    while (lead > 0 && (uchar(head.at(lead - 1)) & 0xC0) == 0x80)
        --lead;
    // With maxUnits 2, six bytes are taken. For a one-byte character followed by two of three
    // bytes, the last has only two of its bytes, so the head is cut back to four.
    if (lead > 0) {
        const uchar first = uchar(head.at(lead - 1));
        const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (head.size() - (lead - 1) < length)
            head.truncate(lead - 1);
    }
    // Three bytes per unit is an upper bound: for maxUnits 10, ASCII text gives up to 30 units,
    // cut to 10 here.
    return QString::fromUtf8(head).left(maxUnits);
}

QString ChatMessageModel::storedForm() const { return storedFormOf(storedCopy()); }

QString ChatMessageModel::storedFormOf(const StoredCopy &copy) {
    // QList shares its data until written to, so the joining below changes this list and not the
    // model's.
    QList<Json> messages = copy.messages;
    for (qsizetype row = 0; row < messages.size() && row < copy.pieces.size(); ++row)
        joinChatPieces(messages[row], copy.pieces.at(row));
    return storedFormOf(messages);
}

QString ChatMessageModel::storedFormOf(const QList<Json> &messages) {
    Json list = Json::array();
    for (const Json &message : messages) {
        // Only role, content and non-empty reasoning are written; other fields of a message are
        // dropped.
        Json stored = Json::object();
        stored["role"] = JsonUtils::toStd(JsonUtils::textAt(message, {"role"}));
        stored["content"] = JsonUtils::toStd(JsonUtils::textAt(message, {"content"}));
        const QString reasoning = JsonUtils::textAt(message, {"reasoning_content"});
        if (!reasoning.isEmpty())
            stored["reasoning_content"] = JsonUtils::toStd(reasoning);
        list.push_back(std::move(stored));
    }
    return JsonUtils::dump(list);
}

QList<Json> ChatMessageModel::fromStoredForm(const QString &text) {
    const Json list = JsonUtils::parse(text);
    // Throwing, not returning an empty list, lets ChatHistoryStore report a failed read and keep
    // refusing to clear the conversation.
    if (!list.is_array())
        throw JsonTypeError("对话记录不是 JSON 数组");
    QList<Json> messages;
    for (const Json &item : list) {
        if (!item.is_object())
            throw JsonTypeError("对话记录的元素不是 JSON 对象");
        // Taken over whole, without checking its fields; extra ones last until the next save.
        messages.append(item);
    }
    return messages;
}
