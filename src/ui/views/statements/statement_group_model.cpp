/*
 * Flattens the day groups into one node list and serves it to a view as a two-level tree: days on
 * top, and under each day its records, with a heading and a titles row before each section when
 * separated. setGroups() rebuilds the list through _addSection() and _addChild(). From then on
 * each index carries its node's position in _nodes, which _node() turns back into the node for
 * parent(), rowCount() and data(). The party is kept as well, because the column lists are worked
 * out on each call and not stored in the nodes.
 */
#include "views/statements/statement_group_model.h"

#include "styling/material_colors.h"

#include <QFont>

#include <algorithm>

using namespace StatementView;

StatementGroupModel::StatementGroupModel(QObject *parent) : QAbstractItemModel(parent) {}

void StatementGroupModel::setGroups(const QList<StatementRows::DateGroup> &groups, bool separated, Counterparty party) {
    // Index ids are positions in _nodes, and a rebuild hands the same positions to other rows. The
    // reset makes views drop the indexes they hold before that happens.
    beginResetModel();
    _separated = separated;
    _party = party;
    _nodes.clear();
    _days.clear();
    for (const StatementRows::DateGroup &group : groups) {
        Node day;
        day.kind = RowKind::day;
        day.label = group.label;
        day.count = int(group.rows.size());
        day.chips = dayChips(StatementRows::calculateDailySummary(group.rows, party), party);
        day.rowInParent = int(_days.size());
        // The position is taken before the append, so it is the one the day lands on. A first day
        // with three unified records sits at 0 and its records at 1 to 3; the next day sits at 4,
        // while its rowInParent is 1.
        const int dayIndex = int(_nodes.size());
        _nodes.append(std::move(day));
        _days.append(dayIndex);
        if (!separated) {
            _addSection(dayIndex, Section::unified, group.rows);
            continue;
        }
        // Each row goes to exactly one list: whatever isBusiness() turns down counts as payment.
        // The order within the group is kept, and an empty list adds neither heading nor titles.
        QList<Json> business;
        QList<Json> payment;
        for (const Json &row : group.rows)
            (StatementRows::isBusiness(row) ? business : payment).append(row);
        if (!business.isEmpty())
            _addSection(dayIndex, Section::business, business);
        if (!payment.isEmpty())
            _addSection(dayIndex, Section::payment, payment);
    }
    endResetModel();
}

void StatementGroupModel::_addSection(int day, Section section, const QList<Json> &rows) {
    if (section != Section::unified) {
        Node heading;
        heading.kind = RowKind::heading;
        heading.section = section;
        _addChild(day, heading);
        Node titles;
        titles.kind = RowKind::titles;
        titles.section = section;
        _addChild(day, titles);
    }
    for (const Json &row : rows) {
        Node record;
        record.section = section;
        record.row = row;
        _addChild(day, std::move(record));
    }
}

// The day is reached by number each time and never through a held reference, since appending to
// _nodes may move its storage. The child's row is the number of children before it is added, so
// the first child gets 0.
int StatementGroupModel::_addChild(int day, Node node) {
    node.parent = day;
    node.rowInParent = int(_nodes[day].children.size());
    const int index = int(_nodes.size());
    _nodes.append(std::move(node));
    _nodes[day].children.append(index);
    return index;
}

QString StatementGroupModel::label(int day) const {
    return day >= 0 && day < _days.size() ? _nodes.at(_days.at(day)).label : QString();
}

QList<StatementColumn> StatementGroupModel::sectionColumns(Section section) const { return columns(section, false, _party); }

const StatementGroupModel::Node *StatementGroupModel::_node(const QModelIndex &index) const {
    if (!index.isValid())
        return nullptr;
    const auto id = qsizetype(index.internalId());
    return id >= 0 && id < _nodes.size() ? &_nodes.at(id) : nullptr;
}

QModelIndex StatementGroupModel::index(int row, int column, const QModelIndex &parent) const {
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return {};
    if (!parent.isValid())
        return row < _days.size() ? createIndex(row, column, quintptr(_days.at(row))) : QModelIndex();
    // Only days have children, so a record or heading as parent yields an invalid index.
    const Node *day = _node(parent);
    if (!day || day->kind != RowKind::day || row >= day->children.size())
        return {};
    return createIndex(row, column, quintptr(day->children.at(row)));
}

QModelIndex StatementGroupModel::parent(const QModelIndex &child) const {
    const Node *node = _node(child);
    if (!node || node->parent < 0)
        return {};
    // The parent index is built from the day's row and in column 0, so it equals the one index()
    // gives for that day.
    return createIndex(_nodes.at(node->parent).rowInParent, 0, quintptr(node->parent));
}

int StatementGroupModel::rowCount(const QModelIndex &parent) const {
    if (!parent.isValid())
        return int(_days.size());
    // Children hang on column 0 alone, as Qt's tree views expect; the other cells of a day row
    // report none.
    if (parent.column() != 0)
        return 0;
    const Node *node = _node(parent);
    return node && node->kind == RowKind::day ? int(node->children.size()) : 0;
}

int StatementGroupModel::columnCount(const QModelIndex &) const {
    // One count serves the whole tree, so the longer column list wins. With 7 business and 5
    // payment columns it is 7, and data() fills the last two cells of a payment row with empty
    // text.
    return int(std::max(columns(Section::business, false, _party).size(),
                        columns(_separated ? Section::payment : Section::unified, false, _party).size()));
}

QVariant StatementGroupModel::data(const QModelIndex &index, int role) const {
    const Node *node = _node(index);
    if (!node)
        return {};
    // Kind and section are answered ahead of the switch, so they can be asked of a row in
    // whichever column.
    if (role == KindRole)
        return int(node->kind);
    if (role == SectionRole)
        return int(node->section);
    switch (node->kind) {
    case RowKind::day:
        if (index.column() != 0)
            return {};
        if (role == Qt::DisplayRole)
            return node->label;
        if (role == DayCountRole)
            return node->count;
        if (role == DayChipsRole)
            return QVariant::fromValue(node->chips);
        return {};
    case RowKind::heading:
        if (index.column() == 0 && role == Qt::DisplayRole)
            return sectionTitle(node->section);
        if (role == Qt::ForegroundRole)
            return sectionColour(node->section);
        return {};
    case RowKind::titles: {
        const QList<StatementColumn> cols = columns(node->section, false, _party);
        if (role == Qt::DisplayRole)
            return index.column() < cols.size() ? title(cols.at(index.column())) : QString();
        if (role == Qt::ForegroundRole)
            return MaterialColors::grey.shade(700);
        if (role == Qt::FontRole) {
            QFont font;
            font.setPixelSize(12);
            font.setBold(true);
            return font;
        }
        return {};
    }
    case RowKind::record:
    case RowKind::subtotal: {
        const QList<StatementColumn> cols = columns(node->section, false, _party);
        if (index.column() >= cols.size())
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        return cellData(node->row, cols.at(index.column()), role, true);
    }
    }
    return {};
}

QVariant StatementGroupModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The separated form has no single set of titles, as each section brings its own titles row,
    // so it falls through to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && !_separated) {
        const QList<StatementColumn> cols = columns(Section::unified, false, _party);
        if (section >= 0 && section < cols.size())
            return title(cols.at(section));
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}
