/*
 * Makes the errors the client reports, each a message for the user with an optional code, HTTP
 * status and JSON details. The factories choose that combination, and the `is...` tests later read
 * only the code and the status, never the message. A factory's code therefore decides how callers
 * treat the error, while its wording can change freely. Details carry extra facts, such as the
 * lowest accepted version, from the factory or the server's answer to whoever handles the error.
 */
#include "models/api_error.h"

ApiError::ApiError(QString message_, std::optional<QString> errorCode_, std::optional<int> statusCode_,
                   std::optional<Json> details_)
    : message(std::move(message_)), errorCode(std::move(errorCode_)), statusCode(statusCode_),
      details(std::move(details_)) {}

ApiError ApiError::unknown(const QString &message) { return ApiError(message, QString(ErrorCodes::unknown)); }

// Carries no code of its own; the mark is set after construction because the constructor has no
// parameter for it.
ApiError ApiError::raisedByApplication(const QString &message) {
    ApiError error(message);
    error._raisedByApplication = true;
    return error;
}

// The status is kept beside the code, so the tests that look at the status still apply: one made
// with 401 also counts as unauthorized.
ApiError ApiError::server(int status, const QString &message) {
    return ApiError(message, QString(ErrorCodes::server), status);
}

namespace {

// What a status means to the user, for an answer that says nothing more.
QString statusMeaning(int status) {
    switch (status) {
    case 400: return QStringLiteral("请求无效");
    case 403: return QStringLiteral("没有权限");
    case 404: return QStringLiteral("请求的内容不存在");
    case 405: return QStringLiteral("服务器不支持该操作");
    case 408: return QStringLiteral("服务器等待请求超时");
    case 409: return QStringLiteral("与服务器上的数据冲突");
    case 410: return QStringLiteral("请求的内容已不存在");
    case 413: return QStringLiteral("请求的数据过大");
    case 422: return QStringLiteral("服务器无法处理请求的数据");
    case 429: return QStringLiteral("请求过于频繁");
    case 500: return QStringLiteral("服务器内部错误");
    case 501: return QStringLiteral("服务器不支持该操作");
    case 502: return QStringLiteral("网关错误");
    case 503: return QStringLiteral("服务暂时不可用");
    case 504: return QStringLiteral("网关超时");
    default: break;
    }
    // Ranges catch what the list above does not name: 302 is a redirect, 418 a refusal, 520 a
    // server error. What remains, such as 204, is reported as an answer not recognised.
    if (status >= 300 && status < 400)
        return QStringLiteral("服务器要求转到其他地址，客户端不跟随");
    if (status >= 400 && status < 500)
        return QStringLiteral("服务器拒绝了请求");
    if (status >= 500)
        return QStringLiteral("服务器出错");
    return QStringLiteral("服务器的答复无法识别");
}

} // namespace

ApiError ApiError::fromHttpResponse(int status, const std::optional<Json> &body) {
    // The fallback wording, replaced below when the body has a text of its own. A 404 without a
    // body reads "服务器答复了状态码 404（请求的内容不存在）".
    QString message = QStringLiteral("服务器答复了状态码 %1（%2）").arg(status).arg(statusMeaning(status));
    std::optional<QString> code;
    std::optional<Json> details;
    if (body) {
        // "message" wins over "detail", which is looked at only when the first is not found.
        if (const Json *m = JsonUtils::find(*body, {"message"}))
            message = JsonUtils::textForm(*m);
        else if (const Json *d = JsonUtils::find(*body, {"detail"}))
            message = JsonUtils::textForm(*d);
        code = JsonUtils::optString(*body, {"error_code"});
        // Details of another type end the call with a `JsonTypeError`, so a caller must be ready
        // for that exception as well as for the returned error. `minVersion` later looks up a key
        // in these details.
        if (const Json *det = JsonUtils::find(*body, {"details"})) {
            if (!det->is_object())
                throw JsonTypeError("字段 details 的类型不是 object");
            details = *det;
        }
    }
    return ApiError(message, code, status, details);
}

ApiError ApiError::network() {
    return ApiError(QStringLiteral("无法连接到服务器，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确\n3. "
                                   "防火墙是否阻止连接"),
                    QString(ErrorCodes::network));
}

ApiError ApiError::timeout() {
    return ApiError(QStringLiteral("连接超时，请检查网络连接和服务器地址"), QString(ErrorCodes::timeout));
}

// `cause` comes first in the sentence and the suffix starts with a comma, so it must be a clause
// without closing punctuation. The error passes both `isNetworkError` and `isOutcomeUnknown`.
ApiError ApiError::outcomeUnknown(const QString &cause) {
    return ApiError(cause + QStringLiteral("，无法确定操作是否成功，请刷新后查看结果"), QString(ErrorCodes::outcomeUnknown));
}

// Shares the network code, so `isNetworkError` holds but `isOutcomeUnknown` does not: nothing was
// changed on the server, and the user is told to try again.
ApiError ApiError::notSent() {
    return ApiError(QStringLiteral("服务器长时间没有答复，请求未能发出，没有做任何更改，请稍后重试"),
                    QString(ErrorCodes::network));
}

ApiError ApiError::notSent(const QString &cause) {
    return ApiError(cause + QStringLiteral("，请求没有发出，没有做任何更改，请检查网络连接和服务器地址后重试"),
                    QString(ErrorCodes::network));
}

ApiError ApiError::malformedAnswer() {
    return ApiError(QStringLiteral("服务器的回答格式不对"), QString(ErrorCodes::malformedAnswer));
}

// After a write, an unreadable answer leaves open whether the change was made. It therefore gets
// the outcome-unknown code, and `isMalformedAnswer` is false for it although the wording starts
// the same as in `malformedAnswer`.
ApiError ApiError::unreadableWriteAnswer() { return outcomeUnknown(QStringLiteral("服务器的回答格式不对")); }

ApiError ApiError::numberOutOfRange(const QString &problem) {
    // The bare problem is kept in the details, without the words put before it in the message, so
    // code can read it without taking the message apart.
    Json details = Json::object();
    details["number_problem"] = JsonUtils::toStd(problem);
    return ApiError(QStringLiteral("服务器的回答中") + problem, QString(ErrorCodes::malformedAnswer), std::nullopt,
                    std::move(details));
}

ApiError ApiError::versionTooOld(const QString &message, const std::optional<QString> &minVersion,
                                 const std::optional<QString> &currentVersion) {
    // A version that is not given leaves its key out instead of storing an empty text;
    // `minVersion` then returns none.
    Json details = Json::object();
    if (minVersion)
        details["min_version"] = JsonUtils::toStd(*minVersion);
    if (currentVersion)
        details["current_version"] = JsonUtils::toStd(*currentVersion);
    return ApiError(message, QString(ErrorCodes::versionTooOld), 426, details);
}

ApiError ApiError::unauthorized() {
    return ApiError(QStringLiteral("未授权，请重新登录"), QString(ErrorCodes::unauthorized), 401);
}

ApiError ApiError::localDatabase(const QString &message) { return ApiError(message, QString(ErrorCodes::localDatabase)); }

ApiError ApiError::noServerAddress() {
    return ApiError(QStringLiteral("尚未设置服务器地址，请先在“服务器配置”中填写或选择服务器地址"),
                    QString(ErrorCodes::noServerAddress));
}

// Either sign is enough: a 401 built by `fromHttpResponse` may have no code. An empty optional
// equals no value, so an error with neither is not unauthorized.
bool ApiError::isUnauthorized() const { return errorCode == ErrorCodes::unauthorized || statusCode == 401; }

bool ApiError::isVersionTooOld() const {
    return errorCode == ErrorCodes::versionTooOld || errorCode == ErrorCodes::versionRequired || statusCode == 426;
}

// The connection failed either way: whoever tells a network failure from a refusal of the
// server's (the address fallback, the password check) treats both alike.
bool ApiError::isNetworkError() const {
    // The time-out code is not among these: an error from `timeout` answers only to
    // `isTimeoutError`.
    return errorCode == ErrorCodes::network || errorCode == ErrorCodes::outcomeUnknown;
}

bool ApiError::isOutcomeUnknown() const { return errorCode == ErrorCodes::outcomeUnknown; }

bool ApiError::isMalformedAnswer() const { return errorCode == ErrorCodes::malformedAnswer; }

bool ApiError::isTimeoutError() const { return errorCode == ErrorCodes::timeout; }

bool ApiError::isLocalDatabaseError() const { return errorCode == ErrorCodes::localDatabase; }

// Works alike for details filled by `versionTooOld` and for those taken from a server's answer, as
// both use the key "min_version".
std::optional<QString> ApiError::minVersion() const {
    if (!details)
        return std::nullopt;
    const Json *v = JsonUtils::find(*details, {"min_version"});
    if (!v)
        return std::nullopt;
    return JsonUtils::textForm(*v);
}

QString ApiError::toString() const { return message; }

QString ApiError::diagnostic() const {
    if (errorCode)
        return QStringLiteral("ApiError(") + *errorCode + QStringLiteral("): ") + message;
    return QStringLiteral("ApiError: ") + message;
}

const char *ApiError::what() const noexcept {
    // The bytes are kept in the object because the returned pointer must outlive this call. It
    // stays valid until the next call of `what` or the end of the error.
    _what = toString().toUtf8();
    return _what.constData();
}
