/*
 * Keeps a chip in the top-right corner of its parent in step with the members online in the
 * current server workspace. _initializeAsync reads the workspace, loads settings, user and members
 * together, and then starts the two timers. A member answer is first compared with the stored
 * list, so that changes are reported, and only then replaces it; _rebuild turns the resulting
 * state into what is seen. The coroutines can outlive the widget, so after a co_await they check a
 * QPointer before touching members, and a generation number where reads may overlap.
 */
#include "views/workspaces/online_users_indicator.h"

#include "models/api_error.h"
#include "notifications/member_presence_changes.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/when_all.h"
#include "views/workspaces/online_members_dialog.h"
#include "widgets/busy_spinner.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>

namespace {
constexpr int edgeGap = 8;

// A missing or non-text "storage_type" gives a null QString, so the caller's comparison with
// "server" fails and the workspace counts as local.
QString storageTypeOf(const Json &workspace) {
    const auto found = workspace.find("storage_type");
    return found != workspace.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}
} // namespace

OnlineUsersIndicator::OnlineUsersIndicator(Report onMemberOnline, Report onMemberOffline, QWidget *parent)
    : OnlineUsersIndicator(std::move(onMemberOnline), std::move(onMemberOffline), parent, Intervals{}) {}

// _chip is declared before the spinner and the labels in the class, so it already exists when they
// take it as their parent; that order has to stay.
OnlineUsersIndicator::OnlineUsersIndicator(Report onMemberOnline, Report onMemberOffline, QWidget *parent,
                                           Intervals intervals)
    : QWidget(parent), _onMemberOnline(std::move(onMemberOnline)), _onMemberOffline(std::move(onMemberOffline)),
      _intervals(intervals), _updateTimer(new QTimer(this)), _settingsCheckTimer(new QTimer(this)),
      _chip(new QWidget(this)), _spinner(new BusySpinner(Qt::white, 14, _chip)), _icon(new QLabel(_chip)),
      _text(new QLabel(_chip)), _arrow(new QLabel(_chip)) {
    setObjectName(QStringLiteral("onlineUsersIndicator"));
    _chip->setObjectName(QStringLiteral("onlineUsersChip"));
    // A plain QWidget paints no style sheet background without this attribute, and _rebuild gives
    // the chip its colour and rounded corners through a style sheet.
    _chip->setAttribute(Qt::WA_StyledBackground, true);
    _chip->setCursor(Qt::PointingHandCursor);
    ComponentStyles::setShadow(_chip, 8, QPointF(0, 2), 50);
    auto *row = new QHBoxLayout(_chip);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(5);
    _icon->setPixmap(MaterialIcons::icon("people", Qt::white, 16).pixmap(16, 16));
    _text->setObjectName(QStringLiteral("onlineUsersText"));
    _text->setTextFormat(Qt::PlainText);
    _text->setStyleSheet(QStringLiteral("color: white; font-size: 12px; font-weight: 500; background: transparent;"));
    _arrow->setObjectName(QStringLiteral("onlineUsersArrow"));
    _arrow->setPixmap(MaterialIcons::icon("arrow_drop_down", Qt::white, 16).pixmap(16, 16));
    row->addWidget(_spinner);
    row->addWidget(_icon);
    row->addWidget(_text);
    row->addWidget(_arrow);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_chip);

    connect(_updateTimer, &QTimer::timeout, this, [this] {
        // A tick that finds no server workspace ends the polling instead of asking;
        // _initializeAsync starts the timer again once it has read a server workspace.
        if (!_workspaceId || !_isServerWorkspace) {
            _updateTimer->stop();
            return;
        }
        // Each tick waits for the last one's answer (see PeriodicRequest).
        _memberPolls.tick([this] { return _loadOnlineMembers(); }, QStringLiteral("加载在线成员失败: "));
    });
    connect(_settingsCheckTimer, &QTimer::timeout, this, [this] {
        _settingsChecks.tick([] { return NotificationSettingsService::instance().reload(); },
                             QStringLiteral("加载用户设置失败: "));
    });
    // A resize of the parent moves the corner but sends no event to this widget, so the parent's
    // events are watched in eventFilter.
    if (parent)
        parent->installEventFilter(this);

    _settingsListener = NotificationSettingsService::instance().addListener(this, [this] { _onSettingsChanged(); });
    // _isServerWorkspace is still false here, so this first call hides the chip and shrinks the
    // widget to 0 x 0 until the workspace is known.
    _rebuild();
    detached(_initializeAsync(), QStringLiteral("加载在线成员失败: "));
}

// The listener captures `this`, so it has to leave the shared service before the widget is gone.
OnlineUsersIndicator::~OnlineUsersIndicator() {
    _updateTimer->stop();
    _settingsCheckTimer->stop();
    NotificationSettingsService::instance().removeListener(_settingsListener);
}

// Puts the workspace state back to that of a new widget and reads again. The list is emptied so
// that members of the workspace left are not the ones the next answer is compared with. The user's
// name and id stay, as they do not belong to a workspace.
void OnlineUsersIndicator::followCurrentWorkspace() {
    _updateTimer->stop();
    _memberLoads.start(); // an answer about the workspace left is dropped
    _workspaceId.reset();
    _isServerWorkspace = false;
    _isLoading = true;
    _members.clear();
    _onlineCount = 0;
    _hasLoaded = false;
    _setLoadFailure(std::nullopt);
    _rebuild();
    detached(_initializeAsync(), QStringLiteral("加载在线成员失败: "));
}

QCoro::Task<> OnlineUsersIndicator::_initializeAsync() {
    QPointer self(this);
    // A later call takes a newer number, so after two quick switches only the last run sets the
    // state and starts the timers.
    const quint64 read = _workspaceReads.start();
    ApiService &api = ApiService::instance();
    const std::optional<qint64> workspaceId = api.getWorkspaceId();
    if (!workspaceId) {
        _isLoading = false;
        _isServerWorkspace = false;
        _rebuild();
        co_return;
    }
    const std::optional<Json> workspace = co_await api.getCurrentWorkspace();
    if (!self || !_workspaceReads.isCurrent(read))
        co_return;
    // Stored only after the answer; until then _loadOnlineMembers returns at once, even when the
    // owner asks for a reload.
    _workspaceId = workspaceId;
    if (!workspace || storageTypeOf(*workspace) != QLatin1String("server")) {
        _isLoading = false;
        _isServerWorkspace = false;
        _rebuild();
        co_return;
    }
    _isServerWorkspace = true;
    // Lets the chip appear with its spinner before the three requests below have answered.
    _rebuild();
    // Each of the three prints its own failure, so none of them throws here.
    co_await whenAll(_loadSettings(), _loadCurrentUsername(), _loadOnlineMembers());
    // A switch made during the loads has begun its own run, and this older one must not start
    // timers for it.
    if (!self || !_workspaceReads.isCurrent(read))
        co_return;
    _startPeriodicUpdate();
    _startSettingsCheck();
}

// Initializes the shared settings only if nobody has yet. The rebuild afterwards is needed because
// the toggle that decides whether the chip shows may have changed with the load.
QCoro::Task<> OnlineUsersIndicator::_loadSettings() {
    QPointer self(this);
    NotificationSettingsService &settings = NotificationSettingsService::instance();
    if (!settings.isInitialized())
        co_await settings.initialize();
    if (self)
        _rebuild();
}

QCoro::Task<> OnlineUsersIndicator::_loadCurrentUsername() {
    QPointer self(this);
    AuthService &auth = AuthService::instance();
    const std::optional<QString> username = auth.getCurrentUsername();
    if (!username) {
        qInfo().noquote() << QStringLiteral("获取当前用户信息失败: ") + QStringLiteral("未登录");
        co_return;
    }
    // Set before the first co_await, because _detectMemberChanges passes the name to the
    // comparison; the id arrives later and is used only by the dialog.
    _currentUsername = username;
    try {
        const UserInfo user = co_await auth.getCurrentUser();
        if (self)
            _currentUserId = user.id;
    } catch (const ApiError &) {
        // Without the id the dialog only leaves out the "(当前用户)" mark.
    }
}

// Serves the first load, the poll timer and the owner's retry alike. ApiError ends here as a
// failure text; any other exception goes on to the caller.
QCoro::Task<> OnlineUsersIndicator::_loadOnlineMembers() {
    if (!_workspaceId)
        co_return;
    QPointer self(this);
    const quint64 load = _memberLoads.start();
    try {
        QList<WorkspaceMemberOnlineDetail> members = co_await _workspaceRepository.getWorkspaceMemberOnlineDetails(*_workspaceId);
        if (!self || !_memberLoads.isCurrent(load))
            co_return;
        // Has to run while _members still holds the previous answer. The reports call the owner's
        // code, which may destroy this widget, hence the second check of `self`.
        _detectMemberChanges(_members, members);
        if (!self)
            co_return;
        // The answer also holds offline members, so its size is not the count. Counting comes
        // before the move below, which gives the list away.
        _onlineCount = int(std::count_if(members.begin(), members.end(), [](const auto &m) { return m.is_online; }));
        _members = std::move(members);
        _isLoading = false;
        _hasLoaded = true;
        _setLoadFailure(std::nullopt);
        _rebuild();
    } catch (const ApiError &e) {
        if (!self || !_memberLoads.isCurrent(load))
            co_return;
        // The last good list stays, so the next answer is compared with it.
        _isLoading = false;
        qInfo().noquote() << QStringLiteral("加载在线成员失败: ") + e.toString();
        _setLoadFailure(QStringLiteral("加载在线成员失败: ") + e.message);
        _rebuild();
    }
}

void OnlineUsersIndicator::reloadMembers() { detached(_loadOnlineMembers(), QStringLiteral("加载在线成员失败: ")); }

// Signals only a real change: three polls in a row that fail with the same message emit once, and
// the first success after them emits once more.
void OnlineUsersIndicator::_setLoadFailure(std::optional<QString> failure) {
    if (failure == _loadFailure)
        return;
    _loadFailure = std::move(failure);
    emit loadFailureChanged();
}

// The names are in a local result, so the loops read nothing of the widget except the callbacks.
// Each callback may destroy the widget, which is why `self` is tested before every call.
void OnlineUsersIndicator::_detectMemberChanges(const QList<WorkspaceMemberOnlineDetail> &previous,
                                                const QList<WorkspaceMemberOnlineDetail> &current) {
    const MemberPresenceChanges changes = detectMemberChanges(previous, current, _currentUsername);
    QPointer self(this);
    for (const QString &name : changes.cameOnline) {
        if (!self)
            return;
        if (_onMemberOnline)
            _onMemberOnline(name);
    }
    for (const QString &name : changes.wentOffline) {
        if (!self)
            return;
        if (_onMemberOffline)
            _onMemberOffline(name);
    }
}

// The first tick comes one whole interval later, 5 s by default; the load that _initializeAsync
// has just awaited covers the time until then.
void OnlineUsersIndicator::_startPeriodicUpdate() {
    _updateTimer->stop();
    _updateTimer->start(_intervals.poll);
}

void OnlineUsersIndicator::_startSettingsCheck() {
    _settingsCheckTimer->stop();
    _settingsCheckTimer->start(_intervals.settingsCheck);
}

void OnlineUsersIndicator::_onSettingsChanged() { _rebuild(); }

void OnlineUsersIndicator::_showOnlineMembersDialog() {
    // Before a read succeeded there is no list to show, and "nobody online" would be untrue.
    if (!_workspaceId || !_hasLoaded)
        return;
    auto *dialog = new OnlineMembersDialog(this, _members, _onlineCount, _workspaceRepository, *_workspaceId,
                                           _currentUserId, _intervals.dialogRefresh);
    // Each press makes a new dialog, so a finished one is deleted; deleteLater waits until the
    // dialog has returned from emitting its own signal.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
}

// Draws one of three states: loading (grey, spinner), never read (a dash, no arrow) and read. With
// 3 online the text is "成员: 3" with an arrow; with 0 it is "成员: 0" without one.
void OnlineUsersIndicator::_rebuild() {
    const bool shown = _isServerWorkspace && NotificationSettingsService::instance().showOnlineUsers();
    _chip->setVisible(shown);
    if (!shown) {
        // At zero size the widget covers nothing and takes no mouse events from the page beneath.
        setFixedSize(0, 0);
        return;
    }
    _spinner->setVisible(_isLoading);
    _icon->setVisible(!_isLoading);
    _arrow->setVisible(!_isLoading && _hasLoaded && _onlineCount > 0);
    _text->setText(_isLoading    ? QStringLiteral("加载中...")
                   : !_hasLoaded ? QStringLiteral("成员: —") // never read: no count, never "0"
                                 : QStringLiteral("成员: %1").arg(_onlineCount));
    QColor background = _isLoading ? MaterialColors::grey.primary() : ComponentStyles::brand().accent;
    if (!_isLoading)
        background.setAlphaF(0.9);
    // HexArgb writes the alpha into the colour name; the plain name() would lose the 0.9 opacity.
    _chip->setStyleSheet(QStringLiteral("#onlineUsersChip { background: %1; border-radius: 14px; }")
                             .arg(background.name(QColor::HexArgb)));
    // The size hint depends on the text and on which labels are visible, so it is read after they
    // are set, and _place needs the new width.
    setFixedSize(_chip->sizeHint());
    _place();
}

// In an area 1000 wide, a chip 90 wide with a scroll bar of 14 goes to x = 1000 - 90 - 8 - 14 =
// 888, y = 8.
void OnlineUsersIndicator::_place() {
    // The pages beneath scroll: room is kept for their scroll bar, which the chip would cover.
    if (QWidget *area = parentWidget())
        move(area->width() - width() - edgeGap - area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area),
             edgeGap);
    raise();
}

// Only watches: the event goes on to the base class, so the parent still handles its own resize.
bool OnlineUsersIndicator::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void OnlineUsersIndicator::mouseReleaseEvent(QMouseEvent *event) {
    // The release is delivered to the widget that was pressed even when the pointer has left it,
    // so the geometry test lets the user cancel by dragging away.
    if (event->button() == Qt::LeftButton && _chip->isVisible() && _chip->geometry().contains(event->position().toPoint()))
        _showOnlineMembersDialog();
    QWidget::mouseReleaseEvent(event);
}
