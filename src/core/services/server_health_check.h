#pragma once

#include "services/api_service.h"

#include <QString>

#include <QCoroTask>

#include <chrono>

// What a connection test of one address found out.
struct HealthCheckResult {
    enum class Kind {
        healthy,      // 200, {"status": "healthy"}
        oddStatus,    // 200, a JSON object whose "status" is another text or absent
        plainAnswer,  // 200, not a JSON object, or "status" not a text
        unhealthy,    // 503: the server runs, its health check failed
        httpError,    // any other status
        timeout,      // no answer in time
        unreachable,  // refused, host unreachable, name not resolved
        badAddress,   // the address cannot be made into a request address
        otherFailure, // anything else
    };

    Kind kind = Kind::otherFailure;
    int statusCode = 0;
    QString statusValue; // oddStatus: the "status" text, or "null" when absent
    QString failureText; // otherFailure: the client's own description
    qint64 elapsedMs = 0;

    // The verdicts of the server-address screen and of the shorter dialog.
    QString screenVerdict() const;
    QString dialogVerdict() const;
    // A verdict counts as good news when it says "成功".
    static bool isSuccess(const QString &verdict) { return verdict.contains(QStringLiteral("成功")); }
    // " (1.2s)": the elapsed time in seconds with one decimal.
    static QString elapsedSuffix(qint64 elapsedMs);

    static HealthCheckResult fromHttp(const HttpResult &http);
};

// The connection test of the server-address forms: GET <address>/health (the address as given,
// so an address ending in "/" is probed with two slashes), asking for JSON and nothing else: no
// token, version or workspace header.
class ServerHealthCheck {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    static QCoro::Task<HealthCheckResult> run(QString address, std::chrono::milliseconds timeout);
};
