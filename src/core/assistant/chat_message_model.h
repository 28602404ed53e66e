#pragma once

// The data assistant's conversation, oldest first: each message a string-keyed map with
// "role" ("user", "assistant", or "system" for the welcome message only), "content" and, for
// answers of the reasoning model, "reasoning_content". A message is known by its row.

#include "utils/json_utils.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { RoleRole = Qt::UserRole + 1, ContentRole, ReasoningContentRole };

    explicit ChatMessageModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Qt::DisplayRole gives the content.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Json> &messages() const { return _messages; }
    bool isEmpty() const { return _messages.isEmpty(); }

    void append(Json message);
    // Replaces the whole conversation (a loaded one, or none).
    void reset(QList<Json> messages);
    // Sets "content" and "reasoning_content" of the last message.
    void updateLast(const QString &content, const QString &reasoning);
    // Appends to "content" and "reasoning_content" of the last message in place.
    void appendToLast(const QString &contentPiece, const QString &reasoningPiece);
    void removeLast();

    // How far a reader has followed a text field of a message: which version of the message and
    // how many UTF-8 bytes of the field.
    struct TextMark {
        quint64 version = 0;
        size_t bytes = 0;
    };
    // Field `key` ("content" or "reasoning_content") of message `row` as a text ("" when it is
    // none), and `mark` set to its end.
    QString text(int row, const char *key, TextMark &mark) const;
    // What was appended to field `key` of message `row` since `mark`, and `mark` moved to its
    // end; none when the message was replaced since or `mark` is of another message (read it
    // whole with `text`). Costs what was appended, not the whole field.
    std::optional<QString> textSince(int row, const char *key, TextMark &mark) const;
    // Whether field `key` of message `row` is a text that is not empty.
    bool hasText(int row, const char *key) const;

    // The stored form: compact JSON of an array, each message with "role" and "content" and,
    // only when it is a non-empty text, "reasoning_content".
    QString storedForm() const;
    // The stored form of `messages`: pure, for a copy written out off the window's thread.
    static QString storedFormOf(const QList<Json> &messages);
    // The messages of a stored form; throws JsonParseError or JsonTypeError when the text is no
    // JSON array of objects.
    static QList<Json> fromStoredForm(const QString &text);

private:
    const std::string *_field(int row, const char *key) const;

    QList<Json> _messages;
    // A version of each message: a new one whenever it is set or replaced, kept while it is
    // appended to.
    QList<quint64> _versions;
    quint64 _lastVersion = 0;
};
