/*
 * Shows a small banner over a window and takes it away again after a delay, on an upward drag or
 * when the next one arrives. All three ways go through the static hide(), which works on the
 * banner recorded in the shared static state. The banner is a child of the window but in none of
 * its layouts, so it computes its own geometry and watches the window for resizes.
 */
#include "views/notifications/member_notification_banner.h"

#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

// The pointer clears itself when a window is destroyed together with its banner. The flag below
// can then still be true, which is why hide() tests both and current() still returns nullptr.
QPointer<MemberNotificationBanner> MemberNotificationBanner::_currentEntry;
bool MemberNotificationBanner::_isShowing = false;

namespace {
constexpr int sideMargin = 16;
constexpr int topMargin = 8;
// An upward drag step larger than this removes the banner.
constexpr qreal dragThreshold = 5;
} // namespace

void MemberNotificationBanner::showOnlineNotification(QWidget *context, const QString &username,
                                                      std::chrono::milliseconds delay) {
    _showNotification(context, MaterialIcons::icon("person_add", MaterialColors::green.primary(), 24),
                      username + QStringLiteral(" 已上线"), delay);
}

void MemberNotificationBanner::showOfflineNotification(QWidget *context, const QString &username,
                                                       std::chrono::milliseconds delay) {
    _showNotification(context, MaterialIcons::icon("person_remove", MaterialColors::orange.primary(), 24),
                      username + QStringLiteral(" 已离线"), delay);
}

// Without a context nothing is shown. With the default delay, a banner shown at 0 s and replaced
// at 3 s starts two timers: the first removes the second banner at 5 s, and the one due at 8 s
// finds nothing to remove.
void MemberNotificationBanner::_showNotification(QWidget *context, const QIcon &icon, const QString &message,
                                                 std::chrono::milliseconds delay) {
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    if (_isShowing)
        hide();
    auto *banner = new MemberNotificationBanner(window, icon, message);
    // A child added to a window that is already visible stays hidden until it is shown explicitly,
    // and raising it puts it above its siblings.
    banner->show();
    banner->raise();
    _currentEntry = banner;
    _isShowing = true;
    // Not tied to this banner: when it fires it removes whichever banner is on screen then.
    QTimer::singleShot(delay, qApp, [] { hide(); });
}

void MemberNotificationBanner::hide() {
    if (!_currentEntry || !_isShowing)
        return;
    // The shared state is cleared before the widget is touched, so a nested call returns at once.
    // QWidget::hide is named in full below because the static hide() of this class shadows it.
    MemberNotificationBanner *entry = _currentEntry;
    _currentEntry = nullptr;
    _isShowing = false;
    // hide() may run inside the banner's own mouse handler: delete it once that has returned.
    entry->QWidget::hide();
    // The widget exists until the event loop deletes it. Without its name, a search by object name
    // no longer finds it in the meantime.
    entry->setObjectName(QString());
    entry->deleteLater();
}

MemberNotificationBanner *MemberNotificationBanner::current() { return _isShowing ? _currentEntry.data() : nullptr; }

MemberNotificationBanner::MemberNotificationBanner(QWidget *window, const QIcon &icon, const QString &message)
    : QFrame(window), _message(message) {
    setObjectName(QStringLiteral("memberNotificationBanner"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("MemberNotificationBanner { background: white; border-radius: 12px; }"));
    ComponentStyles::setShadow(this, 16, QPointF(0, 3), 70);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto *iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("memberNotificationBannerIcon"));
    iconLabel->setPixmap(icon.pixmap(24, 24));
    iconLabel->setFixedSize(24, 24);
    row->addWidget(iconLabel);
    auto *text = new QLabel(this);
    text->setObjectName(QStringLiteral("memberNotificationBannerText"));
    // Plain text shows a user name as it is, even if it contains characters that QLabel would
    // otherwise take for markup.
    text->setTextFormat(Qt::PlainText);
    text->setText(message);
    text->setStyleSheet(QStringLiteral("color: black; font-size: 14px; font-weight: bold;"));
    text->setWordWrap(true);
    row->addWidget(text, 1);

    window->installEventFilter(this);
    // Placing comes last because the height depends on the finished layout and its wrapped text.
    _place();
}

// A window 800 wide gives a banner 768 wide at x = 16. Below a width of 32 the result would be
// negative and is held at 0. The height follows the wrapped text but is at least that of the size
// hint.
void MemberNotificationBanner::_place() {
    QWidget *window = parentWidget();
    const int width = qMax(0, window->width() - 2 * sideMargin);
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry(sideMargin, topMargin, width, qMax(height, sizeHint().height()));
}

// The filter only watches: it passes the event on to the base class, so the window still handles
// its own resize.
bool MemberNotificationBanner::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QFrame::eventFilter(watched, event);
}

void MemberNotificationBanner::mousePressEvent(QMouseEvent *event) {
    // Global coordinates do not depend on the position of the banner itself.
    _lastDragY = event->globalPosition().y();
    event->accept();
}

void MemberNotificationBanner::mouseMoveEvent(QMouseEvent *event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const qreal y = event->globalPosition().y();
    const qreal step = y - _lastDragY;
    // Each step is measured from the previous move, not from the press. Moves of 3, 3 and 3 pixels
    // upwards do not remove the banner, a single one of 6 does, and exactly 5 is not enough.
    _lastDragY = y;
    // Up is negative. The comparison with the current entry keeps a banner that is already
    // replaced, but not yet deleted, from removing its successor.
    if (step < -dragThreshold && _currentEntry == this)
        hide();
}
