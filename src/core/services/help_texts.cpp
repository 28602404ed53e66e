#include "services/help_texts.h"

#include "services/api_service.h"

#include <QUrl>

namespace HelpTexts {

namespace {
// Whether a 200 answer is the plain text asked for: an HTML page or a JSON answer is not,
// whatever it is labelled.
bool isPlainText(const HttpResult &reply) {
    const QByteArray type = reply.contentType.toLower();
    if (type.contains("html") || type.contains("json"))
        return false;
    const QByteArray start = reply.body.trimmed().left(64).toLower();
    if (start.startsWith("<!doctype") || start.startsWith("<html"))
        return false;
    // An envelope ({"success": ...}) sent as text.
    return !(start.startsWith("{") && start.contains("\"success\""));
}
} // namespace

QCoro::Task<Result> fetch(QString path, std::chrono::milliseconds limit) {
    ApiService &api = ApiService::instance();
    Result result;
    if (api.baseUrl().isEmpty()) {
        result.errorText = ApiError::noServerAddress().message;
        co_return result;
    }
    const QList<std::pair<QByteArray, QByteArray>> headers = {{"Accept", "text/plain"}};
    const HttpResult reply = co_await api.plainGet(QUrl(api.baseUrl() + path), limit, headers);
    if (reply.timedOut) {
        result.errorText = QStringLiteral("连接超时（%1秒）").arg(timeout.count() / 1000);
    } else if (!reply.answered) {
        result.errorText = reply.errorText;
    } else if (reply.status == 200 && !isPlainText(reply)) {
        // A gateway's or login page, or an envelope: no manual, and never shown as one.
        result.errorText = ApiError::malformedAnswer().message;
    } else if (reply.status == 200) {
        result.text = QString::fromUtf8(reply.body);
    } else {
        result.status = reply.status;
    }
    co_return result;
}

} // namespace HelpTexts
