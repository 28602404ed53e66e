// The outcome of every transfer, decided in one table: each of Qt's network errors and each fault
// of an answer, before the request may have left and after.
#include "net/transfer_outcome.h"

#include <QMetaEnum>
#include <QSet>
#include <QTest>

namespace {

using E = QNetworkReply::NetworkError;
using TransferOutcome::AnswerFault;
using TransferOutcome::Verdict;

// Errors of a connection that was never opened. Whether the request left is told by the network
// layer, not by the error: once it saw the bytes leave, these too leave a write's outcome unknown.
const QSet<int> neverLeft{E::ConnectionRefusedError, E::HostNotFoundError,       E::SslHandshakeFailedError,
                          E::BackgroundRequestNotAllowedError, E::ProxyConnectionRefusedError,
                          E::ProxyNotFoundError,     E::ProxyAuthenticationRequiredError, E::ProtocolUnknownError};

// Errors that are a refusal read whole even once the request went out: Qt derives them from the
// server's status (or the proxy refused to pass the request on).
const QSet<int> refusals{E::ContentAccessDenied,   E::ContentOperationNotPermittedError, E::ContentNotFoundError,
                         E::AuthenticationRequiredError, E::ContentConflictError, E::ContentGoneError,
                         E::UnknownContentError,   E::ProtocolInvalidOperationError,    E::InternalServerError,
                         E::OperationNotImplementedError, E::ProxyAuthenticationRequiredError};

// Everything else the request may have reached the server with, named so that an error Qt adds
// later fails this test until it is placed.
const QSet<int> lostAnswers{E::NoError, E::RemoteHostClosedError, E::TimeoutError, E::OperationCanceledError,
                            E::TemporaryNetworkFailureError, E::NetworkSessionFailedError, E::TooManyRedirectsError,
                            E::InsecureRedirectError, E::UnknownNetworkError, E::ProxyConnectionClosedError,
                            E::ProxyTimeoutError, E::UnknownProxyError, E::ContentReSendError, E::ProtocolFailure,
                            E::ServiceUnavailableError, E::UnknownServerError};

} // namespace

class TstTransferOutcome : public QObject {
    Q_OBJECT

private slots:
    void everyNetworkError_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("verdict");
        const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
        QVERIFY(errors.keyCount() > 30);
        for (int i = 0; i < errors.keyCount(); ++i) {
            const int error = errors.value(i);
            const QByteArray name(errors.key(i));
            const bool placed = refusals.contains(error) || lostAnswers.contains(error) || neverLeft.contains(error);
            QVERIFY2(placed, "a network error has no row in the outcome table: " + name);
            QTest::newRow(name + ", not sent") << error << false << int(Verdict::failure);
            const Verdict afterSending = refusals.contains(error) ? Verdict::failure : Verdict::outcomeUnknown;
            QTest::newRow(name + ", sent") << error << true << int(afterSending);
        }
    }
    void everyNetworkError() {
        QFETCH(int, error);
        QFETCH(bool, sent);
        QFETCH(int, verdict);
        const auto e = QNetworkReply::NetworkError(error);
        QCOMPARE(int(TransferOutcome::ofNetworkError(e, sent)), verdict);
    }

    // A fault of the answer: after sending, only the server's own refusal is a failure, and every
    // unknown outcome says its own cause (only a broken connection says it broke).
    void everyAnswerFault_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("afterSending");
        QTest::addColumn<QString>("cause");
        const auto row = [](const char *name, AnswerFault fault, Verdict verdict, const char *cause) {
            QTest::newRow(name) << int(fault) << int(verdict) << QString::fromUtf8(cause);
        };
        row("timed out", AnswerFault::timedOut, Verdict::outcomeUnknown, "请求已发出，服务器在限定时间内没有答复");
        row("cut short", AnswerFault::cutShort, Verdict::outcomeUnknown, "连接在请求发出后中断");
        row("undecodable body", AnswerFault::undecodableBody, Verdict::outcomeUnknown, "服务器的答复无法解码");
        row("too large", AnswerFault::tooLarge, Verdict::outcomeUnknown, "服务器的答复过大，未能读取");
        row("redirect", AnswerFault::redirect, Verdict::outcomeUnknown, "服务器答复了重定向，客户端不跟随重定向");
        row("empty", AnswerFault::empty, Verdict::outcomeUnknown, "服务器的答复为空");
        row("wrong shape", AnswerFault::wrongShape, Verdict::outcomeUnknown, "服务器的回答格式不对");
        row("gateway", AnswerFault::gateway, Verdict::outcomeUnknown, "网关答复了错误，服务器本身没有答复");
        row("refusal", AnswerFault::refusal, Verdict::failure, "");
    }
    void everyAnswerFault() {
        QFETCH(int, fault);
        QFETCH(int, afterSending);
        QFETCH(QString, cause);
        const auto f = AnswerFault(fault);
        QCOMPARE(int(TransferOutcome::ofAnswer(f, false)), int(Verdict::failure));
        QCOMPARE(int(TransferOutcome::ofAnswer(f, true)), afterSending);
        if (!cause.isEmpty())
            QCOMPARE(TransferOutcome::unknownOutcomeCause(f), cause);
    }
};

QTEST_GUILESS_MAIN(TstTransferOutcome)
#include "tst_transfer_outcome.moc"
