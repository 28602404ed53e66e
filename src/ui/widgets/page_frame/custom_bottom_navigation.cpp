/*
 * Shows a row of round icon items and turns clicks and keys into an index handed to one callback.
 * Mouse releases are handled by the bar, which works out the item from the position, while a
 * focused item activates itself from the keyboard. Neither route changes the selection: that
 * happens in `setCurrentIndex`, after which an item whose state changed fades by animating one
 * level that drives both its circle and its icon colour. Items and their views are kept in two
 * lists that share their indexes.
 */
#include "widgets/page_frame/custom_bottom_navigation.h"

#include "styling/component_styles.h"
#include "widgets/count_badge.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kCircle = 48;
constexpr int kIcon = 24;
const QColor kUnselectedIcon(0x1C, 0x1B, 0x1F);
} // namespace

// The icon in its circular highlight, which fades between the two looks over 300 ms.
class CustomBottomNavigation::ItemView : public QWidget {
public:
    // The level starts at its final value while `_selected` stays empty, so the first
    // `setSelected` with the same state has nothing visible to fade.
    ItemView(const QIcon &icon, bool selected, std::function<void()> activate, QWidget *parent)
        : QWidget(parent), _icon(icon), _level(selected ? 1.0 : 0.0), _activate(std::move(activate)) {
        // 60 by 52 leaves 6 beside the 48 circle and 2 above and below it. The focus ring needs
        // those 2: it is moved out by 1 and half of its 2-wide pen lies beyond that.
        setFixedSize(kCircle + 12, kCircle + 4);
        // Taps go to the bar, which cuts it into slices; the keyboard reaches each item itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::TabFocus);
        _animation = new QVariantAnimation(this);
        _animation->setDuration(300);
        _animation->setEasingCurve(QEasingCurve::InOutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _level = v.toReal();
            update();
        });
        badge = new CountBadge(999, this);
    }

    void setSelected(bool selected) {
        const qreal target = selected ? 1.0 : 0.0;
        // Setting the same state again must not restart a running fade.
        if (_selected.has_value() && *_selected == selected)
            return;
        _selected = selected;
        _animation->stop();
        // Starts from the level now on screen, so a change of mind in mid-fade doesn't jump: an
        // item deselected at 0.4 goes from 0.4 to 0.
        _animation->setStartValue(_level);
        _animation->setEndValue(target);
        _animation->start();
    }
    void setBadgeCount(int count) {
        badge->setCount(count);
        // Keeps the badge's right edge at 58 of the item's 60 (30 + 24 + 4), so a wider badge
        // grows to the left: one 20 wide starts at 38.
        badge->move(width() / 2 + kCircle / 2 - badge->width() + 4, 0);
    }
    bool selected() const { return _selected.value_or(false); }

    CountBadge *badge;

protected:
    // Enter or Space chooses the item; Left and Right go to its neighbours.
    void keyPressEvent(QKeyEvent *event) override {
        // The keypad flag is let through because the keypad's Enter carries it; other modified
        // keys are left to the base class.
        if (event->modifiers() & ~Qt::KeypadModifier)
            return QWidget::keyPressEvent(event);
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (_activate)
                _activate();
            return;
        case Qt::Key_Left:
            // Follows the window's tab order, so from the first item the focus can leave the bar.
            focusPreviousChild();
            return;
        case Qt::Key_Right:
            focusNextChild();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent *event) override {
        QWidget::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent *event) override {
        QWidget::focusOutEvent(event);
        update();
    }

    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::Highlight);
        const QRectF circle((width() - kCircle) / 2.0, (height() - kCircle) / 2.0, kCircle, kCircle);
        QColor fill = primary;
        // At level 0 the circle is fully transparent and only the icon shows.
        fill.setAlphaF(_level);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        if (hasFocus()) {
            // The keyboard's focus: a ring around the circle, in the primary colour darkened.
            p.setPen(QPen(primary.darker(150), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle.adjusted(-1, -1, 1, 1));
        }
        const QRect iconRect(circle.center().toPoint() - QPoint(kIcon / 2, kIcon / 2), QSize(kIcon, kIcon));
        // The icon is drawn as a mask in the colour between dark grey and white.
        const auto mix = [](int a, int b, qreal t) { return int(std::lround(a + (b - a) * t)); };
        // Halfway, at level 0.5, the red part is 28 + 227 × 0.5 = 141.5, rounded to 142.
        const QColor colour(mix(kUnselectedIcon.red(), 255, _level), mix(kUnselectedIcon.green(), 255, _level),
                            mix(kUnselectedIcon.blue(), 255, _level));
        QPixmap mask = _icon.pixmap(kIcon, kIcon);
        QPainter tint(&mask);
        // SourceIn keeps the pixmap's transparency and replaces its colour, so only the icon's
        // shape is tinted.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), colour);
        tint.end();
        p.drawPixmap(iconRect, mask);
    }

private:
    QIcon _icon;
    // 0 is the unselected look, 1 the selected one; values between occur during a fade.
    qreal _level;
    // The state being faded to, which `_level` may not have reached yet; empty until the first
    // `setSelected`.
    std::optional<bool> _selected;
    QVariantAnimation *_animation;
    std::function<void()> _activate;
};

CustomBottomNavigation::CustomBottomNavigation(int currentIndex, std::function<void(int)> onTap,
                                               QList<CustomBottomNavigationItem> items, QWidget *parent)
    : QFrame(parent), _currentIndex(currentIndex), _onTap(std::move(onTap)), _items(std::move(items)) {
    setObjectName(QStringLiteral("customBottomNavigation"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#customBottomNavigation { background-color: white; }"));
    ComponentStyles::setShadow(this, 10, QPointF(0, -2), 25);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(60, 20, 60, 20);
    for (int i = 0; i < _items.size(); ++i) {
        // Stretches go only between items, so the first and last stay at the side margins.
        if (i > 0)
            row->addStretch(1);
        auto *view = new ItemView(_items[i].icon, i == _currentIndex, [this, i] {
            if (_onTap)
                _onTap(i);
        }, this);
        view->setObjectName(QStringLiteral("navItem%1").arg(i));
        row->addWidget(view);
        _views << view;
        view->setSelected(i == _currentIndex);
        view->setBadgeCount(_items[i].badgeCount);
    }
}

// Doesn't call `_onTap`, so the tap handler can call it without a loop. An index that matches no
// item deselects them all.
void CustomBottomNavigation::setCurrentIndex(int index) {
    _currentIndex = index;
    for (int i = 0; i < _views.size(); ++i)
        _views[i]->setSelected(i == index);
}

void CustomBottomNavigation::setBadgeCount(int index, int count) {
    // One check serves both lists, which the constructor fills to the same length.
    if (index < 0 || index >= _views.size())
        return;
    _items[index].badgeCount = count;
    _views[index]->setBadgeCount(count);
}

// `value` gives null for an index out of range, so such an index returns null instead of failing.
CountBadge *CustomBottomNavigation::badge(int index) const { return _views.value(index) ? _views[index]->badge : nullptr; }

int CustomBottomNavigation::calculateTappedIndex(int itemCount, double x, double width) {
    // Fewer than two items leave nothing to choose between, and a zero width would make the slice
    // width zero.
    if (itemCount < 2 || width <= 0)
        return 0;
    const int index = int(std::floor(x / (width / itemCount)));
    // With 4 items on a width of 400, x = 250 gives 2. The clamp catches the ends: x = 400 would
    // give 4 and becomes 3, and a release dragged off the left edge becomes 0.
    return std::clamp(index, 0, itemCount - 1);
}

void CustomBottomNavigation::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return QFrame::mouseReleaseEvent(event);
    const int index = calculateTappedIndex(_items.size(), event->position().x(), width());
    if (_onTap)
        _onTap(index);
}
