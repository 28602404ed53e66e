#pragma once

// The product cards of the stock report: a list model over the products that pass the filter
// and the delegate that paints them; a click on a card's table icon asks for the product's
// record history.

#include "reports/stock_report.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

class StockReportModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { StockTextRole = Qt::UserRole + 1, SupplierRole, DescriptionRole };

    explicit StockReportModel(QObject *parent = nullptr);

    // The rows are `shown`, positions into `index`'s products.
    void setRows(const StockReport::Index *index, QList<int> shown);
    const Product &product(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    const StockReport::Index *_index = nullptr;
    QList<int> _shown;
};

class StockReportDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardHeight = 114;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the table icon of the card in `cell` lies.
    static QRect detailIconRect(const QRect &cell);

signals:
    void detailRequested(int row);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};
