#pragma once

#include "repositories/settings_repository.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class LoadFailureBar;
class PasswordChangeForm;
class QLabel;
class SwitchRow;

// The older settings page "账户设置": the password change and three presence switches that it
// reads and writes in the user's server-side settings itself. The switches take no input until
// the settings have been read (a failed read says why above them, with "重试"); turning one
// sends that setting alone, and a failed save reads the settings again so the switches show
// what the server holds.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    bool showOnlineDevices() const { return _showOnlineDevices; }
    bool notifyDeviceOnline() const { return _notifyDeviceOnline; }
    bool notifyDeviceOffline() const { return _notifyDeviceOffline; }

private:
    QCoro::Task<> _loadSystemSettings();
    QCoro::Task<> _autoSaveSettings(int row, bool value);
    QCoro::Task<bool> _saveSettings(int row, bool value);
    void _showSwitches();

    QString _username;
    bool _showOnlineDevices = true;
    bool _notifyDeviceOnline = true;
    bool _notifyDeviceOffline = true;
    bool _loaded = false;
    std::shared_ptr<SettingsRepository> _settingsRepository = std::make_shared<SettingsRepository>();

    LoadFailureBar *_failureBar;
    QLabel *_userLine;
    PasswordChangeForm *_passwordForm;
    QList<SwitchRow *> _rows;
};
