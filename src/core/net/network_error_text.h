#pragma once

#include <QNetworkReply>
#include <QString>

// What the user reads of a transfer that failed: Qt's own `errorString()` is English ("Unknown
// error", "Connection refused") and sometimes names nothing at all, so screens show this text
// instead and leave Qt's on the console.
QString networkErrorText(QNetworkReply::NetworkError error);

// Whether the transfer itself broke, as opposed to an error Qt derives from the answer's status
// (404 is ContentNotFoundError): the connection failed or was closed under the reply.
bool brokenTransfer(QNetworkReply::NetworkError error);

// The error a failed transfer stands for. Qt reports a connection the server closed under a
// request it cannot send again (its body goes out once, see OneShotBody) as a failure to resend
// (ContentReSendError, "Unknown error"), even when the answer had begun: for the caller it is what
// it is, the server closed the connection. Any other error stands for itself.
QNetworkReply::NetworkError transferError(QNetworkReply::NetworkError error);

// What the user reads of a failed transfer: a connection closed under it says whether the answer
// had begun (`answerBegun`: its head had come); any other error reads as `networkErrorText`.
QString transferErrorText(QNetworkReply::NetworkError error, bool answerBegun);
