/*
 * Holds the rows of a record list for a view and filters them for searching. The model answers
 * each role from a finished row, so nothing is formatted while the view paints. The proxy does not
 * go through roles: it takes the search part of the source row directly and asks its filter about
 * it. Highlights are kept apart from the rows and looked up when asked for, so they can change
 * without new rows.
 */
#include "screens/record_list/record_list_model.h"

#include "widgets/material_colors.h"

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent) {}

// `room` is the number of rows expected in the end. With 200 rows and a room of 1000, appendRows
// can add 800 more before the list has to grow.
void RecordListModel::setRows(QList<RecordRow> rows, qsizetype room) {
    beginResetModel();
    if (room > rows.size()) {
        // Made empty first: QList::reserve copies the rows it holds rather than moving them.
        _rows = QList<RecordRow>();
        _rows.reserve(room);
        _rows.append(std::move(rows));
    } else {
        _rows = std::move(rows);
    }
    endResetModel();
}

void RecordListModel::appendRows(QList<RecordRow> rows) {
    // An empty list would give a last row before the first, which beginInsertRows does not accept.
    if (rows.isEmpty())
        return;
    const int first = int(_rows.size());
    // The last row is inclusive: 20 rows added to 50 are announced as 50 to 69.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    _rows.append(std::move(rows));
    endInsertRows();
}

void RecordListModel::setHighlight(HighlightInfo info) {
    _highlight = std::move(info);
    // An empty list has no valid first index to announce. Only the two roles that depend on the
    // highlight are named.
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {Qt::BackgroundRole, HighlightOpRole});
}

int RecordListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant RecordListModel::data(const QModelIndex &index, int role) const {
    // Turns away invalid, out-of-range and foreign indexes, so the row lookup below stays within
    // the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordRow &r = _rows.at(index.row());
    // A block of 100 roles stands for the text lines: FirstLineRole + 2 asks for the third. A line
    // the row does not have gives an empty value.
    if (role >= FirstLineRole && role < FirstLineRole + 100) {
        const int line = role - FirstLineRole;
        return line < r.lines.size() ? QVariant(r.lines.at(line).text) : QVariant();
    }
    if (role >= FirstLineIconRole && role < FirstLineIconRole + 100) {
        const int line = role - FirstLineIconRole;
        return line < r.lines.size() ? QVariant(r.lines.at(line).icon) : QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return r.title;
    case IdRole:
        return r.id;
    case DateTextRole:
        return r.dateText;
    case CreatedAtRole:
        return r.createdAt ? QVariant(*r.createdAt) : QVariant();
    case LineCountRole:
        return int(r.lines.size());
    case BadgeTextRole:
        return r.badge ? QVariant(r.badge->text) : QVariant();
    case BadgeColourRole:
        return r.badge ? QVariant(r.badge->foreground) : QVariant();
    case BadgeBackgroundRole:
        return r.badge ? QVariant(r.badge->background) : QVariant();
    case AmountTextRole:
        return r.money ? QVariant(r.money->amountText) : QVariant();
    case AmountColourRole:
        return r.money ? QVariant(r.money->amountColour) : QVariant();
    case OriginalPriceRole:
        return r.money && r.money->originalPrice ? QVariant(*r.money->originalPrice) : QVariant();
    case DiscountTextRole:
        return r.money && r.money->discount ? QVariant(*r.money->discount) : QVariant();
    case PaymentTextRole:
        return r.money ? QVariant(r.money->payment.text) : QVariant();
    case PaymentColourRole:
        return r.money ? QVariant(r.money->payment.foreground) : QVariant();
    case PaymentBackgroundRole:
        return r.money ? QVariant(r.money->payment.background) : QVariant();
    case NoteRole:
        return r.money && r.money->note ? QVariant(*r.money->note) : QVariant();
    case HighlightOpRole:
    case Qt::BackgroundRole: {
        // Both roles need the same lookup; one returns the operation itself, the other its tint.
        const std::optional<QString> op = _highlight.getHighlightOp(r.id, r.createdAt);
        if (!op)
            return {};
        if (role == HighlightOpRole)
            return *op;
        const QColor tint = highlightTint(*op);
        return tint.isValid() ? QVariant(tint) : QVariant();
    }
    default:
        return {};
    }
}

RecordFilterProxy::RecordFilterProxy(QObject *parent) : QSortFilterProxyModel(parent) {
    // A dataChanged from the source, such as that of a new highlight, therefore does not sort or
    // filter the rows again.
    setDynamicSortFilter(false);
}

void RecordFilterProxy::setFilter(RecordFilter filter) {
    _filter = std::move(filter);
    // One layout change for the whole list: row-by-row removals cost the view a pass each,
    // which a keystroke over 100,000 records cannot afford.
    invalidate();
}

bool RecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (sourceParent.isValid())
        return false;
    // The cast is unchecked, so the source model must be a RecordListModel.
    const auto *model = static_cast<const RecordListModel *>(sourceModel());
    return _filter.accepts(model->row(sourceRow).search);
}

// Other operations give an invalid colour, which data() turns into no background.
QColor highlightTint(const QString &operation) {
    if (operation == QLatin1String("CREATE"))
        return MaterialColors::green.shade(50);
    if (operation == QLatin1String("UPDATE"))
        return MaterialColors::blue.shade(50);
    return {};
}
