#include "widgets/fields/toggle_switch.h"

#include "models/app_style.h"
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
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, [this] {
        updateGeometry();
        update();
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

namespace {
// Cupertino's switch is the iOS one: a wider pill with the thumb inside it.
bool iosLook() { return AppStyleService::instance().currentStyle() == AppStyle::cupertino; }
} // namespace

// The iOS pill is 51 by 31, with room around it for the focus ring.
QSize ToggleSwitch::sizeHint() const { return iosLook() ? QSize(57, 37) : QSize(48, 28); }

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
    if (iosLook()) {
        // The track fills the switch; the white thumb sits 2 inside it, lifted by a soft shadow.
        const QRectF pill = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(Qt::NoPen);
        p.setBrush(track);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const qreal d = pill.height() - 4;
        const qreal x = pill.left() + 2 + _position * (pill.width() - 4 - d);
        const QRectF knob(x, pill.top() + 2, d, d);
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawEllipse(knob.translated(0, 1.5));
        p.setBrush(thumb);
        p.setPen(QPen(QColor(0, 0, 0, 20), 0.5));
        p.drawEllipse(knob);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(active, 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), (height() - 2) / 2.0, (height() - 2) / 2.0);
        }
        return;
    }
    const QRectF trackRect(2, 4, width() - 4, height() - 8);
    p.setPen(ring ? QPen(thumb, 2) : Qt::NoPen);
    p.setBrush(track);
    const QRectF drawnTrack = ring ? trackRect.adjusted(1, 1, -1, -1) : trackRect;
    p.drawRoundedRect(drawnTrack, drawnTrack.height() / 2, drawnTrack.height() / 2);

    const qreal full = height() - 4;
    const qreal d = ring ? full * 0.6 : full;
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
