#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <exception>
#include <optional>

// The one failure type of the system: everything that can fail raises it, screens show its
// message.
class ApiError : public std::exception {
public:
    explicit ApiError(QString message, std::optional<QString> errorCode = std::nullopt,
                      std::optional<int> statusCode = std::nullopt, std::optional<Json> details = std::nullopt);

    QString message;
    std::optional<QString> errorCode;
    std::optional<int> statusCode;
    // Extra data from the server ("details"), or the version data of a 426. Always an object.
    std::optional<Json> details;

    static ApiError unknown(const QString &message);
    static ApiError server(int status, const QString &message);
    // `body` is the decoded JSON object of the answer, or none for an empty body. Without a
    // message of the server's the message names the status and its meaning.
    // Throws JsonTypeError when "error_code" is not a text or "details" not an object.
    static ApiError fromHttpResponse(int status, const std::optional<Json> &body);
    static ApiError network();
    static ApiError timeout();
    // A write that went out and got no answer the client could read (`cause`: the connection
    // broke, no answer in time, an answer that cannot be read ...): the server may or may not have
    // applied it. "<cause>，无法确定操作是否成功，请刷新后查看结果". It counts as a network error as well
    // (`isNetworkError`).
    static ApiError outcomeUnknown(const QString &cause = QStringLiteral("连接在请求发出后中断"));
    // A write that waited its whole time limit for its turn behind requests its server never
    // answered, and was never sent: nothing was changed. A network error (code "NETWORK_ERROR").
    static ApiError notSent();
    // A write that never left because no connection to the server could be made (`cause`: no
    // connection within the time limit, a refused connection ...): nothing was changed.
    // "<cause>，请求没有发出，没有做任何更改，请检查网络连接和服务器地址后重试", code "NETWORK_ERROR".
    static ApiError notSent(const QString &cause);
    static ApiError versionTooOld(const QString &message, const std::optional<QString> &minVersion,
                                  const std::optional<QString> &currentVersion);
    static ApiError unauthorized();
    // A 2xx answer that is not what its route returns: no envelope, "data" missing or null, a
    // list member missing or not a list, a page that is no page, a record of the wrong types, a
    // number out of the books' range. Never data, never empty books: "服务器的回答格式不对",
    // code "MALFORMED_ANSWER".
    static ApiError malformedAnswer();
    // A 2xx answer with a number the books cannot hold (not finite, or beyond the held bound):
    // "服务器的回答中" followed by the reader's words for it ("字段 stock 的数值超出范围", the
    // words every door uses), code "MALFORMED_ANSWER"; `problem` stays in the details under
    // "number_problem", for a screen that names the answer in its own words.
    static ApiError numberOutOfRange(const QString &problem);
    // A write whose answer said nothing readable (no envelope, no "success", data of the wrong
    // shape): the server may well have applied it, so it is an unknown outcome (code
    // "OUTCOME_UNKNOWN", `isOutcomeUnknown`): "服务器的回答格式不对，无法确定操作是否成功，请刷新后查看结果".
    static ApiError unreadableWriteAnswer();
    // The local database file cannot be used (read-only, locked, damaged ...): `message` says
    // what is wrong and what to do. Code "DATABASE_ERROR".
    static ApiError localDatabase(const QString &message);
    // No server address has been entered or chosen yet. Code "NO_SERVER_ADDRESS".
    static ApiError noServerAddress();
    // A failure the application raises itself (no server, no database behind it), such as a
    // comparison started without its second source. It carries no code, and after a prefix it
    // shows as its message, as every failure does (`failureTextForm`).
    static ApiError raisedByApplication(const QString &message);

    bool isUnauthorized() const;
    bool isVersionTooOld() const;
    bool isNetworkError() const;
    bool isTimeoutError() const;
    bool isOutcomeUnknown() const;
    bool isLocalDatabaseError() const;
    bool isMalformedAnswer() const;
    bool isRaisedByApplication() const { return _raisedByApplication; }
    std::optional<QString> minVersion() const;

    // The user's text of the failure: its message, and nothing of the code's ("ApiError(...)",
    // a code name). Every screen that shows a failure, through whatever path (`what()`,
    // `failureTextForm`, a prefix + this), shows the user's words only.
    QString toString() const;
    // The console form with the code: "ApiError(UNKNOWN_ERROR): 获取客户列表失败". Never shown.
    QString diagnostic() const;
    // The user's text (toString) as UTF-8.
    const char *what() const noexcept override;

private:
    bool _raisedByApplication = false;
    mutable QByteArray _what;
};

namespace ErrorCodes {
inline constexpr const char *unknown = "UNKNOWN_ERROR";
inline constexpr const char *server = "SERVER_ERROR";
inline constexpr const char *network = "NETWORK_ERROR";
inline constexpr const char *timeout = "TIMEOUT_ERROR";
inline constexpr const char *outcomeUnknown = "OUTCOME_UNKNOWN";
inline constexpr const char *malformedAnswer = "MALFORMED_ANSWER";
inline constexpr const char *versionTooOld = "VERSION_TOO_OLD";
inline constexpr const char *versionRequired = "VERSION_REQUIRED";
inline constexpr const char *unauthorized = "UNAUTHORIZED";
inline constexpr const char *localDatabase = "DATABASE_ERROR";
inline constexpr const char *noServerAddress = "NO_SERVER_ADDRESS";
inline constexpr const char *notFound = "NOT_FOUND";
inline constexpr const char *duplicate = "DUPLICATE";
inline constexpr const char *insufficientStock = "INSUFFICIENT_STOCK";
inline constexpr const char *versionConflict = "VERSION_CONFLICT";
// An edit refused because another member changed the record after its form was opened.
inline constexpr const char *recordChanged = "RECORD_CHANGED";
// A delete refused because the records naming it changed after its question counted them.
inline constexpr const char *relatedRecordsChanged = "RELATED_RECORDS_CHANGED";
inline constexpr const char *deleteFailed = "DELETE_FAILED";
inline constexpr const char *passwordRequired = "PASSWORD_REQUIRED";
inline constexpr const char *passwordInvalid = "PASSWORD_INVALID";
inline constexpr const char *invalidPassword = "INVALID_PASSWORD";
// A local workspace registered on another server than the signed-in one was asked to change.
inline constexpr const char *otherServer = "OTHER_SERVER";
} // namespace ErrorCodes
