/*
 * Paints and hit-tests the icon buttons of cards that have no widgets of their own. Painting,
 * clicks and tooltips all take their places from `buttonRect`, so what is drawn is also what
 * reacts. A click spans two events: the press stores the row, button and point, and the release
 * compares itself with them before a signal goes out. Button names link the mouse path with
 * `pressButton`, which needs no position.
 */
#include "widgets/lists/card_buttons_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolTip>

QString CardButtonsDelegate::buttonAt(const QRect &cardRect, const QModelIndex &index, const QPoint &point) const {
    const QList<Button> shown = buttons(index);
    // Where places overlap, the first button in order wins. Disabled buttons are found too, so the
    // caller must check `_isEnabled`.
    for (int i = 0; i < shown.size(); ++i)
        if (buttonRect(cardRect, index, i).contains(point))
            return shown.at(i).name;
    return {};
}

bool CardButtonsDelegate::_isEnabled(const QModelIndex &index, const QString &name) const {
    for (const Button &button : buttons(index))
        if (button.name == name)
            return button.enabled;
    // A name the row does not show counts as disabled, so `pressButton` refuses it.
    return false;
}

QRect CardButtonsDelegate::buttonRectIn(const QAbstractItemView *view, const QModelIndex &index,
                                        const QString &name) const {
    const QList<Button> shown = buttons(index);
    // `visualRect` is in viewport coordinates, and so is the result.
    for (int i = 0; i < shown.size(); ++i)
        if (shown.at(i).name == name)
            return buttonRect(view->visualRect(index), index, i);
    return {};
}

void CardButtonsDelegate::paintCardSurface(QPainter *painter, const QRect &card, const QColor &fill) {
    QPainterPath shadow;
    // The shadow goes first and 1.5 lower, so that an opaque body leaves only its lower rim in
    // sight.
    shadow.addRoundedRect(QRectF(card).translated(0, 1.5), 10, 10);
    painter->fillPath(shadow, QColor(0, 0, 0, 28));
    QPainterPath body;
    body.addRoundedRect(QRectF(card), 10, 10);
    painter->fillPath(body, fill);
}

QRect CardButtonsDelegate::focusRect(const QRect &itemRect, const QModelIndex &) const { return itemRect; }

bool CardButtonsDelegate::pressButton(const QModelIndex &index, const QString &name) {
    if (!index.isValid() || !_isEnabled(index, name))
        return false;
    emit buttonClicked(index, name);
    return true;
}

void CardButtonsDelegate::paintButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QList<Button> shown = buttons(index);
    for (int i = 0; i < shown.size(); ++i) {
        const QRect place = buttonRect(option.rect, index, i);
        // The icon is a centred square with about 4 free on each side of the shorter dimension: a
        // place of 40 by 32 gives an icon of 24.
        const int side = qMin(place.width(), place.height()) - 8;
        const QRect icon(place.center().x() - side / 2, place.center().y() - side / 2, side, side);
        shown.at(i).icon.paint(painter, icon);
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        // Moving the ring in by 1 keeps the whole of the pen, 2 wide, inside the rectangle.
        painter->drawRoundedRect(QRectF(focusRect(option.rect, index)).adjusted(1, 1, -1, -1), 9, 9);
        painter->restore();
    }
}

bool CardButtonsDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        // The persistent index follows the row if others are inserted or removed before the
        // release, and turns invalid if the row itself goes.
        _pressed = index;
        _pressedButton = buttonAt(option.rect, index, at);
        // The release measures its distance from here, horizontal plus vertical: a move by 6 and 3
        // makes 9 and is still a tap, while 8 and 4 makes 12 and is a drag.
        _pressAt = at;
        return !_pressedButton.isEmpty();
    }
    const bool sameRow = _pressed.isValid() && QModelIndex(_pressed) == index;
    // The press is copied and cleared before any signal, so a slot that changes the list finds no
    // old press, and one press answers at most one release.
    const QString pressedButton = _pressedButton;
    _pressed = QPersistentModelIndex();
    _pressedButton.clear();
    if (!sameRow)
        return false;
    if (!pressedButton.isEmpty()) {
        // The release must hit the same button, enabled at that moment. Otherwise the event is
        // still taken, so sliding off a button never turns into a card click.
        if (buttonAt(option.rect, index, at) == pressedButton && _isEnabled(index, pressedButton))
            emit buttonClicked(index, pressedButton);
        return true;
    }
    // A drag (a scroll, a pull to refresh) is no tap.
    if ((at - _pressAt).manhattanLength() <= 10) {
        emit cardClicked(index);
        return true;
    }
    return false;
}

bool CardButtonsDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) {
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QList<Button> shown = buttons(index);
        for (int i = 0; i < shown.size(); ++i)
            if (buttonRect(option.rect, index, i).contains(event->pos())) {
                QToolTip::showText(event->globalPos(), shown.at(i).toolTip, view->viewport(),
                                   buttonRect(option.rect, index, i));
                return true;
            }
        // Between buttons an old tip is removed and the event is taken, which keeps the base class
        // from showing a tip of its own.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
