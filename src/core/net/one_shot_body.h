#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QNetworkRequest>

#include <utility>

class QNetworkAccessManager;
class QNetworkReply;

// A request body the network layer can read once and never rewind. Qt resends a request by
// itself when its connection (a reused keep-alive one, or even a fresh one) closes before the
// answer, below any retry rule of the caller, whenever it can rewind the body; it cannot rewind
// this one (sequential, and not
// buffered by Qt: DoNotBufferUploadDataAttribute with the length given), so a request that must
// not be repeated fails with the closed connection instead of reaching the server twice.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes) : _bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return _bytes.size() - _pos + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return _pos >= _bytes.size() && QIODevice::atEnd(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray _bytes;
    qint64 _pos = 0;
};

// Sends `body` as a OneShotBody with `method` (POST, PUT, DELETE ...): the request reaches the
// server at most once. A request without a body goes out with an empty one, because Qt resends
// a body-less request as freely as a rewindable one.
QNetworkReply *sendOnce(QNetworkAccessManager &nam, QNetworkRequest request, const QByteArray &method,
                        QByteArray body);
// POSTs `body` as a OneShotBody.
inline QNetworkReply *postOnce(QNetworkAccessManager &nam, QNetworkRequest request, QByteArray body) {
    return sendOnce(nam, std::move(request), QByteArrayLiteral("POST"), std::move(body));
}
