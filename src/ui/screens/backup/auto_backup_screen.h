#pragma once

#include "utils/json_utils.h"
#include "utils/load_generation.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class SwitchRow;
class ActionRow;

// "数据备份": the automatic-backup settings of the current workspace (on entering it, on
// leaving it, at an interval, how many to keep), the last backup and the countdown to the
// next timed one, a manual backup and the way to the list of backups. The settings live in
// the preferences under the keys the backup service reads; every change is written at once
// and the service is told to start, stop or re-time its timer.
class AutoBackupScreen : public QWidget {
    Q_OBJECT
public:
    // `clock` gives "上次备份"'s relative time; the countdown ticks every `countdownInterval`.
    explicit AutoBackupScreen(QWidget *parent = nullptr, Clock clock = systemClock(),
                              std::chrono::milliseconds countdownInterval = std::chrono::seconds(1));
    // Stops the countdown.
    ~AutoBackupScreen() override;

    bool isLoading() const { return _isLoading; }
    QTimer *countdownTimer() const { return _countdownTimer; }

    QCoro::Task<> loadBackupSettings();
    QCoro::Task<> loadBackupCount();
    QCoro::Task<> loadBackupPath();
    QCoro::Task<> saveBackupSettings();
    QCoro::Task<> toggleAutoBackup(bool enabled);
    QCoro::Task<> showIntervalPicker();
    QCoro::Task<> changeBackupInterval(int minutes);
    QCoro::Task<> changeMaxBackupCount(int count);
    QCoro::Task<> manualBackup();
    QCoro::Task<> openBackupList();
    QString formatLastBackupTime() const;
    static QString formatInterval(int minutes);

signals:
    // After every change of what the screen shows.
    void stateChanged();

private:
    QWidget *_buildInfoText(QWidget *parent, const QString &text);
    QWidget *_buildBackupPathRow(QWidget *parent);
    void _startCountdownTimer(std::chrono::milliseconds interval);
    void _refresh();
    // After a run: "上次备份" read again and put in place, the page left as the user has it.
    void _readLastBackupTime();
    // Writes the fields and waits for the file to hold them; on a failure the fields go back to
    // what the file holds and the error is shown. True when saved.
    QCoro::Task<bool> _storeBackupSettings();

    const Clock _clock;
    bool _isLoading = true;
    bool _autoBackupEnabled = false;
    bool _autoBackupOnLaunch = false;
    bool _autoBackupOnExit = false;
    int _autoBackupInterval = 15;
    int _autoBackupMaxCount = 20;
    // The values the settings' file holds (as read, or as last saved).
    struct Kept {
        bool enabled = false;
        bool onLaunch = false;
        bool onExit = false;
        int interval = 15;
        int maxCount = 20;
    } _kept;
    std::optional<QString> _lastBackupTime;
    std::optional<int> _backupCount;
    std::optional<QString> _backupCountFailure;
    // A run's end, a rotation and 重试 each read the count: the read started last wins.
    LoadGeneration _countLoads;
    QString _backupPath;
    QString _nextBackupText = QStringLiteral("未启动");
    QTimer *_countdownTimer = nullptr;

    QWidget *_loading = nullptr;
    QWidget *_scroll = nullptr;
    SwitchRow *_launchRow = nullptr;
    SwitchRow *_exitRow = nullptr;
    SwitchRow *_timedRow = nullptr;
    QWidget *_scheduleBox = nullptr;
    QLabel *_lastBackupLabel = nullptr;
    QLabel *_nextBackupLabel = nullptr;
    QPushButton *_intervalButton = nullptr;
    ActionRow *_listRow = nullptr;
    QLabel *_maxCountLabel = nullptr;
    QLabel *_maxCountValue = nullptr;
    QSlider *_maxCountSlider = nullptr;
    QWidget *_pathRow = nullptr;
    QLabel *_pathLabel = nullptr;
    QLabel *_runProblemLabel = nullptr;
    QPushButton *_countRetry = nullptr;
};
