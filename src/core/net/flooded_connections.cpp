/*
 * Finds this process's connections to a server by walking its open descriptors on Linux, and shuts
 * down those with unread bytes. A descriptor must pass each test in turn: a socket, connected to
 * the wanted peer, with input waiting. On other systems nothing is done and the count is 0.
 */
#include "net/flooded_connections.h"

#include <QDebug>
#include <QHostAddress>

#if defined(Q_OS_LINUX)
#include <QDir>

#include <cstring>

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

namespace FloodedConnections {

#if defined(Q_OS_LINUX)

namespace {

// Whether the socket `fd` is connected to `port` (and `address`, when given).
bool connectedTo(int fd, quint16 port, const QHostAddress &address) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // Fails for a socket that has no peer, such as a listening one, which is thereby left alone.
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return false;
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    if (peer.ss_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(&peer);
        peerPort = ntohs(in->sin_port);
        peerAddress.setAddress(reinterpret_cast<const sockaddr *>(in));
    } else if (peer.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&peer);
        peerPort = ntohs(in6->sin6_port);
        peerAddress.setAddress(reinterpret_cast<const sockaddr *>(in6));
    } else {
        return false;
    }
    // Tolerant conversion lets an IPv4 address match a peer reported in its IPv4-mapped IPv6 form,
    // as a dual-stack socket does.
    return peerPort == port && (address.isNull() || address.isEqual(peerAddress, QHostAddress::TolerantConversion));
}

} // namespace

int cutOff(const QUrl &url) {
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    const QHostAddress address(url.host()); // null for a host name: the port alone decides
    int cut = 0;
    // `QDir::System` is needed because a socket's entry is a link to no existing file, which QDir
    // otherwise leaves out.
    const QStringList entries = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString &entry : entries) {
        bool ok = false;
        const int fd = entry.toInt(&ok, 10);
        if (!ok)
            continue;
        struct stat info {};
        // The list is a snapshot, so a descriptor may have been closed since; `fstat` then fails
        // and the entry is skipped.
        if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode) || !connectedTo(fd, quint16(port), address))
            continue;
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) != 0 || unread <= 0)
            continue;
        // Not closed: the descriptor stays Qt's. Its reader sees the end of the connection.
        if (::shutdown(fd, SHUT_RDWR) == 0)
            ++cut;
    }
    if (cut > 0)
        qInfo().noquote() << QStringLiteral("已切断 %1 个未发完答复头的连接").arg(cut);
    return cut;
}

#else

int cutOff(const QUrl &) { return 0; }

#endif

} // namespace FloodedConnections
