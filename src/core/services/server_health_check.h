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
    // The server answered as a running server does (200 in any form, or 503: up but
    // unhealthy). Every verdict of such a result, and only of such a result, says "成功".
    bool isSuccess() const;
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

    // Whether a "/health" answer shows a server to talk to: the one rule of every probe.
    static bool isReachable(const HttpResult &http) { return HealthCheckResult::fromHttp(http).isSuccess(); }
};
