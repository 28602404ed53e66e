#include "services/server_addresses.h"

#include "constants/server_defaults.h"
#include "services/api_service.h"
#include "services/preferences.h"

namespace {
const QString kServerUrl = QStringLiteral("server_url");
const QString kHttpsUrl = QStringLiteral("https_url");
const QString kLanUrl = QStringLiteral("lan_url");

std::optional<QString> stored(const QString &key) { return Preferences::instance().getString(key); }
} // namespace

namespace ServerAddresses {

QString inUse() { return stored(kServerUrl).value_or(https()); }

QString https() { return stored(kHttpsUrl).value_or(ServerDefaults::httpsUrl); }

QString lan() { return stored(kLanUrl).value_or(ServerDefaults::lanUrl); }

QString startupBaseUrl(bool *configured) {
    const QString server = stored(kServerUrl).value_or(QString());
    if (configured)
        *configured = !server.isEmpty();
    return server.isEmpty() ? https() : server;
}

QStringList probeCandidates() {
    QStringList candidates;
    for (const QString &address : {stored(kServerUrl).value_or(QString()), https(), lan()}) {
        if (!address.isEmpty() && !candidates.contains(address))
            candidates.append(address);
    }
    return candidates;
}

void save(const QString &address, const QString &httpsAddress, const QString &lanAddress) {
    Preferences &prefs = Preferences::instance();
    prefs.setString(kServerUrl, address);
    prefs.setString(kHttpsUrl, httpsAddress);
    prefs.setString(kLanUrl, lanAddress);
    prefs.sync();
    ApiService::instance().setBaseUrl(address);
}

} // namespace ServerAddresses
