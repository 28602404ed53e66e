#pragma once

#include "services/update_service.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class ActionRow;
class BusySpinner;

// The about page "关于": the help manual, the two policy pages, the running version with its
// details and the update check, and the support contacts.
class VersionInfoScreen : public QWidget {
    Q_OBJECT
public:
    explicit VersionInfoScreen(QWidget *parent = nullptr);

    bool isCheckingUpdate() const { return _isCheckingUpdate; }
    const std::optional<QString> &updateError() const { return _updateError; }

private:
    struct PackageInfo {
        QString appName;
        QString version;
        QString buildNumber;
    };

    void _loadVersionInfo();
    QCoro::Task<> _checkForUpdate();
    QCoro::Task<> _showUpdateInfoDialog(UpdateInfo info);
    QCoro::Task<> _showPlatformNotSupportedDialog();
    QCoro::Task<> _showVersionDetails();
    void _showPolicy(const QString &title, const QString &apiPath);
    void _openMail();
    void _openProjectPage();
    void _showCheckTile();

    std::optional<PackageInfo> _packageInfo;
    bool _isCheckingUpdate = false;
    std::optional<QString> _updateError;

    ActionRow *_versionTile;
    ActionRow *_checkTile;
    BusySpinner *_checkSpinner;
};
