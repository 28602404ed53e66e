#pragma once

#include <QString>

// Built-in server addresses, and nothing else in the code spells an address out. The business
// server's two are offered by the address forms as hints and one-click choices only: they are
// never stored or asked unless the user picks one (see ServerAddresses).
namespace ServerDefaults {
inline const QString httpsUrl = QStringLiteral("https://api.valdrin.cn");
inline const QString lanUrl = QStringLiteral("http://192.168.1.100:9000");
// The data assistant's chat-completions service (not the business server).
inline const QString chatCompletionsUrl = QStringLiteral("https://api.deepseek.com");
} // namespace ServerDefaults
