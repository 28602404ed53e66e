#pragma once

#include <QtGlobal>

class QNetworkReply;

// Bounds how much of an answer Qt's network thread holds before its reader takes it. Setting the
// bound once, right after the request is made, is not enough: Qt starts a request with a body on
// the next turn of the loop and only then hands the bound to its network thread, so the bound
// set before is lost and an answer faster than its reader fills the memory. It is set now, again
// right after that turn, when the request has gone out and when the answer's head comes, before
// the first byte of the body is read. The watch ends with the reply.
void keepReadBufferBound(QNetworkReply *reply, qint64 bytes);
