#pragma once

#include "models/highlight_info.h"
#include "models/party.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QStringList>

// The rows of a customer, supplier or employee list, as shown: each party with the letter
// heading above its card (the name order only) and its change tint.
class PartyListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        UserIdRole,
        NameRole,          // Qt::DisplayRole too
        NoteRole,          // "" when none
        AvatarTextRole,    // the name's first character upper-cased, "?" for an empty name
        LetterHeadingRole, // the index letter standing above the card, "" when none
        TintRole,          // #E8F5E9 for "CREATE", #E3F2FD for "UPDATE", an invalid QColor otherwise
        HighlightOpRole,   // "CREATE", "UPDATE" or ""
    };

    explicit PartyListModel(QObject *parent = nullptr);

    // Replaces the rows. `letters` holds each row's index letter when the list is in name
    // order (a heading stands above the first row of each run of one letter), else is empty.
    void setRows(QList<Party> rows, const QStringList &letters);
    void setHighlight(HighlightInfo highlight);

    const QList<Party> &rows() const { return _rows; }
    const Party &party(int row) const { return _rows.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Party> _rows;
    QStringList _headings;
    HighlightInfo _highlight;
};
