#include "views/notifications/notification_markdown_image.h"

#include "net/flooded_connections.h"
#include "services/api_service.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "widgets/busy_spinner.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <deque>
#include <map>

namespace {
constexpr int kMaxHeight = 280;
constexpr int kMargin = 8;
constexpr int kRadius = 12;
// The widest a picture is shown when its widget's screen is not known yet.
constexpr int kWidestShown = 1920;
const QColor kGrey(0x9E, 0x9E, 0x9E);

// The clients of the notification images, apart from the business server's: no headers of
// its own, no cookies of the signed-in session; one per image while it loads, so that a host
// flooding header lines holds no other (see NetworkClientPool).
NetworkClientPool &imageClients() {
    static QPointer<NetworkClientPool> pool;
    if (!pool)
        pool = new NetworkClientPool({}, _NotificationMarkdownImage::maxLoadingAtOnce, QCoreApplication::instance());
    return *pool;
}

// The images waiting for their turn to load, over every notification shown, oldest first. Each
// image host has turns of its own: a host that never answers holds no other host's images.
struct ImageTurns {
    std::deque<QPointer<_NotificationMarkdownImage>> waiting;
    int loading = 0;
};
std::map<QString, ImageTurns> &imageTurns() {
    static std::map<QString, ImageTurns> turns;
    return turns;
}
QString turnsOf(const QString &url) { return NetworkClientPool::originOf(QUrl(url, QUrl::StrictMode)); }
} // namespace

QString _NotificationMarkdownImage::resolveImageUrl(const QString &uri, const QString &baseUrl) {
    if (uri.startsWith(QLatin1String("//")))
        return QStringLiteral("https:") + uri;
    if (!QUrl(uri).scheme().isEmpty())
        return uri;
    QString base = baseUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + (uri.startsWith(QLatin1Char('/')) ? uri : QLatin1Char('/') + uri);
}

_NotificationMarkdownImage::_NotificationMarkdownImage(const QString &uri, QWidget *parent, Limits limits)
    : QWidget(parent), _uri(uri), _url(resolveImageUrl(uri, ApiService::instance().baseUrl())), _limits(limits) {
    setObjectName(QStringLiteral("notificationImage"));
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] {
        if (!_reply)
            return;
        if (!_headCame)
            _cutHeadless(_reply->url());
        _fail(QStringLiteral("图片下载超时（%1 秒内未下载完）").arg(_limits.deadline.count() / 1000.0));
    });
    // The box is placed by hand, centred, not by a layout of this widget: a widget with a layout
    // is measured by that layout, not by its own heightForWidth, and the box's fixed size would
    // give the picture no height in the notification's column.
    _box = new QWidget(this);
    _box->setObjectName(QStringLiteral("imageBox"));
    _box->setAttribute(Qt::WA_StyledBackground, true);
    _box->setStyleSheet(QStringLiteral("#imageBox { background: rgba(158, 158, 158, 20); border-radius: 8px; }"));
    _box->setFixedSize(220, 140);
    // Centred down the box between two stretches; the words as wide as the box.
    auto *inner = new QVBoxLayout(_box);
    inner->setSpacing(8);
    inner->addStretch();
    _ring = new BusySpinner(kGrey, 26, _box);
    inner->addWidget(_ring, 0, Qt::AlignHCenter);
    _boxText = new QLabel(QStringLiteral("图片加载中..."), _box);
    _boxText->setObjectName(QStringLiteral("imageStatus"));
    _boxText->setStyleSheet(QStringLiteral("color: #9E9E9E;"));
    _boxText->setAlignment(Qt::AlignCenter);
    inner->addWidget(_boxText);
    inner->addStretch();
    _placeBox();
    _start();
}

_NotificationMarkdownImage::~_NotificationMarkdownImage() {
    if (_reply) {
        _reply->disconnect(this);
        _reply->abort();
        _reply->deleteLater();
    }
    _endTurn();
}

void _NotificationMarkdownImage::_start() {
    const QUrl url(_url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        // Called from the constructor: the failure box is shown before anyone watches.
        _fail(QStringLiteral("不支持的图片地址"));
        return;
    }
    // A few load at once; the others wait their turn, shown loading.
    imageTurns()[turnsOf(_url)].waiting.push_back(this);
    _nextTurns();
}

void _NotificationMarkdownImage::_nextTurns() {
    auto &hosts = imageTurns();
    for (auto host = hosts.begin(); host != hosts.end();) {
        ImageTurns &turns = host->second;
        while (turns.loading < maxLoadingAtOnce && !turns.waiting.empty()) {
            const QPointer<_NotificationMarkdownImage> next = turns.waiting.front();
            turns.waiting.pop_front();
            if (!next || next->_state != State::loading)
                continue;
            ++turns.loading;
            next->_hasTurn = true;
            next->_fetch();
        }
        host = turns.loading == 0 && turns.waiting.empty() ? hosts.erase(host) : std::next(host);
    }
}

void _NotificationMarkdownImage::_endTurn() {
    if (!_hasTurn)
        return;
    _hasTurn = false;
    --imageTurns()[turnsOf(_url)].loading;
    // Not from inside this image's own handlers: the next one starts on the next turn of the loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { _nextTurns(); });
}

void _NotificationMarkdownImage::_fetch() {
    const QUrl url(_url, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "image/*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);
    _client = imageClients().take(url);
    _reply = _client->get(request);
    connect(_reply, &QNetworkReply::downloadProgress, this, &_NotificationMarkdownImage::_progress);
    connect(_reply, &QNetworkReply::finished, this, &_NotificationMarkdownImage::_finished);
    // Qt's own limit cannot end an answer whose header lines never end: its abort is read by
    // the very thread those lines hold. Without a head in time the connection itself is cut.
    // (Qt's own limit may end the reply first: `_finished` then does the same.)
    _headCame = false;
    auto *headLimit = new QTimer(_reply);
    headLimit->setSingleShot(true);
    connect(_reply, &QNetworkReply::metaDataChanged, headLimit, [this, headLimit] {
        _headCame = true;
        headLimit->stop();
    });
    connect(headLimit, &QTimer::timeout, this, [this] {
        if (!_reply)
            return;
        _cutHeadless(_reply->url());
        _fail(QStringLiteral("等待图片服务器答复超时"));
    });
    headLimit->start(transferTimeoutMs);
    _deadline.start(_limits.deadline);
}

void _NotificationMarkdownImage::_cutHeadless(const QUrl &url) {
    FloodedConnections::cutOff(url);
    _client.retire();
}

void _NotificationMarkdownImage::_progress(qint64 received, qint64 total) {
    if (_state != State::loading)
        return;
    if (received > _limits.maxBytes || total > _limits.maxBytes) {
        _fail(QStringLiteral("图片文件过大"), QStringLiteral("图片过大"));
        return;
    }
    _ring->setFraction(total > 0 ? std::optional<qreal>(qreal(received) / qreal(total)) : std::nullopt);
}

void _NotificationMarkdownImage::_finished() {
    if (_state != State::loading || !_reply)
        return;
    QNetworkReply *reply = _reply;
    _reply = nullptr;
    reply->deleteLater();
    _deadline.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (!_headCame && (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError))
        _cutHeadless(reply->url()); // Qt's time limit ended a reply whose head never came
    _client = {};
    _endTurn();
    if (error != QNetworkReply::NoError) {
        _fail(reply->errorString()); // the console's: the picture shows a broken-image sign
        return;
    }
    if (status < 200 || status > 299) {
        _fail(QStringLiteral("HTTP ") + QString::number(status));
        return;
    }
    QByteArray body = reply->readAll();
    if (body.size() > _limits.maxBytes) {
        _fail(QStringLiteral("图片文件过大"), QStringLiteral("图片过大"));
        return;
    }
    // Still shown loading while it is decoded.
    detached(_decode(std::move(body)), QStringLiteral("通知图片解码失败: "));
}

QCoro::Task<> _NotificationMarkdownImage::_decode(QByteArray bytes) {
    QPointer self(this);
    // The largest it is ever shown: as wide as its screen, 280 high, in the screen's pixels.
    const int widest = screen() ? screen()->availableGeometry().width() : kWidestShown;
    const QSize box = QSize(widest, kMaxHeight) * devicePixelRatioF();
    PictureDecoding::Picture picture;
    try {
        picture = co_await PictureDecoding::decodeInBackground(std::move(bytes), box, _limits.maxPixels);
    } catch (const std::exception &e) {
        picture.error = QString::fromUtf8(e.what());
    }
    if (!self || _state != State::loading)
        co_return;
    switch (picture.outcome) {
    case PictureDecoding::Picture::Outcome::tooLarge:
        _fail(picture.error, QStringLiteral("图片过大"));
        co_return;
    case PictureDecoding::Picture::Outcome::unreadable:
        _fail(QStringLiteral("无法解码图片: ") + picture.error);
        co_return;
    case PictureDecoding::Picture::Outcome::decoded:
        break;
    }
    _fullSize = picture.fullSize;
    _image = std::move(picture.image);
    _state = State::loaded;
    _box->hide();
    updateGeometry();
    update();
    emit stateChanged(_state);
}

void _NotificationMarkdownImage::_fail(const QString &error, const QString &shown) {
    _deadline.stop();
    if (_reply) {
        QNetworkReply *reply = _reply;
        _reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    _client = {};
    _endTurn();
    qInfo().noquote() << QStringLiteral("通知图片加载失败: ") + _url + QStringLiteral(", 错误: ") + error;
    _state = State::failed;
    _box->setFixedSize(220, 100);
    _placeBox();
    _ring->hide();
    auto *icon = new QLabel(_box);
    icon->setObjectName(QStringLiteral("brokenImageIcon"));
    icon->setPixmap(MaterialIcons::icon("broken_image", kGrey, 28).pixmap(28, 28));
    static_cast<QVBoxLayout *>(_box->layout())->insertWidget(1, icon, 0, Qt::AlignHCenter); // after the top stretch
    _boxText->setText(shown);
    updateGeometry();
    emit stateChanged(_state);
}

QSize _NotificationMarkdownImage::_pictureSize(int width) const {
    if (_image.isNull() || width <= 0)
        return {};
    // Scaled down to fit the width and 280 high, never up, never cropped.
    QSize size = _fullSize;
    if (size.width() > width || size.height() > kMaxHeight)
        size.scale(qMin(width, size.width()), qMin(kMaxHeight, size.height()), Qt::KeepAspectRatio);
    return size;
}

int _NotificationMarkdownImage::heightForWidth(int width) const {
    if (_state != State::loaded)
        return _box->height() + 2 * kMargin;
    return _pictureSize(width).height() + 2 * kMargin;
}

QSize _NotificationMarkdownImage::sizeHint() const {
    if (_state != State::loaded)
        return QSize(_box->width(), _box->height() + 2 * kMargin);
    const QSize s = _pictureSize(qMax(width(), 1) > 1 ? width() : _fullSize.width());
    return QSize(s.width(), s.height() + 2 * kMargin);
}

void _NotificationMarkdownImage::_placeBox() { _box->move(qMax(0, (width() - _box->width()) / 2), kMargin); }

void _NotificationMarkdownImage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    _placeBox();
}

void _NotificationMarkdownImage::paintEvent(QPaintEvent *) {
    if (_state != State::loaded)
        return;
    const QSize size = _pictureSize(width());
    const QRectF target((width() - size.width()) / 2.0, kMargin, size.width(), size.height());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(target, kRadius, kRadius);
    p.setClipPath(clip);
    // Scaled once for each size it is drawn at, from the decoded copy (which is small).
    const QSize device = (QSizeF(size) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
    if (_shown.size() != device)
        _shown = _image.size() == device ? _image : _image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(target, _shown);
}
