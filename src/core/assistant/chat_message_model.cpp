#include "chat_message_model.h"

#include "utils/json_utils.h"

ChatMessageModel::ChatMessageModel(QObject *parent) : QAbstractListModel(parent) {}

int ChatMessageModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_messages.size()); }

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.parent().isValid() || index.row() >= _messages.size())
        return {};
    const Json &message = _messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case ContentRole: return JsonUtils::textAt(message, {"content"});
    case RoleRole: return JsonUtils::textAt(message, {"role"});
    case ReasoningContentRole: return JsonUtils::textAt(message, {"reasoning_content"});
    default: return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const {
    return {{RoleRole, "role"}, {ContentRole, "content"}, {ReasoningContentRole, "reasoning_content"}};
}

void ChatMessageModel::append(Json message) {
    const int row = int(_messages.size());
    beginInsertRows({}, row, row);
    _messages.append(std::move(message));
    _versions.append(++_lastVersion);
    endInsertRows();
}

void ChatMessageModel::reset(QList<Json> messages) {
    beginResetModel();
    _messages = std::move(messages);
    _versions.clear();
    for (qsizetype i = 0; i < _messages.size(); ++i)
        _versions.append(++_lastVersion);
    endResetModel();
}

void ChatMessageModel::updateLast(const QString &content, const QString &reasoning) {
    if (_messages.isEmpty())
        return;
    Json &last = _messages.last();
    last["content"] = JsonUtils::toStd(content);
    last["reasoning_content"] = JsonUtils::toStd(reasoning);
    _versions.last() = ++_lastVersion;
    const QModelIndex at = index(int(_messages.size()) - 1);
    emit dataChanged(at, at);
}

void ChatMessageModel::appendToLast(const QString &contentPiece, const QString &reasoningPiece) {
    if (_messages.isEmpty())
        return;
    Json &last = _messages.last();
    const auto appendTo = [&last](const char *key, const QString &piece) {
        Json &field = last[key];
        if (!field.is_string())
            field = std::string();
        field.get_ref<std::string &>() += JsonUtils::toStd(piece);
    };
    appendTo("content", contentPiece);
    appendTo("reasoning_content", reasoningPiece);
    const QModelIndex at = index(int(_messages.size()) - 1);
    emit dataChanged(at, at);
}

void ChatMessageModel::removeLast() {
    if (_messages.isEmpty())
        return;
    const int row = int(_messages.size()) - 1;
    beginRemoveRows({}, row, row);
    _messages.removeLast();
    _versions.removeLast();
    endRemoveRows();
}

const std::string *ChatMessageModel::_field(int row, const char *key) const {
    if (row < 0 || row >= _messages.size() || !_messages[row].is_object())
        return nullptr;
    const auto it = _messages[row].find(key);
    return it != _messages[row].end() && it->is_string() ? &it->get_ref<const std::string &>() : nullptr;
}

QString ChatMessageModel::text(int row, const char *key, TextMark &mark) const {
    const std::string *field = _field(row, key);
    mark = {row >= 0 && row < _versions.size() ? _versions[row] : 0, field ? field->size() : 0};
    return field ? QString::fromUtf8(field->data(), qsizetype(field->size())) : QString();
}

std::optional<QString> ChatMessageModel::textSince(int row, const char *key, TextMark &mark) const {
    if (row < 0 || row >= _versions.size() || mark.version != _versions[row])
        return std::nullopt;
    const std::string *field = _field(row, key);
    const size_t size = field ? field->size() : 0;
    if (size < mark.bytes)
        return std::nullopt;
    // Appended pieces are whole characters: the new bytes begin one.
    const QString more = QString::fromUtf8(field ? field->data() + mark.bytes : nullptr, qsizetype(size - mark.bytes));
    mark.bytes = size;
    return more;
}

bool ChatMessageModel::hasText(int row, const char *key) const {
    const std::string *field = _field(row, key);
    return field && !field->empty();
}

QString ChatMessageModel::storedForm() const { return storedFormOf(_messages); }

QString ChatMessageModel::storedFormOf(const QList<Json> &messages) {
    Json list = Json::array();
    for (const Json &message : messages) {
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
    if (!list.is_array())
        throw JsonTypeError("对话记录不是 JSON 数组");
    QList<Json> messages;
    for (const Json &item : list) {
        if (!item.is_object())
            throw JsonTypeError("对话记录的元素不是 JSON 对象");
        messages.append(item);
    }
    return messages;
}
