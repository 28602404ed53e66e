#pragma once

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QStyledItemDelegate>

// A painting delegate of cards with small icon buttons in them (edit, delete ...), for lists
// of many rows that hold no widget per row. Subclasses say which buttons a row shows and where
// (`buttons`, `buttonRect`) and paint the card; this class paints the buttons, hit-tests presses
// in `editorEvent` and shows the buttons' tooltips in `helpEvent`.
//
// A press and release on one button tells `buttonClicked`; a press and release elsewhere on
// one card, without a drag between them, tells `cardClicked`.
class CardButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Button {
        QString name; // "edit", "delete"
        QIcon icon;
        QString toolTip;
        // A disabled button is drawn by the subclass as such: a press on it is taken (no card
        // click) but tells nothing; its tooltip still shows.
        bool enabled = true;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    // The buttons of the row `index`, in their order.
    virtual QList<Button> buttons(const QModelIndex &index) const = 0;
    // Where the button `position` of the row lies, in the view's viewport, for a card drawn in
    // `cardRect`.
    virtual QRect buttonRect(const QRect &cardRect, const QModelIndex &index, int position) const = 0;

    // The card within the row's rectangle `itemRect`, where the keyboard's ring is drawn; the
    // whole row unless a subclass leaves room around its cards.
    virtual QRect focusRect(const QRect &itemRect, const QModelIndex &index) const;

    // Presses the button `name` of `index` as a click would: tells `buttonClicked` when the row
    // shows that button enabled, and returns whether it did.
    bool pressButton(const QModelIndex &index, const QString &name);

    // The button named `name` of `index` as drawn in `view`; an empty rectangle when the row
    // shows no such button. Tests click there.
    QRect buttonRectIn(const class QAbstractItemView *view, const QModelIndex &index, const QString &name) const;

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void buttonClicked(const QModelIndex &index, const QString &name);
    void cardClicked(const QModelIndex &index);

protected:
    // Paints a card's surface: rounded (radius 10), in `fill`, over a soft darker edge that
    // gives it a low elevation.
    static void paintCardSurface(QPainter *painter, const QRect &card, const QColor &fill);
    // Paints the row's buttons at their places and, on the list's current row while the list has
    // the keyboard's focus, a ring around the card; subclasses call it from `paint`.
    void paintButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // The name of the button at `point`, or an empty text.
    QString buttonAt(const QRect &cardRect, const QModelIndex &index, const QPoint &point) const;

private:
    bool _isEnabled(const QModelIndex &index, const QString &name) const;

    QPersistentModelIndex _pressed;
    QString _pressedButton;
    QPoint _pressAt;
};
