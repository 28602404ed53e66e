/*
 * Turns one GET of a server's /health into a typed result and the texts that show it. run() times
 * the request and hands the HttpResult to fromHttp(), which sorts it by answer, timeout or network
 * error and leaves a 200 to fromOkBody() for a look at the JSON. The verdict methods and
 * isSuccess() then work from the stored kind and the detail fields filled for it.
 */
#include "services/server_health_check.h"

#include "net/http_body.h"
#include "utils/json_utils.h"

#include <QElapsedTimer>

namespace {

// Errors that mean a connection to the host could not be made or kept. Others, such as a failed
// TLS handshake, return false and end as otherFailure, which keeps the client's own error text.
bool failedAtSocket(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

HealthCheckResult fromOkBody(const QByteArray &body) {
    HealthCheckResult r;
    r.statusCode = 200;
    Json parsed;
    // A 200 whose body is not JSON, such as an HTML page, still shows that a server answered, so
    // the parse error becomes plainAnswer instead of leaving this function.
    try {
        parsed = JsonUtils::parse(body);
    } catch (const std::exception &) {
        r.kind = HealthCheckResult::Kind::plainAnswer;
        return r;
    }
    if (!parsed.is_object()) {
        r.kind = HealthCheckResult::Kind::plainAnswer;
        return r;
    }
    const auto status = parsed.find("status");
    // Tested before the type check because null is not a string either: {} and {"status": null}
    // give oddStatus, while {"status": 1} gives plainAnswer.
    if (status == parsed.end() || status->is_null()) {
        r.kind = HealthCheckResult::Kind::oddStatus;
        r.statusValue = QStringLiteral("null");
    } else if (!status->is_string()) {
        r.kind = HealthCheckResult::Kind::plainAnswer;
    } else if (status->get<std::string>() == "healthy") {
        r.kind = HealthCheckResult::Kind::healthy;
    } else {
        r.kind = HealthCheckResult::Kind::oddStatus;
        r.statusValue = HttpBody::boundedMessage(JsonUtils::toQString(status->get<std::string>()));
    }
    return r;
}

} // namespace

HealthCheckResult HealthCheckResult::fromHttp(const HttpResult &http) {
    HealthCheckResult r;
    // The answer is tested before the error, so a 503 is judged by its status even if the client
    // also reports a network error for it. Without an answer statusCode stays 0.
    if (http.answered) {
        if (http.status == 200)
            return fromOkBody(http.body);
        r.statusCode = http.status;
        r.kind = http.status == 503 ? Kind::unhealthy : Kind::httpError;
    } else if (http.timedOut) {
        r.kind = Kind::timeout;
    } else if (http.error == QNetworkReply::ProtocolUnknownError ||
               http.error == QNetworkReply::ProtocolInvalidOperationError) {
        // Qt reports a scheme it has no handler for, such as "htp", as ProtocolUnknownError, so a
        // mistyped address is told apart from a host that does not respond.
        r.kind = Kind::badAddress;
    } else if (failedAtSocket(http.error)) {
        r.kind = Kind::unreachable;
    } else {
        r.kind = Kind::otherFailure;
        r.failureText = http.errorText;
    }
    return r;
}

bool HealthCheckResult::isSuccess() const {
    // No default label, so a compiler that warns about unhandled enum values points here when a
    // Kind is added. Until it is listed, a new kind counts as a failure.
    switch (kind) {
    case Kind::healthy:
    case Kind::oddStatus:
    case Kind::plainAnswer:
    case Kind::unhealthy:
        return true;
    case Kind::httpError:
    case Kind::timeout:
    case Kind::unreachable:
    case Kind::badAddress:
    case Kind::otherFailure:
        break;
    }
    return false;
}

QString HealthCheckResult::screenVerdict() const {
    switch (kind) {
    case Kind::healthy:
        return QStringLiteral("连接成功！服务器运行正常");
    case Kind::oddStatus:
        return QStringLiteral("连接成功，但服务器状态异常：") + statusValue;
    case Kind::plainAnswer:
        return QStringLiteral("连接成功！服务器响应正常（状态码：%1）").arg(statusCode);
    case Kind::unhealthy:
        return QStringLiteral("连接成功，但服务器健康检查失败（数据库可能未连接）");
    case Kind::httpError:
        return QStringLiteral("连接失败：服务器返回错误（状态码：%1）").arg(statusCode);
    case Kind::timeout:
        return QStringLiteral("连接失败：请求超时，请检查服务器地址和网络连接");
    case Kind::unreachable:
        return QStringLiteral("连接失败：无法连接到服务器，请检查：\n1. 服务器地址是否正确\n"
                              "2. 是否与服务器在同一网络（内网）\n3. 防火墙是否阻止连接");
    case Kind::badAddress:
        return QStringLiteral("连接失败：服务器地址格式不正确");
    case Kind::otherFailure:
        break;
    }
    // Reached by otherFailure, the one kind for which fromHttp() fills failureText.
    return QStringLiteral("连接失败：") + failureText;
}

QString HealthCheckResult::dialogVerdict() const {
    switch (kind) {
    case Kind::healthy:
    case Kind::plainAnswer:
        return QStringLiteral("连接成功！");
    case Kind::oddStatus:
        return QStringLiteral("连接成功，但状态异常");
    case Kind::unhealthy:
        return QStringLiteral("连接成功，数据库未连接");
    case Kind::httpError:
        return QStringLiteral("连接失败：状态码 %1").arg(statusCode);
    case Kind::timeout:
        return QStringLiteral("连接超时");
    case Kind::unreachable:
        return QStringLiteral("无法连接到服务器");
    case Kind::badAddress:
        return QStringLiteral("连接失败：服务器地址格式不正确");
    case Kind::otherFailure:
        break;
    }
    // The dialog's short word, then why, as the screen says it.
    return failureText.isEmpty() ? QStringLiteral("连接失败") : QStringLiteral("连接失败：") + failureText;
}

QString HealthCheckResult::elapsedSuffix(qint64 elapsedMs) {
    // 1234 ms gives " (1.2s)"; the conversion to double keeps the fraction that integer division
    // would drop.
    return QStringLiteral(" (") + QString::number(double(elapsedMs) / 1000.0, 'f', 1) + QStringLiteral("s)");
}

QCoro::Task<HealthCheckResult> ServerHealthCheck::run(QString address, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // StrictMode makes an address with invalid characters an invalid QUrl, where the default mode
    // would try to repair it.
    const QUrl url(address + QStringLiteral("/health"), QUrl::StrictMode);
    const QList<std::pair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
    const HttpResult http = co_await ApiService::instance().plainGet(url, timeout, headers);
    HealthCheckResult result = HealthCheckResult::fromHttp(http);
    // Read after the co_await, so it covers the whole wait, a timeout included; fromHttp() leaves
    // it at 0.
    result.elapsedMs = clock.elapsed();
    co_return result;
}
