/*
 * Builds a page of two cards under a banner and a failure line, then fills the first card in two
 * stages: from the cached record, if there is one, and from the server's answer. _userInfo,
 * _isLoading and _userFailure together decide what _showUserInfo() displays, while _showFailure()
 * merges the record's failure with the one the badge holds. Both functions use the widgets
 * unchecked, so the loading calls come after the whole page is built. The second card's rows
 * create their screens on demand and push them on the Navigator.
 */
#include "screens/personal_center/personal_center_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "screens/data_assistant/model_settings_screen.h"
#include "screens/personal_center/account_settings_screen.h"
#include "screens/personal_center/online_users_badge_widget.h"
#include "screens/personal_center/personalization_settings_screen.h"
#include "screens/personal_center/version_info_screen.h"
#include "screens/settings/server_config_screen.h"
#include "services/auth_service.h"
#include "styling/material_icons.h"
#include "utils/dates/china_time.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/action_row.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/brand_banner.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

namespace {
// The object name is also the style sheet's selector: "userInfoCard" gives "#userInfoCard { ...
// }", so the white background and the rounding stay on the frame and do not spread to the labels
// inside. Renaming the frame later would drop its style.
QFrame *card(QWidget *parent, const char *name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setStyleSheet(QStringLiteral("#%1 { background: white; border-radius: 12px; }").arg(QString::fromLatin1(name)));
    return frame;
}
} // namespace

PersonalCenterScreen::PersonalCenterScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("personalCenterScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(16);
    column->addWidget(new BrandBanner(content));
    // Why the user's record or the online devices could not be read, with "重试" for both.
    _failureBar = new LoadFailureBar(content);
    // Each source is asked again only if it failed. With a failed record and a working badge only
    // _loadData() runs; with both failed, both run from the one press.
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] {
        if (_userFailure)
            detached(_loadData(), QStringLiteral("加载个人信息失败: "));
        if (_badge->loadFailure())
            _badge->retry();
    });
    column->addWidget(_failureBar);

    QFrame *userCard = card(content, "userInfoCard");
    _buildUserInfoCard(userCard);
    QFrame *actions = card(content, "quickActionsCard");
    _buildQuickActions(actions);
    // The banner spans the full width, so the column itself has no side margins; each card gets
    // its 16 px on the left and right from a row of its own.
    for (QFrame *c : {userCard, actions}) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(c);
        column->addLayout(row);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The cached record goes first, so that _loadData() already finds _userInfo set and leaves it
    // on show instead of the placeholders while the server is asked.
    _loadCachedUserInfo();
    detached(_loadData(), QStringLiteral("加载个人信息失败: "));
}

void PersonalCenterScreen::_buildUserInfoCard(QWidget *cardWidget) {
    auto *grid = new QGridLayout(cardWidget);
    grid->setContentsMargins(20, 20, 20, 20);
    auto *avatar = new QLabel(cardWidget);
    const QColor primary = palette().color(QPalette::Highlight);
    avatar->setFixedSize(64, 64);
    avatar->setAlignment(Qt::AlignCenter);
    // A radius of 32 is half the fixed 64 px side, which turns the square label into a circle.
    // Changing the size means changing both.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;").arg(primary.lighter(180).name()));
    avatar->setPixmap(MaterialIcons::icon("person", primary, 36).pixmap(36, 36));
    grid->addWidget(avatar, 0, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    _placeholders = new QWidget(cardWidget);
    _placeholders->setObjectName(QStringLiteral("userInfoPlaceholders"));
    auto *bars = new QVBoxLayout(_placeholders);
    bars->setContentsMargins(0, 0, 0, 0);
    // One bar for each of the three labels below; they share the column with the labels, and
    // _showUserInfo() hides the labels while the bars are visible.
    for (int width : {120, 180, 160}) {
        auto *bar = new QFrame(_placeholders);
        bar->setFixedSize(width, 14);
        bar->setStyleSheet(QStringLiteral("background: #E0E0E0; border-radius: 4px;"));
        bars->addWidget(bar);
    }
    texts->addWidget(_placeholders);
    _name = new QLabel(cardWidget);
    _name->setObjectName(QStringLiteral("userName"));
    // Plain text keeps a username that contains markup, such as "<b>x</b>", from being rendered as
    // rich text.
    _name->setTextFormat(Qt::PlainText);
    _name->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    _createdAt = new QLabel(cardWidget);
    _createdAt->setObjectName(QStringLiteral("userCreatedAt"));
    _lastLogin = new QLabel(cardWidget);
    _lastLogin->setObjectName(QStringLiteral("userLastLogin"));
    // formatDateTime() can hand back a server text unchanged, so these labels are kept to plain
    // text as well.
    for (QLabel *l : {_createdAt, _lastLogin}) {
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("color: #757575;"));
    }
    for (QLabel *l : {_name, _createdAt, _lastLogin})
        texts->addWidget(l);
    texts->addStretch(1);
    grid->addLayout(texts, 0, 1);
    grid->setColumnStretch(1, 1);
    _badge = new _OnlineUsersBadgeWidget(cardWidget);
    // The signal carries no reason, so _showFailure() reads both failures afresh. A recovered
    // badge thus removes its own line but leaves the record's failure standing.
    connect(_badge, &_OnlineUsersBadgeWidget::loadFailureChanged, this, [this] { _showFailure(); });
    grid->addWidget(_badge, 0, 2, Qt::AlignTop | Qt::AlignRight);
    // With no record yet and _isLoading still true, this first call shows the bars and hides the
    // three labels.
    _showUserInfo();
}

void PersonalCenterScreen::_buildQuickActions(QWidget *cardWidget) {
    auto *column = new QVBoxLayout(cardWidget);
    column->setContentsMargins(0, 12, 0, 8);
    column->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("设置"), cardWidget);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold; padding-left: 16px;"));
    column->addWidget(title);
    const QColor primary = palette().color(QPalette::Highlight);
    // The rows hold factories, not screens: a screen is created at each click, without a parent,
    // and handed to the Navigator. When no Navigator is found, none is created.
    const QList<std::tuple<QIcon, QString, std::function<QWidget *()>>> rows = {
        {MaterialIcons::icon("account_circle", primary, 24), QStringLiteral("账户"), [] { return new AccountSettingsScreen(); }},
        {MaterialIcons::icon("palette", primary, 24), QStringLiteral("个性"), [] { return new PersonalizationSettingsScreen(); }},
        {MaterialIcons::icon("tune", primary, 24), QStringLiteral("模型"), [] { return new ModelSettingsScreen(); }},
        {MaterialIcons::icon("dns", primary, 24), QStringLiteral("服务器"), [] { return new ServerConfigScreen(); }},
        {MaterialIcons::icon("info_outline", primary, 24), QStringLiteral("关于"), [] { return new VersionInfoScreen(); }},
    };
    for (const auto &[icon, label, make] : rows) {
        auto *row = new ActionRow(icon, label, {}, cardWidget);
        row->setObjectName(QStringLiteral("quickAction_") + label);
        // make = make copies the factory into the handler. The handler outlives this function,
        // whereas the rows list it came from is destroyed on return.
        connect(row, &ActionRow::clicked, this, [this, make = make] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->push(make());
        });
        column->addWidget(row);
    }
}

// Collects the reasons with the record's first and the devices' second, one to a line. With
// neither present it passes nullopt, which hides the bar, so it can be called after every change
// of either source.
void PersonalCenterScreen::_showFailure() {
    QStringList reasons;
    if (_userFailure)
        reasons << *_userFailure;
    if (_badge->loadFailure())
        reasons << *_badge->loadFailure();
    _failureBar->showFailureOrHide(reasons.isEmpty() ? std::nullopt : std::optional(reasons.join(QLatin1Char('\n'))));
}

void PersonalCenterScreen::_showUserInfo() {
    // A held record wins over loading: a retry with a cached name on screen keeps that name
    // instead of falling back to the grey bars.
    const bool placeholders = _isLoading && !_userInfo;
    _placeholders->setVisible(placeholders);
    // A record that could not be read names nobody: the failure line says why.
    _name->setVisible(!placeholders && (_userInfo || !_userFailure));
    // Without a record the label receives the fallback text, but the line above keeps it hidden
    // during loading and after a failed read.
    _name->setText(_userInfo ? _userInfo->username : QStringLiteral("未登录用户"));
    // Used for both times: a missing time hides its label and clears the text, so nothing from an
    // earlier record is left behind.
    const auto line = [placeholders](QLabel *label, const QString &prefix, const std::optional<QString> &time) {
        label->setVisible(!placeholders && time.has_value());
        label->setText(time ? prefix + formatDateTime(time) : QString());
    };
    line(_createdAt, QStringLiteral("注册时间："), _userInfo ? _userInfo->createdAt : std::nullopt);
    line(_lastLogin, QStringLiteral("上次登录："), _userInfo ? _userInfo->lastLoginAt : std::nullopt);
}

// Without a cached record it returns with _isLoading still true, so the placeholders stay until
// the server answers.
void PersonalCenterScreen::_loadCachedUserInfo() {
    const std::optional<UserInfo> cached = AuthService::instance().getCachedUserInfo();
    if (!cached)
        return;
    _userInfo = cached;
    _isLoading = false;
    _showUserInfo();
}

// Runs at construction and again on retry. The old failure is cleared and the line redrawn before
// the wait, so a reason from the last attempt is not shown during the new one; a badge failure
// remains.
QCoro::Task<> PersonalCenterScreen::_loadData() {
    const PageGuard self(this);
    _userFailure.reset();
    if (!_userInfo)
        _isLoading = true;
    _showUserInfo();
    _showFailure();
    try {
        const UserInfo user = co_await AuthService::instance().getCurrentUser();
        // The page may have been closed during the wait, so no member may be touched before this
        // check. The catch block needs the same check, because a failure can arrive just as late.
        if (!self)
            co_return;
        _userInfo = user;
        _isLoading = false;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // The cached record, when there is one, stays under the failure line.
        _isLoading = false;
        _userFailure = QStringLiteral("加载个人信息失败: ") + failureMessage(e);
    }
    // Success and failure meet here: both have ended the loading state, and both the card and the
    // failure line depend on the outcome.
    _showUserInfo();
    _showFailure();
}

// Missing and empty texts give an empty string. A text read as 16:30 UTC on 1 May comes out as
// 00:30:00 on 2 May, eight hours later; one that cannot be parsed is returned unchanged rather
// than dropped.
QString PersonalCenterScreen::formatDateTime(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return {};
    const std::optional<QDateTime> china = ChinaTime::parseToUtc8(*text);
    return china ? china->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : *text;
}
