#include "export/chinese_font_loader.h"

#include "constants/font_defaults.h"
#include "models/api_error.h"
#include "net/flooded_connections.h"
#include "net/http_body.h"
#include "net/network_client_pool.h"
#include "net/read_buffer_bound.h"
#include "services/preferences.h"
#include "utils/detached.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QHash>
#include <QFontDatabase>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <QCoroNetworkReply>

#include <algorithm>
#include <chrono>

namespace {

// The built-in addresses answer with a redirect to their file host; more hops than this is a loop.
constexpr int kMaxRedirects = 5;

// Where a font download may be sent on: https addresses, and, so that tests can serve a redirect
// from the fake server, the same loopback origin it came from. Never plain http elsewhere, where
// anyone on the way could swap the file.
bool redirectAllowed(const QUrl &from, const QUrl &to) {
    if (to.scheme() == QLatin1String("https"))
        return true;
    const bool sameOrigin = to.scheme() == from.scheme() && to.host() == from.host() && to.port() == from.port();
    return sameOrigin && QHostAddress(from.host()).isLoopback();
}

// The font downloads' own clients, apart from the business server's: no headers, cookies or
// credentials of the signed-in session, no turn to wait among its requests, and a stalled or
// flooding font host holds none of the others (one client per download, see NetworkClientPool).
// Redirects come back as answers; the loader decides.
NetworkClientPool &fontClients() {
    static QPointer<NetworkClientPool> pool;
    if (!pool)
        pool = new NetworkClientPool(
            [](QNetworkAccessManager &client) { client.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }, 2,
            QCoreApplication::instance());
    return *pool;
}

// The typefaces loaded so far in this run, by where they came from: a shipped file by its path,
// size and time of change, a download by its address; each with its weight. Two files of 10 MB
// are read and registered once per run, not once per export. Touched on the UI thread only
// (the loader runs there); never freed, so that no font is taken from the font database
// after the application object has gone.
QHash<QString, LoadedFont> &loadedFonts() {
    static auto *fonts = new QHash<QString, LoadedFont>;
    return *fonts;
}

QString weightKey(bool bold) { return bold ? QStringLiteral("|700") : QStringLiteral("|400"); }

// A shipped file read and registered with the font database: its registration and the family
// to draw with, none when the file cannot be read or holds no usable font.
struct RegisteredFont {
    int id = -1;
    QString family;
};

// The font database takes registrations from any thread.
RegisteredFont registerBytes(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return {};
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        QFontDatabase::removeApplicationFont(id);
        return {};
    }
    // A collection may hold several regional families; the Simplified Chinese one is preferred.
    QString family = families.first();
    for (const QString &candidate : families)
        if (candidate.endsWith(QStringLiteral(" SC"))) {
            family = candidate;
            break;
        }
    return {id, family};
}

// Runs on a background thread: reading and parsing two large files is what kept the window
// waiting at the first export.
RegisteredFont registerFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return registerBytes(file.readAll());
}

// The font database keeps a glyph cache and a FreeType library for each thread that parses a
// font, freed when that thread ends: the files are read on threads that end as soon as they are
// idle, not on the shared pool's, which live to the end of the program and leave them behind.
QThreadPool &fontReadingPool() {
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setExpiryTimeout(0);
        created->setMaxThreadCount(2);
        return created;
    }();
    return *pool;
}

// The shipped files being read now, by the same keys as `loadedFonts`: a load that comes while
// one is under way (the export after the start-up's) awaits it rather than reading again.
// Touched on the UI thread only.
QHash<QString, QFuture<RegisteredFont>> &fontsBeingRead() {
    static auto *reading = new QHash<QString, QFuture<RegisteredFont>>;
    return *reading;
}

LoadedFont loadedFrom(const RegisteredFont &registered, bool bold) {
    QFont font(registered.family);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return LoadedFont(font, registered.id);
}

} // namespace

struct ChineseFontLoader::Fetched {
    enum class Outcome { answered, failed, timedOut, tooLarge, cancelled };
    Outcome outcome = Outcome::failed;
    int status = 0;
    QByteArray body;
    QUrl redirectTarget;
    QString errorText;
};

const QString ChineseFontLoader::failureMessage =
    QStringLiteral("无法加载中文字体，PDF 导出失败。请将字体文件放到 assets/fonts/ 目录。");
const QString ChineseFontLoader::failureCode = QStringLiteral("FONT_UNAVAILABLE");
const QString ChineseFontLoader::cancelledMessage = QStringLiteral("已取消下载中文字体，PDF 未导出");
const QString ChineseFontLoader::cancelledCode = QStringLiteral("FONT_DOWNLOAD_CANCELLED");

LoadedFont::LoadedFont(QFont font, int applicationFontId) : _font(std::move(font)) {
    if (applicationFontId >= 0)
        _registration = std::shared_ptr<void>(nullptr, [applicationFontId](void *) {
            QFontDatabase::removeApplicationFont(applicationFontId);
        });
}

ChineseFontLoader::Options ChineseFontLoader::Options::fromSettings() {
    Options options;
    options.assetDirs = {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets/fonts")),
                         QDir::current().filePath(QStringLiteral("assets/fonts"))};
    options.systemFamilies = FontDefaults::systemFamilies;
    Preferences &preferences = Preferences::instance();
    options.fontUrl = preferences.getString(QStringLiteral("pdf_font_url")).value_or(FontDefaults::fontUrl);
    options.weightFontUrl =
        preferences.getString(QStringLiteral("pdf_font_weight_url")).value_or(FontDefaults::weightFontUrl);
    options.timeout = std::chrono::milliseconds(FontDefaults::downloadTimeoutMs);
    return options;
}

void ChineseFontLoader::forgetLoadedFontsForTests() { loadedFonts().clear(); }

void ChineseFontLoader::startLoadingShippedFonts(const QStringList &assetDirs) {
    for (const bool bold : {false, true})
        detached(
            [](QStringList dirs, bool weight) -> QCoro::Task<> { co_await _fromAssets(std::move(dirs), weight); }(assetDirs, bold),
            QStringLiteral("预先加载中文字体失败: "));
}

ChineseFontLoader::ChineseFontLoader(Options options) : _options(std::move(options)) {}

QCoro::Task<LoadedFont> ChineseFontLoader::load(bool bold) const {
    // The shipped files first, then an installed family: a download is the last resort, and on a
    // shop PC behind a slow or filtered connection it may take its full time limit.
    if (auto font = co_await _fromAssets(_options.assetDirs, bold))
        co_return std::move(*font);
    if (auto font = _fromSystem(bold))
        co_return std::move(*font);

    const QString weight = bold ? QStringLiteral("700") : QStringLiteral("400");
    QString weightUrl = _options.weightFontUrl;
    weightUrl.replace(QStringLiteral("{weight}"), weight);
    const QStringList addresses{_options.fontUrl, weightUrl};
    for (int i = 0; i < addresses.size(); ++i) {
        const QString &address = addresses.at(i);
        if (address.isEmpty())
            continue;
        qInfo().noquote() << QStringLiteral("下载中文字体: %1").arg(address);
        FontDownloadProgress progress;
        progress.bold = bold;
        progress.address = i + 1;
        const QString key = QStringLiteral("url:") + address + weightKey(bold);
        if (const auto known = loadedFonts().constFind(key); known != loadedFonts().cend())
            co_return LoadedFont(*known); // a copy: the kept one stays
        const std::optional<QByteArray> bytes = co_await _download(QUrl(address), progress);
        if (_options.cancel.isCancelled())
            throw ApiError(cancelledMessage, cancelledCode);
        if (!bytes)
            continue;
        if (auto font = _fromBytes(*bytes, bold)) {
            loadedFonts().insert(key, *font);
            co_return std::move(*font);
        }
        qInfo().noquote() << QStringLiteral("下载的字体数据无法使用: %1").arg(address);
    }
    throw ApiError(failureMessage, failureCode);
}

QCoro::Task<std::optional<QByteArray>> ChineseFontLoader::_download(QUrl address, FontDownloadProgress progress) const {
    const QDeadlineTimer deadline(_options.timeout);
    QUrl current = address;
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1));
        const Fetched result = co_await _fetch(current, left, progress);
        using Outcome = Fetched::Outcome;
        if (result.outcome == Outcome::answered && result.status == 200 && !result.body.isEmpty())
            co_return QByteArray(result.body);
        if (result.outcome == Outcome::answered && !result.redirectTarget.isEmpty() && redirects < kMaxRedirects &&
            redirectAllowed(current, result.redirectTarget)) {
            current = result.redirectTarget;
            continue;
        }
        if (result.outcome == Outcome::cancelled)
            qInfo().noquote() << QStringLiteral("字体下载已取消: %1").arg(address.toString());
        else if (result.outcome == Outcome::timedOut)
            qInfo().noquote() << QStringLiteral("字体下载超时: %1").arg(address.toString());
        else if (result.outcome == Outcome::tooLarge)
            qInfo().noquote() << QStringLiteral("字体文件过大，已停止下载: %1").arg(address.toString());
        else if (result.outcome == Outcome::answered)
            qInfo().noquote() << QStringLiteral("字体下载失败，状态码 %1: %2").arg(result.status).arg(current.toString());
        else
            qInfo().noquote() << QStringLiteral("字体下载失败: %1 %2").arg(address.toString(), result.errorText);
        co_return std::nullopt;
    }
}

QCoro::Task<ChineseFontLoader::Fetched> ChineseFontLoader::_fetch(QUrl url, std::chrono::milliseconds timeLeft,
                                                                  FontDownloadProgress progress) const {
    using Outcome = Fetched::Outcome;
    Fetched result;
    const auto report = [this, &progress] {
        if (_options.onDownload)
            _options.onDownload(progress);
    };
    if (_options.cancel.isCancelled()) {
        result.outcome = Outcome::cancelled;
        co_return result;
    }
    progress.received = 0;
    progress.total = -1;
    report(); // before any byte: a host that never answers is shown waiting too

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    NetworkClientPool::Lease client = fontClients().take(url);
    QNetworkReply *reply = client->get(request);
    // Without a bound Qt's network thread reads on ahead of this thread and of the size limit.
    keepReadBufferBound(reply, qint64(1024) * 1024);

    // The time limit and a cancel abort the reply, which then finishes like any other (a wait
    // for `finished` with a limit of its own could resume this coroutine twice).
    std::optional<Outcome> stoppedAs;
    const auto stop = [reply, &stoppedAs](Outcome why) {
        if (!stoppedAs) {
            stoppedAs = why;
            reply->abort();
        }
    };
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    bool headCame = false;
    QObject::connect(&limit, &QTimer::timeout, reply, [&stop, &headCame, &client, url] {
        // Without its head the answer may be header lines without end, holding the client's
        // network thread that would read the abort (see FloodedConnections).
        if (!headCame) {
            FloodedConnections::cutOff(url);
            client.retire();
        }
        stop(Outcome::timedOut);
    });
    QTimer cancelCheck;
    QObject::connect(&cancelCheck, &QTimer::timeout, reply, [this, &stop] {
        if (_options.cancel.isCancelled())
            stop(Outcome::cancelled);
    });
    QByteArray received;
    const qint64 maxBytes = _options.maxFontBytes;
    const auto take = [reply, &received, &progress, &stop, &stoppedAs, &report, maxBytes] {
        if (stoppedAs)
            return;
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > maxBytes) || received.size() + reply->bytesAvailable() > maxBytes) {
            received.clear();
            stop(Outcome::tooLarge);
            return;
        }
        HttpBody::appendAvailable(received, reply);
        if (announced.isValid())
            progress.total = announced.toLongLong();
        if (progress.received != received.size()) {
            progress.received = received.size();
            report();
        }
    };
    const QMetaObject::Connection reading = QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    const QMetaObject::Connection announcing = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&headCame, take] {
        headCame = true;
        take();
    });
    limit.start(timeLeft);
    cancelCheck.start(_options.cancelCheckInterval);
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    limit.stop();
    cancelCheck.stop();
    QObject::disconnect(reading);
    QObject::disconnect(announcing);
    take();
    reply->deleteLater();
    if (stoppedAs) {
        result.outcome = *stoppedAs;
        co_return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A connection that closed mid-body may end without an error: what came is no whole file.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool cutShort = announced.isValid() && received.size() < announced.toLongLong();
    if (!status.isValid() || cutShort ||
        (reply->error() != QNetworkReply::NoError && status.toInt() == 200)) {
        result.errorText = cutShort ? QStringLiteral("连接在文件传完前关闭") : reply->errorString();
        co_return result;
    }
    result.outcome = Outcome::answered;
    result.status = status.toInt();
    if (result.status >= 300 && result.status < 400) {
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (target.isValid())
            result.redirectTarget = url.resolved(target);
    }
    result.body = received;
    co_return result;
}

QCoro::Task<std::optional<LoadedFont>> ChineseFontLoader::_fromAssets(QStringList assetDirs, bool bold) {
    const QString fileName = bold ? FontDefaults::boldAsset : FontDefaults::regularAsset;
    for (const QString &dir : assetDirs) {
        const QFileInfo info(QDir(dir).filePath(fileName));
        if (!info.isFile())
            continue;
        const QString key = QStringLiteral("file:%1|%2|%3").arg(info.absoluteFilePath()).arg(info.size()).arg(
                                info.lastModified().toMSecsSinceEpoch()) +
                            weightKey(bold);
        if (const auto known = loadedFonts().constFind(key); known != loadedFonts().cend())
            co_return LoadedFont(*known);
        QFuture<RegisteredFont> reading = fontsBeingRead().value(key);
        if (!fontsBeingRead().contains(key)) {
            reading = startInBackground(info.absoluteFilePath(), &registerFile, fontReadingPool());
            fontsBeingRead().insert(key, reading);
        }
        co_await QFuture<void>(reading);
        // Whoever resumes first keeps the registration; the others find it kept.
        if (const auto known = loadedFonts().constFind(key); known != loadedFonts().cend())
            co_return LoadedFont(*known);
        const bool first = fontsBeingRead().remove(key) > 0;
        if (reading.resultCount() > 0 && reading.result().id >= 0) {
            const LoadedFont font = loadedFrom(reading.result(), bold);
            loadedFonts().insert(key, font);
            co_return font;
        }
        if (first)
            qInfo().noquote() << QStringLiteral("字体文件无法使用: %1").arg(info.absoluteFilePath());
    }
    co_return std::nullopt;
}

std::optional<LoadedFont> ChineseFontLoader::_fromSystem(bool bold) const {
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : _options.systemFamilies) {
        if (!installed.contains(family))
            continue;
        qInfo().noquote() << QStringLiteral("使用已安装的中文字体: %1").arg(family);
        QFont font(family);
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        return LoadedFont(font);
    }
    return std::nullopt;
}

std::optional<LoadedFont> ChineseFontLoader::_fromBytes(const QByteArray &bytes, bool bold) {
    const RegisteredFont registered = registerBytes(bytes);
    if (registered.id < 0)
        return std::nullopt;
    return loadedFrom(registered, bold);
}
