#pragma once

#include <QString>

// The client version, sent with every request as X-Client-Version.
class AppVersion {
public:
    static constexpr const char *version = "2.4.0";

    // The version with every character other than ASCII letters, digits, "_" and "." removed,
    // for use inside a user-agent text.
    static QString versionForUserAgent();
};
