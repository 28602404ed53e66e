#pragma once

#include "files/background_ini_store.h"

#include <QFuture>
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
// Where the platform keeps settings in a file (Linux and the other Unix systems: an INI file),
// that file is written by the program's own atomic writer on a thread of its own
// (`BackgroundIniStore`): a value set reads back at once, and `written`, `sync` and `flush` tell
// whether it reached the file. QSettings only reads it: its own save reports "no error" for a
// file a full disk left empty. Where the platform keeps them in its own store (the registry on
// Windows, the preferences system on macOS), QSettings writes them there value by value and no
// file can be left half written.
//
// The data assistant's conversations ("chat_history_<user>_<workspace>") hold a whole
// conversation each, megabytes over time: they live in an INI file of their own on every
// platform (the registry is slow with values that large), written the same way.
//
// `close` ends both writers, the last writes made once: the program calls it before its
// application object goes (and the application's end calls it too), never after.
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
    // Ends once everything set before it in the store that holds `key` has reached its file (the
    // empty text) or a write of it failed (why, in the user's words: `FileWrite::diskFullText`
    // for a full disk). Never blocks.
    QFuture<QString> written(const QString &key);
    // The file that holds `key`; empty where that is the platform's own store.
    QString fileOf(const QString &key) const;
    // Waits until what is pending is written, whatever came of it.
    void sync();
    // As `sync`. Throws std::runtime_error with the reason when
    // the store cannot be written; the values stay readable here all the same.
    void flush();
    // Makes the last writes, once, and ends the writers; a failure is printed. Called by the
    // program before its application object goes; nothing is written after it.
    void close();

private:
    // `registry`: the platform's own store, where it is not a file; else the settings' file.
    Preferences(std::unique_ptr<QSettings> registry, std::unique_ptr<BackgroundIniStore> settings,
                std::unique_ptr<BackgroundIniStore> largeValues);
    bool _isLarge(const QString &key) const;
    BackgroundIniStore *_fileOf(const QString &key) const;
    std::optional<QString> _raw(const QString &key) const;
    void _write(const QString &key, const QString &value);
    // The first failure of the stores, once all have written what is pending.
    std::optional<QString> _syncAll();
    std::optional<QString> _syncRegistry();
    std::unique_ptr<QSettings> _registry; // none where settings are a file
    std::unique_ptr<BackgroundIniStore> _settings; // none where they are the registry's
    std::unique_ptr<BackgroundIniStore> _largeValues; // none: everything in the settings' store
};
