#include "net/transfer_outcome.h"

namespace TransferOutcome {

using E = QNetworkReply::NetworkError;

// No `default`: a network error Qt adds later must be placed here (the compiler says so), never
// fall through to a plain failure.
Verdict ofNetworkError(QNetworkReply::NetworkError error, bool sent) {
    if (!sent)
        return Verdict::failure;
    switch (error) {
    // The server's own refusal, derived by Qt from a status it read.
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
    case E::ContentNotFoundError:
    case E::AuthenticationRequiredError:
    case E::ContentConflictError:
    case E::ContentGoneError:
    case E::UnknownContentError:
    case E::ProtocolInvalidOperationError:
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    // The proxy refused before passing anything on.
    case E::ProxyAuthenticationRequiredError:
        return Verdict::failure;
    // Everything else once the request may have gone out: the connection broke, timed out or was
    // given up, the answer was no answer, a redirect came, or a 502/503/504 that may be a
    // gateway's.
    case E::NoError:
    case E::ConnectionRefusedError:
    case E::RemoteHostClosedError:
    case E::HostNotFoundError:
    case E::TimeoutError:
    case E::OperationCanceledError:
    case E::SslHandshakeFailedError:
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
    case E::UnknownNetworkError:
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::UnknownProxyError:
    case E::ContentReSendError:
    case E::ProtocolUnknownError:
    case E::ProtocolFailure:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return Verdict::outcomeUnknown;
    }
    return Verdict::outcomeUnknown;
}

Verdict ofAnswer(AnswerFault fault, bool sent) {
    if (!sent)
        return Verdict::failure;
    switch (fault) {
    case AnswerFault::refusal:
        return Verdict::failure;
    case AnswerFault::timedOut:
    case AnswerFault::cutShort:
    case AnswerFault::undecodableBody:
    case AnswerFault::tooLarge:
    case AnswerFault::redirect:
    case AnswerFault::empty:
    case AnswerFault::wrongShape:
    case AnswerFault::gateway:
        return Verdict::outcomeUnknown;
    }
    return Verdict::outcomeUnknown;
}

QString unknownOutcomeCause(AnswerFault fault) {
    switch (fault) {
    case AnswerFault::timedOut:
        return QStringLiteral("请求已发出，服务器在限定时间内没有答复");
    case AnswerFault::cutShort:
        return QStringLiteral("连接在请求发出后中断");
    case AnswerFault::undecodableBody:
        return QStringLiteral("服务器的答复无法解码");
    case AnswerFault::tooLarge:
        return QStringLiteral("服务器的答复过大，未能读取");
    case AnswerFault::redirect:
        return QStringLiteral("服务器答复了重定向，客户端不跟随重定向");
    case AnswerFault::empty:
        return QStringLiteral("服务器的答复为空");
    case AnswerFault::wrongShape:
        return QStringLiteral("服务器的回答格式不对");
    case AnswerFault::gateway:
        return QStringLiteral("网关答复了错误，服务器本身没有答复");
    case AnswerFault::refusal:
        break;
    }
    return QStringLiteral("服务器的答复无法读取");
}

} // namespace TransferOutcome
