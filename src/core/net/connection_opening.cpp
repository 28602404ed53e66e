#include "net/connection_opening.h"

#include <QNetworkProxy>

namespace ConnectionOpening {

bool watchable(const QUrl &url) {
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    return proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy;
}

QNetworkRequest connectionOnly(const QUrl &url) {
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QUrl target;
    // Qt's own schemes for opening a connection ahead of a request; it keys the connection as
    // the request's own, so the write that follows finds it.
    target.setScheme(secure ? QStringLiteral("preconnect-https") : QStringLiteral("preconnect-http"));
    target.setHost(url.host());
    target.setPort(url.port(secure ? 443 : 80));
    return QNetworkRequest(target);
}

} // namespace ConnectionOpening
