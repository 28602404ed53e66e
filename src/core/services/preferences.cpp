/*
 * Stores every typed preference as text and routes it by key to one of up to three stores. Setters
 * turn their value into text for `_write`, and getters parse what `_raw` returns, giving none for
 * a missing key or, for numbers, an unusable text. `_fileOf` makes the choice of store for reads
 * and writes alike: a background INI store, or null for the platform's own. One instance sits in
 * `preferencesSlot`, and its constructor arranges for `close` to run when the application ends.
 */
#include "services/preferences.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPromise>

#include <cmath>
#include <stdexcept>

namespace {
// Holds the process-wide instance, and is empty until `instance` or `useFileForTests` fills it.
// The end-of-application routine looks here too, so it finds whichever instance is current then.
std::unique_ptr<Preferences> &preferencesSlot() {
    static std::unique_ptr<Preferences> s;
    return s;
}

// The writers end with the application, whatever way it ends: a write tried after the
// application object is gone finds no settings paths and no event loop.
void closeAtApplicationEnd() {
    if (auto &s = preferencesSlot())
        s->close();
}

void closeWithTheApplication() {
    static bool registered = false;
    // Without an application object the flag stays false, so the next `Preferences` constructed
    // tries again. One registration is enough for later instances, because the routine looks up
    // the slot only when it runs.
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    qAddPostRoutine(closeAtApplicationEnd);
}

// The settings are a file where the platform's own settings format is one (INI); the registry
// of Windows and the preferences system of macOS are not files, and keep their own store.
constexpr bool kSettingsAreAFile =
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    false;
#else
    true;
#endif
} // namespace

Preferences::Preferences(std::unique_ptr<QSettings> registry, std::unique_ptr<BackgroundIniStore> settings,
                         std::unique_ptr<BackgroundIniStore> largeValues)
    : _registry(std::move(registry)), _settings(std::move(settings)), _largeValues(std::move(largeValues)) {
    closeWithTheApplication();
}

// Without a separate file for large values the conversations count as ordinary keys and go
// wherever the settings go.
bool Preferences::_isLarge(const QString &key) const { return _largeValues && key.startsWith(QLatin1String("chat_history_")); }

// Null means that the key lives in `_registry`. Callers then use `_registry` unchecked, which
// relies on each construction passing either a registry or a settings store; a new way of
// constructing must keep to that.
BackgroundIniStore *Preferences::_fileOf(const QString &key) const {
    return _isLarge(key) ? _largeValues.get() : _settings.get();
}

std::optional<QString> Preferences::_raw(const QString &key) const {
    if (BackgroundIniStore *file = _fileOf(key))
        return file->value(key);
    if (!_registry->contains(key))
        return std::nullopt;
    return _registry->value(key).toString();
}

void Preferences::_write(const QString &key, const QString &value) {
    if (BackgroundIniStore *file = _fileOf(key))
        file->setValue(key, value);
    else
        _registry->setValue(key, value);
}

Preferences &Preferences::instance() {
    auto &s = preferencesSlot();
    if (!s) {
        // The paths are found here, on the caller's thread, while the application names them.
        const QString conversations =
            QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Valdrin"), QStringLiteral("ValdrinChatHistory"))
                .fileName();
        // Made on every platform: where settings are a file this object serves only to tell the
        // file's path, and it is released before the background store for that file is created.
        auto native = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Valdrin"),
                                                  QStringLiteral("Valdrin"));
        if (kSettingsAreAFile) {
            const QString settings = native->fileName();
            native.reset();
            s.reset(new Preferences(nullptr, std::make_unique<BackgroundIniStore>(settings),
                                    std::make_unique<BackgroundIniStore>(conversations)));
        } else {
            s.reset(new Preferences(std::move(native), nullptr, std::make_unique<BackgroundIniStore>(conversations)));
        }
    }
    return *s;
}

void Preferences::useFileForTests(const QString &iniPath, const QString &largeValuesIniPath) {
    auto &s = preferencesSlot();
    s.reset(); // the last one's writes end before the next one reads
    s.reset(new Preferences(nullptr, std::make_unique<BackgroundIniStore>(iniPath),
                            largeValuesIniPath.isEmpty() ? nullptr : std::make_unique<BackgroundIniStore>(largeValuesIniPath)));
}

bool Preferences::contains(const QString &key) const {
    if (BackgroundIniStore *file = _fileOf(key))
        return file->contains(key);
    return _registry->contains(key);
}

std::optional<QString> Preferences::getString(const QString &key) const { return _raw(key); }

std::optional<qint64> Preferences::getInt(const QString &key) const {
    const std::optional<QString> raw = _raw(key);
    if (!raw)
        return std::nullopt;
    bool ok = false;
    // Base 10 is fixed, so "010" reads as 10, and "0x10" or "12.5" gives none rather than a
    // partial number.
    const qint64 v = raw->toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<bool> Preferences::getBool(const QString &key) const {
    const std::optional<QString> v = _raw(key);
    if (!v)
        return std::nullopt;
    // Only the exact texts "true" and "1" mean true. Any other stored text, "TRUE" and the empty
    // one included, is false; none is kept for a key that is not stored.
    return *v == QLatin1String("true") || *v == QLatin1String("1");
}

std::optional<qint64> Preferences::getIntWithin(const QString &key, qint64 lowest, qint64 highest) const {
    const std::optional<qint64> v = getInt(key);
    // Both bounds are allowed, and a value outside is dropped, not clamped: for 1 to 60, 60 is
    // returned while 61 gives none.
    if (!v || *v < lowest || *v > highest)
        return std::nullopt;
    return v;
}

std::optional<double> Preferences::getDoubleWithin(const QString &key, double lowest, double highest) const {
    const std::optional<double> v = getDouble(key);
    // These comparisons would let a NaN through, since both are false for it; `getDouble` has
    // already refused it.
    if (!v || *v < lowest || *v > highest)
        return std::nullopt;
    return v;
}

std::optional<double> Preferences::getDouble(const QString &key) const {
    const std::optional<QString> raw = _raw(key);
    if (!raw)
        return std::nullopt;
    bool ok = false;
    // The C locale keeps the decimal point a point whatever the user's language. A text such as
    // "inf" or "nan" can parse successfully, so the finite check below is needed as well.
    const double v = QLocale::c().toDouble(raw->trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

void Preferences::setString(const QString &key, const QString &value) { _write(key, value); }

void Preferences::setStringMadeBy(const QString &key, std::shared_ptr<MadeOnce<QString>> value) {
    if (BackgroundIniStore *file = _fileOf(key))
        file->setValueMadeBy(key, std::move(value));
    else
        _registry->setValue(key, value->get());
}

void Preferences::setInt(const QString &key, qint64 value) { _write(key, QString::number(value)); }

void Preferences::setBool(const QString &key, bool value) { _write(key, value ? QStringLiteral("true") : QStringLiteral("false")); }

// 17 significant digits are enough to read back exactly the same double; 0.1 is stored as
// 0.10000000000000001. The text has a decimal point in every locale, as `getDouble` expects.
void Preferences::setDouble(const QString &key, double value) { _write(key, QString::number(value, 'g', 17)); }

void Preferences::remove(const QString &key) {
    if (BackgroundIniStore *file = _fileOf(key))
        file->remove(key);
    else
        _registry->remove(key);
}

QFuture<QString> Preferences::written(const QString &key) {
    if (BackgroundIniStore *file = _fileOf(key))
        return file->written();
    // The platform's own store has no writer thread, so the sync happens during this call and the
    // returned future is already finished. No failure becomes the empty text, which stands for
    // success.
    const QString failure = _syncRegistry().value_or(QString());
    QPromise<QString> promise;
    promise.start();
    promise.addResult(failure);
    promise.finish();
    return promise.future();
}

QString Preferences::fileOf(const QString &key) const {
    const BackgroundIniStore *file = _fileOf(key);
    return file ? file->fileName() : QString();
}

std::optional<QString> Preferences::_syncRegistry() {
    // No registry means the settings are in a file, so there is nothing to sync here and that is
    // no failure.
    if (!_registry)
        return std::nullopt;
    // Each value is a write of its own there: a refused one is refused whole, and QSettings says so.
    _registry->sync();
    switch (_registry->status()) {
    case QSettings::NoError:
        return std::nullopt;
    case QSettings::AccessError:
        return QStringLiteral("设置无法写入（无权访问）");
    case QSettings::FormatError:
        return QStringLiteral("设置无法写入（格式错误）");
    }
    return std::nullopt;
}

std::optional<QString> Preferences::_syncAll() {
    // Both stores are synced before either result is looked at; returning on the first failure
    // would leave the conversations unwaited for. When both fail, the settings' reason is the one
    // reported.
    const std::optional<QString> failure = _settings ? _settings->sync() : _syncRegistry();
    const std::optional<QString> large = _largeValues ? _largeValues->sync() : std::nullopt;
    return failure ? failure : large;
}

void Preferences::sync() { (void)_syncAll(); }

void Preferences::flush() {
    // The exception comes only after both stores have been tried, so a failure in one does not
    // keep the other from being written.
    if (const std::optional<QString> failure = _syncAll())
        throw std::runtime_error(failure->toStdString());
}

void Preferences::close() {
    // The registry has no writer to end, so a last sync takes the place of closing, and its result
    // is dropped.
    if (_settings)
        _settings->close();
    else
        (void)_syncRegistry();
    if (_largeValues)
        _largeValues->close();
}
