#pragma once

#include "widgets/material_colors.h"

#include <QStyledItemDelegate>

// Paints one card of a customer, supplier or employee list (PartyListModel): the letter heading
// above it, the card in its tint, the avatar, the name, the note on one line, the edit button
// and, in delete mode, the delete button. The buttons are painted, not widgets: a press is
// hit-tested against their rectangles (`buttonRect`), which tests use to click them.
class PartyCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Button { edit, remove };

    PartyCardDelegate(MaterialSwatch colour, QObject *parent = nullptr);

    void setDeleteMode(bool on) { _deleteMode = on; }
    bool deleteMode() const { return _deleteMode; }

    // The rectangle of a button of the card drawn in `itemRect` with `index`; empty for the
    // delete button outside delete mode.
    QRect buttonRect(const QRect &itemRect, const QModelIndex &index, Button button) const;
    // The card itself in `itemRect`, below its heading.
    QRect cardRect(const QRect &itemRect, const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void editClicked(int row);
    void deleteClicked(int row);
    // A press on the card outside its buttons.
    void cardClicked(int row);

private:
    static bool _hasHeading(const QModelIndex &index);

    MaterialSwatch _colour;
    bool _deleteMode = false;
};
