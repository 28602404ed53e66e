#pragma once

#include "models/app_style.h"
#include "notifications/notification_settings_service.h"

#include <QList>
#include <QWidget>

#include <QCoroTask>

class BusySpinner;
class LoadFailureBar;
class QScrollArea;
class StyleOption;
class SwitchRow;

// The page "个性": the visual style of the whole application (stored on this machine) and the
// five presence and notification toggles (kept in the user's settings on the server). The
// switches follow the toggles' service: they move at once and spring back when a save fails.
// Until the toggles have been read they take no input; a failed read says why, with "重试".
class PersonalizationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PersonalizationSettingsScreen(QWidget *parent = nullptr);
    ~PersonalizationSettingsScreen() override;

    bool isLoading() const { return _isLoading; }

private:
    QCoro::Task<> _loadSystemSettings();
    QCoro::Task<> _chooseStyle(AppStyle style, QString title);
    QCoro::Task<> _updateToggle(int row, bool value);
    void _refresh();

    bool _isLoading = true;
    NotificationSettingsService::ListenerId _listener = 0;
    BusySpinner *_spinner;
    LoadFailureBar *_failureBar;
    QScrollArea *_scroll;
    QList<StyleOption *> _styleOptions;
    QList<SwitchRow *> _rows;
};
