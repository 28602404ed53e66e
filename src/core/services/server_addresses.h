#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The three server addresses kept as preferences, and the only code that reads or writes them:
//   "server_url"  the address in use (the server client's base address)
//   "https_url"   the HTTPS address, reached from outside the shop's network
//   "lan_url"     the address on the shop's local network
//
// Only an address the user entered or picked is ever stored or asked: the built-in addresses
// (`ServerDefaults`) are offered by the address forms as hints and one-click choices, and a
// request with no address stored fails (`ApiError::noServerAddress`). A password or token sent
// to an address the user never chose could reach whatever host holds it on the network the
// computer happens to be on.
namespace ServerAddresses {

// What the address forms show: "server_url", else "https_url", else nothing. A text stored
// empty counts as stored and is given as it is.
QString inUse();
// "https_url" as stored; empty when none is.
QString https();
// "lan_url" as stored; empty when none is.
QString lan();

// The base address at start-up: a non-empty "server_url", else a non-empty "https_url", else
// empty (no address: requests fail until one is saved). `configured` tells whether it was
// "server_url".
QString startupBaseUrl(bool *configured);

// The addresses that sign-in probes and the account operations try, in order: the non-empty
// ones of "server_url", "https_url" and "lan_url". Repeated ones are left out; with none stored
// the list is empty.
QStringList candidates();

// Keeps an address that served an account operation as "server_url", exactly as given.
void setInUse(const QString &address);
// The quick addresses, stored as given (an empty text included) while they are typed.
void setHttps(const QString &address);
void setLan(const QString &address);

// Writes "server_url", then "https_url" and "lan_url" where given (a quick address left out
// stays as stored), then makes `address` the server client's base address. The texts are
// stored as given. Throws std::runtime_error with the reason when the settings' file did not take
// them (the base address then stays as it was).
void save(const QString &address, const std::optional<QString> &httpsAddress, const std::optional<QString> &lanAddress);

} // namespace ServerAddresses
