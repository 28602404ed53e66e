#pragma once

// Paints one dealings card (DealingsListModel): the kind's icon on a tinted square, the type
// name and the date, the amount with the discount label after it, and the box of detail rows.
// The height follows the number of detail rows; no widget is made per card.

#include <QStyledItemDelegate>

class DealingsCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card's height for this many detail rows.
    static int cardHeight(int detailRows);
};
