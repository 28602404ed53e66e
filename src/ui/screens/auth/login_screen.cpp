/*
 * Builds the sign-in and registration form, finds out whether a server address answers, and leads
 * a signed-in user on to "/home". A zero timer starts the address probe and the automatic sign-in
 * side by side once the constructor is done. Both are coroutines that may outlive the screen, so
 * they look at a PageGuard after waiting. Sign-in and registration share one path: runScreenAction
 * with the options of _actionOptions, then _enterAs. The status line is drawn from _checking and
 * _connected, and _probeGeneration settles whose word counts when a probe and a later request
 * overlap.
 */
#include "screens/auth/login_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "app/startup.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar.h"
#include "feedback/snack_bar_extension.h"
#include "screens/auth/connection_failed_dialog.h"
#include "screens/auth/update_required_dialog.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "services/server_addresses.h"
#include "services/server_health_check.h"
#include "services/user_status_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "views/server/server_config_dialog.h"
#include "widgets/busy_spinner.h"
#include "widgets/fields/password_visibility_toggle.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/tab_chain.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

// Written by _enterAs with the name as it was typed, read back by _loadLastUsername when no
// automatic sign-in took place.
const QString kLastUsername = QStringLiteral("last_username");
// For sign-in failures alone, whose advice can run to several lines; a failed registration keeps
// the snack bar's own duration.
constexpr std::chrono::milliseconds kFailureSnackDuration{5000};

// The two advice texts replace the error's message in _showLoginFailure; they differ in the first
// line and in the third step.
const QString kTimeoutText = QStringLiteral("连接超时，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确\n3. 网络连接是否正常");
const QString kNetworkText = QStringLiteral("网络连接失败，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确\n3. 防火墙是否阻止连接");

// What follows the network failure's advice: its own cause (no address answering, say), on a
// line of its own. The client's plain network failure is that advice already, and a sign-in
// cut off after it went out is no record anyone need look up.
QString networkCause(const ApiError &error) {
    // An empty result adds nothing to the advice. Any other message comes back behind a line
    // break: "abc" becomes a line "abc" below step 3.
    if (error.isOutcomeUnknown() || error.message == ApiError::network().message || error.message.isEmpty())
        return {};
    return QStringLiteral("\n") + error.message;
}

} // namespace

// Timings{} takes the defaults of the header: 3 s per probed address, 1 s before the dialog, 10 s
// for the dialog's connection test.
LoginScreen::LoginScreen(QWidget *parent) : LoginScreen(Timings{}, parent) {}

// Creates the widgets first, then draws the state into them: the three _refresh calls below use
// widget pointers that are null until _buildCard has run. Nothing that waits is started here; that
// is left to the timer at the end.
LoginScreen::LoginScreen(Timings timings, QWidget *parent) : QWidget(parent), _timings(timings) {
    setObjectName(QStringLiteral("loginScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    ComponentStyles::setRole(this, "whiteSurface");

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // Not a Tab stop of its own: Tab goes through the controls, which the area scrolls to.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content grows with the window, so that the stretches above and below the form can centre
    // it; in a window too low for the form the area scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    ComponentStyles::setRole(scroll, "whiteSurface");
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("content"));
    ComponentStyles::setRole(content, "whiteSurface");
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch(1);
    column->addWidget(_buildHeader(), 0, Qt::AlignHCenter);
    column->addWidget(_buildCard(), 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    _footer = new FooterWidget(this);
    outer->addWidget(_footer);

    // In no layout: it floats over the page as a direct child of the screen, and resizeEvent puts
    // it in its place.
    _serverButton = new QToolButton(this);
    _serverButton->setObjectName(QStringLiteral("serverConfigButton"));
    _serverButton->setToolTip(QStringLiteral("服务器配置"));
    _serverButton->setCursor(Qt::PointingHandCursor);
    _serverButton->setFixedSize(56, 56);
    _serverButton->setIcon(MaterialIcons::icon("dns", ComponentStyles::brand().accent, 26));
    _serverButton->setIconSize(QSize(26, 26));
    ComponentStyles::setRole(_serverButton, "floatingButton");
    ComponentStyles::setShadow(_serverButton, 12, QPointF(0, 3), 70);
    connect(_serverButton, &QToolButton::clicked, this, [this] { _openServerConfig(); });
    // A message at the bottom of the window ends beside the button instead of covering it.
    SnackBar::keepClear(_serverButton);

    // The order is the one seen on the page. It can be set only here, since it needs the fields of
    // _buildCard as well as the server button.
    setTabChain({_signInTab, _registerTab, _username, _password, _passwordToggle, _confirm, _confirmToggle, _actionButton,
                 _statusHelp, _serverButton});

    // The style can change while the screen is open, so the button follows the signal; the call
    // below covers the style already in force.
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, &LoginScreen::_refreshActionStyle);
    _refreshMode();
    _refreshStatus();
    _refreshActionStyle();

    // The probe and the hand-off start together once the screen is on its page stack.
    QTimer::singleShot(0, this, [this] {
        // The focus is set before the two coroutines start. QCoro runs a task from the call on up
        // to its first wait and keeps it running when the returned Task is dropped, so neither
        // call holds up the other.
        _focusForm(true);
        _loadServerUrl();
        _checkLoginStatus();
    });
}

LoginScreen::~LoginScreen() {
    // A QPointer: a dialog that has been deleted already reads as null here and is passed over.
    if (_connectionDialog)
        _connectionDialog->reject();
}

QWidget *LoginScreen::_buildHeader() {
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedSize(50, 50);
    // The picture is stretched to the fixed 50 by 50 label, whatever its own size.
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/images/background.png")));
    row->addWidget(logo);
    auto *name = new QLabel(QStringLiteral("Valdrin"), header);
    name->setObjectName(QStringLiteral("productName"));
    ComponentStyles::setRole(name, "productName");
    row->addWidget(name);
    return header;
}

// Builds the card from top to bottom and fills the member pointers on the way. The order of the
// calls is the order on the page, because _addField appends to the card's layout.
QWidget *LoginScreen::_buildCard() {
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setFixedWidth(400);
    ComponentStyles::setRole(card, "signInCard");
    ComponentStyles::setShadow(card, 24, QPointF(0, 4), 30);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(14);

    // The mode switch: one pill, the current mode's half filled.
    auto *pill = new QFrame(card);
    pill->setObjectName(QStringLiteral("modeSwitch"));
    ComponentStyles::setRole(pill, "modeSwitch");
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(4, 4, 4, 4);
    pillRow->setSpacing(0);
    _signInTab = new QPushButton(QStringLiteral("登录"), pill);
    _signInTab->setObjectName(QStringLiteral("signInModeButton"));
    _registerTab = new QPushButton(QStringLiteral("注册"), pill);
    _registerTab->setObjectName(QStringLiteral("registerModeButton"));
    for (QPushButton *tab : {_signInTab, _registerTab}) {
        tab->setFixedHeight(36);
        tab->setCursor(Qt::PointingHandCursor);
        ComponentStyles::setRole(tab, "modeTab");
        pillRow->addWidget(tab, 1);
    }
    // A click on the half already current must do nothing: _toggleMode only flips, so it would
    // switch to the other mode and empty the confirmation.
    connect(_signInTab, &QPushButton::clicked, this, [this] {
        if (_mode != Mode::signIn)
            _toggleMode();
    });
    connect(_registerTab, &QPushButton::clicked, this, [this] {
        if (_mode != Mode::registration)
            _toggleMode();
    });
    layout->addWidget(pill);
    layout->addSpacing(4);

    const QColor iconGrey = ComponentStyles::brand().mutedText;
    _username = _addField(card, QStringLiteral("用户名"), QStringLiteral("usernameField"), MaterialIcons::icon("person", iconGrey, 20));
    _password = _addField(card, QStringLiteral("密码"), QStringLiteral("passwordField"), MaterialIcons::icon("lock", iconGrey, 20));
    // The toggle gets the address of the screen's own flag. Each password field has a flag of its
    // own, so showing one leaves the other hidden.
    _passwordToggle = addPasswordVisibilityToggle(_password, QStringLiteral("passwordVisibilityToggle"), &_hidePassword);
    _confirm = _addField(card, QStringLiteral("确认密码"), QStringLiteral("confirmPasswordField"), MaterialIcons::icon("lock_open", iconGrey, 20));
    _confirmToggle = addPasswordVisibilityToggle(_confirm, QStringLiteral("confirmVisibilityToggle"), &_hideConfirm);
    // The box made by _addField, which holds the caption and the field. Hiding it in _refreshMode
    // takes both away; hiding the field alone would leave "确认密码" standing.
    _confirmRow = _confirm->parentWidget();

    // In registration mode Enter does nothing here, as the confirmation still has to be filled in;
    // Enter in that field registers.
    connect(_password, &QLineEdit::returnPressed, this, [this] {
        if (_mode == Mode::signIn)
            _login();
    });
    connect(_confirm, &QLineEdit::returnPressed, this, [this] { _register(); });

    // Two pages in a fixed order that _setBusy relies on: 0 is the button, 1 the spinner. The
    // fixed height keeps the card from changing size when they are swapped.
    _action = new QStackedWidget(card);
    _action->setObjectName(QStringLiteral("actionArea"));
    _action->setFixedHeight(48);
    _actionButton = new QPushButton(_action);
    _actionButton->setObjectName(QStringLiteral("submitButton"));
    _actionButton->setCursor(Qt::PointingHandCursor);
    _actionButton->setFixedHeight(48);
    ComponentStyles::setRole(_actionButton, "signInAction");
    // One button serves both modes; the mode is read at the click, so switching modes needs no new
    // connection.
    connect(_actionButton, &QPushButton::clicked, this, [this] {
        if (_mode == Mode::signIn)
            _login();
        else
            _register();
    });
    _action->addWidget(_actionButton);
    auto *spinnerPage = new QWidget(_action);
    auto *spinnerRow = new QHBoxLayout(spinnerPage);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    _spinner = new BusySpinner(ComponentStyles::brand().accent, 32, spinnerPage, 3.5);
    _spinner->setObjectName(QStringLiteral("submitProgress"));
    spinnerRow->addWidget(_spinner, 0, Qt::AlignCenter);
    _action->addWidget(spinnerPage);
    layout->addSpacing(6);
    layout->addWidget(_action);

    // The reachability line: a dot and a text of one colour, and a help mark when unreachable.
    auto *status = new QWidget(card);
    status->setObjectName(QStringLiteral("connectionStatus"));
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(6);
    statusRow->addStretch(1);
    _statusDot = new QLabel(status);
    _statusDot->setObjectName(QStringLiteral("connectionStatusDot"));
    _statusDot->setFixedSize(8, 8);
    ComponentStyles::setRole(_statusDot, "statusDot");
    statusRow->addWidget(_statusDot);
    _statusText = new QLabel(status);
    _statusText->setObjectName(QStringLiteral("connectionStatusText"));
    _statusText->setTextFormat(Qt::PlainText);
    ComponentStyles::setRole(_statusText, "statusText");
    statusRow->addWidget(_statusText);
    _statusHelp = new QToolButton(status);
    _statusHelp->setObjectName(QStringLiteral("connectionHelpButton"));
    _statusHelp->setAutoRaise(true);
    _statusHelp->setCursor(Qt::PointingHandCursor);
    _statusHelp->setIcon(MaterialIcons::icon("help_outline", ComponentStyles::brand().error, 16));
    _statusHelp->setIconSize(QSize(16, 16));
    ComponentStyles::setRole(_statusHelp, "iconButton");
    // The same dialog as after a failed probe, opened at once and without the delay. The help mark
    // is visible only while the status is neither checking nor connected.
    connect(_statusHelp, &QToolButton::clicked, this, [this] { _showConnectionFailedDialog(); });
    statusRow->addWidget(_statusHelp);
    statusRow->addStretch(1);
    layout->addWidget(status);
    return card;
}

// Adds a caption over a field to the card and returns the field. The card must have its layout by
// now, since the box is appended to it. The caption's object name comes from the field's:
// "usernameField" gives "usernameFieldLabel".
QLineEdit *LoginScreen::_addField(QWidget *card, const QString &label, const QString &name, const QIcon &icon) {
    auto *box = new QWidget(card);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new QLabel(label, box);
    caption->setObjectName(name + QStringLiteral("Label"));
    ComponentStyles::setRole(caption, "fieldCaption");
    column->addWidget(caption);
    auto *field = new QLineEdit(box);
    field->setObjectName(name);
    field->setMinimumHeight(44);
    ComponentStyles::setRole(field, "outlinedField");
    field->addAction(icon, QLineEdit::LeadingPosition);
    column->addWidget(field);
    caption->setBuddy(field);
    card->layout()->addWidget(box);
    return field;
}

// Keeps the server button 20 px from the right edge and 12 px above the footer. With a width of
// 800, a footer starting at 560 and the button of 56 px, it stands at 724, 492. In a very low
// window the top is held at 0, so the button does not leave the screen upwards.
void LoginScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int bottom = _footer ? _footer->geometry().top() : height();
    _serverButton->move(width() - _serverButton->width() - 20, qMax(0, bottom - _serverButton->height() - 12));
    // The scroll area and the footer are siblings that would otherwise be able to cover it.
    _serverButton->raise();
}

// Reachability -------------------------------------------------------------------------------

QCoro::Task<> LoginScreen::_loadServerUrl() {
    const PageGuard self(this);
    // The address in use, as the probe below will try it first.
    qInfo().noquote() << QStringLiteral("当前服务器地址: ") + ServerAddresses::inUse();
    if (!self)
        co_return;
    co_await _checkServerConnection();
}

QCoro::Task<> LoginScreen::_checkServerConnection() {
    // Tries the addresses one after another and stops at the first that answers as a healthy
    // server. With the default limit, three dead addresses can take about 9 s before the line
    // turns red.
    const PageGuard self(this);
    if (!self)
        co_return;
    // A probe started later (after a new address was saved) makes this one's answer moot.
    const int generation = ++_probeGeneration;
    // _connected keeps its old value meanwhile; _refreshStatus looks at _checking first, so the
    // line reads "检查连接中..." all the same.
    _checking = true;
    _refreshStatus();
    bool reachable = false;
    try {
        // With no address set the loop does not run at all, and the probe ends as unreachable; the
        // dialog then offers to set one.
        const QStringList candidates = ServerAddresses::candidates();
        const std::chrono::milliseconds timeout = _timings.probeTimeout;
        for (const QString &candidate : candidates) {
            const QUrl url(candidate + QStringLiteral("/health"));
            const HttpResult answer = co_await ApiService::instance().plainGet(url, timeout);
            // An outdated probe leaves without touching _checking or _connected, which belong to
            // the newer one by now. If probe 1 is still waiting when probe 2 starts, the
            // generation is 2 and probe 1 ends here.
            if (!self || generation != _probeGeneration)
                co_return;
            if (ServerHealthCheck::isReachable(answer)) {
                reachable = true;
                break;
            }
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("检查服务器连接失败: ") + QString::fromUtf8(e.what());
        reachable = false;
    }
    // Asked once more because an exception jumps over the check inside the loop: a request that
    // failed late must not overwrite a newer result or touch a screen that is gone.
    if (!self || generation != _probeGeneration)
        co_return;
    _connected = reachable;
    _checking = false;
    _refreshStatus();
    if (!reachable)
        _showFirstTimeGuideIfNeeded();
}

void LoginScreen::_showFirstTimeGuideIfNeeded() {
    // While a sign-in or registration runs, its own outcome tells the user about the server; a
    // dialog over it would only be in the way.
    if (_busy || _connected)
        return;
    // A timer of the screen's own, not a coroutine asleep: a screen that goes before the delay
    // is over takes the wait with it.
    QTimer::singleShot(_timings.guideDelay, this, [this] { _showConnectionFailedDialog(); });
}

QCoro::Task<> LoginScreen::_showConnectionFailedDialog() {
    // One at a time: a second failure while it is open adds nothing.
    if (_connectionDialog && PageGuard(_connectionDialog.data()))
        co_return;
    const PageGuard self(this);
    // A first start has no address to fail on: the way on is to set one.
    const bool noAddressSet = ServerAddresses::candidates().isEmpty();
    // Held by a QPointer, since the dialog can be deleted while this coroutine waits for it; the
    // pointer is looked at again before deleteLater.
    QPointer<ConnectionFailedDialog> dialog = new ConnectionFailedDialog(this, noAddressSet);
    // Set before the wait: the destructor and a second call both find the open dialog through it.
    _connectionDialog = dialog;
    dialog->showOverWindow();
    const int result = co_await DialogWaiter::finished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Uses the answer taken before the dialog opened, so the result is read by the buttons the
    // dialog really had. Accepting leads on to the address dialog only when it was opened for a
    // first start.
    if (self && noAddressSet && result == QDialog::Accepted)
        co_await _openServerConfig();
}

// Hand-off of the automatic sign-in ----------------------------------------------------------

QCoro::Task<> LoginScreen::_checkLoginStatus() {
    // A user already signed in at start-up is taken first; only without one is autoLogin tried
    // here. If that yields nobody either, or something throws, the form stays and gets the last
    // name filled in.
    const PageGuard self(this);
    try {
        std::optional<UserInfo> user = Startup::takeAutoLoginUser();
        if (!user) {
            user = co_await AuthService::instance().autoLogin();
            if (!self)
                co_return;
            if (!user) {
                _loadLastUsername();
                co_return;
            }
        }
        // Awaited before leaving for "/home". An ApiError ends inside _startHeartbeat; any other
        // std::exception lands in the catch below and leaves the user at the form.
        co_await _startHeartbeat();
        if (!self)
            co_return;
        _checkAndSelectWorkspace();
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("自动登录失败: ") + QString::fromUtf8(e.what());
        if (self)
            _loadLastUsername();
    }
}

void LoginScreen::_loadLastUsername() {
    // A name never stored counts as empty and leaves the field alone.
    const QString last = Preferences::instance().getString(kLastUsername).value_or(QString());
    // setText also clears QLineEdit's modified flag. A name filled in here is therefore not taken
    // for a typed one, and _focusForm can move on to the password.
    if (!last.isEmpty())
        _username->setText(last);
    _focusForm(false);
}

void LoginScreen::_focusForm(bool opening) {
    // Later on, the focus is not taken from where the user put it or from a name being typed.
    if (!opening) {
        // The window's focus widget rather than the application's: it is known even while another
        // window is active.
        const QWidget *focused = window()->focusWidget();
        // Focus on another control of this screen stays there. Focus outside the screen, or none,
        // does not hold the form back.
        if (focused && focused != _username && isAncestorOf(focused))
            return;
        // Half a name typed while autoLogin was waiting keeps the cursor where it is.
        if (focused == _username && _username->isModified())
            return;
    }
    (_username->text().isEmpty() ? _username : _password)->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::_checkAndSelectWorkspace() {
    // Without a navigator the page cannot change. The log line below tells this case from a
    // navigator that did not take the route.
    Navigator *navigator = Navigator::of(this);
    if (navigator && navigator->replaceNamed(QStringLiteral("/home")))
        return;
    qInfo().noquote() << QStringLiteral("跳转到个人中心失败: ") +
                             (navigator ? QStringLiteral("路由 /home 不存在") : QStringLiteral("没有可用的导航器"));
    if (navigator)
        navigator->replaceNamed(QStringLiteral("/home"));
}

QCoro::Task<> LoginScreen::_startHeartbeat() {
    // An ApiError is logged and goes no further, so a heartbeat that does not start keeps nobody
    // from entering. Other exceptions pass on to the caller.
    try {
        co_await UserStatusService::instance().startHeartbeat();
    } catch (const ApiError &e) {
        qInfo().noquote() << QStringLiteral("心跳启动失败: ") + e.toString();
    }
}

// Sign-in and registration -------------------------------------------------------------------

QCoro::Task<> LoginScreen::_login() {
    // Copies taken at the press: the action below works with these, even if the fields are edited
    // while the request is under way.
    const QString username = _username->text();
    const QString password = _password->text();
    if (username.isEmpty() || password.isEmpty()) {
        showSnackBar(this, QStringLiteral("请输入用户名和密码"));
        co_return;
    }
    // Enter pressed again while a sign-in runs starts no second one.
    if (_busy)
        co_return;
    qInfo().noquote() << QStringLiteral("开始登录: ") + username;
    ScreenActionOptions options = _actionOptions(QStringLiteral("登录失败"));
    // Takes the place of the plain failure text for errors of the API, so that they can be put as
    // advice and shown in the status line.
    options.showApiError = [this](const ApiError &error) { _showLoginFailure(error); };
    // A coroutine lambda reads its captures from the function object, not from its own frame. The
    // object is therefore a named local of this coroutine, which keeps it until runScreenAction is
    // done; a temporary could be gone at the first wait.
    const std::function<QCoro::Task<>()> signIn = [this, username, password]() -> QCoro::Task<> {
        const LoginResponse response = co_await AuthService::instance().login(username, password);
        qInfo().noquote() << QStringLiteral("登录成功: ") + response.user.username;
        // Part of the same action, so the heartbeat and the page change still belong to the
        // sign-in. The name passed on is the typed one, not the one in the response.
        co_await _enterAs(username, QStringLiteral("登录成功！"));
    };
    co_await runScreenAction(this, options, signIn);
}

// The strings are taken by value because a coroutine's reference parameters may point at things
// gone by the time it resumes.
QCoro::Task<> LoginScreen::_enterAs(QString username, QString successText) {
    const PageGuard self(this);
    // Stored before the first wait, so the name is remembered even if the screen closes during the
    // heartbeat's start.
    Preferences::instance().setString(kLastUsername, username);
    co_await _startHeartbeat();
    if (!self)
        co_return;
    // Shown before the page changes, while this screen is still the one to show it from.
    showSuccessSnackBar(this, successText);
    _checkAndSelectWorkspace();
}

ScreenActionOptions LoginScreen::_actionOptions(const QString &failureText) {
    ScreenActionOptions options;
    options.failureText = failureText;
    options.setBusy = [this](bool busy) { _setBusy(busy); };
    return options;
}

void LoginScreen::_followRequestOutcome(const ApiError &error) {
    // The status line follows the latest word from the server: a sign-in or registration that
    // could not reach it is newer than the probe that did, and one that was answered is too.
    const bool unreachable = error.isTimeoutError() || error.isNetworkError();
    // Errors of the local database or raised by the application say nothing about the server and
    // leave the line as it is, as does one with neither a status code nor a failed connection. A
    // 401 turns it green, since the server did answer; a timeout turns it red.
    if (!error.isLocalDatabaseError() && !error.isRaisedByApplication() &&
        (unreachable || error.statusCode.has_value())) {
        // A probe still running is made outdated, so that its older answer cannot replace this
        // one. It will then leave without clearing _checking, which is why that is done here.
        ++_probeGeneration;
        _checking = false;
        _connected = !unreachable;
        _refreshStatus();
    }
}

void LoginScreen::_showLoginFailure(const ApiError &error) {
    // Comes first and ends the matter: a client that is too old gets a dialog instead of advice on
    // the network, and the status line stays as it was.
    if (error.isVersionTooOld()) {
        _showUpdateRequiredDialog(error.message, error.minVersion());
        return;
    }
    _followRequestOutcome(error);
    // The error's own message stands unless one of the cases below has a better text. The timeout
    // is asked about before the network, so an error that counts as both gets the timeout's
    // advice.
    QString text = error.message;
    if (error.isTimeoutError())
        text = kTimeoutText;
    else if (error.isNetworkError())
        text = kNetworkText + networkCause(error);
    else if (error.isUnauthorized())
        text = QStringLiteral("用户名或密码错误");
    showErrorSnackBar(this, text, kFailureSnackDuration);
}

QCoro::Task<> LoginScreen::_register() {
    const QString username = _username->text();
    const QString password = _password->text();
    const QString confirmation = _confirm->text();
    // The checks go from missing to differing to short, and the first that fails is the only one
    // reported.
    if (username.isEmpty() || password.isEmpty() || confirmation.isEmpty()) {
        showSnackBar(this, QStringLiteral("请填写所有字段"));
        co_return;
    }
    if (password != confirmation) {
        showSnackBar(this, QStringLiteral("两次输入的密码不一致"));
        co_return;
    }
    // Counts UTF-16 units: "ab" is refused and "abc" goes through, while a character outside the
    // basic plane counts as two.
    if (password.size() < 3) {
        showSnackBar(this, QStringLiteral("密码长度至少为3个字符"));
        co_return;
    }
    if (_busy)
        co_return;
    ScreenActionOptions options = _actionOptions(QStringLiteral("注册失败"));
    // Moves the status line as a failed sign-in does, but shows the message as it came, without
    // the network advice.
    options.showApiError = [this](const ApiError &error) {
        _followRequestOutcome(error);
        showErrorSnackBar(this, error.message);
    };
    // Named and local for the same reason as in _login. Once registerUser returns, the user goes
    // straight in; no separate sign-in is sent from here.
    const std::function<QCoro::Task<>()> registration = [this, username, password]() -> QCoro::Task<> {
        co_await AuthService::instance().registerUser(username, password);
        co_await _enterAs(username, QStringLiteral("注册成功！"));
    };
    co_await runScreenAction(this, options, registration);
}

// Only the confirmation is emptied, in both directions. Name and password stay, so someone who
// chose the wrong mode need not type them again.
void LoginScreen::_toggleMode() {
    _mode = _mode == Mode::signIn ? Mode::registration : Mode::signIn;
    _confirm->clear();
    _refreshMode();
}

// Dialogs ------------------------------------------------------------------------------------

QCoro::Task<> LoginScreen::_openServerConfig() {
    const PageGuard self(this);
    const std::chrono::milliseconds timeout = _timings.serverTestTimeout;
    // No value and false both mean that no address was saved: the focus stays and no new probe
    // starts.
    const std::optional<bool> saved = co_await showServerConfigDialog(this, timeout);
    if (!self || !saved.value_or(false))
        co_return;
    // With the server set, signing in is what comes next.
    _username->setFocus(Qt::OtherFocusReason);
    // Starts a fresh probe, which outdates one that is still trying the earlier addresses.
    co_await _loadServerUrl();
}

// Both arguments are copies: _showLoginFailure does not wait for this coroutine, so the error they
// come from may be gone while the dialog is open.
QCoro::Task<> LoginScreen::_showUpdateRequiredDialog(QString message, std::optional<QString> minVersion) {
    QPointer<UpdateRequiredDialog> dialog = new UpdateRequiredDialog(message, minVersion, this);
    dialog->showOverWindow();
    co_await DialogWaiter::finished(dialog.data());
    if (dialog)
        dialog->deleteLater();
}

// Presentation -------------------------------------------------------------------------------

void LoginScreen::_setBusy(bool busy) {
    // The flag refuses a second request, the page shows that one is running; both change here
    // together so that they cannot disagree.
    _busy = busy;
    _action->setCurrentIndex(busy ? 1 : 0);
}

void LoginScreen::_refreshMode() {
    const bool signIn = _mode == Mode::signIn;
    ComponentStyles::setState(_signInTab, "current", signIn);
    ComponentStyles::setState(_registerTab, "current", !signIn);
    // Registration alone asks for the confirmation. The whole row goes in sign-in mode, and the
    // card closes up.
    _confirmRow->setVisible(!signIn);
    _actionButton->setText(signIn ? QStringLiteral("登录") : QStringLiteral("注册"));
}

void LoginScreen::_refreshStatus() {
    // Checking outranks connected, which outranks disconnected. The dot and the text get the same
    // state, which keeps them in one colour.
    const char *status = _checking ? "checking" : _connected ? "connected" : "disconnected";
    ComponentStyles::setState(_statusDot, "status", QString::fromLatin1(status));
    ComponentStyles::setState(_statusText, "status", QString::fromLatin1(status));
    // A missing address changes only the words: the state stays "disconnected", so the line looks
    // as it does for a server that does not answer.
    _statusText->setText(_checking                                  ? QStringLiteral("检查连接中...")
                         : _connected                               ? QStringLiteral("服务器已连接")
                         : ServerAddresses::candidates().isEmpty() ? QStringLiteral("尚未设置服务器")
                                                                    : QStringLiteral("服务器未连接"));
    _statusHelp->setVisible(!_checking && !_connected);
}

void LoginScreen::_refreshActionStyle() {
    // Cupertino: white on green; the other styles: green on white.
    ComponentStyles::setState(_actionButton, "filled", AppStyleService::instance().currentStyle() == AppStyle::cupertino);
}
