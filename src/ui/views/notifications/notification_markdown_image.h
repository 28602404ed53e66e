#pragma once

#include "net/network_client_pool.h"
#include "notifications/picture_decoding.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>

class BusySpinner;
class QLabel;
class QNetworkReply;

// The bounds of one notification image; tests take smaller ones.
struct NotificationImageLimits {
    static constexpr qint64 defaultMaxBytes = 10 * 1024 * 1024;
    // The whole download, from the request to its last byte: a host that sends a byte now and
    // then, never silent long enough for the silence limit, ends here and frees its turn.
    static constexpr std::chrono::milliseconds defaultDeadline{60000};

    qint64 maxBytes = defaultMaxBytes;
    std::chrono::milliseconds deadline = defaultDeadline;
    qint64 maxPixels = PictureDecoding::maxPixels;
};

// An image of a system notification's text, loaded from the address the text gives (a path
// on the business server, or an http or https address). While it loads a grey box shows a
// progress ring and "图片加载中..."; a failure shows "图片加载失败", a picture past a bound
// "图片过大". The loaded picture is scaled down to fit (at most 280 high), with rounded corners,
// centred.
//
// The request carries only "Accept: image/*" (never the sign-in token: the address may lead
// anywhere) and is abandoned past `maxBytes`, after `deadline` in all, or after
// `transferTimeoutMs` without a byte. At most `maxLoadingAtOnce` images of a host load at once,
// over every notification shown; the others wait their turn, shown loading. The bytes are
// decoded off the window's thread (`PictureDecoding`): refused from their header above the
// pixel bound, else decoded at the largest size they can be shown at, and drawn from that copy.
class _NotificationMarkdownImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, failed };

    using Limits = NotificationImageLimits;
    // Two at once: a page of pictures fills in steadily, and a slow or hostile host holds two
    // connections at most.
    static constexpr int maxLoadingAtOnce = 2;
    // No head, or no byte of the body, for this long ends the load as failed.
    static constexpr int transferTimeoutMs = 20000;

    explicit _NotificationMarkdownImage(const QString &uri, QWidget *parent = nullptr, Limits limits = Limits());
    ~_NotificationMarkdownImage() override;

    // The address to load: as written when it has a scheme, "https:" before one starting with
    // "//", else a path on the business server at `baseUrl`.
    static QString resolveImageUrl(const QString &uri, const QString &baseUrl);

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
    void resizeEvent(QResizeEvent *event) override;

private:
    void _start();
    static void _nextTurns();
    void _endTurn();
    void _fetch();
    // The answer's head never came in time: its connection is cut and its client retired.
    void _cutHeadless(const QUrl &url);
    void _progress(qint64 received, qint64 total);
    void _finished();
    QCoro::Task<> _decode(QByteArray bytes);
    // Ends the load as failed: `error` on the console, `shown` in the box.
    void _fail(const QString &error, const QString &shown = QStringLiteral("图片加载失败"));
    QSize _pictureSize(int width) const;
    void _placeBox();

    QString _uri;
    QString _url;
    Limits _limits;
    State _state = State::loading;
    QPointer<QNetworkReply> _reply;
    NetworkClientPool::Lease _client;
    bool _hasTurn = false;
    bool _headCame = false;
    QTimer _deadline;
    // The picture's own size, and the decoded copy it is drawn from (at most as large as it is
    // ever shown), with that copy scaled to the size it was last drawn at.
    QSize _fullSize;
    QImage _image;
    QImage _shown;
    QWidget *_box = nullptr;
    BusySpinner *_ring = nullptr;
    QLabel *_boxText = nullptr;
};
