/*
 * Four signals of the reply set one flag, which never returns to false.
 */
#include "net/request_departure.h"

#include <QNetworkReply>

RequestDeparture::RequestDeparture(QNetworkReply *reply) : _left(std::make_shared<bool>(false)) {
    // The slots hold the flag itself, not `this`, so this object may go before the reply does.
    const auto left = _left;
    const auto mark = [left] { *left = true; };
    QObject::connect(reply, &QNetworkReply::requestSent, reply, mark);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [left](qint64 sent, qint64) {
        if (sent > 0)
            *left = true;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, mark);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, mark);
}
