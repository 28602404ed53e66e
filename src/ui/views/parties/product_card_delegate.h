#pragma once

#include "views/parties/party_card_delegate.h"

// Paints one card of the product list (ProductListModel): the party card's heading, tint,
// avatar and buttons, and beside the avatar three lines: the name, the stock line with the
// supplier's name in blue after it, and the description on a line of fixed height, blank when
// there is none, so that every card has the same height.
class ProductCardDelegate : public PartyCardDelegate {
    Q_OBJECT
public:
    explicit ProductCardDelegate(MaterialSwatch colour, QObject *parent = nullptr);

protected:
    void paintTexts(QPainter *painter, const QRect &textRect, const QFont &base, const QModelIndex &index) const override;
};
