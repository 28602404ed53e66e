#pragma once

#include "models/user_settings.h"
#include "services/api_service.h"

#include <QCoroTask>

// The signed-in user's settings on the business server. Always the server, in local
// workspaces too; no cache. Failures are ApiError: ApiService's unchanged, an unreadable
// reply as the operation's failure text with "UNKNOWN_ERROR".
class SettingsRepository {
public:
    SettingsRepository();

    QCoro::Task<UserSettings> getUserSettings();
    // Sends only the fields that are set and returns the whole stored settings.
    QCoro::Task<UserSettings> updateUserSettings(UserSettingsUpdate update);

private:
    QCoro::Task<UserSettings> _getUserSettings();
    QCoro::Task<UserSettings> _updateUserSettings(UserSettingsUpdate update);

    ApiService &_api;
};
