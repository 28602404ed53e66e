/*
 * Checks a notification's link by its scheme and hands an accepted one to the desktop; `open`
 * parses with the same trimming and strict mode as `isAllowed`, so the address opened is the one
 * checked.
 */
#include "views/notifications/notification_links.h"

#include <QDebug>
#include <QDesktopServices>
#include <QUrl>

namespace NotificationLinks {

bool isAllowed(const QString &target) {
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host; its recipient is in the path, so that part must be present.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool open(const QString &target) {
    if (target.trimmed().isEmpty())
        return false;
    if (!isAllowed(target)) {
        qInfo().noquote() << QStringLiteral("已拒绝打开通知链接: ") + target;
        return false;
    }
    QDesktopServices::openUrl(QUrl(target.trimmed(), QUrl::StrictMode));
    return true;
}

} // namespace NotificationLinks
