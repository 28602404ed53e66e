#include "net/network_client_pool.h"

#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>

namespace {

// A retired client's thread reads on what its cut connection still held before it sees the
// end; deleting the client waits for that thread on the event loop's, so it goes a while later.
constexpr int kRetiredClientLingerMs = 60000;

} // namespace

QString NetworkClientPool::originOf(const QUrl &url) {
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

NetworkClientPool::NetworkClientPool(std::function<void(QNetworkAccessManager &)> setUp, int maxIdle, QObject *parent)
    : QObject(parent), _setUp(std::move(setUp)), _maxIdle(std::max(0, maxIdle)) {}

NetworkClientPool::~NetworkClientPool() = default; // the clients are children

NetworkClientPool::Lease NetworkClientPool::take(const QUrl &url) {
    const QString origin = originOf(url);
    // The most recently used idle client of this server holds its newest kept connection.
    for (auto it = _idle.rbegin(); it != _idle.rend(); ++it) {
        if (it->origin != origin || !it->client)
            continue;
        QNetworkAccessManager *client = it->client;
        _idle.erase(std::next(it).base());
        return Lease(this, client, origin);
    }
    // Another server's idle client would do, but its kept connection would go unused: a new
    // client costs a thread, which the idle ones beyond the bound give back.
    auto *client = new QNetworkAccessManager(this);
    if (_setUp)
        _setUp(*client);
    ++_made;
    return Lease(this, client, origin);
}

void NetworkClientPool::_giveBack(QNetworkAccessManager *client, const QString &origin, bool retired) {
    if (retired) {
        QTimer::singleShot(kRetiredClientLingerMs, client, &QObject::deleteLater);
        return;
    }
    _idle.push_back({origin, client});
    while (int(_idle.size()) > _maxIdle) {
        if (_idle.front().client)
            _idle.front().client->deleteLater();
        _idle.erase(_idle.begin());
    }
}

NetworkClientPool::Lease::Lease(NetworkClientPool *pool, QNetworkAccessManager *client, QString origin)
    : _pool(pool), _client(client), _origin(std::move(origin)) {}

NetworkClientPool::Lease::Lease(Lease &&other) noexcept
    : _pool(std::move(other._pool)), _client(std::move(other._client)), _origin(std::move(other._origin)),
      _retired(other._retired) {
    other._pool.clear();
    other._client.clear();
}

NetworkClientPool::Lease &NetworkClientPool::Lease::operator=(Lease &&other) noexcept {
    if (this != &other) {
        _end();
        _pool = std::move(other._pool);
        _client = std::move(other._client);
        _origin = std::move(other._origin);
        _retired = other._retired;
        other._pool.clear();
        other._client.clear();
    }
    return *this;
}

NetworkClientPool::Lease::~Lease() { _end(); }

void NetworkClientPool::Lease::_end() {
    if (_pool && _client)
        _pool->_giveBack(_client, _origin, _retired);
    _pool.clear();
    _client.clear();
}
