/*
 * Serves a table from a row count and one callback, holding no cell data itself. setContent swaps
 * both inside a model reset, so attached views read everything again; whatever the callback refers
 * to must stay valid while it is set.
 */
#include "widgets/lists/record_table_model.h"

RecordTableModel::RecordTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), _headers(std::move(headers)) {}

void RecordTableModel::setContent(int rows, CellData cell) {
    beginResetModel();
    _rows = rows;
    _cell = std::move(cell);
    endResetModel();
}

// A valid parent is a cell, and cells of a flat table have no children.
int RecordTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : _rows; }

int RecordTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_headers.size()); }

QVariant RecordTableModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !_cell)
        return {};
    return _cell(index.row(), index.column(), role);
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < _headers.size())
        return _headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
