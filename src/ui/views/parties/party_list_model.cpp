/*
 * Serves one party per row to the card list: setRows replaces the rows within the base's reset,
 * data lets the base answer the shared roles before its own, and roleNames covers both sets.
 */
#include "views/parties/party_list_model.h"

PartyListModel::PartyListModel(QObject *parent) : EntityRowsModel(parent) {}

void PartyListModel::setRows(QList<Party> rows, QStringList headings) {
    const qsizetype count = rows.size();
    // The count is taken beforehand because the callback moves `rows` out; the exchange puts the
    // new list in and hands the old one to releaseRows.
    resetRows(count, std::move(headings), [&] { releaseRows(std::exchange(_rows, std::move(rows))); });
}

QVariant PartyListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Party &p = _rows.at(index.row());
    if (std::optional<QVariant> shared = sharedData(p, role))
        return *shared;
    switch (role) {
    case NoteRole:
        return p.note.value_or(QString());
    case AvatarTextRole:
    {
        if (p.name.isEmpty())
            return QStringLiteral("?");
        // The first code point, so a character outside the BMP is not cut in half.
        const qsizetype length = p.name.at(0).isHighSurrogate() && p.name.size() > 1 ? 2 : 1;
        // A name starting with an emoji takes two UTF-16 units here; "anna" takes one and gives
        // "A".
        return p.name.left(length).toUpper();
    }
    case LetterHeadingRole:
        return heading(index.row());
    case TintRole:
    case HighlightOpRole:
        return highlightData(role, TintRole, p.id, p.created_at, p.updated_at);
    default:
        return {};
    }
}

QHash<int, QByteArray> PartyListModel::roleNames() const {
    return {{IdRole, "id"},         {UserIdRole, "userId"},   {NameRole, "name"},
            {NoteRole, "note"},     {AvatarTextRole, "avatarText"}, {LetterHeadingRole, "letterHeading"},
            {TintRole, "tint"},     {HighlightOpRole, "highlightOp"}};
}
