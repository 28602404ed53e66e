#include "widgets/edge_scroll_area.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QChildEvent>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

namespace {

// The room between a widget laid over the area and the content scrolling beneath it.
constexpr int kOverlayGap = 4;

// How far below a caption its field may start and still be the caption's.
constexpr int kCaptionReach = 16;

bool isText(const QWidget *w) {
    auto *label = qobject_cast<const QLabel *>(w);
    return label && (!label->text().trimmed().isEmpty() || !label->pixmap().isNull());
}

// What a reader sees as one thing that must not be cut: a text, a button, a field (a text box
// too). A table or a list is cut at the edge as a list always is: its next rows are plainly more to come, and stopping
// above it left its caption over a band of nothing.
bool isControl(const QWidget *w) {
    return isText(w) || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QAbstractItemView *>(w));
}

// Where the content's parts lie, from the top of the content.
struct Piece {
    QRect rect;
    enum Kind { control, view, box } kind;
    bool caption = false;
};

void collectPieces(const QWidget *content, const QWidget *w, QList<Piece> &pieces) {
    for (QObject *child : w->children()) {
        auto *cw = qobject_cast<QWidget *>(child);
        if (!cw || cw->isWindow() || cw->isHidden() || cw->height() <= 0)
            continue;
        const QRect rect(cw->mapTo(content, QPoint(0, 0)), cw->size());
        if (isControl(cw)) {
            pieces.append({rect, Piece::control, isText(cw)});
        } else if (qobject_cast<const QAbstractItemView *>(cw)) {
            pieces.append({rect, Piece::view});
        } else {
            pieces.append({rect, Piece::box});
            collectPieces(content, cw, pieces);
        }
    }
}

// The field a caption names: the nearest control or view starting just below it, across from it.
const Piece *fieldUnder(const Piece &caption, const QList<Piece> &pieces) {
    const Piece *best = nullptr;
    for (const Piece &p : pieces) {
        if (p.kind == Piece::box || p.caption || p.rect.top() <= caption.rect.bottom() ||
            p.rect.top() > caption.rect.bottom() + kCaptionReach || p.rect.right() < caption.rect.left() ||
            p.rect.left() > caption.rect.right())
            continue;
        if (!best || p.rect.top() < best->rect.top())
            best = &p;
    }
    return best;
}

// The shade over the lower edge of a view with more below: a line and a short fade above it.
class MoreBelowMark : public QWidget {
public:
    static constexpr int kHeight = 8;
    explicit MoreBelowMark(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("moreBelowMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(1, QColor(0, 0, 0, 40));
        painter.fillRect(rect(), fade);
        painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 60));
    }
};

} // namespace

EdgeScrollArea::EdgeScrollArea(QWidget *parent) : QScrollArea(parent) {
    viewport()->installEventFilter(this);
    // A scroll moves the content under a fixed edge: what it cuts there is another control.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &EdgeScrollArea::_scheduleFit);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &EdgeScrollArea::_placeMoreBelowMark);
}

void EdgeScrollArea::setMarksMoreBelow(bool marks) {
    if (marks && !_moreBelowMark)
        _moreBelowMark = new MoreBelowMark(this);
    else if (!marks && _moreBelowMark)
        delete _moreBelowMark.data();
    _placeMoreBelowMark();
}

void EdgeScrollArea::_placeMoreBelowMark() {
    if (!_moreBelowMark)
        return;
    const QScrollBar *bar = verticalScrollBar();
    const bool more = bar->maximum() > 0 && bar->value() < bar->maximum();
    // Over the view's foot, clear of the scroll bar beside it.
    const QRect view = viewport()->geometry();
    _moreBelowMark->setGeometry(view.left(), view.bottom() + 1 - MoreBelowMark::kHeight, view.width(), MoreBelowMark::kHeight);
    _moreBelowMark->setVisible(more);
    _moreBelowMark->raise();
}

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

int EdgeScrollArea::wholeControlsHeight(const QWidget *content, int room, int from, bool betweenControls) {
    if (!content || content->height() - from <= room)
        return room;
    QList<Piece> pieces;
    collectPieces(content, content, pieces);
    // From the top of the view.
    for (Piece &p : pieces)
        p.rect.translate(0, -from);
    const auto shows = [](const QRect &r, int end) { return r.bottom() >= 0 && r.top() < end; };
    int end = room;
    for (bool moved = true; moved;) {
        moved = false;
        for (const Piece &p : std::as_const(pieces)) {
            const QRect &r = p.rect;
            int to = end;
            // What starts above the view is cut at its top already: stopping above it helps nothing.
            if (r.top() < 0)
                continue;
            if (!betweenControls) {
                // A caption at the foot, whole or cut, over a field beyond the edge reads as a
                // heading of nothing: the view stops above it.
                if (p.caption && r.top() < end) {
                    const Piece *field = fieldUnder(p, pieces);
                    if (field && !shows(field->rect, end))
                        to = r.top();
                }
            } else if (p.kind == Piece::control && r.top() < end && r.bottom() + 1 > end) {
                to = r.top(); // cut through
            } else if (p.caption && r.bottom() < end) {
                // A caption whose field lies beyond the edge reads as an empty field.
                const Piece *field = fieldUnder(p, pieces);
                if (field && !shows(field->rect, end))
                    to = r.top();
            } else if (p.kind == Piece::box && r.top() < end && r.bottom() + 1 > end) {
                // A card whose every text lies beyond the edge shows as an empty card.
                bool any = false, shown = false;
                for (const Piece &q : std::as_const(pieces))
                    if (q.kind != Piece::box && r.contains(q.rect)) {
                        any = true;
                        shown = shown || shows(q.rect, end);
                    }
                if (any && !shown)
                    to = r.top();
            }
            if (to < end) {
                end = to;
                moved = true;
            }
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
    _placeMoreBelowMark();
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
    // Where the view starts in the content: the content's own offset, whatever the bar says.
    const int from = widget() ? qMax(0, -widget()->y()) : 0;
    const int bottom = room - wholeControlsHeight(widget(), room, from, _endsBetweenControls);
    _placeMoreBelowMark();
    if (top == _topBand && bottom == _bottomBand)
        return;
    _topBand = top;
    _bottomBand = bottom;
    setViewportMargins(0, _topBand, 0, _bottomBand);
    _placeMoreBelowMark();
    emit bandsChanged();
}
