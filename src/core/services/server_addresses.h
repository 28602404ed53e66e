#pragma once

#include <QString>
#include <QStringList>

// The three server addresses kept as preferences, and the only code that reads or writes
// them, with the built-in defaults in their place:
//   "server_url"  the address in use (the server client's base address)
//   "https_url"   the HTTPS address, reached from outside the shop's network
//   "lan_url"     the address on the shop's local network
namespace ServerAddresses {

// What the address forms show. "server_url", else `https()`. A text stored empty counts as
// stored and is given as it is.
QString inUse();
// "https_url", else the default HTTPS address (a stored empty text stands).
QString https();
// "lan_url", else the default LAN address (a stored empty text stands).
QString lan();

// The base address at start-up: a non-empty "server_url", else a non-empty "https_url", else
// the default HTTPS address. `configured` tells whether it was "server_url".
QString startupBaseUrl(bool *configured);

// The addresses that sign-in probes and the account operations try, in order: a non-empty
// "server_url"; a non-empty "https_url", else the default HTTPS address; a non-empty "lan_url"
// (the default LAN address only once the user has saved it). Empty and repeated ones are left
// out.
QStringList candidates();

// Keeps an address that served an account operation as "server_url", exactly as given.
void setInUse(const QString &address);
// The quick addresses, stored as given (an empty text included) while they are typed.
void setHttps(const QString &address);
void setLan(const QString &address);

// Writes "server_url", "https_url" and "lan_url" in this order, then makes `address` the
// server client's base address. The texts are stored as given.
void save(const QString &address, const QString &httpsAddress, const QString &lanAddress);

} // namespace ServerAddresses
