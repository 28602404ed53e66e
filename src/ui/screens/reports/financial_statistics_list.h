#pragma once

// The statistics cards of the financial statistics screen: a list model over one period list
// and the delegate that paints each row as a card of a fixed height, so that the date jump
// can scroll to row index × card height without measuring.

#include "reports/financial_statistics.h"
#include "styling/material_icon_glyph.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

// The icon of a statistics page wherever it shows (its tab, its heading, its cards, its empty
// state): a day for the daily page, a range for the monthly one.
constexpr MaterialIcons::Glyph financialPageGlyph(bool daily) {
    return daily ? MaterialIcons::Glyph("calendar_view_day") : MaterialIcons::Glyph("date_range");
}

class FinancialStatisticsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The texts of a card, besides Qt::DisplayRole (the key).
    enum Role { SalesTextRole = Qt::UserRole + 1, PurchasesTextRole, BadgeRole, RateRole, LossRole, BarRole };

    explicit FinancialStatisticsModel(QObject *parent = nullptr);

    void setRows(QList<FinancialStatistics::PeriodRow> rows);
    const QList<FinancialStatistics::PeriodRow> &rows() const { return _rows; }
    // "日度统计" or "月度统计" under each key.
    void setCaption(const QString &caption);
    const QString &caption() const { return _caption; }
    // The page's icon on each card's tile (a day for the daily page, a range for the monthly).
    void setPageIcon(MaterialIcons::Glyph icon) { _pageIcon = icon; }
    MaterialIcons::Glyph pageIcon() const { return _pageIcon; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<FinancialStatistics::PeriodRow> _rows;
    QString _caption;
    MaterialIcons::Glyph _pageIcon;
};

class FinancialStatisticsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // One card with the gap below it.
    static constexpr int kCardHeight = 160;
    static constexpr int kSpacing = 10;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
