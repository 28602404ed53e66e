/*
 * Serves a list of JSON rows to Qt views as a flat, read-only table whose columns are chosen at
 * run time. setContent replaces rows, columns and the optional subtotal together, and the other
 * methods derive their answers from those three. Ordinary cells go to the shared cellData, while
 * the line after the last row is answered by _subtotalData. The two static helpers prepare the sum
 * and colours that a caller passes back in through setContent.
 */
#include "views/statements/statement_table_model.h"

#include "styling/material_colors.h"

#include <QFont>

using namespace StatementView;

StatementTableModel::StatementTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// The subtotal is not worked out from the rows here, so a caller must pass a matching one with
// each new list; leaving it out removes the line. A full reset is used because both row and column
// counts may change.
void StatementTableModel::setContent(QList<Json> rows, QList<StatementColumn> columns, std::optional<Subtotal> subtotal) {
    beginResetModel();
    _rows = std::move(rows);
    _columns = std::move(columns);
    _subtotal = subtotal;
    endResetModel();
}

StatementTableModel::Subtotal StatementTableModel::businessSubtotal(const QList<Json> &rows) {
    const double sum = StatementRows::businessSubtotal(rows);
    const QColor colour = MoneyUtils::isNegative(sum) ? MaterialColors::red.primary() : MaterialColors::green.primary();
    return {sum, colour, MaterialColors::blue.primary(), MaterialColors::green.shade(50)};
}

StatementTableModel::Subtotal StatementTableModel::paymentSubtotal(const QList<Json> &rows) {
    const double sum = StatementRows::paymentSubtotal(rows);
    const QColor colour = MoneyUtils::isNegative(sum) ? MaterialColors::green.primary() : MaterialColors::red.primary();
    return {sum, colour, MaterialColors::purple.primary(), MaterialColors::blue.shade(50)};
}

// A valid parent gets no children, which keeps the table flat. Three rows with a subtotal give 4.
int StatementTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_rows.size()) + (_subtotal ? 1 : 0);
}

int StatementTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_columns.size());
}

QVariant StatementTableModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StatementColumn column = _columns.at(index.column());
    // checkIndex has bounded the row by rowCount, so this row exists only while _subtotal is set,
    // and _subtotalData can dereference it untested. With three rows it is row 3.
    if (index.row() == _rows.size())
        return _subtotalData(column, role);
    return cellData(_rows.at(index.row()), column, role, false);
}

// The background ignores the column, so the tint spans the whole line.
QVariant StatementTableModel::_subtotalData(StatementColumn column, int role) const {
    switch (role) {
    case KindRole:
        return int(RowKind::subtotal);
    case Qt::BackgroundRole:
        return _subtotal->background;
    case Qt::DisplayRole:
        if (column == StatementColumn::type)
            return QStringLiteral("小计");
        if (column == StatementColumn::amount)
            return StatementRows::signedMoney(_subtotal->amount);
        return QString();
    case ChipColourRole:
        return column == StatementColumn::type ? QVariant(_subtotal->chipColour) : QVariant();
    case Qt::ForegroundRole:
        return column == StatementColumn::amount ? QVariant(_subtotal->amountColour) : QVariant();
    case Qt::FontRole: {
        QFont font;
        font.setPixelSize(13);
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant StatementTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers and out-of-range sections fall back to Qt's defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= _columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return title(_columns.at(section));
    return {};
}
