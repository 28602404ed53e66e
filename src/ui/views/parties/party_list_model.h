#pragma once

#include "models/records/party.h"
#include "views/parties/entity_rows_model.h"

#include <QList>

// The rows of a customer, supplier or employee list, as shown: each party with the letter
// heading above its card (the name order only) and its change tint.
class PartyListModel : public EntityRowsModel {
    Q_OBJECT
public:
    enum Role {
        NoteRole = FirstOwnRole, // "" when none
        AvatarTextRole,    // the name's first character upper-cased, "?" for an empty name
        LetterHeadingRole, // the index letter standing above the card, "" when none
        TintRole,          // #E8F5E9 for "CREATE", #E3F2FD for "UPDATE", an invalid QColor otherwise
        HighlightOpRole,   // "CREATE", "UPDATE" or ""
    };

    explicit PartyListModel(QObject *parent = nullptr);

    // Replaces the rows, with the heading above each (ShownRows::headings; empty for none).
    void setRows(QList<Party> rows, QStringList headings);

    const QList<Party> &rows() const { return _rows; }
    const Party &party(int row) const { return _rows.at(row); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QList<int> highlightRoles() const override { return {TintRole, HighlightOpRole}; }

private:
    QList<Party> _rows;
};
