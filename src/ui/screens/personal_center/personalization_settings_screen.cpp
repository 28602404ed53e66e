/*
 * Builds a settings page of style cards and notification switches whose displayed state comes from
 * two services, not from the widgets. A click starts a coroutine that asks a service for the
 * change, and the service's signal or listener leads back to _refresh(), which redraws everything.
 * The table toggleRows ties each switch to its getter and setter by position, so _rows has to be
 * filled in the table's order. Until _loadSystemSettings() finishes, a spinner stands in for both
 * cards.
 */
#include "screens/personal_center/personalization_settings_screen.h"

#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "services/app_style_service.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/busy_spinner.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/page_frame/settings_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>

// One style to choose: its title over its description; the current one is tinted and bordered
// in its accent colour and carries the tag "当前", the others a chevron.
class StyleOption : public QFrame {
public:
    // Creates both the tag and the chevron without choosing between them; setSelected() has to run
    // once before the card is shown, or both would appear. The page does this through _refresh().
    StyleOption(AppStyle style, const QString &title, const QString &description, const QColor &accent, QWidget *parent)
        : QFrame(parent), style(style), title(title), _accent(accent) {
        setCursor(Qt::PointingHandCursor);
        // A class without its own meta-object: style sheets find it by this property.
        setProperty("styleOption", true);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        _title = new QLabel(title, this);
        auto *text = new QLabel(description, this);
        text->setStyleSheet(QStringLiteral("font-size: 12px; color: #757575; border: none; background: transparent;"));
        texts->addWidget(_title);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        _tag = new QLabel(QStringLiteral("当前"), this);
        _tag->setObjectName(QStringLiteral("currentTag"));
        _tag->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 2px 8px; font-size: 12px;")
                                .arg(accent.name()));
        row->addWidget(_tag);
        _chevron = new QLabel(this);
        _chevron->setPixmap(MaterialIcons::icon("chevron_right", QColor(0x9E, 0x9E, 0x9E), 20).pixmap(20, 20));
        _chevron->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        row->addWidget(_chevron);
    }

    // Redraws the whole card for either state, so it can be called repeatedly with the same value.
    void setSelected(bool selected) {
        // The property selector matches this frame but not its labels, which therefore get no
        // border of their own. The orange accent (255, 149, 0) gives rgba(255, 149, 0, 26),
        // roughly a tenth opaque, with a solid #ff9500 border.
        setStyleSheet(selected ? QStringLiteral("*[styleOption=\"true\"] { background: rgba(%1, %2, %3, 26); border: 2px solid %4; border-radius: 12px; }")
                                     .arg(_accent.red())
                                     .arg(_accent.green())
                                     .arg(_accent.blue())
                                     .arg(_accent.name())
                               : QStringLiteral("*[styleOption=\"true\"] { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
        _title->setStyleSheet(selected ? QStringLiteral("font-size: 15px; font-weight: bold; color: %1; border: none; background: transparent;").arg(_accent.name())
                                       : QStringLiteral("font-size: 15px; border: none; background: transparent;"));
        _tag->setVisible(selected);
        _chevron->setVisible(!selected);
    }
    // isVisibleTo() ignores whether the card itself is on screen, so the answer is right even
    // while the page is loading and its cards are hidden; isVisible() would be false then.
    bool isCurrent() const { return _tag->isVisibleTo(this); }

    // May be left empty; a click on the card then does nothing.
    std::function<void()> onTap;
    // Within this class the name hides QWidget::style(), so the widget's QStyle is reachable only
    // as QWidget::style().
    const AppStyle style;
    const QString title;

protected:
    // Acts on release and only inside the card, so a press can be called off by dragging the
    // pointer away before letting go. Other mouse buttons are ignored.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }

private:
    QColor _accent;
    QLabel *_title;
    QLabel *_tag;
    QLabel *_chevron;
};

namespace {
// Describes one switch as data. The two member pointers let a single handler and a single refresh
// loop serve all rows; name becomes the row's object name and, with "Switch" added, that of its
// toggle.
struct ToggleRowSpec {
    const char *name;
    const char *title;
    const char *subtitle;
    MaterialIcons::Glyph icon;
    bool (NotificationSettingsService::*value)() const;
    QCoro::Task<ToggleSave> (NotificationSettingsService::*set)(bool);
};

// The position in this table is the row number that _updateToggle() and _refresh() use. Entries
// can be reordered or added as whole lines, since texts, getter and setter move together. The
// getters' names do not always match the titles: notifyDeviceOnline belongs to the text about
// members, showOnlineDevices to the one about the account's own devices.
const ToggleRowSpec toggleRows[] = {
    {"notifyWorkspaceUpdates", "成员操作通知", "显示云端 Workspace 中其他成员的操作通知", "history",
     &NotificationSettingsService::notifyWorkspaceUpdates, &NotificationSettingsService::setNotifyWorkspaceUpdates},
    {"showOnlineDevices", "显示在线设备提示", "在个人中心显示当前账号在线设备数量", "devices",
     &NotificationSettingsService::showOnlineDevices, &NotificationSettingsService::setShowOnlineDevices},
    {"showOnlineUsers", "显示在线成员提示", "在 Workspace 主界面显示在线成员数量", "people",
     &NotificationSettingsService::showOnlineUsers, &NotificationSettingsService::setShowOnlineUsers},
    {"notifyDeviceOnline", "成员上线通知", "当有 Workspace 成员上线时显示通知", "person_add",
     &NotificationSettingsService::notifyDeviceOnline, &NotificationSettingsService::setNotifyDeviceOnline},
    {"notifyDeviceOffline", "成员离线通知", "当有 Workspace 成员离线时显示通知", "person_remove",
     &NotificationSettingsService::notifyDeviceOffline, &NotificationSettingsService::setNotifyDeviceOffline},
};
} // namespace

PersonalizationSettingsScreen::PersonalizationSettingsScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("personalizationSettingsScreen"));
    const ScrollingPage page = buildScrollingPage(this, QStringLiteral("个性"));
    _scroll = page.scroll;
    _failureBar = page.failureBar;
    // The handler only starts the reload and does not use the page; the outcome reaches the
    // switches and the failure line through the listener registered further down.
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [] {
        detached(NotificationSettingsService::instance().reload(), QStringLiteral("加载设置失败: "));
    });
    _spinner = new BusySpinner(palette().color(QPalette::Highlight), 32, page.content);
    _spinner->setObjectName(QStringLiteral("loadingSpinner"));
    page.column->addWidget(_spinner, 0, Qt::AlignCenter);

    const QColor primary = palette().color(QPalette::Highlight);
    QFrame *styles = addCard(page.column, QStringLiteral("风格"), MaterialIcons::icon("palette", primary, 24));
    styles->setObjectName(QStringLiteral("styleCard"));
    auto *hint = new QLabel(QStringLiteral("选择您喜欢的界面风格"), styles);
    hint->setStyleSheet(QStringLiteral("color: #757575;"));
    styles->layout()->addWidget(hint);
    const struct {
        AppStyle style;
        const char *title;
        const char *description;
        QColor accent;
    } options[] = {{AppStyle::cupertino, "Cupertino", "简约圆润", QColor(255, 149, 0)},
                   {AppStyle::material, "Material", "经典层次", QColor(0x4C, 0xAF, 0x50)},
                   {AppStyle::fluent, "Fluent", "现代清晰", QColor(0, 120, 212)}};
    for (const auto &o : options) {
        auto *option = new StyleOption(o.style, QString::fromUtf8(o.title), QString::fromUtf8(o.description), o.accent, styles);
        option->setObjectName(QStringLiteral("style:") + QString::fromUtf8(o.title));
        // Captures the card and not o, which refers to the local options array and would dangle
        // after the constructor. The card holds its own copies of the style and the title.
        option->onTap = [this, option] {
            detached(_chooseStyle(option->style, option->title), QStringLiteral("切换界面风格失败: "));
        };
        styles->layout()->addWidget(option);
        _styleOptions << option;
    }

    QFrame *toggles = addCard(page.column, QStringLiteral("通知"), MaterialIcons::icon("notifications_none", primary, 24));
    toggles->setObjectName(QStringLiteral("notificationCard"));
    // Counts by index because the click handler has to remember its row. The first row gets no
    // divider, so the five rows are separated by four.
    for (int i = 0; i < int(std::size(toggleRows)); ++i) {
        const ToggleRowSpec &spec = toggleRows[i];
        if (i > 0)
            toggles->layout()->addWidget(makeDivider(toggles));
        auto *row = new SwitchRow(MaterialIcons::icon(spec.icon, primary, 24), QString::fromUtf8(spec.title), QString::fromUtf8(spec.subtitle), toggles);
        row->setObjectName(QString::fromLatin1(spec.name));
        row->toggle()->setObjectName(QString::fromLatin1(spec.name) + QStringLiteral("Switch"));
        // clicked comes from the user alone, whereas toggled would also fire when _refresh() calls
        // setChecked(), and each redraw that moved a switch would then start a save.
        connect(row->toggle(), &QAbstractButton::clicked, this,
                [this, i](bool on) { detached(_updateToggle(i, on), QStringLiteral("保存设置失败: ")); });
        toggles->layout()->addWidget(row);
        _rows << row;
    }
    page.column->addStretch(1);

    // Qt drops this connection along with the page. The service's listener below is registered by
    // id instead, and that id is kept for the destructor.
    connect(&AppStyleService::instance(), &AppStyleService::styleChanged, this, [this] { _refresh(); });
    _listener = NotificationSettingsService::instance().addListener(this, [this] { _refresh(); });
    // Puts the page into its loading look: _isLoading is still true, so the spinner shows and both
    // cards are hidden.
    _refresh();
    // Comes last because the coroutine runs at once up to its first wait. With the settings
    // already initialized it has nothing to wait for and calls _refresh() immediately, which needs
    // all cards and rows in place.
    detached(_loadSystemSettings(), QStringLiteral("加载设置失败: "));
}

// The listener captures this page, so it must be gone before the page is; otherwise the next
// change of the settings would call into a destroyed object.
PersonalizationSettingsScreen::~PersonalizationSettingsScreen() { NotificationSettingsService::instance().removeListener(_listener); }

QCoro::Task<> PersonalizationSettingsScreen::_loadSystemSettings() {
    const PageGuard self(this);
    NotificationSettingsService &settings = NotificationSettingsService::instance();
    // The service outlives the page, so a later visit skips the wait and shows the cards straight
    // away.
    if (!settings.isInitialized())
        co_await settings.initialize();
    if (!self)
        co_return;
    // Finishing initialization ends the spinner but does not prove that values were read;
    // _refresh() asks hasLoaded() for that and keeps the switches off without it.
    _isLoading = false;
    _refresh();
}

// Takes the title by value so that the coroutine owns a copy across the wait; a reference could
// outlast the card it came from. After a success the selection is left to the styleChanged
// handler, and only the message is shown here.
QCoro::Task<> PersonalizationSettingsScreen::_chooseStyle(AppStyle style, QString title) {
    const PageGuard self(this);
    try {
        co_await AppStyleService::instance().setStyle(style);
    } catch (const std::exception &e) {
        if (self) {
            _refresh(); // the style that stands stays selected
            showErrorSnackBar(this, QStringLiteral("保存设置失败: ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    if (self)
        showSuccessSnackBar(this, QStringLiteral("界面风格已切换为 ") + title);
}

QCoro::Task<> PersonalizationSettingsScreen::_updateToggle(int row, bool value) {
    const PageGuard self(this);
    NotificationSettingsService &settings = NotificationSettingsService::instance();
    // row must be a valid index of toggleRows. The inner parentheses are required, since a call
    // binds tighter than .*. For the message, unknownOutcome is used as it stands when present;
    // otherwise a failure of "timeout" gives "保存设置失败: timeout", and no reason at all gives just
    // "保存设置失败".
    const ToggleSave save = co_await (settings.*(toggleRows[row].set))(value);
    // An unknown outcome is no failure: the server may have stored the change. A failure says why.
    if (!save && self)
        showErrorSnackBar(this, save.unknownOutcome.value_or(
                                    QStringLiteral("保存设置失败") + (save.failure ? QStringLiteral(": ") + *save.failure : QString())));
}

// Redraws the page from the services' present state and can run at any time after construction: it
// follows a style change, a settings change, the end of loading and a style that could not be
// saved.
void PersonalizationSettingsScreen::_refresh() {
    _spinner->setVisible(_isLoading);
    // The cards are looked up by the object names set in the constructor and used without a null
    // check, so a name changed there has to be changed here too.
    for (QWidget *card : {findChild<QWidget *>(QStringLiteral("styleCard")), findChild<QWidget *>(QStringLiteral("notificationCard"))})
        card->setVisible(!_isLoading);
    const AppStyle current = AppStyleService::instance().currentStyle();
    for (StyleOption *option : _styleOptions)
        option->setSelected(option->style == current);
    // Cupertino draws its settings rows as iOS does: each icon on a tile tinted in its colour.
    const QColor primary = palette().color(QPalette::Highlight);
    // as_const keeps the loop from detaching the list. Styles other than Cupertino pass an invalid
    // QColor, so a tile set earlier is replaced when the style changes while the page is open.
    for (SwitchRow *row : std::as_const(_rows))
        row->setIconTile(current == AppStyle::cupertino ? primary : QColor());
    const NotificationSettingsService &settings = NotificationSettingsService::instance();
    // Toggles never read are defaults, not the user's: they show no value and take no input
    // until a read succeeds, and the line above says why.
    const bool known = settings.hasLoaded();
    // Both lists are walked with one index: row i shows the value of toggleRows[i]. Writing the
    // service's value also corrects a switch that a click has moved but whose change the service
    // does not hold.
    for (int i = 0; i < _rows.size(); ++i) {
        // While nothing has been read, && stops before the getter, so the switch stands off
        // whatever the default is.
        _rows[i]->toggle()->setChecked(known && (settings.*(toggleRows[i].value))());
        _rows[i]->toggle()->setEnabled(known);
    }
    // The condition groups as (_isLoading || known). The reason is therefore passed on only after
    // loading has ended without values; once values are held, a later loadFailure() is not shown
    // here.
    _failureBar->showFailureOrHide(_isLoading || known ? std::nullopt : settings.loadFailure());
}
