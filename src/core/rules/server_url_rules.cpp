#include "rules/server_url_rules.h"

#include <QUrl>

namespace ServerUrlRules {

std::optional<QString> validate(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("请输入服务器地址");
    // Any other scheme (ftp://, file://, an upper-case HTTPS://) is refused here, before
    // parsing, so nothing but a web address ever reaches the request code.
    if (!trimmed.startsWith(QLatin1String("http://")) && !trimmed.startsWith(QLatin1String("https://")))
        return QStringLiteral("地址必须以 http:// 或 https:// 开头");
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("地址格式不正确");
    if (url.host().isEmpty())
        return QStringLiteral("请输入有效的服务器地址");
    return std::nullopt;
}

QuickConfig quickConfigFor(const QString &address, const QString &httpsAddress, const QString &lanAddress) {
    const QString a = address.trimmed();
    if (a == httpsAddress.trimmed())
        return QuickConfig::https;
    if (a == lanAddress.trimmed())
        return QuickConfig::lan;
    return QuickConfig::none;
}

} // namespace ServerUrlRules
