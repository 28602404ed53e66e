/*
 * Attaches a helper to a page that waits for its first Show event, then animates the page's
 * position from one page width left of its place to that place. The page owns both helper and
 * animation, so they are deleted with it.
 */
#include "app/slide_from_left_route.h"

#include <QEvent>
#include <QPropertyAnimation>
#include <QWidget>

namespace {

// Starts the slide at the page's first showing, when the stack has already given it its place.
class SlideOnFirstShow : public QObject {
public:
    SlideOnFirstShow(QWidget *page, std::chrono::milliseconds duration) : QObject(page), _page(page) {
        _animation = new QPropertyAnimation(page, "pos", page);
        _animation->setObjectName(QStringLiteral("slideFromLeft"));
        _animation->setDuration(int(duration.count()));
        _animation->setEasingCurve(QEasingCurve::InOutCubic);
        page->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == _page && event->type() == QEvent::Show) {
            // Without this the page would slide again whenever it is shown anew, for example after
            // a page above it is popped.
            _page->removeEventFilter(this);
            const QPoint end = _page->pos();
            // A page 800 wide resting at x = 0 runs from -800 to 0.
            _animation->setStartValue(QPoint(end.x() - _page->width(), end.y()));
            _animation->setEndValue(end);
            _page->move(end.x() - _page->width(), end.y());
            _animation->start();
        }
        // The event is not consumed, so the page still handles its own showing.
        return false;
    }

private:
    QWidget *_page;
    QPropertyAnimation *_animation;
};

} // namespace

QWidget *buildSlideFromLeftRoute(QWidget *page, std::chrono::milliseconds duration) {
    new SlideOnFirstShow(page, duration);
    return page;
}
