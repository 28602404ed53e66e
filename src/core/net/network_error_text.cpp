/*
 * Turns Qt's network error codes into Chinese text and tells broken transfers from other errors.
 * The functions hold no state and depend only on their arguments. `transferErrorText` first folds
 * a failed resend into a closed connection through `transferError`, words that case by whether the
 * answer had begun, and leaves the rest to `networkErrorText`.
 */
#include "net/network_error_text.h"

QString networkErrorText(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return QStringLiteral("没有错误");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("服务器拒绝了连接");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器关闭了连接");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("找不到服务器地址");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("连接超时");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("请求已取消");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接（SSL）建立失败");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("网络暂时不可用");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return QStringLiteral("代理服务器连接失败");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("没有访问权限");
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("请求的内容不存在");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return QStringLiteral("服务器的答复不符合协议");
    case QNetworkReply::InternalServerError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return QStringLiteral("服务器出错");
    default:
        // A code without a case keeps its number in the text: ContentConflictError reads as 代码
        // 206. ContentReSendError (205) ends here too when it is passed in directly, without going
        // through `transferErrorText`.
        return QStringLiteral("网络错误（代码 %1）").arg(int(error));
    }
}

bool brokenTransfer(QNetworkReply::NetworkError error) {
    // Relies on the order of Qt's enum: these codes run from 1 to 99, so a time-out (4) and a
    // cancelled request (5) count as broken too.
    const bool connectionLevel = error > QNetworkReply::NoError && error <= QNetworkReply::UnknownNetworkError;
    // Proxy codes run from 101 to 199; the demand for authentication (105) is left out because
    // there the proxy did answer.
    const bool proxyLevel = error >= QNetworkReply::ProxyConnectionRefusedError &&
                            error <= QNetworkReply::UnknownProxyError &&
                            error != QNetworkReply::ProxyAuthenticationRequiredError;
    // ContentReSendError is numbered among the content errors, outside both ranges, so it is named
    // by itself.
    return connectionLevel || proxyLevel || error == QNetworkReply::ContentReSendError;
}

QNetworkReply::NetworkError transferError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::ContentReSendError ? QNetworkReply::RemoteHostClosedError : error;
}

QString transferErrorText(QNetworkReply::NetworkError error, bool answerBegun) {
    if (transferError(error) != QNetworkReply::RemoteHostClosedError)
        return networkErrorText(error);
    return answerBegun ? QStringLiteral("服务器未发完答复就关闭了连接") : QStringLiteral("服务器未答复就关闭了连接");
}
