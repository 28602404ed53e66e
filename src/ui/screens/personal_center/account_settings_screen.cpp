/*
 * Builds the account page and runs its requests as coroutines that may still be suspended when the
 * page closes. The constructor lays out the cards, draws the starting state and then starts two
 * independent loads, one for the user line and one for the invite switch. Clicks start further
 * coroutines through detached, and these check a PageGuard after a suspension before they touch
 * the page again. Loading flag, failure text and value together describe the invite setting, and
 * _showInviteSwitch alone turns them into widgets. Signing out and deleting the account both end
 * in _showLoginScreenAlone.
 */
#include "screens/personal_center/account_settings_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/slide_from_left_route.h"
#include "backup/auto_backup_service.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "screens/auth/login_screen.h"
#include "screens/personal_center/password_change_form.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/user_status_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/page_app_bar.h"
#include "widgets/page_frame/settings_page_parts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QColor darkRed(0xC6, 0x28, 0x28);
// Also a marker: _loadUsername compares against it to learn whether a real name was found.
const QString notSignedIn = QStringLiteral("未登录");

// Text for the log lines of signing out. The pointer form of dynamic_cast gives null for other
// exceptions instead of throwing, so these fall through to what().
QString errorText(const std::exception &e) {
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->message;
    return QString::fromUtf8(e.what());
}
} // namespace

// The cards have to be built before the _show methods and the loads at the end, which use the
// label, spinner and row pointers that the cards set.
AccountSettingsScreen::AccountSettingsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("accountSettingsScreen"));
    const ScrollingPage page = buildScrollingPage(this, QStringLiteral("账户"));
    _failureBar = page.failureBar;
    // Retry repeats the invite load only; a user name that could not be loaded raises no failure
    // line.
    connect(_failureBar, &LoadFailureBar::retryRequested, this,
            [this] { detached(_loadInviteSetting(), QStringLiteral("加载设置失败: ")); });
    _deleteButton = new QToolButton(page.appBar);
    _deleteButton->setObjectName(QStringLiteral("deleteAccountButton"));
    _deleteButton->setAutoRaise(true);
    _deleteButton->setToolTip(QStringLiteral("注销账户"));
    _deleteButton->setIcon(appBarIcon("person_remove", 24));
    _deleteButton->setIconSize(QSize(24, 24));
    connect(_deleteButton, &QToolButton::clicked, this,
            [this] { detached(_deleteAccount(), QStringLiteral("注销账户失败: ")); });
    page.appBar->addTrailingWidget(_deleteButton);

    _buildPrivacyCard(page.column);
    _buildSecurityCard(page.column);
    _logoutButton = new QPushButton(QStringLiteral("退出登录"), page.content);
    _logoutButton->setObjectName(QStringLiteral("logoutButton"));
    _logoutButton->setFixedHeight(50);
    _logoutButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #FFEBEE; color: %1; border: none; "
                                                "border-radius: 8px; font-size: 15px; }"
                                                "QPushButton:disabled { color: #BDBDBD; }")
                                     .arg(darkRed.name()));
    connect(_logoutButton, &QPushButton::clicked, this, [this] { detached(_logout(), QStringLiteral("退出登录时出错: ")); });
    page.column->addWidget(_logoutButton);
    page.column->addStretch(1);

    // Draws "未登录" and the spinner first. A QCoro task runs from the call up to its first
    // suspension, so a load can reach the widgets before this constructor returns.
    _showUserLine();
    _showInviteSwitch();
    detached(_loadUsername(), QStringLiteral("加载用户信息失败: "));
    detached(_loadInviteSetting(), QStringLiteral("加载设置失败: "));
}

QWidget *AccountSettingsScreen::_buildPrivacyCard(QVBoxLayout *column) {
    QFrame *card = addCard(column, QStringLiteral("隐私"));
    card->setObjectName(QStringLiteral("privacyCard"));
    // Spinner and row share the card, and _showInviteSwitch keeps exactly one of them visible.
    _inviteSpinner = new BusySpinner(palette().color(QPalette::Highlight), 24, card);
    _inviteSpinner->setObjectName(QStringLiteral("inviteSpinner"));
    card->layout()->addWidget(_inviteSpinner);
    card->layout()->setAlignment(_inviteSpinner, Qt::AlignHCenter);
    _inviteRow = new SwitchRow(QIcon(), QStringLiteral("允许被邀请加入 Workspace"), QString(), card);
    _inviteRow->setObjectName(QStringLiteral("inviteRow"));
    _inviteRow->toggle()->setObjectName(QStringLiteral("inviteSwitch"));
    // clicked, not toggled: setChecked in _showInviteSwitch emits toggled as well, so listening to
    // that would send an update each time a loaded value is shown.
    connect(_inviteRow->toggle(), &QAbstractButton::clicked, this,
            [this](bool on) { detached(_updateAllowWorkspaceInvite(on), QStringLiteral("更新设置失败: ")); });
    card->layout()->addWidget(_inviteRow);
    return card;
}

QWidget *AccountSettingsScreen::_buildSecurityCard(QVBoxLayout *column) {
    QFrame *card = addCard(column, QStringLiteral("安全"));
    card->setObjectName(QStringLiteral("securityCard"));
    _userLine = new QLabel(card);
    _userLine->setObjectName(QStringLiteral("userLine"));
    _userLine->setTextFormat(Qt::RichText);
    card->layout()->addWidget(_userLine);
    _passwordForm = new PasswordChangeForm(this, card);
    card->layout()->addWidget(_passwordForm);
    return card;
}

// "当前用户  " then the name in the primary colour and, when known, " (ID: n)" with the id in blue.
void AccountSettingsScreen::_showUserLine() {
    const QString primary = palette().color(QPalette::Highlight).name();
    // The label renders rich text, so the name is escaped: "a<b" becomes "a&lt;b" instead of
    // opening a tag. Both values go into one arg call, which replaces them in a single pass; a
    // name containing "%1" therefore stays as typed.
    QString html = QStringLiteral("<span style=\"font-size:14px; font-weight:bold; color:black;\">当前用户&nbsp;&nbsp;"
                                  "<span style=\"color:%1;\">%2</span>")
                       .arg(primary, _username.value_or(notSignedIn).toHtmlEscaped());
    // Appended while the outer span is still open, so the id keeps its size and weight; the span
    // is closed below whether or not there is an id.
    if (_currentUserId)
        html += QStringLiteral(" (<span style=\"color:#1E88E5;\">ID: %1</span>)").arg(*_currentUserId);
    html += QStringLiteral("</span>");
    _userLine->setText(html);
}

// Has to be called after a change to the loading flag, the failure or the value, as nothing else
// brings the widgets in line with them.
void AccountSettingsScreen::_showInviteSwitch() {
    _inviteSpinner->setVisible(_isLoadingInviteSetting);
    _inviteRow->setVisible(!_isLoadingInviteSetting);
    // A setting that could not be read shows no value and takes no input: the failure line
    // above says why, and "重试" reads it again.
    const bool known = !_inviteLoadFailure;
    _inviteRow->toggle()->setEnabled(known);
    // A value from an earlier load is not shown after a failed one: with true stored and a failure
    // set, the switch is off and disabled and the icon is the grey one.
    _inviteRow->toggle()->setChecked(known && _allowWorkspaceInvite);
    _inviteRow->subtitleLabel()->setText(!known ? QStringLiteral("未能读取此设置")
                                         : _allowWorkspaceInvite ? QStringLiteral("其他用户可以邀请您加入他们的 Workspace")
                                                                 : QStringLiteral("其他用户无法邀请您加入 Workspace"));
    _inviteRow->setIcon(known && _allowWorkspaceInvite
                            ? MaterialIcons::icon("group_add", palette().color(QPalette::Highlight), 24)
                            : MaterialIcons::icon("group_off", QColor(0x9E, 0x9E, 0x9E), 24));
    _failureBar->showFailureOrHide(_inviteLoadFailure);
}

// Collects name and id in locals and stores them only once the page is known to be there. The name
// from getCurrentUsername comes first, then the cached user info, and getCurrentUser is awaited
// only when the cache gave no id. An exception ends the search without a message, and the line is
// drawn with what was found until then.
QCoro::Task<> AccountSettingsScreen::_loadUsername() {
    const PageGuard self(this);
    AuthService &auth = AuthService::instance();
    QString name = auth.getCurrentUsername().value_or(notSignedIn);
    std::optional<qint64> id;
    const auto adopt = [&name, &id](const UserInfo &user) {
        id = user.id;
        if (name == notSignedIn && !user.username.isEmpty())
            name = user.username;
    };
    try {
        if (const std::optional<UserInfo> cached = auth.getCachedUserInfo())
            adopt(*cached);
        if (!id)
            adopt(co_await auth.getCurrentUser());
    } catch (const std::exception &) {
        // The page shows what it has.
    }
    if (!self)
        co_return;
    _username = name;
    _currentUserId = id;
    _showUserLine();
}

// Serves the first load, the retry and the rereading after an update of unknown outcome. In the
// last case no failure is set, so the row stays visible, without the spinner, until the answer
// comes.
QCoro::Task<> AccountSettingsScreen::_loadInviteSetting() {
    const PageGuard self(this);
    // The copy lives in the coroutine's frame and keeps the repository alive for the request even
    // if the screen, and its own pointer with it, is destroyed meanwhile.
    const auto repository = _settingsRepository;
    if (_inviteLoadFailure) {
        // Again after a failure: the spinner shows while it reads.
        _inviteLoadFailure.reset();
        _isLoadingInviteSetting = true;
        _showInviteSwitch();
    }
    std::optional<QString> failure;
    try {
        const UserSettings settings = co_await repository->getUserSettings();
        if (!self)
            co_return;
        _allowWorkspaceInvite = settings.allow_workspace_invite;
    } catch (const std::exception &e) {
        // The value keeps its earlier content here; the failure stored below is what stops it from
        // being shown.
        failure = QStringLiteral("加载设置失败: ") + failureMessage(e);
    }
    if (!self)
        co_return;
    // Assigned on success too, where it is empty and so hides the failure line. Failure and
    // loading flag are both set before the redraw, which reads them together.
    _inviteLoadFailure = failure;
    _isLoadingInviteSetting = false;
    _showInviteSwitch();
}

// Shows the new value at once and sends it afterwards. An ApiError with a known outcome means the
// change was not made, so the old value returns; with an unknown outcome the setting is read again
// instead of guessed.
QCoro::Task<> AccountSettingsScreen::_updateAllowWorkspaceInvite(bool value) {
    const PageGuard self(this);
    _allowWorkspaceInvite = value;
    _showInviteSwitch();
    const auto repository = _settingsRepository;
    UserSettingsUpdate update;
    update.allow_workspace_invite = value;
    bool unknown = false; // reloaded below: no co_await inside a handler
    try {
        co_await repository->updateUserSettings(update);
        if (self)
            showSuccessSnackBar(this, value ? QStringLiteral("已开启被邀请功能") : QStringLiteral("已关闭被邀请功能"));
    } catch (const ApiError &e) {
        if (!self)
            co_return;
        showErrorSnackBar(this, writeFailureText(QStringLiteral("更新设置失败: "), e));
        unknown = e.isOutcomeUnknown();
        if (!unknown) {
            // Undoes the early change: after a click that asked for true, the value goes back to
            // false.
            _allowWorkspaceInvite = !value;
            _showInviteSwitch();
        }
    }
    // The switch then shows what the server holds, whichever way the change went.
    if (unknown && self)
        co_await _loadInviteSetting();
}

// Asks first, then runs the steps of signing out. Whatever fails in them is logged and does not
// keep the user on this page.
QCoro::Task<> AccountSettingsScreen::_logout() {
    // The disabled button marks a sign-out already confirmed. It is not enabled again, since each
    // way on from there leads to the sign-in screen.
    if (!_logoutButton->isEnabled())
        co_return;
    const PageGuard self(this);
    auto *dialog = new ChoiceDialog(this, true, QStringLiteral("确认退出"), QStringLiteral("确定要退出登录吗？"));
    dialog->setObjectName(QStringLiteral("logoutDialog"));
    const DialogButtonRow buttons = dialog->setQuestionButtons(QStringLiteral("退出"), ComponentStyles::brand().error, true);
    connect(buttons.left, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await showAndTake(dialog, [](ChoiceDialog &d) { return d.result(); });
    // Until here nothing has changed, so cancelling, or a page that closed under the dialog, needs
    // no undoing.
    if (result != QDialog::Accepted || !self)
        co_return;
    _logoutButton->setEnabled(false);
    bool failed = false;
    try {
        co_await _signOutSteps();
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("退出登录时出错: ") + errorText(e);
        failed = true;
    }
    // The flag carries the failure out of the handler, where co_await is not allowed. If resolving
    // the workspace key throws, for example, backup and heartbeat steps are skipped, but logout is
    // still called here.
    if (failed) {
        // The sign-in is cleared whatever went wrong before.
        try {
            co_await AuthService::instance().logout();
        } catch (const std::exception &e) {
            qInfo().noquote() << QStringLiteral("清除 Token 时出错: ") + errorText(e);
        }
    }
    if (self)
        _showLoginScreenAlone();
}

// One after the other: the exit backup is written before the last heartbeat, and the sign-in is
// cleared only after both.
QCoro::Task<> AccountSettingsScreen::_signOutSteps() {
    ApiService &api = ApiService::instance();
    AutoBackupService &backup = AutoBackupService::instance();
    // Resolved before anything is stopped or cleared, and handed on even when it is empty.
    const std::optional<WorkspaceKey> left = co_await api.resolveCurrentWorkspaceKey();
    co_await backup.backupOnWorkspaceExitIfNeeded(left);
    UserStatusService &status = UserStatusService::instance();
    // Only a failed heartbeat is passed over here. An exception from another step skips the steps
    // after it and reaches _logout, which then calls logout itself.
    try {
        co_await status.updateHeartbeat(false);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("发送最后心跳失败: ") + errorText(e);
    }
    status.stopHeartbeat();
    co_await backup.stopAutoBackup();
    co_await AuthService::instance().logout();
}

// Without a navigator above the page nothing happens, and no LoginScreen is created. Callers make
// this their last step, as the page itself is among the routes taken off.
void AccountSettingsScreen::_showLoginScreenAlone() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushAndRemoveAll(buildSlideFromLeftRoute(new LoginScreen()));
}

// Runs in two stages: a dialog that does the deleting itself while it is open, then, only after
// success, a second one that reports it and leads to the sign-in screen.
QCoro::Task<> AccountSettingsScreen::_deleteAccount() {
    const PageGuard self(this);
    auto *dialog = new ChoiceDialog(this, true, QStringLiteral("注销账户"));
    dialog->setObjectName(QStringLiteral("deleteAccountDialog"));
    dialog->titleLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(darkRed.name()));
    auto *warning = new QLabel(QStringLiteral("警告：此操作不可恢复！"), dialog);
    warning->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(darkRed.name()));
    dialog->contentLayout()->addWidget(warning);
    for (const char *line : {"注销账户将永久删除：", "• 您的账户信息", "• 所有 Workspace 及其数据",
                             "• 所有业务数据（产品、销售、采购等）", "• 用户设置和配置", "请输入您的密码以确认注销："})
        dialog->contentLayout()->addWidget(new QLabel(QString::fromUtf8(line), dialog));
    auto *caption = new QLabel(QStringLiteral("密码"), dialog);
    dialog->contentLayout()->addWidget(caption);
    auto *password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("deletePassword"));
    password->setPlaceholderText(QStringLiteral("请输入您的密码"));
    password->setEchoMode(QLineEdit::Password);
    password->setMinimumHeight(40);
    ComponentStyles::setRole(password, "outlinedField");
    caption->setBuddy(password);
    dialog->contentLayout()->addWidget(password);
    const DialogButtonRow buttons = dialog->setQuestionButtons(QStringLiteral("确认注销"), darkRed);
    QPushButton *confirm = buttons.left;
    // The password is typed first: the field, not "取消", has the focus when the dialog opens.
    dialog->setInitialFocus(password);
    // The dialog deletes before it closes, and stays open with the password when that fails.
    const std::function<QCoro::Task<bool>()> remove = [this, password]() -> QCoro::Task<bool> {
        // A guard of its own, because this runs while the outer coroutine is still waiting for the
        // dialog.
        const PageGuard guard(this);
        // Copied before the first suspension, so the field is not read again once the request is
        // under way.
        const QString typed = password->text();
        setEnabledKeepingFocus(_deleteButton, false);
        // Held weakly, as the progress dialog may be destroyed before the request ends.
        QPointer<ProgressDialog> progress = showProgressDialog(this, QStringLiteral("正在注销账户..."));
        progress->setObjectName(QStringLiteral("deleteProgressDialog"));
        std::optional<QString> failure;
        try {
            // When this throws, the two stops below are skipped: the heartbeat and the automatic
            // backup go on for an account that still exists.
            co_await AuthService::instance().deleteAccount(typed);
            // Nothing of the account's periodic work may reach the server after this.
            UserStatusService::instance().stopHeartbeat();
            co_await AutoBackupService::instance().stopAutoBackup();
        } catch (const ApiError &e) {
            failure = writeFailureText(QStringLiteral("注销账户失败: "), e);
        } catch (const std::exception &e) {
            // Caught here too: the dialog waits for this answer.
            failure = QStringLiteral("注销账户失败: ") + failureTextForm(e);
        }
        if (progress)
            progress->accept();
        // True lets the dialog close. That is also the answer when the page has gone, even after a
        // failure, since there is no page left to show the message on; the outer coroutine then
        // stops at its own check.
        if (!guard || !failure)
            co_return true;
        setEnabledKeepingFocus(_deleteButton, true);
        showErrorSnackBar(this, *failure);
        co_return false;
    };
    dialog->setSave(buttons, remove, QStringLiteral("注销中..."));
    // The slot belongs to the dialog, so the screen has to be checked separately before a message
    // is shown on it.
    QPointer<AccountSettingsScreen> screen(this);
    // An empty password does not start the deletion. The button says so, while Enter in the field,
    // below, does nothing.
    connect(confirm, &QPushButton::clicked, dialog, [dialog, password, screen] {
        if (!password->text().isEmpty())
            dialog->acceptThroughSave();
        else if (screen)
            showErrorSnackBar(screen, QStringLiteral("请输入密码"));
    });
    connect(password, &QLineEdit::returnPressed, dialog, [dialog, password] {
        if (!password->text().isEmpty())
            dialog->acceptThroughSave();
    });
    // Accepted comes only after remove has answered true; cancelling gives another result and ends
    // here with the account untouched.
    const bool deleted = co_await showAndTake(dialog, [](ChoiceDialog &d) { return d.result() == QDialog::Accepted; });
    if (!deleted || !self)
        co_return;
    auto *done = new ChoiceDialog(this, false, QStringLiteral("账户已注销"), QStringLiteral("您的账户已成功注销，所有数据已删除。"));
    done->setObjectName(QStringLiteral("accountDeletedDialog"));
    done->addChoice(QStringLiteral("确定"), QDialog::Accepted, QStringLiteral("okButton"));
    const int closed = co_await showAndTake(done, [](ChoiceDialog &d) { return d.result(); });
    // Only "确定" carries Accepted and leads to the sign-in screen.
    if (closed == QDialog::Accepted && self)
        _showLoginScreenAlone();
}
