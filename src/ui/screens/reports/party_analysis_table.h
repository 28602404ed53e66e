#pragma once

// The table of a daily analysis: one row per (day, party) and the totals row last, with the
// colours, weights and alignment of each money column, painted by its delegate.

#include "reports/party_day_analysis.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

// How the cells of one money column look. The totals row uses the same colours, always bold,
// and shows every value.
struct AnalysisCellLook {
    QColor colour;         // invalid: the ordinary text colour
    bool bold = false;
    QColor negativeColour; // valid: this colour for a negative value
    bool onlyPositive = false; // a data cell is empty unless its value is above 0.00
};

class PartyAnalysisModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { ColourRole = Qt::UserRole + 1, BoldRole, TotalsRole };

    // `looks` holds one entry per money column.
    PartyAnalysisModel(const PartyDayAnalysis::Definition &definition, QList<AnalysisCellLook> looks,
                       QObject *parent = nullptr);

    void setRows(const QList<PartyDayAnalysis::AnalysisRow> &rows, const QList<double> &totals);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a column's width is made for: its longest text in characters, the first of equal
    // lengths; "¥0.00" at least for money columns, the totals row's text counted from column 4
    // on (sales) or 2 on (purchases), as the heading table's sizing row of the analysis holds.
    QString longestText(int column) const;

private:
    QString _text(int row, int column) const;
    const AnalysisCellLook &_look(int column) const { return _looks.at(column - 2); }

    const PartyDayAnalysis::Definition &_definition;
    const QList<AnalysisCellLook> _looks;
    QList<PartyDayAnalysis::AnalysisRow> _rows;
    QList<std::optional<double>> _totalsRow;
};

// Paints a cell: a light grey ground on the totals row, the text in its colour and weight,
// money right-aligned, with the table's horizontal margin.
class PartyAnalysisDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kMargin = 12;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
