/*
 * Starts a single-shot timer on a left press, stops it on release, hide or drift, and reports the
 * pressed widget if the time runs out; it just observes, so the widgets still get their events.
 */
#include "screens/data_assistant/long_press.h"

#include <QMouseEvent>
#include <QWidget>

LongPressFilter::LongPressFilter(std::chrono::milliseconds hold, QObject *parent) : QObject(parent) {
    _timer.setSingleShot(true);
    _timer.setInterval(hold);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // _pressed is a QPointer, so a widget destroyed during the hold reads as null and nothing
        // is emitted.
        if (_pressed)
            emit longPressed(_pressed, _at);
    });
}

void LongPressFilter::watch(QWidget *widget) {
    widget->installEventFilter(this);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool LongPressFilter::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && watched->isWidgetType()) {
            _pressed = static_cast<QWidget *>(watched);
            _at = mouse->position().toPoint();
            _timer.start();
        }
        break;
    }
    case QEvent::MouseMove:
        // Drift is the sum of the distances on both axes: (5, 3) gives 8 and still holds, (5, 4)
        // gives 9 and cancels.
        if (_timer.isActive() && watched == _pressed &&
            (static_cast<QMouseEvent *>(event)->position().toPoint() - _at).manhattanLength() > 8)
            _timer.stop();
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::Hide:
        if (watched == _pressed)
            _timer.stop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
