/*
 * Paints an on/off switch whose thumb position runs from 0 (off) to 1 (on). A user's click goes
 * through nextCheckState(), which raises _userTurn around the base call; the toggled handler takes
 * the flag and slides the thumb, while a change made by code lets it jump. paintEvent() reads
 * position, state and style colours afresh, so a style change needs only a repaint.
 */
#include "widgets/toggle_switch.h"

#include "services/app_style_service.h"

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
        // Taking the flag here keeps a setChecked() made by a later toggled listener from sliding
        // as if the user had done it.
        const bool slide = std::exchange(_userTurn, false) && isVisible();
        _slide->stop();
        if (!slide) {
            _position = on ? 1.0 : 0.0;
            update();
            return;
        }
        // Starting from the present position lets a click in mid-slide turn the thumb back without
        // a jump.
        _slide->setStartValue(_position);
        _slide->setEndValue(on ? 1.0 : 0.0);
        _slide->start();
    });
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::nextCheckState() {
    _userTurn = true;
    QAbstractButton::nextCheckState();
    // Lowered again in case the base call toggled nothing, as for the checked button of an
    // exclusive group.
    _userTurn = false;
}

void ToggleSwitch::setActiveColour(const QColor &colour) {
    _active = colour;
    update();
}

QSize ToggleSwitch::sizeHint() const { return {48, 28}; }

void ToggleSwitch::paintEvent(QPaintEvent *) {
    // The current style's switch: Material's (left to its defaults) has a light track ringed by
    // the grey of its smaller thumb while off; cupertino and fluent fill the track and draw no ring.
    const AppTheme::Switch look = AppStyleService::instance().getCurrentTheme().switchTheme;
    const QColor materialOff(0x75, 0x75, 0x75);
    const bool on = isChecked();
    QColor active = _active;
    if (!active.isValid())
        active = look.trackOn.isValid() ? look.trackOn : palette().color(QPalette::Highlight);
    QColor track = on ? active : (look.trackOff.isValid() ? look.trackOff : QColor(Qt::white));
    QColor thumb = on ? (look.thumbOn.isValid() ? look.thumbOn : QColor(Qt::white))
                      : (look.thumbOff.isValid() ? look.thumbOff : materialOff);
    const bool ring = look.trackOutline && !on;
    if (!isEnabled()) {
        track.setAlphaF(0.4);
        thumb.setAlphaF(0.6);
    }

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF trackRect(2, 4, width() - 4, height() - 8);
    p.setPen(ring ? QPen(thumb, 2) : Qt::NoPen);
    p.setBrush(track);
    // The 2-wide pen is centred on the outline, so an inset of 1 keeps the ring within trackRect.
    const QRectF drawnTrack = ring ? trackRect.adjusted(1, 1, -1, -1) : trackRect;
    p.drawRoundedRect(drawnTrack, drawnTrack.height() / 2, drawnTrack.height() / 2);

    const qreal full = height() - 4;
    const qreal d = ring ? full * 0.6 : full;
    // At 48 x 28, full is 24 and the left edge runs from 2 to 22. With a ring d is 14.4, and the
    // last term adds 4.8 to centre the smaller thumb in the same slot.
    const qreal x = 2 + _position * (width() - 4 - full) + (full - d) / 2;
    p.setBrush(thumb);
    // A white thumb on a light track keeps a faint edge.
    p.setPen(thumb.lightness() > 200 ? QPen(QColor(0, 0, 0, 40), 1) : Qt::NoPen);
    p.drawEllipse(QRectF(x, 2 + (full - d) / 2, d, d));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(active, 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), (height() - 2) / 2.0, (height() - 2) / 2.0);
    }
}
