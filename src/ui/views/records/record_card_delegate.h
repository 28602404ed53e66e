#pragma once

#include "widgets/lists/card_buttons_delegate.h"

// Paints one record card per row of a RecordListModel (through any proxy): a white card with
// rounded corners (radius 10) and a soft edge, tinted by the row's background; the title in
// bold at the left; at the right the date text over the buttons, the edit button (an orange
// pen, "编辑") and, in delete mode, the delete button (a red bin, "删除"); then one line per
// card line, each with its icon, cut with an ellipsis.
//
// A money card (a row with an amount) is laid out otherwise: the date and the kind badge with
// the buttons at their right; under them the lines at the left and, aligned right, the signed
// amount, for a discounted receipt the struck-through price before the discount and the
// discount, and the payment badge; then the note in a full-width box tinted like the card.
class RecordCardDelegate : public CardButtonsDelegate {
    Q_OBJECT
public:
    explicit RecordCardDelegate(QObject *parent = nullptr);

    void setDeleteMode(bool on) { _deleteMode = on; }
    // The colour of the edit pen.
    void setEditColour(const QColor &colour);
    bool deleteMode() const { return _deleteMode; }

    QList<Button> buttons(const QModelIndex &index) const override;
    QRect buttonRect(const QRect &cardRect, const QModelIndex &index, int position) const override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The card within a row's rectangle.
    static QRect cardRect(const QRect &rowRect);
    QRect focusRect(const QRect &rowRect, const QModelIndex &) const override { return cardRect(rowRect); }

private:
    static bool _isMoneyCard(const QModelIndex &index);
    void _paintMoneyCard(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    static int _moneyCardHeight(const QModelIndex &index);

    bool _deleteMode = false;
    QList<Button> _edit;
    QList<Button> _editAndDelete;
};
