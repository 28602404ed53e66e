#include "help/help_texts.h"

#include "services/api_service.h"
#include "utils/background_work.h"

#include <QUrl>

#include <cctype>

namespace HelpTexts {

namespace {
// Whether a 200 answer is the plain text asked for: an HTML page or a JSON answer is not,
// whatever it is labelled.
bool isPlainText(const HttpResult &reply) {
    const QByteArray type = reply.contentType.toLower();
    if (type.contains("html") || type.contains("json"))
        return false;
    // The first bytes after any leading blanks (the body may be megabytes: none of it is copied).
    qsizetype first = 0;
    while (first < reply.body.size() && std::isspace(static_cast<unsigned char>(reply.body.at(first))))
        ++first;
    const QByteArray start = reply.body.mid(first, 64).toLower();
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
        // Decoded off the window's thread: a text of megabytes takes tens of milliseconds.
        result.text = co_await runInBackground(reply.body, [](const QByteArray &body) { return QString::fromUtf8(body); });
    } else {
        result.status = reply.status;
    }
    co_return result;
}

} // namespace HelpTexts
