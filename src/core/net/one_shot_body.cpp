/*
 * Feeds a request's bytes to Qt from a position that only moves forward, and ties the body's
 * lifetime to the reply that reads it.
 */
#include "net/one_shot_body.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

qint64 OneShotBody::readData(char *data, qint64 maxSize) {
    // -1 tells QIODevice that the data has ended; 0 would only mean that none is there yet.
    if (_pos >= _bytes.size())
        return -1;
    const qint64 n = std::min<qint64>(maxSize, _bytes.size() - _pos);
    std::memcpy(data, _bytes.constData() + _pos, size_t(n));
    _pos += n;
    return n;
}

QNetworkReply *sendOnce(QNetworkAccessManager &nam, QNetworkRequest request, const QByteArray &method,
                        QByteArray body) {
    auto *once = new OneShotBody(std::move(body));
    // Taken before anything is read, so it is the full length.
    request.setHeader(QNetworkRequest::ContentLengthHeader, once->bytesAvailable());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = method == "POST"  ? nam.post(request, once)
                           : method == "PUT" ? nam.put(request, once)
                                             : nam.sendCustomRequest(request, method, once);
    // The reply reads the body while sending, so it owns it and deletes it with itself.
    once->setParent(reply);
    return reply;
}
