/*
 * Draws an arc that either turns on a timer or stands still at a given fraction. The timer runs
 * only while the widget is shown and has no fraction, which `setFraction` and the show and hide
 * events keep up between them.
 */
#include "widgets/busy_spinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(const QColor &colour, int size, QWidget *parent, qreal strokeWidth)
    : QWidget(parent), _colour(colour), _stroke(strokeWidth), _timer(new QTimer(this)) {
    setObjectName(QStringLiteral("busySpinner"));
    setFixedSize(size, size);
    _timer->setInterval(30);
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 12) % 360;
        update();
    });
}

void BusySpinner::setColour(const QColor &colour) {
    _colour = colour;
    update();
}

void BusySpinner::setFraction(std::optional<qreal> fraction) {
    // Values outside 0 to 1 are clamped: 1.3 counts as 1.
    _fraction = fraction ? std::optional<qreal>(qBound(0.0, *fraction, 1.0)) : std::nullopt;
    if (_fraction)
        _timer->stop();
    else if (isVisible())
        _timer->start();
    update();
}

void BusySpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_colour, _stroke, Qt::SolidLine, Qt::RoundCap));
    // Half the stroke falls outside the arc's path; a stroke of 2.5 gives an inset of 1.75, so the
    // edge is not cut off.
    const qreal inset = _stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts arcs in sixteenths of a degree, anticlockwise when positive: 0.25 spans -1440, a
    // quarter turn clockwise.
    if (_fraction)
        p.drawArc(box, 90 * 16, -int(*_fraction * 360 * 16)); // clockwise from the top
    else
        p.drawArc(box, -_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!_fraction)
        _timer->start();
}

void BusySpinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    _timer->stop();
}
