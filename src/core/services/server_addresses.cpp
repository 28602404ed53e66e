#include "services/server_addresses.h"

#include "constants/server_defaults.h"
#include "services/api_service.h"
#include "services/preferences.h"

namespace {
const QString kServerUrl = QStringLiteral("server_url");
const QString kHttpsUrl = QStringLiteral("https_url");
const QString kLanUrl = QStringLiteral("lan_url");

std::optional<QString> stored(const QString &key) { return Preferences::instance().getString(key); }

QString nonEmpty(const QString &key) { return stored(key).value_or(QString()); }

// A cleared HTTPS field stores "", which must not leave the client without any address to
// reach: for connecting, an empty HTTPS address is the same as none.
QString httpsForConnecting() {
    const QString https = nonEmpty(kHttpsUrl);
    return https.isEmpty() ? ServerDefaults::httpsUrl : https;
}
} // namespace

namespace ServerAddresses {

QString inUse() { return stored(kServerUrl).value_or(https()); }

QString https() { return stored(kHttpsUrl).value_or(ServerDefaults::httpsUrl); }

QString lan() { return stored(kLanUrl).value_or(ServerDefaults::lanUrl); }

QString startupBaseUrl(bool *configured) {
    const QString server = nonEmpty(kServerUrl);
    if (configured)
        *configured = !server.isEmpty();
    return server.isEmpty() ? httpsForConnecting() : server;
}

QStringList candidates() {
    QStringList list;
    // The built-in LAN address is plain HTTP to whatever host holds that address on the network
    // the computer happens to be on: a password or token goes there only once the user has saved
    // it as the shop's LAN address.
    for (const QString &address : {nonEmpty(kServerUrl), httpsForConnecting(), nonEmpty(kLanUrl)}) {
        if (!address.isEmpty() && !list.contains(address))
            list.append(address);
    }
    return list;
}

void setInUse(const QString &address) { Preferences::instance().setString(kServerUrl, address); }

void setHttps(const QString &address) { Preferences::instance().setString(kHttpsUrl, address); }

void setLan(const QString &address) { Preferences::instance().setString(kLanUrl, address); }

void save(const QString &address, const QString &httpsAddress, const QString &lanAddress) {
    setInUse(address);
    setHttps(httpsAddress);
    setLan(lanAddress);
    Preferences::instance().sync();
    ApiService::instance().setBaseUrl(address);
}

} // namespace ServerAddresses
