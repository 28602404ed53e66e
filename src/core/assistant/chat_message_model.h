#pragma once

// The data assistant's conversation, oldest first: each message a string-keyed map with
// "role" ("user", "assistant", or "system" for the welcome message only), "content" and, for
// answers of the reasoning model, "reasoning_content". A message is known by its row.
//
// A streamed answer grows by pieces: they are kept beside the message's JSON in blocks
// (GrowingText), so that adding one costs that piece, never a copy of all the answer holds (a text
// grown in place is copied whole into new memory whenever it outgrows its block). They join the
// JSON only when the messages are read whole (`messages`); `role`, `data`, `text`, `textSince`,
// `hasText` and a stored copy (`storedCopy`, written out on another thread) read them where
// they are.

#include "assistant/growing_text.h"
#include "utils/json_utils.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

class ChatMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    // ContentHeadRole: the content's first `headUnits` UTF-16 units at most, read without joining
    // the rest (a row measured by its start, at every batch of an answer that grows without end);
    // HasReasoningRole: whether the reasoning is a text that is not empty.
    enum Roles { RoleRole = Qt::UserRole + 1, ContentRole, ReasoningContentRole, ContentHeadRole, HasReasoningRole };
    static constexpr qsizetype headUnits = 200000;

    explicit ChatMessageModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Qt::DisplayRole gives the content.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The messages whole: costs the streamed text not yet joined, once.
    const QList<Json> &messages() const;
    // Field "role" of message `row`, "" when there is none.
    QString role(int row) const;
    // The last message is an answer (role "assistant"); false when there is none.
    bool lastIsAssistant() const;
    bool isEmpty() const { return _messages.isEmpty(); }

    void append(Json message);
    // Replaces the whole conversation (a loaded one, or none).
    void reset(QList<Json> messages);
    // Sets "content" and "reasoning_content" of the last message.
    void updateLast(const QString &content, const QString &reasoning);
    // Sets "reasoning_content" of the last message.
    void updateLastReasoning(const QString &reasoning);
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
    // The first `maxUnits` UTF-16 units of field `key` of message `row` at most (fewer when the
    // field is shorter); costs that many, not the whole field.
    QString textHead(int row, const char *key, qsizetype maxUnits) const;

    // The pieces a text field holds beyond a message's JSON, in UTF-8.
    using Pieces = GrowingText<QByteArray>;
    struct StreamedPieces {
        Pieces content;
        Pieces reasoning;
        const Pieces &of(const char *key) const;
        Pieces &of(const char *key);
    };
    // The conversation as it is now, for writing out elsewhere: shares what it holds, costs
    // nothing here.
    struct StoredCopy {
        QList<Json> messages;
        QList<StreamedPieces> pieces;
    };
    StoredCopy storedCopy() const { return {_messages, _pieces}; }

    // The stored form: compact JSON of an array, each message with "role" and "content" and,
    // only when it is a non-empty text, "reasoning_content".
    QString storedForm() const;
    // The stored form of `messages`: pure, for a copy written out off the window's thread.
    static QString storedFormOf(const QList<Json> &messages);
    static QString storedFormOf(const StoredCopy &copy);
    // The messages of a stored form; throws JsonParseError or JsonTypeError when the text is no
    // JSON array of objects.
    static QList<Json> fromStoredForm(const QString &text);

private:
    const std::string *_field(int row, const char *key) const;
    // The pieces field `key` of message `row` holds beyond its JSON, none when it holds none.
    const Pieces *_piecesOf(int row, const char *key) const;
    // Joins the pieces of every message to its JSON.
    void _settle() const;

    mutable QList<Json> _messages;
    // Beside each message, what was appended to its "content" and "reasoning_content" that its
    // JSON does not hold yet.
    mutable QList<StreamedPieces> _pieces;
    // A version of each message: a new one whenever it is set or replaced, kept while it is
    // appended to.
    QList<quint64> _versions;
    quint64 _lastVersion = 0;
};
