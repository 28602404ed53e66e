#pragma once

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

// The per-user preferences store (key-value). One process-wide instance; tests point it at a
// file of their own with `useFileForTests`.
//
// "Stored at all" and "stored empty" are different answers: `getString` gives std::nullopt
// for a key that is not stored and "" for one stored empty.
class Preferences {
public:
    static Preferences &instance();
    // Replaces the process-wide store by one backed by the given INI file (tests only).
    static void useFileForTests(const QString &iniPath);

    bool contains(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setBool(const QString &key, bool value);
    void remove(const QString &key);
    void sync();

private:
    explicit Preferences(std::unique_ptr<QSettings> settings);
    std::unique_ptr<QSettings> _settings;
};
