#pragma once

#include <QString>

// Built-in server addresses. They are settings: the preferences "https_url" and "lan_url"
// override them, and nothing else in the code spells an address out.
namespace ServerDefaults {
inline const QString httpsUrl = QStringLiteral("https://api.valdrin.cn");
inline const QString lanUrl = QStringLiteral("http://192.168.1.100:9000");
// The data assistant's chat-completions service (not the business server).
inline const QString chatCompletionsUrl = QStringLiteral("https://api.deepseek.com");
} // namespace ServerDefaults
