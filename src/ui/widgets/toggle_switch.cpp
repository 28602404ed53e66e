#include "widgets/toggle_switch.h"

#include <QPainter>
#include <QVariantAnimation>

#include <utility>

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _slide = new QVariantAnimation(this);
    _slide->setDuration(150);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        _position = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        const bool slide = std::exchange(_userTurn, false) && isVisible();
        _slide->stop();
        if (!slide) {
            _position = on ? 1.0 : 0.0;
            update();
            return;
        }
        _slide->setStartValue(_position);
        _slide->setEndValue(on ? 1.0 : 0.0);
        _slide->start();
    });
}

void ToggleSwitch::nextCheckState() {
    _userTurn = true;
    QAbstractButton::nextCheckState();
    _userTurn = false;
}

void ToggleSwitch::setActiveColour(const QColor &colour) {
    _active = colour;
    update();
}

QSize ToggleSwitch::sizeHint() const { return {48, 28}; }

void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor active = _active.isValid() ? _active : palette().color(QPalette::Highlight);
    const QRectF track(2, 4, width() - 4, height() - 8);
    QColor fill = isChecked() ? active : QColor(0xBD, 0xBD, 0xBD);
    if (!isEnabled())
        fill.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = height() - 4;
    const qreal x = 2 + _position * (width() - 4 - d);
    p.setBrush(isEnabled() ? Qt::white : QColor(0xF5, 0xF5, 0xF5));
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.drawEllipse(QRectF(x, 2, d, d));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(active, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), (height() - 2) / 2.0, (height() - 2) / 2.0);
    }
}
