#include "unconnectable_addresses.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

QString swallowedHandshakeUrl() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 0) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("cannot open a listening loopback port");
    // The first connection takes the one place in the queue and stays there, never accepted.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ::connect(filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
    pollfd ready{filler, POLLOUT, 0};
    if (::poll(&ready, 1, 5000) != 1)
        qFatal("the loopback port's queue did not fill");
    // Both stay open until the application ends (the descriptors are never closed).
    return QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port));
}

SilentPlainPort::SilentPlainPort(QObject *parent) : QObject(parent), _server(new QTcpServer(this)) {
    _server->setProxy(QNetworkProxy::NoProxy);
    if (!_server->listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on loopback: %s", qPrintable(_server->errorString()));
    connect(_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = _server->nextPendingConnection()) {
            ++_connections;
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _received += socket->readAll(); });
        }
    });
}

SilentPlainPort::~SilentPlainPort() = default;

quint16 SilentPlainPort::port() const { return _server->serverPort(); }

QString SilentPlainPort::url(const QString &scheme) const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port());
}
