#include "widgets/edge_scroll_area.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QChildEvent>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace {

// The room between a widget laid over the area and the content scrolling beneath it.
constexpr int kOverlayGap = 4;

// What a reader sees as one thing that must not be cut: a text, a button, a field, a list.
bool isControl(const QWidget *w) {
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractScrollArea *>(w);
}

void collectControlRows(const QWidget *content, const QWidget *w, QList<std::pair<int, int>> &rows) {
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (!cw || cw->isWindow() || cw->isHidden() || cw->height() <= 0)
            continue;
        if (isControl(cw)) {
            const int top = cw->mapTo(content, QPoint(0, 0)).y();
            rows.append({top, top + cw->height()});
        } else {
            collectControlRows(content, cw, rows);
        }
    }
}

} // namespace

EdgeScrollArea::EdgeScrollArea(QWidget *parent) : QScrollArea(parent) { viewport()->installEventFilter(this); }

void EdgeScrollArea::keepTopClearOf(QWidget *overlay) {
    if (_overlay)
        _overlay->removeEventFilter(this);
    _overlay = overlay;
    if (_overlay)
        _overlay->installEventFilter(this);
    _scheduleFit();
}

void EdgeScrollArea::setEndsBetweenControls(bool ends) {
    _endsBetweenControls = ends;
    _scheduleFit();
}

int EdgeScrollArea::_overlayBand() const {
    if (!_overlay || _overlay->isHidden() || _overlay->width() <= 0 || _overlay->height() <= 0)
        return 0;
    QWidget *window = this->window();
    const QRect over(_overlay->mapTo(window, QPoint(0, 0)), _overlay->size());
    const QRect area(mapTo(window, QPoint(0, 0)), size());
    if (over.right() < area.left() || over.left() > area.right() || over.bottom() < area.top())
        return 0;
    return qMax(0, over.bottom() + 1 - area.top() + kOverlayGap);
}

int EdgeScrollArea::wholeControlsHeight(const QWidget *content, int room) {
    if (!content || content->height() <= room)
        return room;
    QList<std::pair<int, int>> rows;
    collectControlRows(content, content, rows);
    int end = room;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto &[top, bottom] : std::as_const(rows))
            if (top < end && bottom > end) {
                end = top;
                moved = true;
            }
    }
    return end < room / 2 ? room : end;
}

bool EdgeScrollArea::eventFilter(QObject *watched, QEvent *event) {
    if (watched == viewport() && event->type() == QEvent::ChildAdded) {
        // setWidget puts the content in the viewport before it becomes widget(): whatever child
        // comes is followed, and its events count once it is the content.
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
        _scheduleFit();
    } else if (watched == _overlay && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                       event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        _scheduleFit();
    } else if (watched != viewport() && watched == widget() &&
               (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        _scheduleFit();
    }
    return QScrollArea::eventFilter(watched, event);
}

void EdgeScrollArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    _scheduleFit();
}

void EdgeScrollArea::_scheduleFit() {
    if (_fitQueued)
        return;
    _fitQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        _fitQueued = false;
        _fit();
    }, Qt::QueuedConnection);
}

void EdgeScrollArea::_fit() {
    // The controls where they will be drawn, not where a layout still to run left them.
    if (widget() && widget()->layout())
        widget()->layout()->activate();
    const int top = _overlayBand();
    // The room under the top band, whatever the bottom band takes of it now.
    const int room = viewport()->height() + _topBand + _bottomBand - top;
    const int bottom = _endsBetweenControls ? room - wholeControlsHeight(widget(), room) : 0;
    if (top == _topBand && bottom == _bottomBand)
        return;
    _topBand = top;
    _bottomBand = bottom;
    setViewportMargins(0, _topBand, 0, _bottomBand);
}
