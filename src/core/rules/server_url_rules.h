#pragma once

#include <QString>

#include <optional>

// The rules of the server-address forms: which texts are accepted as an address, and which
// quick address (HTTPS or LAN) an address matches.
namespace ServerUrlRules {

// The error text for one address field, or none when the text is a usable address. Only
// "http://" and "https://" addresses (lower case, as typed) are accepted; port, path and a
// trailing "/" are not checked.
std::optional<QString> validate(const QString &text);

// Which quick address an address field matches, compared after trimming; HTTPS wins when both
// match.
enum class QuickConfig { none, https, lan };
QuickConfig quickConfigFor(const QString &address, const QString &httpsAddress, const QString &lanAddress);

} // namespace ServerUrlRules
