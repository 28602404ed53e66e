#pragma once

#include "services/background_ini_store.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// The per-user preferences store (key-value). One process-wide instance; tests point it at a
// file of their own with `useFileForTests`.
//
// "Stored at all" and "stored empty" are different answers: `getString` gives std::nullopt
// for a key that is not stored and "" for one stored empty.
//
// The data assistant's conversations ("chat_history_<user>_<workspace>") hold a whole
// conversation each, megabytes over time: they live in an INI file of their own, not in the
// native store (the registry on Windows, slow with values that large). Keys and values are the
// same either way. That file is written on a thread of its own (`BackgroundIniStore`): a value set
// reads back at once, and `sync`, `flush` and the end of the store wait for it to be written.
class Preferences {
public:
    static Preferences &instance();
    // Replaces the process-wide store by one backed by the given INI file (tests only); the
    // conversations go to `largeValuesIniPath` when one is given, else to the same file.
    static void useFileForTests(const QString &iniPath, const QString &largeValuesIniPath = QString());

    bool contains(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    // A whole number from `lowest` to `highest`; none for one outside them. A preference is a
    // file anyone can edit: a number that feeds a size, an interval or a count is read this
    // way, so that a damaged one falls back to its default before any arithmetic.
    std::optional<qint64> getIntWithin(const QString &key, qint64 lowest, qint64 highest) const;
    std::optional<bool> getBool(const QString &key) const;
    // A real number stored in its shortest form; none for a text that is no finite number.
    std::optional<double> getDouble(const QString &key) const;
    // A finite number from `lowest` to `highest`; none for one outside them.
    std::optional<double> getDoubleWithin(const QString &key, double lowest, double highest) const;
    void setString(const QString &key, const QString &value);
    // A text costly to make (a whole conversation): for a key of the conversations' file it is
    // made on that file's writer thread, or by the first read before then; elsewhere here, now.
    void setStringMadeBy(const QString &key, std::shared_ptr<MadeOnce<QString>> value);
    void setInt(const QString &key, qint64 value);
    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void remove(const QString &key);
    // Writes what is pending to the store now (and waits for the conversations' file).
    void sync();
    // As `sync`. Throws std::runtime_error with the reason when
    // the store cannot be written; the values stay readable here all the same.
    void flush();

private:
    Preferences(std::unique_ptr<QSettings> settings, std::unique_ptr<BackgroundIniStore> largeValues);
    bool _isLarge(const QString &key) const;
    std::optional<QString> _raw(const QString &key) const;
    void _write(const QString &key, const QString &value);
    // The first failure of the two stores, once both have written what is pending.
    QSettings::Status _syncAll();
    std::unique_ptr<QSettings> _settings;
    std::unique_ptr<BackgroundIniStore> _largeValues; // none: everything in `_settings`
};
