/*
 * Repositions combo box popups through an event filter on the whole application. When a popup gets
 * its Show event, the filter maps the box and its window to global coordinates, has placeInside
 * compute a rectangle, applies it if it differs and lets the event go on.
 */
#include "app/drop_down_placement.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace {

class ListPlacer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Qt sets the list's geometry just before it shows it: placed again here, it is never
        // seen at Qt's place.
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !watched->inherits("QComboBoxPrivateContainer"))
            return false;
        auto *list = static_cast<QWidget *>(watched);
        auto *box = qobject_cast<QComboBox *>(list->parentWidget());
        if (!box || !box->window())
            return false;
        const QWidget *window = box->window();
        const QRect boxRect(box->mapToGlobal(QPoint(0, 0)), box->size());
        const QRect windowRect(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect placed = DropDownPlacement::placeInside(list->geometry(), boxRect, windowRect);
        if (placed != list->geometry())
            list->setGeometry(placed);
        return false;
    }
};

} // namespace

namespace DropDownPlacement {

QRect placeInside(const QRect &list, const QRect &box, const QRect &window) {
    QRect out = list;
    out.setWidth(qMin(list.width(), window.width()));
    // QRect::bottom() is top + height - 1, so this difference counts the free rows: window bottom
    // 599 and box bottom 499 leave 100, rows 500 to 599.
    const int below = window.bottom() - box.bottom();
    const int above = box.top() - window.top();
    const int height = list.height();
    if (height <= below) {
        out.moveTop(box.bottom() + 1);
    } else if (height <= above) {
        out.moveBottom(box.top() - 1);
    } else if (below >= above) {
        out.setTop(box.bottom() + 1);
        out.setHeight(qMax(0, below));
    } else {
        // The height is set first because setHeight keeps the top edge and shifts the bottom;
        // moveBottom then keeps that height.
        out.setHeight(qMax(0, above));
        out.moveBottom(box.top() - 1);
    }
    if (out.right() > window.right())
        out.moveRight(window.right());
    // The left edge is checked last; as the width is already capped to the window's, this shift
    // cannot push the right edge out again.
    if (out.left() < window.left())
        out.moveLeft(window.left());
    return out;
}

void install() {
    static ListPlacer *placer = nullptr;
    if (placer)
        return;
    placer = new ListPlacer(qApp);
    qApp->installEventFilter(placer);
}

} // namespace DropDownPlacement
