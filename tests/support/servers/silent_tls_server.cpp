#include "silent_tls_server.h"

#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace {

// A key and a self-signed certificate for 127.0.0.1, made for these tests and good for nothing
// else.
const char kKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg/AUcdO3YL6uoFhpd
8n7FNbwYVhHNXTekvvUQGBwTxe6hRANCAATSzZ3oUnHFT6215Tq7bZ2vqNnH/EBQ
Wwf0xm0fCpW0/4ZRoETV+FBA/Kqa28CRuDhYi5+6Jsvj/2eiWWsdOguW
-----END PRIVATE KEY-----
)";

const char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUFaXYM7Xw1uaWfTgwonWu+Yw2/9owCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxODA0MjQwNFoYDzIxMjYxMTI0
MDQyNDA0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATSzZ3oUnHFT6215Tq7bZ2vqNnH/EBQWwf0xm0fCpW0/4ZRoETV+FBA
/Kqa28CRuDhYi5+6Jsvj/2eiWWsdOguWo2QwYjAdBgNVHQ4EFgQUM1pAqc+KAFA1
FFWnyyIojaGOw0QwHwYDVR0jBBgwFoAUM1pAqc+KAFA1FFWnyyIojaGOw0QwDwYD
VR0RBAgwBocEfwAAATAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0kAMEYC
IQDQxye8Uk3NGKV7Le2sIJ4PZrKSpYTq8pzfnuwU9NA7wQIhAJzxKVlrMaCP5tjI
rLfKVEYBUaySojtDyi0IBs4HHLuW
-----END CERTIFICATE-----
)";

} // namespace

SilentTlsServer::SilentTlsServer(Protocol protocol, QObject *parent) : QObject(parent), _server(new QSslServer(this)) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(QByteArray(kKey), QSsl::Ec));
    tls.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls.setAllowedNextProtocols({protocol == Protocol::http2 ? QSslConfiguration::ALPNProtocolHTTP2
                                                             : QSslConfiguration::NextProtocolHttp1_1});
    _server->setSslConfiguration(tls);
    _server->setProxy(QNetworkProxy::NoProxy);
    if (!_server->listen(QHostAddress::LocalHost, 0))
        qFatal("cannot listen on loopback: %s", qPrintable(_server->errorString()));
    connect(_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // A connection is handed over once its handshake is done.
        while (auto *socket = qobject_cast<QSslSocket *>(_server->nextPendingConnection())) {
            ++_sessions;
            socket->setParent(this);
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { _received += socket->readAll(); });
            _received += socket->readAll();
        }
    });
}

SilentTlsServer::~SilentTlsServer() = default;

QString SilentTlsServer::url() const { return QStringLiteral("https://127.0.0.1:%1").arg(_server->serverPort()); }

void SilentTlsServer::acceptItsCertificateForTests() {
    QSslConfiguration client = QSslConfiguration::defaultConfiguration();
    client.setPeerVerifyMode(QSslSocket::VerifyNone);
    QSslConfiguration::setDefaultConfiguration(client);
}
