#pragma once

#include "styling/material_colors.h"
#include "widgets/lists/card_buttons_delegate.h"

// Paints one card of a customer, supplier or employee list (PartyListModel): the letter heading
// above it, the card in its tint, the avatar, the name, the note on one line, the edit button
// ("edit") and, in delete mode, the delete button ("delete"). The buttons are painted and
// hit-tested by CardButtonsDelegate; tests click them at `buttonRectIn`.
class PartyCardDelegate : public CardButtonsDelegate {
    Q_OBJECT
public:
    explicit PartyCardDelegate(MaterialSwatch colour, QObject *parent = nullptr);
    // A card `cardHeight` high, for lists whose cards say more than a name and a note.
    PartyCardDelegate(MaterialSwatch colour, int cardHeight, QObject *parent = nullptr);

    void setDeleteMode(bool on) { _deleteMode = on; }
    bool deleteMode() const { return _deleteMode; }

    // The card itself in the row's rectangle `itemRect`, below its heading.
    QRect cardRect(const QRect &itemRect, const QModelIndex &index) const;
    QRect focusRect(const QRect &itemRect, const QModelIndex &index) const override { return cardRect(itemRect, index); }

    QList<Button> buttons(const QModelIndex &index) const override;
    QRect buttonRect(const QRect &itemRect, const QModelIndex &index, int position) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    // Paints the texts beside the avatar into `textRect`: the name and the note.
    virtual void paintTexts(QPainter *painter, const QRect &textRect, const QFont &base, const QModelIndex &index) const;
    const MaterialSwatch &colour() const { return _colour; }

private:
    static bool _hasHeading(const QModelIndex &index);

    MaterialSwatch _colour;
    int _cardHeight;
    bool _deleteMode = false;
};
