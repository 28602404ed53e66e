#pragma once

#include <QString>

// The client version, sent with every request as X-Client-Version. What the user sees as the
// application's version, and what the update check compares, is the running application's own.
class AppVersion {
public:
    static constexpr const char *version = "2.4.0";

    // The version with every character other than ASCII letters, digits, "_" and "." removed,
    // for use inside a user-agent text.
    static QString versionForUserAgent();

    // The application object's property with the running build's number (the running
    // version itself is QCoreApplication::applicationVersion).
    static constexpr const char *buildNumberProperty = "buildNumber";
};
