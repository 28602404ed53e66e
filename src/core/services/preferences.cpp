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

Preferences::Preferences(std::unique_ptr<QSettings> settings, std::unique_ptr<BackgroundIniStore> largeValues)
    : _settings(std::move(settings)), _largeValues(std::move(largeValues)) {
    restrictStore(_settings.get(), true);
}

bool Preferences::_isLarge(const QString &key) const { return _largeValues && key.startsWith(QLatin1String("chat_history_")); }

std::optional<QString> Preferences::_raw(const QString &key) const {
    if (_isLarge(key))
        return _largeValues->value(key);
    if (!_settings->contains(key))
        return std::nullopt;
    return _settings->value(key).toString();
}

void Preferences::_write(const QString &key, const QString &value) {
    if (_isLarge(key))
        _largeValues->setValue(key, value);
    else
        _settings->setValue(key, value);
}

Preferences &Preferences::instance() {
    auto &s = preferencesSlot();
    if (!s)
        s.reset(new Preferences(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                            QStringLiteral("Valdrin"), QStringLiteral("Valdrin")),
                                std::make_unique<BackgroundIniStore>([] {
                                    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                                       QStringLiteral("Valdrin"), QStringLiteral("ValdrinChatHistory"));
                                })));
    return *s;
}

void Preferences::useFileForTests(const QString &iniPath, const QString &largeValuesIniPath) {
    auto &s = preferencesSlot();
    s.reset(); // the last one's writes end before the next one reads
    s.reset(new Preferences(std::make_unique<QSettings>(iniPath, QSettings::IniFormat),
                            largeValuesIniPath.isEmpty() ? nullptr : std::make_unique<BackgroundIniStore>([largeValuesIniPath] {
                                return std::make_unique<QSettings>(largeValuesIniPath, QSettings::IniFormat);
                            })));
}

bool Preferences::contains(const QString &key) const {
    return _isLarge(key) ? _largeValues->contains(key) : _settings->contains(key);
}

std::optional<QString> Preferences::getString(const QString &key) const { return _raw(key); }

std::optional<qint64> Preferences::getInt(const QString &key) const {
    const std::optional<QString> raw = _raw(key);
    if (!raw)
        return std::nullopt;
    bool ok = false;
    const qint64 v = raw->toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<bool> Preferences::getBool(const QString &key) const {
    const std::optional<QString> v = _raw(key);
    if (!v)
        return std::nullopt;
    return *v == QLatin1String("true") || *v == QLatin1String("1");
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
    const std::optional<QString> raw = _raw(key);
    if (!raw)
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(raw->trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void Preferences::setString(const QString &key, const QString &value) { _write(key, value); }

void Preferences::setStringMadeBy(const QString &key, std::shared_ptr<MadeOnce<QString>> value) {
    if (_isLarge(key))
        _largeValues->setValueMadeBy(key, std::move(value));
    else
        _settings->setValue(key, value->get());
}

void Preferences::setInt(const QString &key, qint64 value) { _write(key, QString::number(value)); }

void Preferences::setBool(const QString &key, bool value) { _write(key, value ? QStringLiteral("true") : QStringLiteral("false")); }

void Preferences::setDouble(const QString &key, double value) { _write(key, QString::number(value, 'g', 17)); }

void Preferences::remove(const QString &key) {
    if (_isLarge(key))
        _largeValues->remove(key);
    else
        _settings->remove(key);
}

void Preferences::sync() { (void)_syncAll(); }

QSettings::Status Preferences::_syncAll() {
    _settings->sync();
    restrictStore(_settings.get(), false);
    const QSettings::Status large = _largeValues ? _largeValues->sync() : QSettings::NoError;
    return _settings->status() != QSettings::NoError ? _settings->status() : large;
}

void Preferences::flush() {
    switch (_syncAll()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        throw std::runtime_error("设置无法写入（无权访问）");
    case QSettings::FormatError:
        throw std::runtime_error("设置无法写入（格式错误）");
    }
}
