/*
 * Builds the settings page for a workspace's automatic backups and keeps its controls, the stored
 * preferences and `AutoBackupService` in step. The constructor creates the widgets and starts the
 * loads; what they read goes into member fields, and `_refresh()` copies the fields to the
 * widgets. A user's change runs the other way: the handler sets the field first, then
 * `_storeBackupSettings()` writes the settings, waits for the file and goes back to `_kept` if
 * that fails. Service signals cause the last time, the count or the problem to be read again.
 * Coroutines that touch the page after a `co_await` test a `PageGuard` first.
 */
#include "screens/backup/auto_backup_screen.h"

#include "app/navigator.h"
#include "app/page_guard.h"
#include "backup/auto_backup_service.h"
#include "backup/backup_setting_names.h"
#include "backup/backup_texts.h"
#include "feedback/snack_bar_extension.h"
#include "services/api_service.h"
#include "services/preferences.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/action_row.h"
#include "widgets/dialogs/progress_dialog.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/lists/page_states.h"
#include "widgets/page_frame/settings_page_parts.h"
#include "widgets/pickers/wheel_picker_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroFuture>

namespace {
constexpr int kMinCount = 5;
// The service's own limit is the slider's upper end, so the page cannot offer to keep more backups
// than the service does.
constexpr int kMaxCountLimit = AutoBackupService::kMostKept;
constexpr int kCountStep = 5;

// The workspace is looked up at each call, so one setting name gives the key of whichever
// workspace is current at that moment.
QString key(const QString &name) {
    return AutoBackupService::workspaceSettingKey(name, ApiService::instance().currentWorkspaceKey());
}

QLabel *greyLabel(const QString &text, QWidget *parent, int pixels = 13) {
    auto *label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup into a string that happens to look like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #757575; font-size: %1px;").arg(pixels));
    return label;
}

// A row of the framed box: its title in grey over the value.
QLabel *addBoxRow(QVBoxLayout *box, QWidget *parent, const QString &title, const QString &valueName) {
    box->addWidget(greyLabel(title, parent));
    auto *value = new QLabel(parent);
    value->setObjectName(valueName);
    value->setTextFormat(Qt::PlainText);
    value->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    box->addWidget(value);
    // Returned so that the caller can keep the value label: it is still empty here and gets its
    // text in `_refresh()`.
    return value;
}
} // namespace

// The widgets have to exist before the first `_refresh()` near the end, which uses their pointers
// without testing them. The loads come after that, since they call `_refresh()` too.
AutoBackupScreen::AutoBackupScreen(QWidget *parent, Clock clock, std::chrono::milliseconds countdownInterval)
    : QWidget(parent), _clock(std::move(clock)) {
    setObjectName(QStringLiteral("autoBackupScreen"));
    const ScrollingPage page = buildScrollingPage(this, QStringLiteral("数据备份"));
    _scroll = page.scroll;
    _loading = loadingPage(this);
    // The unchecked cast holds only while `buildScrollingPage` gives this widget a QVBoxLayout.
    // The loading view and the scroll area share the page's space, and `_refresh()` shows one of
    // them at a time.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, _loading, 1);
    const QColor accent = ComponentStyles::brand().accent;

    // Card "自动备份": the three switches and, while timed backup is on, the schedule.
    QFrame *autoCard = addCard(page.column, QStringLiteral("自动备份"), MaterialIcons::icon("history", accent, 24));
    auto *autoLayout = static_cast<QVBoxLayout *>(autoCard->layout());
    _launchRow = new SwitchRow(MaterialIcons::icon("exit_to_app", accent, 24), QStringLiteral("启动时自动备份"),
                               QStringLiteral("每次进入此workspace时备份一次"), autoCard);
    _launchRow->toggle()->setObjectName(QStringLiteral("launchSwitch"));
    _exitRow = new SwitchRow(MaterialIcons::icon("exit_to_app", accent, 24), QStringLiteral("退出时自动备份"),
                             QStringLiteral("每次退出此workspace前备份一次"), autoCard);
    _exitRow->toggle()->setObjectName(QStringLiteral("exitSwitch"));
    _timedRow = new SwitchRow(MaterialIcons::icon("access_time_filled", accent, 24), QStringLiteral("定时自动备份"),
                              QStringLiteral("设置执行备份的时间间隔"), autoCard);
    _timedRow->toggle()->setObjectName(QStringLiteral("timedSwitch"));
    // Why the last automatic backup could not run, until one goes through.
    _runProblemLabel = new QLabel(autoCard);
    _runProblemLabel->setObjectName(QStringLiteral("autoBackupProblem"));
    _runProblemLabel->setTextFormat(Qt::PlainText);
    _runProblemLabel->setWordWrap(true);
    _runProblemLabel->setStyleSheet(QStringLiteral("color: #C62828; background: #FFEBEE; border-radius: 6px; padding: 6px 10px;"));
    autoLayout->addWidget(_runProblemLabel);
    // The problem's text is not passed on or stored here: `_refresh()` asks the service for it.
    // With `this` as context, Qt drops the connection when the screen is destroyed, so the service
    // cannot call into a dead page.
    connect(&AutoBackupService::instance(), &AutoBackupService::runProblemChanged, this, [this] { _refresh(); });
    // Every run moves "上次备份" and may change the count, timed ones too; the rotation after it
    // changes the count again. Both are put in place: a run the user did not start must not take
    // the page through its loading state, which would throw away the scroll position and the
    // keyboard focus under the user's hands.
    connect(&AutoBackupService::instance(), &AutoBackupService::runFinished, this, [this] {
        _readLastBackupTime();
        detached(loadBackupCount(), QStringLiteral("加载备份数量失败: "));
    });
    // A run followed by a pruning starts two counts that may overlap; `loadBackupCount()` lets
    // only the newer one set the number.
    connect(&AutoBackupService::instance(), &AutoBackupService::backupsPruned, this,
            [this] { detached(loadBackupCount(), QStringLiteral("加载备份数量失败: ")); });
    for (SwitchRow *row : {_launchRow, _exitRow, _timedRow})
        autoLayout->addWidget(row);
    // The field is set before the save because `_storeBackupSettings()` takes its values from the
    // fields, not from the switches.
    connect(_launchRow->toggle(), &ToggleSwitch::clicked, this, [this](bool on) {
        _autoBackupOnLaunch = on;
        detached(saveBackupSettings(), QStringLiteral("保存设置失败: "));
    });
    connect(_exitRow->toggle(), &ToggleSwitch::clicked, this, [this](bool on) {
        _autoBackupOnExit = on;
        detached(saveBackupSettings(), QStringLiteral("保存设置失败: "));
    });
    // Unlike the other two switches, this one has more to do than save: the service's timed backup
    // must be started or stopped, which `toggleAutoBackup()` does once the save has gone through.
    connect(_timedRow->toggle(), &ToggleSwitch::clicked, this,
            [this](bool on) { detached(toggleAutoBackup(on), QStringLiteral("切换自动备份失败: ")); });

    auto *box = new QFrame(autoCard);
    box->setObjectName(QStringLiteral("scheduleBox"));
    // The `#scheduleBox` selector keeps the border and background on the frame itself; without it
    // the labels inside would inherit them.
    box->setStyleSheet(QStringLiteral("#scheduleBox { border: 1px solid #C8E6C9; border-radius: 8px; background: #F1F8E9; }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    boxLayout->setSpacing(4);
    _lastBackupLabel = addBoxRow(boxLayout, box, QStringLiteral("上次备份"), QStringLiteral("lastBackupLabel"));
    boxLayout->addSpacing(6);
    _nextBackupLabel = addBoxRow(boxLayout, box, QStringLiteral("下次备份"), QStringLiteral("nextBackupLabel"));
    boxLayout->addSpacing(6);
    boxLayout->addWidget(greyLabel(QStringLiteral("备份时间间隔"), box));
    auto *intervalRow = new QHBoxLayout();
    auto *current = new QLabel(QStringLiteral("当前设置："), box);
    intervalRow->addWidget(current);
    _intervalButton = new QPushButton(box);
    _intervalButton->setObjectName(QStringLiteral("intervalButton"));
    _intervalButton->setCursor(Qt::PointingHandCursor);
    _intervalButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 14px;"
                                                  " color: %1; background: white; }")
                                       .arg(accent.name()));
    connect(_intervalButton, &QPushButton::clicked, this,
            [this] { detached(showIntervalPicker(), QStringLiteral("选择备份时间间隔失败: ")); });
    intervalRow->addWidget(_intervalButton);
    intervalRow->addStretch(1);
    boxLayout->addLayout(intervalRow);
    autoLayout->addWidget(box);
    _scheduleBox = box;

    // Card "备份管理": the manual backup, the list, and how many to keep.
    QFrame *manageCard = addCard(page.column, QStringLiteral("备份管理"), MaterialIcons::icon("folder_open", accent, 24));
    auto *manageLayout = static_cast<QVBoxLayout *>(manageCard->layout());
    auto *manual = new ActionRow(MaterialIcons::icon("cloud_upload", MaterialColors::green.primary(), 24), QStringLiteral("立即备份"),
                                 QStringLiteral("手动执行一次数据备份"), manageCard);
    manual->setObjectName(QStringLiteral("manualBackupRow"));
    connect(manual, &ActionRow::clicked, this, [this] { detached(manualBackup(), QStringLiteral("手动备份失败: ")); });
    manageLayout->addWidget(manual);
    manageLayout->addWidget(makeDivider(manageCard));
    // Built without a subtitle: `_refresh()` writes the count, the reason it could not be read, or
    // the reading notice there.
    _listRow = new ActionRow(MaterialIcons::icon("view_list", MaterialColors::blue.primary(), 24), QStringLiteral("查看所有备份"),
                             QString(), manageCard);
    _listRow->setObjectName(QStringLiteral("backupListRow"));
    connect(_listRow, &ActionRow::clicked, this, [this] { detached(openBackupList(), QStringLiteral("打开备份列表失败: ")); });
    manageLayout->addWidget(_listRow);
    // Shown while the count could not be read: reads it again.
    _countRetry = new QPushButton(QStringLiteral("重试"), manageCard);
    _countRetry->setObjectName(QStringLiteral("backupCountRetry"));
    _countRetry->setCursor(Qt::PointingHandCursor);
    _countRetry->setFlat(true);
    _countRetry->setStyleSheet(QStringLiteral("color: #C62828; font-weight: 600; padding: 4px 8px;"));
    connect(_countRetry, &QPushButton::clicked, this, [this] {
        // With the failure cleared, `_refresh()` hides the button at once. The row then shows the
        // last count read, if there was one, or else the reading notice, until the new read ends.
        _backupCountFailure.reset();
        _refresh();
        detached(loadBackupCount(), QStringLiteral("加载备份数量失败: "));
    });
    manageLayout->addWidget(_countRetry, 0, Qt::AlignRight);
    manageLayout->addWidget(makeDivider(manageCard));
    auto *keepTitle = new QLabel(QStringLiteral("最多保留"), manageCard);
    keepTitle->setStyleSheet(QStringLiteral("font-size: 16px;"));
    manageLayout->addWidget(keepTitle);
    _maxCountLabel = greyLabel(QString(), manageCard);
    _maxCountLabel->setObjectName(QStringLiteral("maxCountLabel"));
    manageLayout->addWidget(_maxCountLabel);
    auto *sliderRow = new QHBoxLayout();
    _maxCountSlider = new QSlider(Qt::Horizontal, manageCard);
    _maxCountSlider->setObjectName(QStringLiteral("maxCountSlider"));
    // Set before `valueChanged` is connected: a new QSlider stands at 0, so the range moves it to
    // 5, and a connected handler would take that move for the user's choice and save it.
    _maxCountSlider->setRange(kMinCount, kMaxCountLimit);
    _maxCountSlider->setSingleStep(kCountStep);
    _maxCountSlider->setPageStep(kCountStep);
    _maxCountSlider->setTickInterval(kCountStep);
    _maxCountSlider->setTickPosition(QSlider::TicksBelow);
    // Only whole steps of 5: a drag between two steps lands on the nearer one.
    connect(_maxCountSlider, &QSlider::valueChanged, this, [this](int value) {
        // Steps are counted from `kMinCount`. A value of 12 gives 7 / 5 = 1.4, rounded to 1, so
        // 10; a value of 13 gives 1.6, rounded to 2, so 15.
        const int step = kMinCount + qRound(double(value - kMinCount) / kCountStep) * kCountStep;
        if (step != value) {
            // `setValue` sends `valueChanged` again with the snapped number, and that inner call
            // does the saving. The return keeps the outer call from also saving the number between
            // the steps.
            _maxCountSlider->setValue(step);
            return;
        }
        // A drag from 10 to 12 snaps back to 10, which is already the field's value, so nothing is
        // written.
        if (value != _autoBackupMaxCount)
            detached(changeMaxBackupCount(value), QStringLiteral("保存设置失败: "));
    });
    sliderRow->addWidget(_maxCountSlider, 1);
    _maxCountValue = new QLabel(manageCard);
    _maxCountValue->setObjectName(QStringLiteral("maxCountValue"));
    _maxCountValue->setMinimumWidth(28);
    _maxCountValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sliderRow->addWidget(_maxCountValue);
    manageLayout->addLayout(sliderRow);

    // Card "使用说明".
    QFrame *infoCard = addCard(page.column, QStringLiteral("使用说明"), MaterialIcons::icon("info", MaterialColors::orange.primary(), 24));
    auto *infoLayout = static_cast<QVBoxLayout *>(infoCard->layout());
    for (const char *line : {"自动备份仅在应用运行时生效", "备份文件保存在本地，不会上传到云端", "超过最大保留数量时，保留最新几份和近期每天、每周各一份，删除其余的自动备份",
                             "恢复备份会覆盖当前数据并重新分配记录 ID，请谨慎操作"})
        infoLayout->addWidget(_buildInfoText(infoCard, QString::fromUtf8(line)));
    // This also creates `_pathLabel`, which `_refresh()` fills, so the row has to be built before
    // the first refresh.
    _pathRow = _buildBackupPathRow(infoCard);
    infoLayout->addWidget(_pathRow);
    page.column->addStretch(1);

    _refresh();
    // `loadBackupSettings()` has no `co_await` and a QCoro task starts as it is called, so the
    // settings are read before the next line runs. The count and the path may arrive later and in
    // either order; each sets fields of its own.
    detached(loadBackupSettings(), QStringLiteral("加载设置失败: "));
    detached(loadBackupCount(), QStringLiteral("加载备份数量失败: "));
    detached(loadBackupPath(), QStringLiteral("加载备份路径失败: "));
    _startCountdownTimer(countdownInterval);
}

// The timer is a child object, which QObject deletes only after this class's members are gone.
// Stopping it first means that no tick can come in between.
AutoBackupScreen::~AutoBackupScreen() { _countdownTimer->stop(); }

QWidget *AutoBackupScreen::_buildInfoText(QWidget *parent, const QString &text) {
    auto *label = new QLabel(QStringLiteral("• ") + text, parent);
    label->setObjectName(QStringLiteral("infoLine"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #616161; font-size: 13px;"));
    return label;
}

QWidget *AutoBackupScreen::_buildBackupPathRow(QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("backupPathRow"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("• 备份存储位置："), row);
    title->setStyleSheet(QStringLiteral("color: #616161; font-size: 13px;"));
    layout->addWidget(title);
    _pathLabel = new QLabel(row);
    _pathLabel->setObjectName(QStringLiteral("backupPathLabel"));
    _pathLabel->setTextFormat(Qt::PlainText);
    _pathLabel->setWordWrap(true);
    // Makes the path selectable, so that the user can copy it with the mouse or the keyboard.
    _pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _pathLabel->setCursor(Qt::IBeamCursor);
    _pathLabel->setStyleSheet(QStringLiteral("color: #1565C0; font-size: 12px; padding-left: 12px;"));
    layout->addWidget(_pathLabel);
    return row;
}

// Called once, at the end of the constructor. The first tick comes a whole interval later, and
// until then the "下次备份" label shows what `_nextBackupText` started with.
void AutoBackupScreen::_startCountdownTimer(std::chrono::milliseconds interval) {
    _countdownTimer = new QTimer(this);
    _countdownTimer->setInterval(interval);
    connect(_countdownTimer, &QTimer::timeout, this, [this] {
        // Nothing starts the timer again after this stop, so a page the guard has given up gets no
        // more ticks.
        if (!PageGuard(this)) {
            _countdownTimer->stop();
            return;
        }
        _nextBackupText = AutoBackupService::instance().formatTimeUntilNextBackup();
        _refresh();
    });
    _countdownTimer->start();
}

// Runs on each countdown tick as well as after changes, so a value has to be in its field before
// it can stay on screen: one set only on a widget is overwritten at the next tick. It ends by
// sending `stateChanged`, so a slot of that signal must not call straight back into a refresh.
void AutoBackupScreen::_refresh() {
    _loading->setVisible(_isLoading);
    _scroll->setVisible(!_isLoading);
    // The switches report the user's changes through `clicked`, which setting them does not send.
    _launchRow->toggle()->setChecked(_autoBackupOnLaunch);
    _exitRow->toggle()->setChecked(_autoBackupOnExit);
    _timedRow->toggle()->setChecked(_autoBackupEnabled);
    _scheduleBox->setVisible(_autoBackupEnabled);
    _lastBackupLabel->setText(formatLastBackupTime());
    _nextBackupLabel->setText(_nextBackupText);
    _intervalButton->setText(formatInterval(_autoBackupInterval));
    // Read from the service each time instead of being kept in a field, so the label cannot fall
    // behind it.
    const std::optional<QString> problem = AutoBackupService::instance().runProblem();
    _runProblemLabel->setText(problem.value_or(QString()));
    _runProblemLabel->setVisible(problem.has_value());
    // No count until the list was read: a failed read says why, never "0 个备份".
    _listRow->subtitleLabel()->setText(_backupCountFailure ? QStringLiteral("读取备份列表失败: ") + *_backupCountFailure
                                       : _backupCount      ? QStringLiteral("当前有 %1 个备份").arg(*_backupCount)
                                                           : QStringLiteral("正在读取备份列表..."));
    _listRow->subtitleLabel()->setVisible(true);
    _countRetry->setVisible(_backupCountFailure.has_value());
    _maxCountLabel->setText(QStringLiteral("%1 个备份").arg(_autoBackupMaxCount));
    _maxCountValue->setText(QString::number(_autoBackupMaxCount));
    if (_maxCountSlider->value() != _autoBackupMaxCount) {
        // Without the blocker this would count as a user's change. With 12 in the field, the
        // handler would snap the slider to 10, find that 10 differs from 12 and save 10 over the
        // setting.
        const QSignalBlocker quiet(_maxCountSlider);
        _maxCountSlider->setValue(_autoBackupMaxCount);
    }
    // The row stays hidden while there is no path, which is also the outcome when reading the path
    // fails.
    _pathRow->setVisible(!_backupPath.isEmpty());
    _pathLabel->setText(_backupPath);
    emit stateChanged();
}

QString AutoBackupScreen::formatLastBackupTime() const {
    // `now` comes from the injected clock on each call, so a text that depends on it is renewed
    // with every `_refresh()`. The conversion counts milliseconds from the clock's epoch, which
    // must therefore be the Unix one that QDateTime expects.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(_clock().time_since_epoch()).count());
    return BackupTexts::lastBackupTime(_lastBackupTime, now);
}

QString AutoBackupScreen::formatInterval(int minutes) { return BackupTexts::interval(minutes); }

// Fills the fields from the preferences of the current workspace, then notes them in `_kept` as
// the values a failed save returns to. It runs straight through without suspending.
QCoro::Task<> AutoBackupScreen::loadBackupSettings() {
    const PageGuard self(this);
    _isLoading = true;
    _refresh();
    try {
        const Preferences &prefs = Preferences::instance();
        // A switch that was never stored reads as off.
        _autoBackupEnabled = prefs.getBool(key(BackupSettingNames::enabled)).value_or(false);
        _autoBackupOnLaunch = prefs.getBool(key(BackupSettingNames::onLaunch)).value_or(false);
        _autoBackupOnExit = prefs.getBool(key(BackupSettingNames::onExit)).value_or(false);
        const std::optional<WorkspaceKey> workspace = ApiService::instance().currentWorkspaceKey();
        // The interval and the count come through the service's own functions, so this page needs
        // no defaults for them.
        _autoBackupInterval = AutoBackupService::storedIntervalMinutes(workspace);
        _autoBackupMaxCount = AutoBackupService::storedMaxCount(workspace);
        _lastBackupTime = prefs.getString(key(BackupSettingNames::lastBackup));
        // Filled by position: enabled, on launch, on exit, interval, maximum count. Swapping two
        // of the same type would still compile and would put back the wrong setting after a failed
        // save.
        _kept = {_autoBackupEnabled, _autoBackupOnLaunch, _autoBackupOnExit, _autoBackupInterval, _autoBackupMaxCount};
        _isLoading = false;
        _refresh();
    } catch (const std::exception &e) {
        // Cleared on this path too, or the page would stay on its loading view after a failed
        // read.
        _isLoading = false;
        _refresh();
        showErrorSnackBar(this, QStringLiteral("加载设置失败: ") + failureTextForm(e));
    }
    // The only coroutine keyword in the body: without it this would be an ordinary function that
    // returns no task.
    co_return;
}

void AutoBackupScreen::_readLastBackupTime() {
    // Only the time: the other settings are the user's, and one of them may be on its way to the
    // file right now (what a failed save falls back to must stay what the file held).
    try {
        _lastBackupTime = Preferences::instance().getString(key(BackupSettingNames::lastBackup));
    } catch (const std::exception &e) {
        showErrorSnackBar(this, QStringLiteral("加载设置失败: ") + failureTextForm(e));
        // After a failed read the earlier time stays on screen.
        return;
    }
    _refresh();
}

QCoro::Task<> AutoBackupScreen::loadBackupCount() {
    const PageGuard self(this);
    // Each call takes a new number, and only the newest may write. If count 1 starts after a run
    // and count 2 after the pruning, a late answer to 1 is dropped; otherwise it would bring back
    // the number from before the pruning.
    const quint64 load = _countLoads.start();
    try {
        const auto entries = co_await AutoBackupService::instance().getBackupList();
        // The guard is tested first because `_countLoads` is a member and must not be read once
        // the page is gone.
        if (!self || !_countLoads.isCurrent(load))
            co_return;
        _backupCount = int(entries.size());
        _backupCountFailure.reset();
        _refresh();
    } catch (const std::exception &e) {
        // Logged before the tests, and without using a member, so a failure leaves a trace even
        // when the page has closed or a newer count has begun.
        qInfo().noquote() << QStringLiteral("加载备份数量失败: ") + failureTextForm(e);
        if (!self || !_countLoads.isCurrent(load))
            co_return;
        _backupCountFailure = failureMessage(e);
        _refresh();
    }
}

QCoro::Task<> AutoBackupScreen::loadBackupPath() {
    const PageGuard self(this);
    try {
        const QString path = co_await AutoBackupService::instance().getAutoBackupDirectory();
        if (!self)
            co_return;
        _backupPath = path;
        _refresh();
    } catch (const std::exception &e) {
        // A failure is only logged: the path is information, and nothing else on the page depends
        // on it.
        qInfo().noquote() << QStringLiteral("加载备份路径失败: ") + failureTextForm(e);
    }
}

// For callers with nothing to do after the save. The result can be dropped because
// `_storeBackupSettings()` has already put the controls back and shown the error.
QCoro::Task<> AutoBackupScreen::saveBackupSettings() { (void)co_await _storeBackupSettings(); }

// Writes the five settings from the fields and gives true only if the file took them and the page
// is still there. False therefore also covers a page closed during the write, and callers must do
// nothing more on it. An empty `failure` means success.
QCoro::Task<bool> AutoBackupScreen::_storeBackupSettings() {
    const PageGuard self(this);
    // "last_backup_time" is the service's alone: a save here never puts back an older time.
    QString failure;
    try {
        Preferences &prefs = Preferences::instance();
        prefs.setBool(key(BackupSettingNames::enabled), _autoBackupEnabled);
        prefs.setBool(key(BackupSettingNames::onLaunch), _autoBackupOnLaunch);
        prefs.setBool(key(BackupSettingNames::onExit), _autoBackupOnExit);
        prefs.setInt(key(BackupSettingNames::interval), _autoBackupInterval);
        prefs.setInt(key(BackupSettingNames::maxCount), _autoBackupMaxCount);
        // Saved only once the file holds them: the store's word is not taken before that.
        failure = co_await prefs.written(key(BackupSettingNames::enabled));
    } catch (const std::exception &e) {
        failure = failureTextForm(e);
    }
    // Tested before any field is used: the `co_await` above may have outlasted the page.
    if (!self) {
        // The screen closed while the file was written: nothing of it is left to set back.
        if (!failure.isEmpty())
            qInfo().noquote() << QStringLiteral("保存设置失败: ") + failure;
        co_return false;
    }
    if (failure.isEmpty()) {
        _kept = {_autoBackupEnabled, _autoBackupOnLaunch, _autoBackupOnExit, _autoBackupInterval, _autoBackupMaxCount};
        co_return true;
    }
    // What the file still holds is what stands: the controls and the values read from here on
    // (the service's among them) go back to it, and the error stays the last word.
    _autoBackupEnabled = _kept.enabled;
    _autoBackupOnLaunch = _kept.onLaunch;
    _autoBackupOnExit = _kept.onExit;
    _autoBackupInterval = _kept.interval;
    _autoBackupMaxCount = _kept.maxCount;
    // The refused values are already in the store by now, so resetting the fields is not enough.
    // If the interval went from 60 to 30 and the write failed, both the field and the store hold
    // 30, and both have to return to 60.
    try {
        Preferences &prefs = Preferences::instance();
        prefs.setBool(key(BackupSettingNames::enabled), _kept.enabled);
        prefs.setBool(key(BackupSettingNames::onLaunch), _kept.onLaunch);
        prefs.setBool(key(BackupSettingNames::onExit), _kept.onExit);
        prefs.setInt(key(BackupSettingNames::interval), _kept.interval);
        prefs.setInt(key(BackupSettingNames::maxCount), _kept.maxCount);
    } catch (const std::exception &) {
        // The store's values could not even be set back: the controls still show the file's.
    }
    if (self) {
        // The controls go back first, so the message appears over the values that stand.
        _refresh();
        showErrorSnackBar(this, QStringLiteral("保存设置失败: ") + failure);
    }
    co_return false;
}

// Saves first and only then starts or stops the service, so a failed save leaves the service as it
// was while the switch returns to its former position.
QCoro::Task<> AutoBackupScreen::toggleAutoBackup(bool enabled) {
    const PageGuard self(this);
    _autoBackupEnabled = enabled;
    _refresh();
    const bool saved = co_await _storeBackupSettings();
    if (!saved || !self)
        co_return;
    // Tests the argument and not the field, which another click may have changed during the save.
    if (enabled) {
        // The interval is read after the save, so one picked in the meantime is the one the
        // service starts with.
        co_await AutoBackupService::instance().startAutoBackup(_autoBackupInterval);
        if (self)
            showSuccessSnackBar(this, QStringLiteral("自动备份已开启"));
    } else {
        co_await AutoBackupService::instance().stopAutoBackup();
        if (self)
            showSnackBar(this, QStringLiteral("自动备份已关闭"), MaterialColors::green.primary(), std::chrono::seconds(2));
    }
}

QCoro::Task<> AutoBackupScreen::showIntervalPicker() {
    const PageGuard self(this);
    // The current interval is always one of the rows, so the wheel opens on it and an unturned
    // "确定" changes nothing.
    const QList<int> rows = BackupTexts::intervalWheel(_autoBackupInterval);
    QStringList labels;
    for (int minutes : rows)
        labels << formatInterval(minutes);
    const std::optional<int> picked = co_await WheelPickerDialog::pick(
        this, QStringLiteral("选择备份时间间隔"), labels, int(rows.indexOf(_autoBackupInterval)), ComponentStyles::brand().accent);
    // Leaves when the page is gone or no row was picked; the range test guards `rows.at()` below.
    if (!self || !picked || *picked < 0 || *picked >= rows.size())
        co_return;
    // The dialog returns a row's position, not minutes: with rows 30, 60 and 120, position 1 means
    // 60.
    const int minutes = rows.at(*picked);
    if (minutes != _autoBackupInterval)
        co_await changeBackupInterval(minutes);
}

QCoro::Task<> AutoBackupScreen::changeBackupInterval(int minutes) {
    const PageGuard self(this);
    _autoBackupInterval = minutes;
    _refresh();
    // Decided as the change is made: a switch turned on while the save is on its way starts the
    // service with this interval itself.
    const bool timed = _autoBackupEnabled;
    const bool saved = co_await _storeBackupSettings();
    // With timed backup off, the new interval is only stored: there is no running schedule to
    // restart and no message is shown.
    if (!saved || !self || !timed)
        co_return;
    co_await AutoBackupService::instance().restartWithNewInterval(minutes);
    if (self)
        showSnackBar(this, QStringLiteral("备份间隔已更新为 ") + formatInterval(minutes));
}

// Stores the new limit and asks for no pruning itself. The field is set before the refresh, so the
// slider already agrees with it and is not moved.
QCoro::Task<> AutoBackupScreen::changeMaxBackupCount(int count) {
    _autoBackupMaxCount = count;
    _refresh();
    co_await saveBackupSettings();
}

QCoro::Task<> AutoBackupScreen::manualBackup() {
    const PageGuard self(this);
    AutoBackupService::RunOutcome outcome;
    {
        // The inner block ends the progress dialog as soon as the run is over, also when the call
        // throws, so it never covers the result message below.
        ScopedProgressDialog progress(this, QStringLiteral("正在备份..."));
        outcome = co_await AutoBackupService::instance().performBackup();
    }
    if (!self)
        co_return;
    // The screen reloads what it shows on the run's end, whoever started it.
    switch (outcome.kind) {
    case AutoBackupService::RunOutcome::Kind::written:
        showSuccessSnackBar(this, QStringLiteral("手动备份成功"));
        break;
    // Counts as a success: the message is made from the time the outcome carries.
    case AutoBackupService::RunOutcome::Kind::unchanged:
        showSuccessSnackBar(this, BackupTexts::unchangedBackup(outcome.backupTime));
        break;
    case AutoBackupService::RunOutcome::Kind::failed:
        // A failure that comes without a reason gets the general message alone, with no dangling
        // colon.
        showErrorSnackBar(this, outcome.problem.isEmpty() ? QStringLiteral("备份失败")
                                                          : QStringLiteral("备份失败：") + outcome.problem);
        break;
    }
}

QCoro::Task<> AutoBackupScreen::openBackupList() {
    const PageGuard self(this);
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Resumes when the list page is closed. Backups can be deleted there, so the count is then
    // read again.
    co_await navigator->pushNamedForResult(QStringLiteral("/auto_backup_list"));
    if (self)
        co_await loadBackupCount();
}
