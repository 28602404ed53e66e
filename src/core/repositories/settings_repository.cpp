/*
 * Reads and writes the settings through one server path. Each public method passes its private
 * coroutine to withFailureText with that operation's failure text; the coroutine sends the request
 * and turns the reply into UserSettings.
 */
#include "repositories/settings_repository.h"

#include "repositories/server_envelope.h"
#include "utils/failure.h"

namespace {
const QString kSettingsPath = QStringLiteral("/api/settings");
} // namespace

SettingsRepository::SettingsRepository() : _api(ApiService::instance()) {}

QCoro::Task<UserSettings> SettingsRepository::getUserSettings() {
    return withFailureText(_getUserSettings(), QStringLiteral("获取用户设置失败"));
}

QCoro::Task<UserSettings> SettingsRepository::updateUserSettings(UserSettingsUpdate update) {
    return withFailureText(_updateUserSettings(std::move(update)), QStringLiteral("更新用户设置失败"));
}

QCoro::Task<UserSettings> SettingsRepository::_getUserSettings() {
    const QString path = kSettingsPath;
    co_return readAnswerData(co_await ServerEnvelope::get(_api, path), &UserSettings::fromJson);
}

QCoro::Task<UserSettings> SettingsRepository::_updateUserSettings(UserSettingsUpdate update) {
    // Path and body are locals of the coroutine, so they live in its frame until the awaited PUT
    // has finished.
    const QString path = kSettingsPath;
    const Json body = update.toJson();
    co_return readWriteAnswerData(co_await ServerEnvelope::put(_api, path, body), &UserSettings::fromJson);
}
