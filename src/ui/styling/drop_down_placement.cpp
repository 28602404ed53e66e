#include "styling/drop_down_placement.h"


#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

namespace {

// Space kept between the list and what it keeps clear of.
constexpr int kClearance = 4;
// Space above an open list's first row and below its last, and the colour of its edge.
constexpr int kListPadding = 4;
const QColor kEdge(0xBD, 0xBD, 0xBD);
// How far above the box a caption may end and still be the box's.
constexpr int kCaptionReach = 28;

QRect globalRect(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The buttons that answer a dialog: its marked row, or buttons of the usual names in a row laid
// out by the dialog itself.
bool answersTheDialog(const QWidget *w) {
    if (w->property(kDialogActionsProperty).toBool())
        return true;
    static const QStringList names{QStringLiteral("saveButton"), QStringLiteral("cancelButton"),
                                   QStringLiteral("confirmButton")};
    return qobject_cast<const QAbstractButton *>(w) && names.contains(w->objectName());
}

// An open list stands apart from the dialog under it: a hairline edge (the theme's colour of it,
// from the style sheet) and a few pixels above its first row and below its last. Qt leaves the
// list's frame off when a style sheet styles the box, whatever the sheet asks for the list; the
// list gets it here, with the height its rows then need.
void giveEdge(QWidget *list, QComboBox *box) {
    auto *frame = qobject_cast<QFrame *>(list);
    QAbstractItemView *view = box->view();
    if (!frame || !view || !view->model())
        return;
    if (frame->frameShape() != QFrame::Box || frame->lineWidth() != 1) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
        // A plain frame is drawn in the text colour: a hairline grey, as a light shadow would be.
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, kEdge);
        frame->setPalette(palette);
    }
    if (QLayout *layout = frame->layout())
        layout->setContentsMargins(0, kListPadding, 0, kListPadding);
    const int rows = qMin(view->model()->rowCount(view->rootIndex()), box->maxVisibleItems());
    int need = 0;
    for (int row = 0; row < rows; ++row)
        need += view->sizeHintForRow(row);
    const QMargins around = frame->contentsMargins();
    QRect sized = frame->geometry();
    sized.setHeight(need + around.top() + around.bottom() + 2 * kListPadding + 2 * view->frameWidth());
    frame->setGeometry(sized);
}

// A menu (a text field's context menu) stays inside the window of the control it belongs to, as
// the lists do: Qt keeps it on the screen only, so near the window's foot it hung over the edge.
void keepMenuInside(QMenu *menu) {
    QWidget *owner = menu->parentWidget();
    if (!owner || owner->window() == menu)
        return;
    const QRect window = globalRect(owner->window());
    QRect placed = menu->geometry();
    if (placed.height() > window.height() || placed.width() > window.width() || window.contains(placed))
        return;
    if (placed.bottom() > window.bottom())
        placed.moveBottom(window.bottom());
    if (placed.right() > window.right())
        placed.moveRight(window.right());
    if (placed.top() < window.top())
        placed.moveTop(window.top());
    if (placed.left() < window.left())
        placed.moveLeft(window.left());
    menu->move(placed.topLeft());
}

// A box scrolled wholly or partly out of its scrolling form comes into sight with its caption.
void bringIntoSight(QComboBox *box) {
    for (QWidget *p = box->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(box))
            continue;
        if (box->visibleRegion().boundingRect().size() != box->size())
            area->ensureWidgetVisible(box, 0, kCaptionReach);
        return;
    }
}

class ListPlacer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Qt sets the list's geometry just before it shows it: placed again here, it is never
        // seen at Qt's place.
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            keepMenuInside(menu);
            return false;
        }
        if (!watched->inherits("QComboBoxPrivateContainer"))
            return false;
        auto *list = static_cast<QWidget *>(watched);
        auto *box = qobject_cast<QComboBox *>(list->parentWidget());
        if (!box || !box->window())
            return false;
        giveEdge(list, box);
        bringIntoSight(box);
        const QRect boxRect = globalRect(box);
        const QRect windowRect = globalRect(box->window());
        const QRect label = DropDownPlacement::captionOf(box);
        const QRect actions = DropDownPlacement::actionsBelow(box);
        // Qt sizes the list afresh (all its rows, up to its maximum) at every opening.
        const QRect placed = DropDownPlacement::placeInside(list->geometry(), boxRect, windowRect, label, actions,
                                                            DropDownPlacement::titleAbove(box));
        list->setProperty(DropDownPlacement::kRoomProperty, placed.height());
        if (placed != list->geometry())
            list->setGeometry(placed);
        return false;
    }
};

} // namespace

namespace DropDownPlacement {

QRect placeInside(const QRect &list, const QRect &box, const QRect &window, const QRect &label, const QRect &actions,
                  const QRect &title) {
    QRect out = list;
    out.setWidth(qMin(list.width(), window.width()));
    int top = window.top();
    if (!title.isEmpty() && title.bottom() < box.top())
        top = qMax(top, title.bottom() + 1 + kClearance);
    int lowest = window.bottom();
    if (!actions.isEmpty() && actions.top() > box.bottom())
        lowest = qMin(lowest, actions.top() - 1 - kClearance);
    int highest = box.top() - 1;
    if (!label.isEmpty() && label.bottom() <= box.top() + kClearance)
        highest = qMin(highest, label.top() - 1 - kClearance);
    const int below = qMax(0, lowest - box.bottom());
    const int above = qMax(0, highest - top + 1);
    const int height = list.height();
    if (height <= below) {
        out.moveTop(box.bottom() + 1);
    } else if (height <= above) {
        out.moveBottom(highest);
    } else if (below >= above) {
        out.setTop(box.bottom() + 1);
        out.setHeight(below);
    } else {
        out.setHeight(above);
        out.moveBottom(highest);
    }
    if (out.right() > window.right())
        out.moveRight(window.right());
    if (out.left() < window.left())
        out.moveLeft(window.left());
    return out;
}

QRect captionOf(const QComboBox *box) {
    const QRect at = globalRect(box);
    QRect best;
    for (const QLabel *label : box->window()->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || box->isAncestorOf(label))
            continue;
        const QRect r = globalRect(label);
        if (label->buddy() == box)
            return r;
        const bool over = r.bottom() <= at.top() + kClearance && r.bottom() >= at.top() - kCaptionReach;
        const bool beside = r.right() >= at.left() && r.left() <= at.right();
        if (over && beside && (best.isEmpty() || r.bottom() > best.bottom()))
            best = r;
    }
    return best;
}

QRect titleAbove(const QComboBox *box) {
    static const QStringList names{QStringLiteral("dialogTitle"), QStringLiteral("sheetTitle"), QStringLiteral("detailTitle")};
    const QRect at = globalRect(box);
    QRect out;
    for (const QLabel *label : box->window()->findChildren<QLabel *>()) {
        if (!label->isVisible() || !names.contains(label->objectName()))
            continue;
        const QRect r = globalRect(label);
        if (r.bottom() < at.top() && (out.isEmpty() || r.bottom() > out.bottom()))
            out = r;
    }
    return out;
}

QRect actionsBelow(const QComboBox *box) {
    const QRect at = globalRect(box);
    QRect out;
    for (const QWidget *w : box->window()->findChildren<QWidget *>()) {
        if (!w->isVisible() || !answersTheDialog(w))
            continue;
        const QRect r = globalRect(w);
        if (r.top() > at.bottom())
            out = out.united(r);
    }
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
