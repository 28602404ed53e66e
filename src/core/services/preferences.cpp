#include "services/preferences.h"

#include "utils/owner_only_files.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace {
std::unique_ptr<Preferences> &preferencesSlot() {
    static std::unique_ptr<Preferences> s;
    return s;
}
} // namespace

namespace {
// The settings hold server addresses, the workspace in use and whole conversations with the
// assistant: like the database, they are their owner's alone, folder and files. A file QSettings
// makes anew is its owner's from its first byte (the process's umask, set at start-up); a rewrite
// keeps the rights of the file it replaces, so a file an earlier version left open is restricted
// here, once.
void restrictStore(const QSettings *store, bool folderToo) {
    if (!store)
        return;
    const QString file = store->fileName();
    if (folderToo)
        OwnerOnlyFiles::prepareFolder(QFileInfo(file).path());
    OwnerOnlyFiles::restrictExisting(file);
}
} // namespace

Preferences::Preferences(std::unique_ptr<QSettings> settings, std::unique_ptr<QSettings> largeValues)
    : _settings(std::move(settings)), _largeValues(std::move(largeValues)) {
    restrictStore(_settings.get(), true);
    restrictStore(_largeValues.get(), true);
}

QSettings &Preferences::_store(const QString &key) const {
    if (_largeValues && key.startsWith(QLatin1String("chat_history_")))
        return *_largeValues;
    return *_settings;
}

Preferences &Preferences::instance() {
    auto &s = preferencesSlot();
    if (!s)
        s.reset(new Preferences(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                            QStringLiteral("Valdrin"), QStringLiteral("Valdrin")),
                                std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                            QStringLiteral("Valdrin"), QStringLiteral("ValdrinChatHistory"))));
    return *s;
}

void Preferences::useFileForTests(const QString &iniPath) {
    preferencesSlot().reset(new Preferences(std::make_unique<QSettings>(iniPath, QSettings::IniFormat), nullptr));
}

bool Preferences::contains(const QString &key) const { return _store(key).contains(key); }

std::optional<QString> Preferences::getString(const QString &key) const {
    if (!_store(key).contains(key))
        return std::nullopt;
    return _store(key).value(key).toString();
}

std::optional<qint64> Preferences::getInt(const QString &key) const {
    if (!_store(key).contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = _store(key).value(key).toString().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<bool> Preferences::getBool(const QString &key) const {
    if (!_store(key).contains(key))
        return std::nullopt;
    const QString v = _store(key).value(key).toString();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

std::optional<qint64> Preferences::getIntWithin(const QString &key, qint64 lowest, qint64 highest) const {
    const std::optional<qint64> v = getInt(key);
    if (!v || *v < lowest || *v > highest)
        return std::nullopt;
    return v;
}

std::optional<double> Preferences::getDoubleWithin(const QString &key, double lowest, double highest) const {
    const std::optional<double> v = getDouble(key);
    if (!v || *v < lowest || *v > highest)
        return std::nullopt;
    return v;
}

std::optional<double> Preferences::getDouble(const QString &key) const {
    if (!_store(key).contains(key))
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(_store(key).value(key).toString().trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void Preferences::setString(const QString &key, const QString &value) { _store(key).setValue(key, value); }

void Preferences::setInt(const QString &key, qint64 value) { _store(key).setValue(key, QString::number(value)); }

void Preferences::setBool(const QString &key, bool value) {
    _store(key).setValue(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::setDouble(const QString &key, double value) {
    _store(key).setValue(key, QString::number(value, 'g', 17));
}

void Preferences::remove(const QString &key) { _store(key).remove(key); }

void Preferences::sync() {
    _settings->sync();
    if (_largeValues)
        _largeValues->sync();
    restrictStore(_settings.get(), false);
    restrictStore(_largeValues.get(), false);
}

void Preferences::flush() {
    sync();
    for (QSettings *store : {_settings.get(), _largeValues.get()}) {
        if (!store)
            continue;
        switch (store->status()) {
        case QSettings::NoError:
            break;
        case QSettings::AccessError:
            throw std::runtime_error("设置无法写入（无权访问）");
        case QSettings::FormatError:
            throw std::runtime_error("设置无法写入（格式错误）");
        }
    }
}
