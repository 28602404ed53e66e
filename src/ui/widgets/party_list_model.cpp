/*
 * Holds the parties of a list and answers the view's questions about them by role. `setRows` works
 * out the letter headings once and stores them beside the rows, while the tint is looked up in the
 * highlight each time it is asked for. New rows therefore reset the model, but a new highlight
 * only announces changed data.
 */
#include "widgets/party_list_model.h"

#include "widgets/material_colors.h"

PartyListModel::PartyListModel(QObject *parent) : QAbstractListModel(parent) {}

void PartyListModel::setRows(QList<Party> rows, const QStringList &letters) {
    beginResetModel();
    _rows = std::move(rows);
    _headings.clear();
    // Headings exist only when there is one letter per row; otherwise the list stays empty and
    // `data` answers with an empty string. The letters A, A, B become "A", "", "B".
    if (letters.size() == _rows.size()) {
        _headings.reserve(letters.size());
        for (qsizetype i = 0; i < letters.size(); ++i)
            _headings.push_back(i == 0 || letters.at(i - 1) != letters.at(i) ? letters.at(i) : QString());
    }
    endResetModel();
}

void PartyListModel::setHighlight(HighlightInfo highlight) {
    _highlight = std::move(highlight);
    // An empty list has no first or last index to report.
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {TintRole, HighlightOpRole});
}

int PartyListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant PartyListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Party &p = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return p.name;
    case IdRole:
        return p.id;
    case UserIdRole:
        return p.userId;
    case NoteRole:
        return p.note.value_or(QString());
    case AvatarTextRole:
    {
        if (p.name.isEmpty())
            return QStringLiteral("?");
        // The first code point, so a character outside the BMP is not cut in half.
        const qsizetype length = p.name.at(0).isHighSurrogate() && p.name.size() > 1 ? 2 : 1;
        return p.name.left(length).toUpper();
    }
    case LetterHeadingRole:
        return index.row() < _headings.size() ? _headings.at(index.row()) : QString();
    case TintRole:
    case HighlightOpRole: {
        // Both roles rest on the same lookup, so the tint and the operation name cannot disagree.
        // An empty result equals neither name below and ends in the invalid colour, for which
        // PartyCardDelegate paints white.
        const std::optional<QString> op = _highlight.getHighlightOp(p.id, p.created_at, p.updated_at);
        if (role == HighlightOpRole)
            return op.value_or(QString());
        if (op == QLatin1String("CREATE"))
            return MaterialColors::green.shade(50);
        if (op == QLatin1String("UPDATE"))
            return MaterialColors::blue.shade(50);
        return QColor();
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> PartyListModel::roleNames() const {
    return {{IdRole, "id"},         {UserIdRole, "userId"},   {NameRole, "name"},
            {NoteRole, "note"},     {AvatarTextRole, "avatarText"}, {LetterHeadingRole, "letterHeading"},
            {TintRole, "tint"},     {HighlightOpRole, "highlightOp"}};
}
