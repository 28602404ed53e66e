/*
 * Shows the number of online devices as a small pill and lists the devices in a dialog when
 * clicked. UserStatusService delivers users or a failure through callbacks, which store the result
 * in members and call _rebuild to draw from them. NotificationSettingsService decides whether the
 * badge is visible at all, and a listener on it also leads to _rebuild. Since both services can
 * call back late, the handlers check that the badge exists and that its page has not been closed.
 */
#include "screens/personal_center/online_users_badge_widget.h"

#include "app/page_guard.h"
#include "notifications/notification_settings_service.h"
#include "screens/personal_center/online_device_delegate.h"
#include "services/user_status_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

_OnlineUsersBadgeWidget::_OnlineUsersBadgeWidget(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("onlineUsersBadge"));
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 8, 4);
    row->setSpacing(4);
    _icon = new QLabel(this);
    row->addWidget(_icon);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("onlineUsersBadgeText"));
    row->addWidget(_text);
    _arrow = new QLabel(this);
    _arrow->setObjectName(QStringLiteral("onlineUsersBadgeArrow"));
    _arrow->setPixmap(MaterialIcons::icon("arrow_drop_down", Qt::white, 16).pixmap(16, 16));
    row->addWidget(_arrow);

    NotificationSettingsService &settings = NotificationSettingsService::instance();
    detached(_initializeSettings(), QStringLiteral("加载通知设置失败: "));
    _startListening();
    // The returned handle is kept because the destructor needs it to take the listener off again.
    _settingsListener = settings.addListener(this, [this] {
        if (_stillShown())
            _rebuild();
    });
    _rebuild();
}

_OnlineUsersBadgeWidget::~_OnlineUsersBadgeWidget() { NotificationSettingsService::instance().removeListener(_settingsListener); }

// Needed besides the QPointer checks: those notice only a destroyed badge, while a page marked
// closed can still exist as an object.
bool _OnlineUsersBadgeWidget::_stillShown() const {
    // The badge lives inside a page: once the navigator has taken the page off, it is gone.
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (w->property(PageGuard::closedProperty).toBool())
            return false;
    return true;
}

// Returns at once when the settings are already loaded, as the constructor's own _rebuild then
// draws with them. Otherwise the badge is drawn again after loading, if it is still there.
QCoro::Task<> _OnlineUsersBadgeWidget::_initializeSettings() {
    NotificationSettingsService &settings = NotificationSettingsService::instance();
    if (settings.isInitialized())
        co_return;
    const QPointer<_OnlineUsersBadgeWidget> self(this);
    co_await settings.initialize();
    if (self && self->_stillShown())
        self->_rebuild();
}

// The callbacks stay in the service when the badge is destroyed, so they hold a QPointer instead
// of this and then do nothing.
void _OnlineUsersBadgeWidget::_startListening() {
    const QPointer<_OnlineUsersBadgeWidget> self(this);
    const auto update = [self](const QList<OnlineUser> &users, int count) {
        if (self)
            self->_onUpdate(users, count);
    };
    UserStatusService &status = UserStatusService::instance();
    status.onOnlineUsersUpdated = update;
    status.onOnlineUsersFailed = [self](const QString &text) {
        if (self)
            self->_onFailure(text);
    };
    status.startOnlineUsersUpdate(update);
}

// Leaves the failure state as it is, so the badge keeps showing "设备: —" until an answer arrives.
// The lambda captures nothing, which matters because the closure is a temporary that is gone while
// its coroutine may still be suspended.
void _OnlineUsersBadgeWidget::retry() {
    // A failure is told through the service's callback; the console line is the service's.
    detached([]() -> QCoro::Task<> { co_await UserStatusService::instance().getOnlineUsers(); }(),
             QStringLiteral("获取在线用户列表失败: "));
}

// Count and users keep their last values but are not shown, and mouseReleaseEvent opens no dialog
// while a failure is set. The signal goes out for each failure, as the text may differ from the
// one before.
void _OnlineUsersBadgeWidget::_onFailure(const QString &text) {
    if (!_stillShown())
        return;
    _failure = text;
    _isLoading = false;
    _rebuild();
    emit loadFailureChanged();
}

void _OnlineUsersBadgeWidget::_onUpdate(const QList<OnlineUser> &users, int count) {
    if (!_stillShown())
        return;
    _onlineCount = count;
    _onlineUsers = users;
    _isLoading = false;
    // Read before the reset, so that the signal is sent only when a failure has just ended and not
    // on every ordinary update.
    const bool hadFailure = _failure.has_value();
    _failure.reset();
    _rebuild();
    if (hadFailure)
        emit loadFailureChanged();
    // Started after the redraw and not awaited: the new count appears at once, under the settings
    // known so far.
    detached(NotificationSettingsService::instance().reload(), QStringLiteral("刷新通知设置失败: "));
}

// The first state that applies wins: switched off, loading, failed, then the count. While switched
// off only hide() runs; the look is brought up to date by the next call that finds the badge
// switched on.
void _OnlineUsersBadgeWidget::_rebuild() {
    if (!NotificationSettingsService::instance().showOnlineDevices()) {
        hide();
        return;
    }
    const QColor primary = palette().color(QPalette::Highlight);
    if (_isLoading) {
        setStyleSheet(QStringLiteral("#onlineUsersBadge { background: #EEEEEE; border-radius: 12px; } QLabel { color: #757575; font-size: 12px; }"));
        _icon->setPixmap(MaterialIcons::icon("refresh", QColor(0x75, 0x75, 0x75), 14).pixmap(14, 14));
        _text->setText(QStringLiteral("加载中..."));
        _arrow->hide();
    } else if (_failure) {
        // No count is known: the page's failure line says why.
        setStyleSheet(QStringLiteral("#onlineUsersBadge { background: #EEEEEE; border-radius: 12px; } QLabel { color: #757575; font-size: 12px; }"));
        _icon->setPixmap(MaterialIcons::icon("devices", QColor(0x75, 0x75, 0x75), 16).pixmap(16, 16));
        _text->setText(QStringLiteral("设备: —"));
        _arrow->hide();
    } else {
        setStyleSheet(QStringLiteral("#onlineUsersBadge { background: %1; border-radius: 12px; } QLabel { color: white; font-size: 12px; }")
                          .arg(primary.name()));
        _icon->setPixmap(MaterialIcons::icon("devices", Qt::white, 16).pixmap(16, 16));
        _text->setText(QStringLiteral("设备: %1").arg(_onlineCount));
        // With a count of 0 the arrow goes, but a click still opens the dialog, which then shows
        // its empty notice if the list is empty too.
        _arrow->setVisible(_onlineCount > 0);
    }
    show();
    // The texts differ in width, so the badge is fitted again after each change.
    adjustSize();
}

// Acts on release inside the badge, so dragging off it before letting go cancels the click.
void _OnlineUsersBadgeWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !_failure && !_isLoading)
        showOnlineUsersDialog();
    QFrame::mouseReleaseEvent(event);
}

// A device named "Pixel" on "Android" without an action gets the title "Pixel", the lines
// "Android" and "在线", and the phone icon. Without a name the platform moves up to the title and is
// not repeated below, leaving one line.
_OnlineUsersBadgeWidget::DeviceRow _OnlineUsersBadgeWidget::deviceRow(const OnlineUser &device) {
    const QString platform = device.platform.value_or(QStringLiteral("未知平台"));
    const QString name = device.deviceName.value_or(QString());
    DeviceRow row;
    row.title = name.isEmpty() ? platform : name;
    if (!name.isEmpty())
        row.subtitle << platform;
    row.subtitle << device.currentAction.value_or(QStringLiteral("在线"));
    // Kept apart from the display text, so a missing platform is an empty string here and gets the
    // general icon. The comparison is exact: "android" in lower case would get that icon too.
    const QString p = device.platform.value_or(QString());
    if (p == QLatin1String("Android") || p == QLatin1String("iOS"))
        row.icon = DeviceIcon::phone;
    else if (p == QLatin1String("macOS") || p == QLatin1String("Windows") || p == QLatin1String("Linux"))
        row.icon = DeviceIcon::computer;
    else
        row.icon = DeviceIcon::devices;
    return row;
}

// Shows the users and count held at this moment; later updates do not change an open dialog. It
// deletes itself on closing, so the caller must not keep the returned pointer beyond that.
QDialog *_OnlineUsersBadgeWidget::showOnlineUsersDialog() {
    // Laid over the window like every other dialog of the application: a card on a dimmed
    // window, closed by its button or a press outside.
    auto *dialog = new OverlayDialog(this, true);
    dialog->setObjectName(QStringLiteral("onlineDevicesDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("在线设备"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("在线设备 (%1)").arg(_onlineCount), dialog);
    title->setObjectName(QStringLiteral("onlineDevicesTitle"));
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);
    if (_onlineUsers.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("暂无在线设备"), dialog);
        none->setObjectName(QStringLiteral("noOnlineDevices"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: #9E9E9E; padding: 24px;"));
        layout->addWidget(none);
    } else {
        const QColor primary = palette().color(QPalette::Highlight);
        auto *model = new QStandardItemModel(dialog);
        for (const OnlineUser &device : _onlineUsers) {
            const DeviceRow row = deviceRow(device);
            const QIcon icon = row.icon == DeviceIcon::phone      ? MaterialIcons::icon("smartphone", primary, 24)
                               : row.icon == DeviceIcon::computer ? MaterialIcons::icon("computer", primary, 24)
                                                                  : MaterialIcons::icon("devices", primary, 24);
            auto *item = new QStandardItem(icon, row.title + QLatin1Char('\n') + row.subtitle.join(QLatin1Char('\n')));
            item->setData(row.title, OnlineDeviceDelegate::TitleRole);
            // Lies between TitleRole and SubtitleRole, which is Qt::UserRole + 2, so the three
            // values do not overwrite each other. The delegate does not read it.
            item->setData(int(row.icon), Qt::UserRole + 1);
            item->setData(row.subtitle, OnlineDeviceDelegate::SubtitleRole);
            item->setEditable(false);
            model->appendRow(item);
        }
        auto *list = new QListView(dialog);
        list->setObjectName(QStringLiteral("onlineDevicesList"));
        list->setFrameShape(QFrame::NoFrame);
        list->setModel(model);
        // The list is given as parent because setItemDelegate does not take ownership.
        list->setItemDelegate(new OnlineDeviceDelegate(primary, list));
        list->setSpacing(2);
        list->setMinimumWidth(300);
        // As tall as its rows, up to a screenful: no blank under a short list.
        int rows = 0;
        // Model, delegate and spacing must be set by now, since the row heights come from them.
        // Three rows of 72 give 3 * (72 + 4) = 228 pixels; five would give 380, so the list stops
        // at 360 and scrolls.
        for (int row = 0; row < model->rowCount(); ++row)
            rows += list->sizeHintForRow(row) + 2 * list->spacing();
        list->setFixedHeight(qMin(rows + 2 * list->frameWidth(), 360));
        layout->addWidget(list, 1);
    }
    auto *close = new QPushButton(QStringLiteral("关闭"), dialog);
    close->setObjectName(QStringLiteral("closeOnlineDevices"));
    close->setFlat(true);
    close->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog->showOverWindow();
    return dialog;
}
