#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

// The operating system's protected storage for the user's secrets (the sign-in token, the
// assistant's API key). Reads come from a write-through memory cache, so a request never waits
// for the platform store; a missing entry reads as std::nullopt, an empty one as "".
class SecretStore {
public:
    virtual ~SecretStore() = default;

    static SecretStore &instance();
    // Installs the process-wide store (the application installs the keychain-backed one at
    // start-up; tests install a MemorySecretStore).
    static void install(std::unique_ptr<SecretStore> store);

    // Reads the named entries from the platform store into the cache, for entries that start-up
    // does not load (their name depends on who signs in). Nothing to do for a store that keeps
    // everything in memory. Never fails: an entry that cannot be read stays absent.
    virtual QCoro::Task<> load(QStringList keys);

    virtual std::optional<QString> read(const QString &key) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// Keeps the secrets in memory only: the store of tests, and the fallback when the platform
// has no protected storage.
class MemorySecretStore : public SecretStore {
public:
    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QHash<QString, QString> _values;
};
