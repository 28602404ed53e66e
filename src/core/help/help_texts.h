#pragma once

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

// The manual and the policy texts: plain Markdown that the business server serves without a
// token. They are fetched with a direct GET on the server's address carrying only
// "Accept: text/plain", outside the client's request methods (no token, workspace or version
// header), within a whole-request limit.
namespace HelpTexts {

inline constexpr std::chrono::milliseconds timeout{10000};

struct Result {
    // The Markdown of a 200 answer.
    std::optional<QString> text;
    // Another status, or 0 when no answer came.
    int status = 0;
    // Why no answer came (time-out, connection).
    QString errorText;
};

QCoro::Task<Result> fetch(QString path, std::chrono::milliseconds limit = timeout);

} // namespace HelpTexts
