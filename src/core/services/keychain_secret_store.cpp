/*
 * Puts a memory cache in front of QtKeychain jobs. `read` looks only at the cache, so `load` has
 * to be awaited before stored secrets can be seen. `write` and `remove` change the cache first,
 * then start a job and return without waiting for it.
 */
#include "services/keychain_secret_store.h"

#include <QDebug>

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

KeychainSecretStore::KeychainSecretStore(QString service) : _service(std::move(service)) {}

QCoro::Task<> KeychainSecretStore::load(QStringList keys) {
    for (const QString &key : keys) {
        auto *job = new QKeychain::ReadPasswordJob(_service);
        // The error and the text are read after the job has finished, so it must not delete itself
        // on finishing; `deleteLater` below releases it instead.
        job->setAutoDelete(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        // A key with no entry is an ordinary case and passes silently. Other errors are logged,
        // and the loop goes on to the next key.
        if (job->error() == QKeychain::NoError)
            _cache.write(key, job->textData());
        else if (job->error() != QKeychain::EntryNotFound)
            qInfo().noquote() << QStringLiteral("读取受保护存储失败（") + key + QStringLiteral("）: ") + job->errorString();
        job->deleteLater();
    }
}

std::optional<QString> KeychainSecretStore::read(const QString &key) const { return _cache.read(key); }

void KeychainSecretStore::write(const QString &key, const QString &value) {
    _cache.write(key, value);
    auto *job = new QKeychain::WritePasswordJob(_service);
    job->setKey(key);
    job->setTextData(value);
    // The key is captured by value because the handler runs after `write` may have returned.
    QObject::connect(job, &QKeychain::Job::finished, [key](QKeychain::Job *j) {
        if (j->error() != QKeychain::NoError)
            qInfo().noquote() << QStringLiteral("写入受保护存储失败（") + key + QStringLiteral("）: ") + j->errorString();
    });
    job->start();
}

void KeychainSecretStore::remove(const QString &key) {
    _cache.remove(key);
    auto *job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    job->start();
}
