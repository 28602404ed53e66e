#pragma once

#include "services/secret_store.h"

#include <QStringList>

#include <QCoroTask>

// Secrets in the operating system's protected storage (Windows Credential Manager, the
// desktop's secret service), through QtKeychain. Reads are served from memory: `load` fills the
// cache once at start-up, and every write or removal goes to memory at once and to the platform
// store in the background. Where the platform has no protected storage the secrets stay in
// memory for this run only; they are never written anywhere in the clear.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Valdrin"));

    QCoro::Task<> load(QStringList keys) override;

    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    QString _service;
    MemorySecretStore _cache;
};
