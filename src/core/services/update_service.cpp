#include "services/update_service.h"

#include "constants/app_version.h"
#include "constants/release_addresses.h"
#include "models/api_error.h"
#include "net/http_body.h"
#include "services/api_service.h"

#include <QCoreApplication>
#include <QUrl>

#include <vector>

namespace {

std::optional<QString> setAddress(const QString &address) {
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

// A failure of one source, with the text the source's failure is known by.
[[noreturn]] void fail(const QString &text) { throw ApiError(text, QStringLiteral("UNKNOWN_ERROR")); }

// A source that answered, but with a release record that cannot be used: its reason is worth
// more to the user than "could not connect".
const QString kUnusableAnswer = QStringLiteral("RELEASE_UNUSABLE");

// Every part is a whole number or counts as 0; three parts, padded with 0.
QList<qint64> versionParts(const QString &version) {
    QList<qint64> parts;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok, 10);
        parts << (ok && n >= 0 && !part.startsWith(QLatin1Char('+')) ? n : 0);
    }
    while (parts.size() < 3)
        parts << 0;
    return parts;
}

QString withoutLowerV(QString tag) { return tag.remove(QLatin1Char('v')); }

// What the answer of a release source says, or the reason it cannot be used.
std::optional<UpdateInfo> readRelease(const HttpResult &reply, const QString &currentVersion) {
    if (reply.status != 200)
        fail(QStringLiteral("未知错误: HTTP %1: %2").arg(reply.status).arg(reply.reasonPhrase));
    const QString contentType = QString::fromLatin1(reply.contentType);
    if (!contentType.contains(QLatin1String("application/json")) && !contentType.contains(QLatin1String("text/json"))) {
        const QString body = QString::fromUtf8(reply.body);
        fail(QStringLiteral("未知错误: 服务器返回了非JSON内容: ") + body.left(200) + QStringLiteral("..."));
    }
    Json release;
    try {
        release = JsonUtils::parse(reply.body);
    } catch (const JsonParseError &e) {
        fail(QStringLiteral("响应格式错误: ") + JsonUtils::parseFailureText(e));
    }
    if (!release.is_object() || !release.contains("tag_name"))
        fail(QStringLiteral("未知错误: 无效的API响应格式"));
    const Json &tag = release["tag_name"];
    if (!tag.is_string())
        fail(QStringLiteral("未知错误: tag_name 不是文本"));
    const QString version = QString::fromStdString(tag.get<std::string>());
    if (UpdateService::compareVersions(withoutLowerV(version), currentVersion) != 1)
        return std::nullopt;
    const auto assets = release.find("assets");
    if (assets == release.end() || !assets->is_array())
        fail(QStringLiteral("未知错误: assets 不是列表"));
    const std::optional<QString> downloadUrl = UpdateService::getDownloadUrl(*assets);
    QString notes;
    const auto body = release.find("body");
    if (body != release.end() && !body->is_null()) {
        if (!body->is_string())
            fail(QStringLiteral("未知错误: body 不是文本"));
        notes = QString::fromStdString(body->get<std::string>());
    }
    return UpdateInfo{version, notes, downloadUrl, ReleaseAddresses::current().releasePageUrl};
}

// One source's outcome: its record or none, and whether it answered at all.
struct SourceOutcome {
    std::optional<UpdateInfo> info;
    bool answered = false;
    // Why an answer of this source could not be used (none: it answered usably, or not at all).
    std::optional<QString> unusable;
};

QCoro::Task<SourceOutcome> ask(DownloadSource source, QString currentVersion, std::chrono::milliseconds timeout) {
    SourceOutcome outcome;
    try {
        outcome.info = co_await UpdateService::checkFromSource(source, currentVersion, timeout);
        outcome.answered = true;
    } catch (const ApiError &e) {
        // A source that fails counts as not answered; only all of them failing is shown.
        if (e.errorCode == kUnusableAnswer)
            outcome.unusable = e.message;
    } catch (const std::exception &) {
    }
    co_return outcome;
}

} // namespace

QList<DownloadSource> UpdateService::DOWNLOAD_SOURCES() {
    const ReleaseAddresses &a = ReleaseAddresses::current();
    return {{QStringLiteral("Valdrin官网"), setAddress(a.manifestUrl), std::nullopt},
            {QStringLiteral("GitHub"), setAddress(a.releaseApiUrl), std::nullopt},
            {a.mirrorName, std::nullopt, setAddress(a.mirrorPageUrl)}};
}

UpdateInfo UpdateService::fallbackRecord() {
    return {QStringLiteral("未知"), QStringLiteral("无法连接到更新服务器，请手动访问 GitHub Releases 下载更新。"), std::nullopt,
            ReleaseAddresses::current().releasePageUrl};
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate(std::chrono::milliseconds timeout) {
    QList<std::chrono::milliseconds> timeouts{timeout};
    co_return co_await checkForUpdate(std::move(timeouts));
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate(QList<std::chrono::milliseconds> timeouts) {
    const QString currentVersion = QCoreApplication::applicationVersion();
    if (currentVersion.isEmpty())
        throw ApiError(QStringLiteral("无法读取当前应用版本"), QStringLiteral("UNKNOWN_ERROR"));
    // The queries start at once (a task runs until its first wait) and are then collected in
    // the sources' order; none of them throws.
    std::vector<QCoro::Task<SourceOutcome>> queries;
    const QList<DownloadSource> sources = DOWNLOAD_SOURCES();
    for (qsizetype i = 0; i < sources.size(); ++i)
        // A source with only a page address is for downloading by hand: it is not asked.
        if (sources[i].apiUrl || !sources[i].pageUrl)
            queries.push_back(ask(sources[i], currentVersion, timeouts.value(i, timeouts.isEmpty() ? requestTimeout : timeouts.last())));
    std::vector<SourceOutcome> outcomes;
    for (auto &query : queries)
        outcomes.push_back(co_await std::move(query));
    std::optional<UpdateInfo> best;
    bool anyAnswered = false;
    std::optional<QString> unusable;
    for (const SourceOutcome &outcome : outcomes) {
        anyAnswered = anyAnswered || outcome.answered;
        if (!unusable)
            unusable = outcome.unusable;
        if (!outcome.info)
            continue;
        // Of two sources with the same version the earlier one's record stays.
        if (!best || compareVersions(withoutLowerV(outcome.info->version), withoutLowerV(best->version)) == 1)
            best = outcome.info;
    }
    if (best)
        co_return best;
    if (anyAnswered)
        co_return std::nullopt;
    UpdateInfo fallback = fallbackRecord();
    // A server was reached: what was wrong with its answer is said, not a connection failure.
    if (unusable)
        fallback.releaseNotes =
            QStringLiteral("更新服务器的回答无法使用（%1），请手动访问 GitHub Releases 下载更新。").arg(HttpBody::boundedMessage(*unusable));
    co_return fallback;
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkFromSource(DownloadSource source, QString currentVersion,
                                                                      std::chrono::milliseconds timeout) {
    if (!source.apiUrl)
        fail(QStringLiteral("此下载源不支持 API 检查，请使用其他方式获取版本信息"));
    const QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Accept", "application/json"},
        {"User-Agent", "Valdrin-Update-Checker/" + AppVersion::versionForUserAgent().toLatin1()}};
    const HttpResult reply = co_await ApiService::instance().plainGet(QUrl(*source.apiUrl), timeout, headers);
    if (reply.timedOut)
        fail(QStringLiteral("连接超时（%1秒）").arg(requestTimeout.count() / 1000));
    if (!reply.answered) {
        if (reply.error == QNetworkReply::SslHandshakeFailedError)
            fail(QStringLiteral("SSL握手失败: ") + reply.errorText);
        fail(QStringLiteral("网络连接失败: ") + reply.errorText);
    }
    try {
        co_return readRelease(reply, currentVersion);
    } catch (const ApiError &e) {
        // Only an answer of 200 was read as a release: any other status is the source failing.
        if (reply.status != 200)
            throw;
        throw ApiError(e.message, kUnusableAnswer);
    }
}

int UpdateService::compareVersions(const QString &a, const QString &b) {
    const QList<qint64> left = versionParts(a);
    const QList<qint64> right = versionParts(b);
    for (int i = 0; i < 3; ++i) {
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    }
    return 0;
}

std::optional<QString> UpdateService::getDownloadUrl(const Json &assets) {
    for (const Json &asset : assets) {
        if (!asset.is_object() || !asset.contains("name") || !asset["name"].is_string())
            fail(QStringLiteral("未知错误: 资源格式错误"));
        const QString name = QString::fromStdString(asset["name"].get<std::string>());
        if (!name.startsWith(QLatin1String("Valdrin-windows-")))
            continue;
        const auto url = asset.find("browser_download_url");
        if (url == asset.end() || !url->is_string())
            fail(QStringLiteral("未知错误: 下载地址不是文本"));
        return QString::fromStdString(url->get<std::string>()).trimmed().remove(QLatin1Char(' '));
    }
    return std::nullopt;
}
