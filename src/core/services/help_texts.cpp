#include "services/help_texts.h"

#include "services/api_service.h"

#include <QUrl>

namespace HelpTexts {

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
    } else if (reply.status == 200) {
        result.text = QString::fromUtf8(reply.body);
    } else {
        result.status = reply.status;
    }
    co_return result;
}

} // namespace HelpTexts
