#include "test_support.h"

#include "database/database_helper.h"
#include "fake_business_server.h"

#include "services/preferences.h"
#include "services/secret_store.h"
#include "utils/background_work.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkProxy>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <mutex>

SilentServer::SilentServer(QObject *parent) : QTcpServer(parent) {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = nextPendingConnection()) {
            ++_connections;
            _sockets.append(s); // kept open, never answered
        }
    });
}

QString SilentServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

RecordingProxy::RecordingProxy(QObject *parent) : QTcpServer(parent) {
    if (!listen(QHostAddress::LocalHost, 0))
        qFatal("the recording proxy cannot listen");
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), serverPort()));
    // Without the proxy in force a request the test counts would go out for real.
    const QList<QNetworkProxy> chosen =
        QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("https://192.0.2.1/"))));
    if (chosen.isEmpty() || chosen.first().type() != QNetworkProxy::HttpProxy || chosen.first().port() != serverPort())
        qFatal("the recording proxy is not in force");
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (socket->property("answered").toBool() || !socket->canReadLine())
                    return;
                socket->setProperty("answered", true);
                _lines.append(QString::fromLatin1(socket->readLine()).trimmed());
                socket->readAll();
                socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

RecordingProxy::~RecordingProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

void TestWait::processEventsOrWait(int ms) {
    // The timer bounds the wait: a condition that changes without an event (a flag another
    // thread sets) is still looked at every `ms`.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(std::max(ms, 1));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QElapsedTimer TestWait::started() {
    QElapsedTimer clock;
    clock.start();
    return clock;
}

QString closedPortUrl() {
    // The port stays bound, never listening, until the application ends: a port merely found free
    // and let go may be taken by the server of a test running beside this one, which then
    // answers. Bound without sharing, no other socket can take it.
    auto *socket = new QTcpSocket(QCoreApplication::instance());
    socket->setProxy(QNetworkProxy::NoProxy); // a proxy in force (RecordingProxy) cannot bind
    if (!socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
        qFatal("cannot reserve a closed loopback port: %s", qPrintable(socket->errorString()));
    return QStringLiteral("http://127.0.0.1:%1").arg(socket->localPort());
}

void pointAddressesAtClosedPort() {
    const QString closed = closedPortUrl();
    for (const char *key : {"server_url", "https_url", "lan_url"})
        Preferences::instance().setString(QString::fromLatin1(key), closed);
    ApiService::instance().setBaseUrl(closed);
}

void forgetServerAddresses() {
    for (const char *key : {"server_url", "https_url", "lan_url"})
        Preferences::instance().remove(QString::fromLatin1(key));
}

ApiService::Timeouts fastTimeouts(std::chrono::milliseconds attempt, std::chrono::milliseconds pause) {
    ApiService::Timeouts t;
    t.attempt = attempt;
    t.retryPause = pause;
    t.healthProbe = attempt;
    return t;
}

UnansweredRequestLimit::UnansweredRequestLimit() : _saved(ApiService::instance().timeouts()) {
    ApiService::Timeouts shortened = _saved;
    shortened.attempt = kUnansweredRequestLimit;
    shortened.healthProbe = kUnansweredRequestLimit;
    ApiService::setTimeoutsForTests(shortened);
}

UnansweredRequestLimit::~UnansweredRequestLimit() { ApiService::setTimeoutsForTests(_saved); }

TestEnvironment::TestEnvironment(ApiService::Timeouts timeouts) {
    QStandardPaths::setTestModeEnabled(true);
    // The conversations in a file of their own, written on its own thread, as the program keeps them.
    Preferences::useFileForTests(_dir.filePath(QStringLiteral("preferences.ini")), _dir.filePath(QStringLiteral("chat_history.ini")));
    SecretStore::install(std::make_unique<MemorySecretStore>());
    ApiService::resetForTests(timeouts);
    pointAddressesAtClosedPort();
    QDir(_dir.path()).mkpath(QStringLiteral("documents"));
}

namespace {
bool nothingCounted() {
    return ApiService::instance().requestsInFlight() == 0 && DatabaseHelper::instance().jobsAwaitedForTests() == 0
           && backgroundThreadPool().activeThreadCount() == 0;
}
} // namespace

bool noWorkInFlight() {
    if (!nothingCounted())
        return false;
    QCoreApplication::processEvents();
    return nothingCounted();
}

// The settles use this rather than a QTRY with its 5 s: a chain of a request, a database job and
// another request takes seconds on two loaded cores with sanitizers, and a settle checks that the
// work ends, not how fast.
bool waitForNoWorkInFlight(std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!noWorkInFlight()) {
        if (deadline.hasExpired())
            return false;
        // Bounded: a worker of the pool ends without an event for this thread.
        TestWait::processEventsOrWait(50);
    }
    return true;
}

TestEnvironment::~TestEnvironment() {
    // A database job or a background computation still running may go on to ask the server once
    // it ends, and a request may go on to either: all are waited for before the server client goes.
    if (!waitForNoWorkInFlight())
        qWarning("test environment: work still in flight after 60 s");
    // The server client's connections go now, while the application still runs the events that
    // end them: left to the end of the process, an aborted download's leftovers leak.
    ApiService::resetForTests(fastTimeouts());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The settings are written on a thread of their own, which makes the file's folder again if
    // it is gone: what is pending is written before the folder goes, or it would stay behind.
    Preferences::instance().sync();
}

QString TestEnvironment::documentsPath() const { return _dir.filePath(QStringLiteral("documents")); }

namespace {
std::mutex gLogMutex;
QStringList gLogLines;
int gCaptures = 0;
QtMessageHandler gPrevious = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg) {
    {
        std::lock_guard lock(gLogMutex);
        gLogLines.append(msg);
    }
    if (gPrevious)
        gPrevious(type, ctx, msg);
}
} // namespace

LogCapture::LogCapture() {
    std::lock_guard lock(gLogMutex);
    if (gCaptures++ == 0) {
        gLogLines.clear();
        gPrevious = qInstallMessageHandler(captureHandler);
    }
}

LogCapture::~LogCapture() {
    std::lock_guard lock(gLogMutex);
    if (--gCaptures == 0)
        qInstallMessageHandler(gPrevious);
}

QStringList LogCapture::lines() const {
    std::lock_guard lock(gLogMutex);
    return gLogLines;
}

bool LogCapture::contains(const QString &text) const {
    for (const QString &line : lines())
        if (line.contains(text))
            return true;
    return false;
}

std::unique_ptr<FakeBusinessServer> startSignedInFakeServer() {
    auto server = std::make_unique<FakeBusinessServer>();
    server->start();
    ApiService::instance().setBaseUrl(server->baseUrl());
    ApiService::instance().setToken(server->issueToken(server->addUser(QStringLiteral("u"), QStringLiteral("p"))));
    return server;
}

QCoro::Task<ApiResponse<Json>> sendWrite(const QByteArray &method, const QString &path) {
    ApiService &api = ApiService::instance();
    if (method == "POST") {
        ApiService::Options options;
        options.body = Json::object();
        return api.post(path, {}, options);
    }
    if (method == "PUT")
        return api.put(path, Json::object());
    return api.del(path);
}
