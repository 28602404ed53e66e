/*
 * Feeds a table view with per-day, per-party money rows plus one totals row, and paints its cells.
 * setRows swaps in rows and totals together; the view then asks data() for text and for custom
 * roles, which the delegate turns into weight, colour and background. Columns 0 and 1 hold the day
 * and the party, so money column c reads entry c - 2 of the row's values, the looks and the
 * totals. The definition is held by reference and must outlive the model.
 */
#include "screens/reports/party_analysis_table.h"

#include "utils/money_utils.h"

#include <QPainter>

using namespace PartyDayAnalysis;

PartyAnalysisModel::PartyAnalysisModel(const Definition &definition, QList<AnalysisCellLook> looks, QObject *parent)
    : QAbstractTableModel(parent), _definition(definition), _looks(std::move(looks)) {
    _totalsRow = _definition.totalsRow(QList<double>(_definition.summaryColumns.size(), 0.0));
}

// The reset brackets both assignments, so attached views drop their old indexes and never pair new
// rows with old totals.
void PartyAnalysisModel::setRows(const QList<AnalysisRow> &rows, const QList<double> &totals) {
    beginResetModel();
    _rows = rows;
    _totalsRow = _definition.totalsRow(totals);
    endResetModel();
}

int PartyAnalysisModel::rowCount(const QModelIndex &parent) const {
    // The totals row exists only beside data: 3 rows give 4 with totals at index 3, while no rows
    // give 0, not a lone totals line.
    return parent.isValid() || _rows.isEmpty() ? 0 : int(_rows.size()) + 1;
}

int PartyAnalysisModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_definition.columns.size());
}

QString PartyAnalysisModel::_text(int row, int column) const {
    // This test must precede the _rows.at(row) below, since the totals index is one past the last
    // data row.
    if (row == _rows.size()) {
        if (column == 0)
            return QStringLiteral("总计");
        if (column == 1)
            return {};
        // A column without a total yields an empty optional and so a blank cell, which differs
        // from a total of zero.
        const std::optional<double> value = _totalsRow.value(column - 2);
        return value ? formatMoney(*value) : QString();
    }
    const AnalysisRow &r = _rows.at(row);
    if (column == 0)
        return r.day;
    if (column == 1)
        return r.partyName;
    const double value = r.money.value(column - 2);
    if (_look(column).onlyPositive && !MoneyUtils::isPositive(value))
        return {};
    return formatMoney(value);
}

QVariant PartyAnalysisModel::data(const QModelIndex &index, int role) const {
    // With no rows, rowCount() is 0, so row 0 is rejected here before it could pass for the totals
    // row.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const bool totals = row == _rows.size();
    switch (role) {
    case Qt::DisplayRole: return _text(row, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    case TotalsRole: return totals;
    case BoldRole: return totals || (column >= 2 && _look(column).bold);
    case ColourRole: {
        if (column < 2)
            return {};
        const AnalysisCellLook &look = _look(column);
        const std::optional<double> value =
            totals ? _totalsRow.value(column - 2) : std::optional<double>(_rows.at(row).money.value(column - 2));
        // The negative colour wins over the column's own; an invalid result leaves the delegate
        // its default dark text.
        if (look.negativeColour.isValid() && value && MoneyUtils::isNegative(*value))
            return look.negativeColour;
        return look.colour.isValid() ? QVariant(look.colour) : QVariant();
    }
    }
    return {};
}

QVariant PartyAnalysisModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= _definition.columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return _definition.columns.at(section).heading;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section >= 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QString PartyAnalysisModel::longestText(int column) const {
    // Every money text here is formatMoney's, also where a data cell stays empty.
    QString longest = column < 2 ? QString() : QStringLiteral("¥0.00");
    for (const AnalysisRow &r : _rows) {
        // Uses formatMoney directly rather than _text, so values hidden by onlyPositive still
        // count towards the width.
        const QString text = column == 0 ? r.day : column == 1 ? r.partyName : formatMoney(r.money.value(column - 2));
        if (text.size() > longest.size())
            longest = text;
    }
    // The totals row counts where it holds a value.
    if (column >= 2 && !_rows.isEmpty()) {
        const QString total = _text(int(_rows.size()), column);
        if (total.size() > longest.size())
            longest = total;
    }
    return longest;
}

// Draws the whole cell without the base class, so selection and focus get no styling here.
void PartyAnalysisDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    painter->save();
    const bool totals = index.data(PartyAnalysisModel::TotalsRole).toBool();
    painter->fillRect(option.rect, totals ? QColor(0xEE, 0xEE, 0xEE) : QColor(Qt::white));
    QFont font = option.font;
    font.setBold(index.data(PartyAnalysisModel::BoldRole).toBool());
    painter->setFont(font);
    const QVariant colour = index.data(PartyAnalysisModel::ColourRole);
    painter->setPen(colour.isValid() ? colour.value<QColor>() : QColor(0x21, 0x21, 0x21));
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QRect inner = option.rect.adjusted(kMargin, 0, -kMargin, 0);
    // Metrics come from the font after its weight is set, so bold text is elided at its real
    // width: a 100-pixel cell leaves 76 after both margins.
    painter->drawText(inner, int(alignment), QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, inner.width()));
    painter->setPen(QColor(0xE0, 0xE0, 0xE0));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}
