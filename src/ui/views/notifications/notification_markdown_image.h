#pragma once

#include "services/network_client_pool.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class BusySpinner;
class QLabel;
class QNetworkReply;

// An image of a system notification's text, loaded from the address the text gives (a path
// on the business server, or an http or https address). While it loads a grey box shows a
// progress ring and "图片加载中..."; a failure shows "图片加载失败". The loaded picture is
// scaled down to fit (at most 280 high), with rounded corners, centred.
//
// The request carries only "Accept: image/*" (never the sign-in token: the address may lead
// anywhere) and is abandoned past `maxBytes`. At most `maxLoadingAtOnce` images load at once,
// over every notification shown; the others wait their turn, shown loading.
class _NotificationMarkdownImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    static constexpr qint64 defaultMaxBytes = 10 * 1024 * 1024;
    // Two at once: a page of pictures fills in steadily, and a slow or hostile host holds two
    // connections at most.
    static constexpr int maxLoadingAtOnce = 2;
    // No head, or no byte of the body, for this long ends the load as failed.
    static constexpr int transferTimeoutMs = 20000;

    explicit _NotificationMarkdownImage(const QString &uri, QWidget *parent = nullptr, qint64 maxBytes = defaultMaxBytes);
    ~_NotificationMarkdownImage() override;

    // The address to load: as written when it has a scheme, "https:" before one starting with
    // "//", else a path on the business server at `baseUrl`.
    static QString _resolveImageUrl(const QString &uri, const QString &baseUrl);

    QString uri() const { return _uri; }
    QString url() const { return _url; }
    State state() const { return _state; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void stateChanged(State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _start();
    static void _nextTurns();
    void _endTurn();
    void _fetch();
    // The answer's head never came in time: its connection is cut and its client retired.
    void _cutHeadless(const QUrl &url);
    void _progress(qint64 received, qint64 total);
    void _finished();
    void _fail(const QString &error);
    QSize _pictureSize(int width) const;

    QString _uri;
    QString _url;
    qint64 _maxBytes;
    State _state = State::loading;
    QPointer<QNetworkReply> _reply;
    NetworkClientPool::Lease _client;
    bool _hasTurn = false;
    bool _headCame = false;
    QImage _image;
    QWidget *_box = nullptr;
    BusySpinner *_ring = nullptr;
    QLabel *_boxText = nullptr;
};
