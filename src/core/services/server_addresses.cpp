/*
 * Gives the three address preferences their getters and setters and the fallback orders built on
 * them. Reads and writes go straight to Preferences, with no copy held here; save() also flushes
 * the file and then redirects the server client.
 */
#include "services/server_addresses.h"

#include "services/api_service.h"
#include "services/preferences.h"

namespace {
const QString kServerUrl = QStringLiteral("server_url");
const QString kHttpsUrl = QStringLiteral("https_url");
const QString kLanUrl = QStringLiteral("lan_url");

std::optional<QString> stored(const QString &key) { return Preferences::instance().getString(key); }

QString nonEmpty(const QString &key) { return stored(key).value_or(QString()); }
} // namespace

namespace ServerAddresses {

// value_or() replaces only a missing entry, so a stored "" wins over https() here, while
// startupBaseUrl() passes over it.
QString inUse() { return stored(kServerUrl).value_or(https()); }

QString https() { return nonEmpty(kHttpsUrl); }

QString lan() { return nonEmpty(kLanUrl); }

QString startupBaseUrl(bool *configured) {
    const QString server = nonEmpty(kServerUrl);
    if (configured)
        *configured = !server.isEmpty();
    return server.isEmpty() ? nonEmpty(kHttpsUrl) : server;
}

QStringList candidates() {
    QStringList list;
    for (const QString &address : {nonEmpty(kServerUrl), nonEmpty(kHttpsUrl), nonEmpty(kLanUrl)}) {
        // With server_url A, https_url empty and lan_url A, the list is just A, so no address is
        // tried twice.
        if (!address.isEmpty() && !list.contains(address))
            list.append(address);
    }
    return list;
}

void setInUse(const QString &address) { Preferences::instance().setString(kServerUrl, address); }

void setHttps(const QString &address) { Preferences::instance().setString(kHttpsUrl, address); }

void setLan(const QString &address) { Preferences::instance().setString(kLanUrl, address); }

void save(const QString &address, const std::optional<QString> &httpsAddress, const std::optional<QString> &lanAddress) {
    setInUse(address);
    if (httpsAddress)
        setHttps(*httpsAddress);
    if (lanAddress)
        setLan(*lanAddress);
    // Throws with the reason when the file refused them: the form says so instead of "saved".
    Preferences::instance().flush();
    // Comes after flush() so that a refused write, which throws, leaves before the client is
    // moved.
    ApiService::instance().setBaseUrl(address);
}

} // namespace ServerAddresses
