#include "export/chinese_font_loader.h"

#include "constants/font_defaults.h"
#include "models/api_error.h"
#include "services/api_service.h"
#include "services/preferences.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHostAddress>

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

} // namespace

const QString ChineseFontLoader::failureMessage =
    QStringLiteral("无法加载中文字体，PDF 导出失败。请将字体文件放到 assets/fonts/ 目录。");
const QString ChineseFontLoader::failureCode = QStringLiteral("FONT_UNAVAILABLE");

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

ChineseFontLoader::ChineseFontLoader(Options options) : _options(std::move(options)) {}

QCoro::Task<LoadedFont> ChineseFontLoader::load(bool bold) const {
    if (auto font = _fromAssets(bold))
        co_return *font;

    const QString weight = bold ? QStringLiteral("700") : QStringLiteral("400");
    QString weightUrl = _options.weightFontUrl;
    weightUrl.replace(QStringLiteral("{weight}"), weight);
    const QStringList addresses{_options.fontUrl, weightUrl};
    for (const QString &address : addresses) {
        if (address.isEmpty())
            continue;
        qInfo().noquote() << QStringLiteral("下载中文字体: %1").arg(address);
        const QUrl url(address);
        const std::optional<QByteArray> bytes = co_await _download(url);
        if (!bytes)
            continue;
        if (auto font = _fromBytes(*bytes, bold))
            co_return *font;
        qInfo().noquote() << QStringLiteral("下载的字体数据无法使用: %1").arg(address);
    }
    if (auto font = _fromSystem(bold))
        co_return *font;
    throw ApiError(failureMessage, failureCode);
}

QCoro::Task<std::optional<QByteArray>> ChineseFontLoader::_download(QUrl address) const {
    const QDeadlineTimer deadline(_options.timeout);
    QUrl current = address;
    for (int redirects = 0;; ++redirects) {
        const auto left = std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1));
        const HttpResult result = co_await ApiService::instance().plainGet(current, left, _options.maxFontBytes);
        if (result.answered && result.status == 200 && !result.tooLarge && !result.body.isEmpty())
            co_return result.body;
        if (result.answered && !result.redirectTarget.isEmpty() && redirects < kMaxRedirects &&
            redirectAllowed(current, result.redirectTarget)) {
            current = result.redirectTarget;
            continue;
        }
        if (result.timedOut)
            qInfo().noquote() << QStringLiteral("字体下载超时: %1").arg(address.toString());
        else if (result.tooLarge)
            qInfo().noquote() << QStringLiteral("字体文件过大，已停止下载: %1").arg(address.toString());
        else if (result.answered)
            qInfo().noquote() << QStringLiteral("字体下载失败，状态码 %1: %2").arg(result.status).arg(current.toString());
        else
            qInfo().noquote() << QStringLiteral("字体下载失败: %1 %2").arg(address.toString(), result.errorText);
        co_return std::nullopt;
    }
}

std::optional<LoadedFont> ChineseFontLoader::_fromAssets(bool bold) const {
    const QString fileName = bold ? FontDefaults::boldAsset : FontDefaults::regularAsset;
    for (const QString &dir : _options.assetDirs) {
        QFile file(QDir(dir).filePath(fileName));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto font = _fromBytes(file.readAll(), bold))
            return font;
        qInfo().noquote() << QStringLiteral("字体文件无法使用: %1").arg(file.fileName());
    }
    return std::nullopt;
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
    if (bytes.isEmpty())
        return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return std::nullopt;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        QFontDatabase::removeApplicationFont(id);
        return std::nullopt;
    }
    // A collection may hold several regional families; the Simplified Chinese one is preferred.
    QString family = families.first();
    for (const QString &candidate : families)
        if (candidate.endsWith(QStringLiteral(" SC"))) {
            family = candidate;
            break;
        }
    QFont font(family);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return LoadedFont(font, id);
}
