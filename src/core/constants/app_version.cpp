/*
 * Filters the client version character by character for user-agent use; "2.4.0" passes unchanged.
 */
#include "constants/app_version.h"

QString AppVersion::versionForUserAgent() {
    QString out;
    for (const QChar c : QString::fromLatin1(version)) {
        const char16_t u = c.unicode();
        // Explicit ranges, because QChar::isLetterOrNumber would also accept non-ASCII letters.
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                          u == '_' || u == '.';
        if (keep)
            out.append(c);
    }
    return out;
}
