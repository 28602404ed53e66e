/*
 * One lambda sets the same limit at four moments; the reply is the context of each deferred call,
 * so none outlives it.
 */
#include "net/read_buffer_bound.h"

#include <QNetworkReply>

void keepReadBufferBound(QNetworkReply *reply, qint64 bytes) {
    const auto bound = [reply, bytes] { reply->setReadBufferSize(bytes); };
    bound();
    QMetaObject::invokeMethod(reply, bound, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, bound);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, bound);
}
