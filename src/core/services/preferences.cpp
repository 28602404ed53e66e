#include "services/preferences.h"

namespace {
std::unique_ptr<Preferences> &storage() {
    static std::unique_ptr<Preferences> s;
    return s;
}
} // namespace

Preferences::Preferences(std::unique_ptr<QSettings> settings) : _settings(std::move(settings)) {}

Preferences &Preferences::instance() {
    auto &s = storage();
    if (!s)
        s.reset(new Preferences(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                            QStringLiteral("Valdrin"), QStringLiteral("Valdrin"))));
    return *s;
}

void Preferences::useFileForTests(const QString &iniPath) {
    storage().reset(new Preferences(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)));
}

bool Preferences::contains(const QString &key) const { return _settings->contains(key); }

std::optional<QString> Preferences::getString(const QString &key) const {
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key).toString();
}

std::optional<qint64> Preferences::getInt(const QString &key) const {
    if (!_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = _settings->value(key).toString().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<bool> Preferences::getBool(const QString &key) const {
    if (!_settings->contains(key))
        return std::nullopt;
    const QString v = _settings->value(key).toString();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

void Preferences::setString(const QString &key, const QString &value) { _settings->setValue(key, value); }

void Preferences::setInt(const QString &key, qint64 value) { _settings->setValue(key, QString::number(value)); }

void Preferences::setBool(const QString &key, bool value) {
    _settings->setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::remove(const QString &key) { _settings->remove(key); }

void Preferences::sync() { _settings->sync(); }
