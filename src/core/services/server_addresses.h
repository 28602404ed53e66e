#pragma once

#include <QString>
#include <QStringList>

// The three server addresses kept as preferences, read with the built-in defaults in their
// place:
//   "server_url"  the address in use (the server client's base address)
//   "https_url"   the HTTPS address, reached from outside the shop's network
//   "lan_url"     the address on the shop's local network
namespace ServerAddresses {

// "server_url", else "https_url", else the default HTTPS address. A text stored empty counts
// as stored and is given as it is.
QString inUse();
// "https_url", else the default HTTPS address (a stored empty text stands).
QString https();
// "lan_url", else the default LAN address (a stored empty text stands).
QString lan();

// The base address at start-up: a non-empty "server_url", else the stored "https_url" (even
// when empty), else the default HTTPS address. `configured` tells whether it was "server_url".
QString startupBaseUrl(bool *configured);

// The addresses whose health the sign-in screen probes, in order: a non-empty "server_url",
// "https_url" (or the default when not stored), "lan_url" (likewise); empty and repeated ones
// are left out.
QStringList probeCandidates();

// Writes "server_url", "https_url" and "lan_url" in this order, then makes `address` the
// server client's base address. The texts are stored as given.
void save(const QString &address, const QString &httpsAddress, const QString &lanAddress);

} // namespace ServerAddresses
