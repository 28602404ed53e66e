/*
 * Keeps the process-wide secret store in one slot, filled with a MemorySecretStore on first use if
 * nothing was installed, and implements that in-memory store.
 */
#include "services/secret_store.h"

namespace {
std::unique_ptr<SecretStore> &secretStoreSlot() {
    static std::unique_ptr<SecretStore> s;
    return s;
}
} // namespace

SecretStore &SecretStore::instance() {
    auto &s = secretStoreSlot();
    if (!s)
        s = std::make_unique<MemorySecretStore>();
    return *s;
}

// Destroys the store held before, so a reference taken earlier from instance() must not be used
// afterwards.
void SecretStore::install(std::unique_ptr<SecretStore> store) { secretStoreSlot() = std::move(store); }

std::optional<QString> MemorySecretStore::read(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.constEnd())
        return std::nullopt;
    return *it;
}

void MemorySecretStore::write(const QString &key, const QString &value) { _values.insert(key, value); }

void MemorySecretStore::remove(const QString &key) { _values.remove(key); }

QCoro::Task<> SecretStore::load(QStringList) { co_return; }
