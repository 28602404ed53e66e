/*
 * Switches a button between idle and busy, with a spinner drawn as its icon. `setBusy` swaps text
 * and enabled state and runs the timer; each tick moves the angle on and `_drawFrame` builds a new
 * icon from it.
 */
#include "widgets/busy_button.h"

#include "widgets/fields/focus_keeper.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace {
constexpr int kSpinnerSize = 16;
}

BusyButton::BusyButton(const QString &idleText, const QString &busyText, QWidget *parent)
    : QPushButton(idleText, parent), _idleText(idleText), _busyText(busyText), _timer(new QTimer(this)) {
    setCursor(Qt::PointingHandCursor);
    _timer->setInterval(40);
    connect(_timer, &QTimer::timeout, this, [this] {
        // 24 steps of 15 degrees at 40 ms make a turn of about one second; 345 wraps to 0.
        _angle = (_angle + 15) % 360;
        _drawFrame();
    });
}

void BusyButton::setBusy(bool busy) {
    if (busy == _busy)
        return;
    _busy = busy;
    setEnabledKeepingFocus(this, !busy);
    setText(busy ? _busyText : _idleText);
    if (busy) {
        setIconSize(QSize(kSpinnerSize, kSpinnerSize));
        // Draws at once, so the spinner does not wait for the first tick.
        _drawFrame();
        _timer->start();
    } else {
        _timer->stop();
        setIcon(QIcon());
    }
}

void BusyButton::_drawFrame() {
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 2 the pixmap has 32 by 32 device pixels, while the painter still works in 16
    // by 16.
    QPixmap frame(QSize(kSpinnerSize, kSpinnerSize) * ratio);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_spinnerColour, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(1.5, 1.5, kSpinnerSize - 3, kSpinnerSize - 3), -_angle * 16, 270 * 16);
    p.end();
    // The icon of a disabled button is drawn greyed out; the spinner keeps its colour.
    QIcon icon;
    icon.addPixmap(frame, QIcon::Normal);
    icon.addPixmap(frame, QIcon::Disabled);
    setIcon(icon);
}
