/*
 * Supplies a read-only table that is shown at its full height inside a scrolling parent.
 * DetailTableModel holds the texts, shortened once on construction, and answers the view's role
 * queries for colours and bold. FittedTableView owns its model, shares its width out by weight,
 * lets the rows wrap to those widths and then fixes its own height to their sum. Every resize or
 * show leads back to fitToWidth, which guards against being re-entered by the resizes it causes.
 */
#include "screens/audit_log/log_detail_tables.h"

#include "styling/material_colors.h"
#include "utils/text/layout_text.h"
#include "views/details/detail_parts.h"

#include <QFont>
#include <QHeaderView>

// The column count is the larger of the header's size and the longest row, so a table without a
// header still has columns: an empty header and rows of two cells give 2.
DetailTableModel::DetailTableModel(QStringList header, QList<Row> rows, QObject *parent)
    : QAbstractTableModel(parent), _header(std::move(header)), _rows(std::move(rows)) {
    _columns = int(_header.size());
    // Values other people typed or another workspace holds: a long run without a space must not
    // stall the layout of a wrapping cell.
    for (Row &row : _rows) {
        _columns = qMax(_columns, int(row.cells.size()));
        for (QString &cell : row.cells)
            cell = LayoutText::bounded(cell, maxCellChars);
    }
}

// A valid parent means a cell, and cells have no children in a flat table, so the count is 0
// there; the same holds for columns.
int DetailTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

int DetailTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : _columns; }

QVariant DetailTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Rows may be shorter than the column count; the missing cells read as empty text.
        return column < row.cells.size() ? row.cells.at(column) : QString();
    case Qt::BackgroundRole:
        // An empty QVariant leaves the choice to the view, so an invalid colour means its normal
        // background.
        return row.background.isValid() ? QVariant(row.background) : QVariant();
    case Qt::ForegroundRole:
        if (column < row.foregrounds.size() && row.foregrounds.at(column).isValid())
            return row.foregrounds.at(column);
        return {};
    case Qt::FontRole:
        if (column < row.bold.size() && row.bold.at(column)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant DetailTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // With an empty header even section 0 gives an empty QVariant, which is how FittedTableView
    // learns that there is no header to show.
    if (orientation != Qt::Horizontal || section < 0 || section >= _header.size())
        return {};
    if (role == Qt::DisplayRole)
        return _header.at(section);
    return {};
}

FittedTableView::FittedTableView(DetailTableModel *model, QList<int> weights, QWidget *parent)
    : QTableView(parent), _weights(std::move(weights)) {
    // setModel does not take ownership, so the parent is what deletes the model together with the
    // view.
    model->setParent(this);
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    setTextElideMode(Qt::ElideNone);
    // No scroll bars are needed, because the fixed height has room for all rows and the columns
    // add up to the width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    verticalHeader()->hide();
    horizontalHeader()->setVisible(!model->headerData(0, Qt::Horizontal, Qt::DisplayRole).isNull());
    // Keeps the user from dragging columns, so widths come only from fitToWidth.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QString grey = DetailParts::cssColour(MaterialColors::grey.shade(300));
    setStyleSheet(QStringLiteral("QTableView { border: 1px solid %1; border-radius: 8px; gridline-color: %1;"
                                 " background: white; font-size: 13px; color: rgba(0, 0, 0, 0.87); }"
                                 "QTableView::item { padding: 6px; }"
                                 "QHeaderView::section { background-color: %2; font-weight: bold; border: none;"
                                 " border-bottom: 1px solid %1; border-right: 1px solid %1; padding: 6px; }")
                      .arg(grey, DetailParts::cssColour(MaterialColors::grey.shade(100))));
    _fit();
}

// height() is the value last fixed by fitToWidth, so layouts are offered the fitted height, not
// the default of a table view.
QSize FittedTableView::sizeHint() const { return QSize(QTableView::sizeHint().width(), height()); }

QSize FittedTableView::minimumSizeHint() const { return QSize(100, height()); }

void FittedTableView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    _fit();
}

void FittedTableView::showEvent(QShowEvent *event) {
    QTableView::showEvent(event);
    _fit(); // the style sheet's fonts and padding are known only now
}

// Adds the frame that fitToWidth takes off again, so the columns fill exactly the viewport.
void FittedTableView::_fit() { fitToWidth(viewport()->width() + 2 * frameWidth()); }

void FittedTableView::fitToWidth(int width) {
    // Setting widths and the fixed height can trigger resizeEvent, which calls back into this
    // method; the nested call must end here or the fit would recurse.
    if (_fitting)
        return;
    ++_fitting;
    const int columns = model()->columnCount();
    int weightSum = 0;
    for (int c = 0; c < columns; ++c)
        weightSum += c < _weights.size() ? _weights.at(c) : 1;
    // Keeps the room positive even for a width of 0.
    const int room = qMax(columns, width - 2 * frameWidth());
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        // The last column takes the remainder, so rounding loses no pixel: a room of 101 with
        // weights 2 and 3 gives 40 and 61, where plain division would give 40 and 60. A column
        // without a weight counts as 1.
        const int share = c + 1 == columns ? room - used : room * (c < _weights.size() ? _weights.at(c) : 1) / weightSum;
        setColumnWidth(c, share);
        used += share;
    }
    // Has to follow the column widths, since the wrapping, and with it each row's height, depends
    // on them.
    resizeRowsToContents();
    int rows = 0;
    for (int r = 0; r < model()->rowCount(); ++r)
        rows += rowHeight(r);
    // isHidden, not isVisible: the fit also runs before the dialog is shown.
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    setFixedHeight(rows + header + 2 * frameWidth() + 2);
    --_fitting;
}
