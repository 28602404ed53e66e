/*
 * Builds a scrolling about page out of cards of clickable tiles and runs the dialogs behind them.
 * The application's name, version and build number are read first, since the version tile and the
 * details dialog show them. The update check is a coroutine that keeps its progress in
 * `_isCheckingUpdate` and `_updateError`, which one method turns into the look of the check tile.
 * A found update leads to a dialog with its notes, and accepting that leads to a second dialog
 * with download links. Addresses for mail and web pages come from the release settings, and an
 * empty one is never opened.
 */
#include "screens/personal_center/version_info_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "constants/app_version.h"
#include "constants/release_addresses.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "models/api_error.h"
#include "screens/personal_center/policy_screen.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/action_row.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/markdown_view.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/settings_page_parts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// A card of tiles: the heading over the tiles, separated by dividers.
QFrame *tileCard(QVBoxLayout *column, const QString &heading, const QList<ActionRow *> &tiles) {
    QFrame *card = addCard(column, heading);
    for (int i = 0; i < tiles.size(); ++i) {
        // Dividers go between tiles, not around them: two tiles get one divider and a single tile
        // gets none.
        if (i > 0)
            card->layout()->addWidget(makeDivider(card));
        // The tiles are built without a parent, so this is where the card becomes their owner and
        // will delete them with itself.
        tiles[i]->setParent(card);
        card->layout()->addWidget(tiles[i]);
    }
    return card;
}

// Hands `url` to the system's browser or mail program; false when the system cannot open it.
bool openExternally(const QString &address) {
    // An empty address is answered here, without asking the system to open an empty URL.
    if (address.isEmpty())
        return false;
    return QDesktopServices::openUrl(QUrl(address));
}
} // namespace

VersionInfoScreen::VersionInfoScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("versionInfoScreen"));
    // Has to run before the tiles are built: the version tile's text dereferences `_packageInfo`,
    // which is an empty optional until this call has filled it.
    _loadVersionInfo();
    const ScrollingPage page = buildScrollingPage(this, QStringLiteral("关于"));
    const QColor primary = palette().color(QPalette::Highlight);

    auto *help = new ActionRow(MaterialIcons::icon("help_outline", primary, 24), QStringLiteral("帮助文档"),
                               QStringLiteral("查看完整的使用说明和常见问题"));
    help->setObjectName(QStringLiteral("helpTile"));
    // The navigator is looked up at the click, not while the page is being constructed; if none is
    // found, the click does nothing.
    connect(help, &ActionRow::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->pushNamed(QStringLiteral("/help"));
    });
    tileCard(page.column, QStringLiteral("使用帮助"), {help});

    auto *agreement = new ActionRow(MaterialIcons::icon("note", primary, 24), QStringLiteral("用户服务协议"),
                                    QStringLiteral("查看服务条款和使用规则"));
    agreement->setObjectName(QStringLiteral("agreementTile"));
    connect(agreement, &ActionRow::clicked, this,
            [this] { _showPolicy(QStringLiteral("用户服务协议"), QStringLiteral("/api/help/user-agreement")); });
    auto *privacy = new ActionRow(MaterialIcons::icon("lock", primary, 24), QStringLiteral("隐私保护政策"),
                                  QStringLiteral("了解我们如何保护您的隐私"));
    privacy->setObjectName(QStringLiteral("privacyTile"));
    connect(privacy, &ActionRow::clicked, this,
            [this] { _showPolicy(QStringLiteral("隐私保护政策"), QStringLiteral("/api/help/privacy-policy")); });
    tileCard(page.column, QStringLiteral("条款与政策"), {agreement, privacy});

    _versionTile = new ActionRow(MaterialIcons::icon("info", primary, 24), QStringLiteral("当前版本"),
                                 QStringLiteral("v%1 (%2)").arg(_packageInfo->version, _packageInfo->buildNumber));
    _versionTile->setObjectName(QStringLiteral("versionTile"));
    connect(_versionTile, &ActionRow::clicked, this,
            [this] { detached(_showVersionDetails(), QStringLiteral("显示版本信息失败: ")); });
    _checkTile = new ActionRow(MaterialIcons::icon("system_update", primary, 24), QStringLiteral("检查更新"),
                               QStringLiteral("检查是否有新版本可用"));
    _checkTile->setObjectName(QStringLiteral("checkUpdateTile"));
    // The spinner is a child of the tile's icon label, so it turns in the place of the icon and
    // moves along with the tile.
    _checkSpinner = new BusySpinner(primary, 20, _checkTile->iconLabel());
    _checkSpinner->move(10, 10);
    connect(_checkTile, &ActionRow::clicked, this, [this] { detached(_checkForUpdate(), QStringLiteral("检查更新失败: ")); });
    tileCard(page.column, QStringLiteral("版本信息"), {_versionTile, _checkTile});

    auto *mail = new ActionRow(MaterialIcons::icon("mail_outline", primary, 24), QStringLiteral("邮件支持"), ReleaseAddresses::current().supportMail);
    mail->setObjectName(QStringLiteral("mailTile"));
    connect(mail, &ActionRow::clicked, this, [this] { _openMail(); });
    auto *project = new ActionRow(MaterialIcons::icon("language", primary, 24), QStringLiteral("项目主页"),
                                  QStringLiteral("访问 GitHub 查看更多信息"));
    project->setObjectName(QStringLiteral("projectTile"));
    connect(project, &ActionRow::clicked, this, [this] { _openProjectPage(); });
    tileCard(page.column, QStringLiteral("联系支持"), {mail, project});
    page.column->addStretch(1);
    // Comes last because it needs both the tile and its spinner; with no check running it hides
    // the spinner and sets the resting texts.
    _showCheckTile();
}

// The running application's name, version and build number, as the platform reports them.
void VersionInfoScreen::_loadVersionInfo() {
    // The build number is a property set on the application object. If it was not set, or there is
    // no application object, the variant converts to an empty string, and version 1.2.0 would be
    // shown as "v1.2.0 ()".
    const QVariant build = QCoreApplication::instance() ? QCoreApplication::instance()->property(AppVersion::buildNumberProperty)
                                                        : QVariant();
    _packageInfo = PackageInfo{QCoreApplication::applicationName(), QCoreApplication::applicationVersion(), build.toString()};
}

// Brings the whole tile into line with `_isCheckingUpdate` and `_updateError`. It sets both the
// busy and the resting look in full, so it may be called in any state, but callers have to change
// the two fields first.
void VersionInfoScreen::_showCheckTile() {
    _checkTile->titleLabel()->setText(_isCheckingUpdate ? QStringLiteral("正在检查更新...") : QStringLiteral("检查更新"));
    QLabel *subtitle = _checkTile->subtitleLabel();
    // An error takes the place of the usual hint, in red, and stays there until the next check
    // resets it.
    subtitle->setText(_updateError.value_or(QStringLiteral("检查是否有新版本可用")));
    subtitle->setStyleSheet(_updateError ? QStringLiteral("color: #F44336; font-size: 13px;")
                                         : QStringLiteral("color: #757575; font-size: 13px;"));
    _checkTile->arrowLabel()->setVisible(!_isCheckingUpdate);
    _checkSpinner->setVisible(_isCheckingUpdate);
    // The pixmap is emptied during a check so that the icon does not show through behind the
    // spinner, and it is made again afterwards.
    _checkTile->iconLabel()->setPixmap(_isCheckingUpdate ? QPixmap()
                                                         : MaterialIcons::icon("system_update", palette().color(QPalette::Highlight), 24).pixmap(24, 24));
}

// Runs one check from click to outcome: an error written on the tile, a snack bar when there is
// nothing newer, or the update dialog. The tile is redrawn once before the wait and once after it.
QCoro::Task<> VersionInfoScreen::_checkForUpdate() {
    // The flag is set before the first suspension, so a second click during a running check ends
    // here and two checks do not overlap.
    if (_isCheckingUpdate)
        co_return;
    const PageGuard self(this);
    _isCheckingUpdate = true;
    // Cleared before the redraw, so that the message of an earlier failed check does not stand
    // under "正在检查更新...".
    _updateError.reset();
    _showCheckTile();
    // Two optionals keep three outcomes apart: `failure` set means the check threw, `info` set
    // means a record came back, and neither set means there is no update.
    std::optional<UpdateInfo> info;
    std::optional<QString> failure;
    try {
        info = co_await UpdateService::checkForUpdate();
    } catch (const ApiError &e) {
        // Only the message is kept here; the tile is changed after the try block, where success
        // and failure share the check that the page still exists.
        failure = e.message;
    }
    if (!self)
        co_return;
    // The flag and the error are both settled before the redraw, so the tile goes from busy to its
    // final look in one step.
    _isCheckingUpdate = false;
    if (failure)
        _updateError = QStringLiteral("检查更新失败: ") + *failure;
    else if (info && info->version == UpdateService::fallbackRecord().version)
        // No release source could be reached: that is a failed check, not a release "未知".
        _updateError = info->releaseNotes;
    _showCheckTile();
    // The tile already shows the reason, so neither the snack bar nor the dialog follows a failed
    // check.
    if (failure || _updateError)
        co_return;
    if (!info) {
        showSuccessSnackBar(this, QStringLiteral("当前已是最新版本"));
        co_return;
    }
    co_await _showUpdateInfoDialog(*info);
}

// Takes `info` by value: the coroutine's frame then holds its own copy, which stays valid across
// the suspensions below whatever the caller does with the original.
QCoro::Task<> VersionInfoScreen::_showUpdateInfoDialog(UpdateInfo info) {
    const PageGuard self(this);
    MarkdownLook look;
    look.body = 12;
    look.headings[0] = 18;
    look.headings[1] = 16;
    look.headings[2] = 14;
    look.headings[3] = 12;
    look.margin = 10;
    // The notes come from outside: read off the window's thread before the dialog is made.
    std::optional<MarkdownRead> read;
    // With empty notes `read` stays unset, and the dialog is made without a notes box.
    if (!info.releaseNotes.isEmpty()) {
        read = co_await readMarkdownInBackground({info.releaseNotes}, look);
        // The dialog below takes this page as its parent and reads its palette, so the page must
        // still exist after the background reading.
        if (!self)
            co_return;
    }
    auto *dialog = new ChoiceDialog(this, true, QStringLiteral("发现新版本 ") + info.version, {},
                                    MaterialIcons::icon("system_update", palette().color(QPalette::Highlight), 26));
    dialog->setObjectName(QStringLiteral("updateInfoDialog"));
    if (read) {
        auto *notes = new MarkdownView(std::move(*read), look, false, dialog);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        notes->setStyleSheet(QStringLiteral("QTextBrowser { background: #F5F5F5; border-radius: 8px; }"));
        // This is the ceiling for the minimum height set below. A document 120 high gives a
        // minimum of 120 + 24 = 144; one 290 high would give 314, which is cut to 300.
        notes->setMaximumHeight(300);
        // As tall as the notes, up to 300: measured once they are laid out at the width they are
        // shown at (at its first showing), only as far as the 300 they may take.
        connect(notes, &MarkdownView::textShown, notes,
                [notes] { notes->setMinimumHeight(qMin(300, documentHeightUpTo(notes->document(), 300) + 24)); });
        dialog->contentLayout()->addWidget(notes);
    }
    dialog->addChoice(QStringLiteral("稍后"), QDialog::Rejected, QStringLiteral("laterButton"), QStringLiteral("color: #757575;"));
    dialog->addChoice(QStringLiteral("立即更新"), QDialog::Accepted, QStringLiteral("updateNowButton"),
                      QStringLiteral("QPushButton { background-color: #2196F3; color: white; border: none; border-radius: 4px; "
                                     "padding: 6px 16px; }"));
    dialog->buttonRow()->addStretch(1);
    // The answer is taken out as a plain number, so nothing afterwards depends on the dialog. The
    // page may have gone while the dialog was open, which is why the next dialog also asks `self`.
    const int result = co_await showAndTake(dialog, [](ChoiceDialog &d) { return d.result(); });
    // Downloading and installing is not offered on this platform: the user is told where to get it.
    if (result == QDialog::Accepted && self)
        co_await _showPlatformNotSupportedDialog();
}

// Takes no page guard, since nothing of the page is read once the wait for the dialog is over.
QCoro::Task<> VersionInfoScreen::_showPlatformNotSupportedDialog() {
    auto *dialog = new ChoiceDialog(this, true, QStringLiteral("暂不支持自动更新"), {},
                                    MaterialIcons::icon("info", palette().color(QPalette::Highlight), 26));
    dialog->setObjectName(QStringLiteral("notSupportedDialog"));
    const ReleaseAddresses &addresses = ReleaseAddresses::current();
    // The link targets filled in below are the keys "product" and "release", not addresses; the
    // handler of linkActivated turns the key into the address to open.
    const QString link = QStringLiteral("<a href=\"%1\" style=\"color:#4CAF50; text-decoration:underline;\">%2</a>");
    auto *text = new QLabel(dialog);
    text->setObjectName(QStringLiteral("notSupportedText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setText(QStringLiteral("Windows系统目前暂不支持自动安装更新，请前往") +
                  link.arg(QStringLiteral("product"), QStringLiteral("Valdrin官网")) + QStringLiteral("或") +
                  link.arg(QStringLiteral("release"), QStringLiteral("Github")) + QStringLiteral("手动下载最新安装包完成更新。"));
    // QLabel emits linkActivated only while it does not open links itself. If this were true, the
    // label would try to open the bare key "product" as an address.
    text->setOpenExternalLinks(false);
    // The capture copies the settings although `addresses` is a reference, so the links keep the
    // addresses that were current when the dialog was made.
    connect(text, &QLabel::linkActivated, dialog, [addresses](const QString &which) {
        // Silent when the system cannot open the page.
        openExternally(which == QLatin1String("product") ? addresses.productPageUrl : addresses.releasePageUrl);
    });
    dialog->contentLayout()->addWidget(text);
    dialog->addChoice(QStringLiteral("知道了"), QDialog::Accepted, QStringLiteral("okButton"));
    co_await showAndTake(dialog, [](ChoiceDialog &d) { return d.result(); });
}

// Reads `_packageInfo` without a check, relying on the constructor having filled it. As nothing of
// the page is used after the wait, no page guard is taken.
QCoro::Task<> VersionInfoScreen::_showVersionDetails() {
    auto *dialog = new ChoiceDialog(this, true, _packageInfo->appName);
    dialog->setObjectName(QStringLiteral("versionDetailsDialog"));
    dialog->titleLabel()->setAlignment(Qt::AlignCenter);
    dialog->titleLabel()->setStyleSheet(
        QStringLiteral("font-size: 22px; font-weight: bold; color: %1;").arg(palette().color(QPalette::Highlight).name()));
    auto *row = new QHBoxLayout;
    // Makes one caption-over-value column. The labels belong to the dialog from the start, while
    // the returned layout has no owner until it is added to the row.
    const auto column = [dialog](const QString &label, const QString &value, const QString &name) {
        auto *box = new QVBoxLayout;
        auto *caption = new QLabel(label, dialog);
        caption->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
        auto *text = new QLabel(value, dialog);
        text->setObjectName(name);
        // Plain text keeps QLabel from guessing the format, so a value that looks like markup is
        // shown letter for letter.
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
        box->addWidget(caption, 0, Qt::AlignHCenter);
        box->addWidget(text, 0, Qt::AlignHCenter);
        return box;
    };
    row->addLayout(column(QStringLiteral("版本号"), _packageInfo->version, QStringLiteral("versionValue")));
    row->addLayout(column(QStringLiteral("构建号"), _packageInfo->buildNumber, QStringLiteral("buildValue")));
    dialog->contentLayout()->addLayout(row);
    dialog->contentLayout()->addWidget(makeDivider(dialog));
    auto *rights = new FooterWidget(dialog);
    dialog->contentLayout()->addWidget(rights);
    dialog->addChoice(QStringLiteral("关闭"), QDialog::Accepted, QStringLiteral("closeButton"));
    co_await showAndTake(dialog, [](ChoiceDialog &d) { return d.result(); });
}

// The policy page is created only once a navigator has been found, so without one nothing is made
// and the click has no effect.
void VersionInfoScreen::_showPolicy(const QString &title, const QString &apiPath) {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(new PolicyScreen(title, apiPath));
}

// An empty address setting leaves its tile without an action: there is nothing to open and
// no address to offer instead.
void VersionInfoScreen::_openMail() {
    const QString address = ReleaseAddresses::current().supportMail;
    if (address.isEmpty())
        return;
    // The subject is percent-encoded because a URL cannot carry these characters as they are: "支"
    // becomes "%E6%94%AF". Both values go in through a single arg call, since with chained calls a
    // piece such as "%94" could be taken for a place marker.
    const QUrl mail(QStringLiteral("mailto:%1?subject=%2")
                        .arg(address, QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Valdrin支持请求")))));
    // When no mail program takes the link, the address itself is shown so that the user can write
    // by hand.
    if (!QDesktopServices::openUrl(mail))
        showWarningSnackBar(this, QStringLiteral("无法打开邮件应用，请手动发送邮件至: ") + address);
}

void VersionInfoScreen::_openProjectPage() {
    const QString address = ReleaseAddresses::current().projectPageUrl;
    if (address.isEmpty())
        return;
    // Empty addresses have returned above, so false here means that the system could not open the
    // page, and the message always has an address to offer.
    if (!openExternally(address))
        showWarningSnackBar(this, QStringLiteral("无法打开链接，请手动访问: ") + address);
}
