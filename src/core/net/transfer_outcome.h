#pragma once

#include <QNetworkReply>
#include <QString>

// The one decision on how a transfer ended, for the business server's client and the chat client
// alike. Before the request left, whatever went wrong is a failure: nothing reached the server,
// and trying again is safe. Once it may have reached the server, only a refusal the server sent
// and the client read whole is a failure; anything else (no answer in time, a connection cut, an
// answer that cannot be read, a redirect the client does not follow, a gateway's page) says
// nothing of what the server did, so for a write its outcome is unknown.
namespace TransferOutcome {

enum class Verdict { failure, outcomeUnknown };

// What went wrong at the level of the answer, beside Qt's own network errors.
enum class AnswerFault {
    timedOut,        // no whole answer within the time limit
    cutShort,        // the answer began and broke off
    undecodableBody, // a body that cannot be inflated, or is no text in its charset
    tooLarge,        // a body past the size limit, not read
    redirect,        // a 3xx: the client follows no redirect
    empty,           // a success status with nothing in it
    wrongShape,      // a whole answer that is not what the route returns
    gateway,         // a 502/503/504 that is not the server's own answer
    refusal,         // the server's own refusal (4xx, or its own 5xx), read whole
};

// The outcome of a transfer that failed with Qt's `error`, `sent` saying whether the request may
// have reached the server: whether its bytes began to leave, as the network layer saw it.
Verdict ofNetworkError(QNetworkReply::NetworkError error, bool sent);

// The same for a fault of the answer.
Verdict ofAnswer(AnswerFault fault, bool sent);

// What the user reads of a write whose outcome is unknown after `fault`, before "无法确定操作是否
// 成功…": a time-out and an unreadable answer are not a broken connection.
QString unknownOutcomeCause(AnswerFault fault);

} // namespace TransferOutcome
