/*
 * Holds the record rows for the list views and filters them. Rows are kept in the parts they
 * arrived in, so that appending moves whole lists instead of copying records; _partStarts holds
 * the first row number of each part, and row() uses it to find a record. data() turns a record
 * into roles, where a missing value means that the card has no such element. The proxy skips those
 * roles and reads the record's search data straight from the model.
 */
#include "views/records/record_list_model.h"

#include "books/entity_list_core.h"
#include "styling/material_colors.h"

#include <algorithm>
#include <utility>

RecordListModel::RecordListModel(QObject *parent) : QAbstractListModel(parent) {}

// The parts are moved out first, so that _release() owns them and can hand them to another thread.
RecordListModel::~RecordListModel() { _release(std::exchange(_parts, {}), _rowCount); }

void RecordListModel::_release(QList<QList<RecordRow>> parts, int rowCount) {
    // Up to this many rows are freed at once: for them a trip through the pool costs more.
    constexpr int kFreedAtOnce = 10000;
    // 10,000 rows are still freed here, when `parts` goes out of scope at the end; from 10,001 on
    // they are moved away.
    if (rowCount > kFreedAtOnce)
        releaseOffThread(std::move(parts));
}

void RecordListModel::setRows(QList<RecordRow> rows) {
    beginResetModel();
    // The old row count decides how the old rows are freed, so it must be read before it is set to
    // 0.
    _release(std::exchange(_parts, {}), _rowCount);
    _partStarts.clear();
    _rowCount = 0;
    if (!rows.isEmpty()) {
        // The size is taken before the move, which empties `rows`.
        _rowCount = int(rows.size());
        _parts.append(std::move(rows));
        _partStarts.append(0);
    }
    endResetModel();
}

void RecordListModel::appendRows(QList<QList<RecordRow>> parts) {
    qsizetype added = 0;
    for (const QList<RecordRow> &part : std::as_const(parts))
        added += part.size();
    // Without new rows the last row given to beginInsertRows() would lie before the first, which
    // Qt does not allow.
    if (added == 0)
        return;
    const int first = _rowCount;
    beginInsertRows({}, first, first + int(added) - 1);
    for (QList<RecordRow> &part : parts) {
        if (part.isEmpty())
            continue;
        // The part's start is the row count before it is added. With 5 rows present, parts of 3, 0
        // and 4 rows are announced as rows 5 to 11, get the starts 5 and 8, and bring the count to
        // 12.
        _partStarts.append(_rowCount);
        _rowCount += int(part.size());
        _parts.append(std::move(part));
    }
    endInsertRows();
}

// The reference points into the stored parts, so it must not be kept beyond the next setRows().
const RecordRow &RecordListModel::row(int position) const {
    Q_ASSERT(position >= 0 && position < _rowCount);
    // The last part starting at or before the position.
    const auto part = std::upper_bound(_partStarts.cbegin(), _partStarts.cend(), position) - 1;
    const qsizetype at = part - _partStarts.cbegin();
    return _parts.at(at).at(position - *part);
}

void RecordListModel::setHighlight(HighlightInfo info) {
    _highlight = std::move(info);
    // Only the two roles that depend on the highlight are announced. An empty model has no last
    // row to name.
    if (_rowCount > 0)
        emit dataChanged(index(0), index(_rowCount - 1), {Qt::BackgroundRole, HighlightOpRole});
}

int RecordListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : _rowCount; }

QVariant RecordListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordRow &r = row(index.row());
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
        // A valid value here is what makes a money card reserve and paint its two discount rows.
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
        const std::optional<QString> op = _highlight.getHighlightOp(r.id, r.createdAt);
        if (!op)
            return {};
        if (role == HighlightOpRole)
            return *op;
        const QColor tint = highlightTint(*op);
        // An invalid QColor inside a QVariant would still be a valid variant, and the card would
        // take it for a tint. An operation without a colour therefore gives no value, though
        // HighlightOpRole still names it.
        return tint.isValid() ? QVariant(tint) : QVariant();
    }
    default:
        return {};
    }
}

RecordFilterProxy::RecordFilterProxy(QObject *parent) : QSortFilterProxyModel(parent) {
    setDynamicSortFilter(false);
}

void RecordFilterProxy::setFilter(RecordFilter filter) {
    _filter = std::move(filter);
    // Worked out before invalidate(), because filterAcceptsRow() relies on it when the rows are
    // tested again.
    _passesAll = !_filter.criteria().inForce();
    // One layout change for the whole list: row-by-row removals cost the view a pass each,
    // which a keystroke over 100,000 records cannot afford.
    invalidate();
}

bool RecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    if (sourceParent.isValid())
        return false;
    if (_passesAll)
        return true;
    // The cast is unchecked: the source must be a RecordListModel itself, not another proxy over
    // one. Reading the record directly spares a QVariant for each row tested.
    const auto *model = static_cast<const RecordListModel *>(sourceModel());
    return _filter.accepts(model->row(sourceRow).search);
}

// The comparison is exact, so "create" gets no tint; any other operation gives an invalid colour.
QColor highlightTint(const QString &operation) {
    if (operation == QLatin1String("CREATE"))
        return MaterialColors::green.shade(50);
    if (operation == QLatin1String("UPDATE"))
        return MaterialColors::blue.shade(50);
    return {};
}
