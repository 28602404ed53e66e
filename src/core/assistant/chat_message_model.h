#pragma once

// The data assistant's conversation, oldest first: each message a string-keyed map with
// "role" ("user", "assistant", or "system" for the welcome message only), "content" and, for
// answers of the reasoning model, "reasoning_content". A message is known by its row.

#include "utils/json_utils.h"

#include <QAbstractListModel>
#include <QList>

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

    // The stored form: compact JSON of an array, each message with "role" and "content" and,
    // only when it is a non-empty text, "reasoning_content".
    QString storedForm() const;
    // The messages of a stored form; throws JsonParseError or JsonTypeError when the text is no
    // JSON array of objects.
    static QList<Json> fromStoredForm(const QString &text);

private:
    QList<Json> _messages;
};
