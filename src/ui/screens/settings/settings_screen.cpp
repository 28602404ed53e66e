/*
 * Runs a settings page whose three presence switches are tied together by their row number. A
 * click goes to _autoSaveSettings, which stores the value and has _saveSettings send it; when that
 * returns false, _loadSystemSettings reads the server's values and _showSwitches puts them back on
 * the rows. The requests are coroutines started with `detached`, so the page may be closed while
 * one is waiting. For that reason they test a PageGuard after the wait before they touch the page
 * again.
 */
#include "screens/settings/settings_screen.h"

#include "app/page_guard.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "screens/personal_center/password_change_form.h"
#include "services/auth_service.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/settings_page_parts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// `name` becomes the row's object name, and with "Switch" appended the toggle's, for example
// "notifyDeviceOnlineSwitch". It is read as Latin-1 and must stay ASCII; title and subtitle are
// read as UTF-8.
struct SwitchSpec {
    const char *name;
    const char *title;
    const char *subtitle;
};
// The order is a contract: the icons in the constructor and the arrays in _showSwitches,
// _autoSaveSettings and _saveSettings use the same index. Moving or adding an entry means changing
// them all, and the loop's bound of 3.
const SwitchSpec switches[] = {
    {"showOnlineDevices", "显示在线设备提示", "在主界面显示该账号的在线设备数量"},
    {"notifyDeviceOnline", "设备上线通知", "当有新设备登录时显示通知"},
    {"notifyDeviceOffline", "设备下线通知", "当有设备离线时显示通知"},
};
} // namespace

SettingsScreen::SettingsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsScreen"));
    const ScrollingPage page = buildScrollingPage(this, QStringLiteral("账户设置"));
    _failureBar = page.failureBar;
    connect(_failureBar, &LoadFailureBar::retryRequested, this,
            [this] { detached(_loadSystemSettings(), QStringLiteral("加载设置失败: ")); });
    const QColor primary = palette().color(QPalette::Highlight);

    QFrame *account = addCard(page.column, QStringLiteral("账户设置"));
    _username = AuthService::instance().getCurrentUsername().value_or(QStringLiteral("未登录"));
    _userLine = new QLabel(QStringLiteral("当前用户: ") + _username, account);
    _userLine->setObjectName(QStringLiteral("userLine"));
    _userLine->setTextFormat(Qt::PlainText);
    account->layout()->addWidget(_userLine);
    _passwordForm = new PasswordChangeForm(this, account);
    account->layout()->addWidget(_passwordForm);

    QFrame *presence = addCard(page.column, QStringLiteral("在线设备"));
    const QIcon icons[] = {MaterialIcons::icon("devices", primary, 24), MaterialIcons::icon("person_add", primary, 24),
                           MaterialIcons::icon("person_remove", primary, 24)};
    for (int i = 0; i < 3; ++i) {
        // One divider only, setting the device count apart from the two notification switches.
        if (i == 1)
            presence->layout()->addWidget(makeDivider(presence));
        auto *row = new SwitchRow(icons[i], QString::fromUtf8(switches[i].title), QString::fromUtf8(switches[i].subtitle), presence);
        row->setObjectName(QString::fromLatin1(switches[i].name));
        row->toggle()->setObjectName(QString::fromLatin1(switches[i].name) + QStringLiteral("Switch"));
        // `clicked` is emitted for a user's action but not for setChecked, so _showSwitches can
        // set the toggles without starting a save. Connecting to `toggled` would send loaded
        // values straight back to the server.
        connect(row->toggle(), &QAbstractButton::clicked, this,
                [this, i](bool on) { detached(_autoSaveSettings(i, on), QStringLiteral("保存设置失败: ")); });
        presence->layout()->addWidget(row);
        _rows << row;
    }
    page.column->addStretch(1);
    // Shows the switches disabled at first, since _loaded is still false; the load started next
    // enables them when it succeeds.
    _showSwitches();
    detached(_loadSystemSettings(), QStringLiteral("加载设置失败: "));
}

void SettingsScreen::_showSwitches() {
    const bool values[] = {_showOnlineDevices, _notifyDeviceOnline, _notifyDeviceOffline};
    for (int i = 0; i < _rows.size(); ++i) {
        _rows[i]->toggle()->setChecked(values[i]);
        // Nothing is written before the server's values are known.
        _rows[i]->toggle()->setEnabled(_loaded);
    }
}

// Used for the first load, for a retry and after a failed save. The local copy of the repository
// pointer keeps the repository alive during the request even if the screen is destroyed.
QCoro::Task<> SettingsScreen::_loadSystemSettings() {
    const PageGuard self(this);
    const auto repository = _settingsRepository;
    _failureBar->hide();
    try {
        const UserSettings settings = co_await repository->getUserSettings();
        if (!self)
            co_return;
        _showOnlineDevices = settings.show_online_devices;
        _notifyDeviceOnline = settings.notify_device_online;
        _notifyDeviceOffline = settings.notify_device_offline;
        // Must be set before _showSwitches, which reads it to decide whether the toggles take
        // input.
        _loaded = true;
        _showSwitches();
    } catch (const std::exception &e) {
        // The switches stay off: what they show is not what the server holds.
        if (self)
            _failureBar->showFailure(QStringLiteral("加载设置失败: ") + failureMessage(e));
    }
}

// The member is changed before the request, so the getters report the new value at once; row 1,
// for example, writes _notifyDeviceOnline. If the save fails, the reload overwrites it.
QCoro::Task<> SettingsScreen::_autoSaveSettings(int row, bool value) {
    const PageGuard self(this);
    bool *const fields[] = {&_showOnlineDevices, &_notifyDeviceOnline, &_notifyDeviceOffline};
    *fields[row] = value;
    const bool saved = co_await _saveSettings(row, value);
    if (!saved && self)
        co_await _loadSystemSettings();
}

// Only the field of the clicked row is filled and the other two optionals stay empty: row 2 with
// true sets notify_device_offline alone. An ApiError is reported here and gives false; another
// exception passes through _autoSaveSettings to `detached`.
QCoro::Task<bool> SettingsScreen::_saveSettings(int row, bool value) {
    const PageGuard self(this);
    UserSettingsUpdate update;
    std::optional<bool> *const keys[] = {&update.show_online_devices, &update.notify_device_online, &update.notify_device_offline};
    *keys[row] = value;
    const auto repository = _settingsRepository;
    try {
        co_await repository->updateUserSettings(update);
        co_return true;
    } catch (const ApiError &e) {
        if (self)
            showErrorSnackBar(this, writeFailureText(QStringLiteral("保存设置失败: "), e));
    }
    co_return false;
}
