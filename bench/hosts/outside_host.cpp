// A server of the outside world for the benchmarks, run in a process of its own: it writes its
// answers as fast as loopback takes them (or, for the trickling pictures, one byte at a time),
// whatever the client does with them. A server on a thread of the benchmark's own process shares
// the client's heap and cores and is slowed by the very work it is there to outrun.
//
//   valdrin_outside_host [--pictures] [--unread N] [--body-bytes B] [--help-bytes B] [--help-delay-ms D]
//                        [--trickle-ms T]
//
// Listens on 127.0.0.1 at a free port and prints "PORT <n>" once its answers are ready (the
// pictures only with --pictures: they take seconds to make). Routes:
//   GET  /pictures/large/<i>.png      a 5000 x 5000 PNG of about 110 KB (compressible)
//   GET  /pictures/huge/<i>.png       a 5600 x 5600 PNG
//   GET  /pictures/small/<i>.png      a 100 x 100 PNG
//   GET  /pictures/trickle/<i>.png    a head promising 100,000 bytes, then one byte every T ms
//   GET  /api/help                    a Markdown manual of B bytes (10 MiB by default), D ms after
//                                     it is asked for
//   GET  /api/system-notifications/unread   N notifications, each with a body of B bytes
//   POST /api/system-notifications/<id>/<mark>   a plain success
// Every answer closes its connection.

#include <QCoreApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

// A picture of horizontal bands and a few blocks: every row repeats one colour or two, so it
// packs into a small file however many pixels it has.
QByteArray compressiblePng(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        const QRgb band = qRgb(40 + (y / 2) % 200, 120 + (y / 50) % 5, 200 - (y / 3) % 150);
        const bool blockRow = (y / 250) % 2 == 1;
        for (int x = 0; x < side; ++x)
            row[x] = blockRow && (x / 250) % 2 == 0 ? qRgb(250, 250, 240 - (x / 250) % 7) : band;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

QByteArray jsonString(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return '"' + text.toUtf8() + '"';
}

// Markdown of about `bytes` UTF-8 bytes in the shapes a long notice or manual takes: headings,
// paragraphs with emphasis and links, lists, a table now and then.
QString markdownOf(qint64 bytes, const QString &headingMark) {
    const QString paragraph = QStringLiteral(
        "本次更新涉及**进货**、**销售**与**库存**三个模块，请在使用前阅读以下说明。详细步骤见[帮助中心](https://example.com/help)，"
        "如有疑问请联系客服。数据同步完成后，请核对期初余额与往来对账单。\n");
    QString text;
    qint64 size = 0;
    int section = 0;
    while (size < bytes) {
        QString block = headingMark + QStringLiteral(" 第%1节 更新说明\n\n").arg(++section);
        for (int i = 0; i < 6; ++i)
            block += paragraph + QLatin1Char('\n');
        block += QStringLiteral("- 第一项：客户列表支持按拼音排序\n- 第二项：报表导出为 PDF\n- 第三项：自动备份\n\n");
        if (section % 4 == 0)
            block += QStringLiteral("| 项目 | 数量 | 金额 |\n|---|---|---|\n| 尿素 | 10 | 25.00 |\n| 复合肥 | 3 | 360.50 |\n\n");
        for (int i = 0; i < 40 && size < bytes; ++i) {
            text += block;
            size += block.toUtf8().size();
        }
    }
    return text;
}

QByteArray unreadAnswer(int count, qint64 bodyBytes) {
    const QString body = bodyBytes > 0 ? markdownOf(bodyBytes, QStringLiteral("##")) : QStringLiteral("系统维护通知。");
    const QByteArray content = jsonString(body);
    QByteArray list;
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            list += ',';
        const char *priority = i % 50 == 0 ? "urgent" : i % 7 == 0 ? "important" : "normal";
        list += "{\"id\":" + QByteArray::number(i) + ",\"title\":\"系统通知 " + QByteArray::number(i) +
                "\",\"content\":" + content + ",\"category\":\"announcement\",\"priority\":\"" + priority +
                "\",\"tags\":[\"公告\"],\"action_type\":\"none\",\"created_at\":\"2024-03-05T14:07:09\","
                "\"published_at\":\"2024-03-" + QByteArray::number(1 + i % 28).rightJustified(2, '0') +
                "T08:00:00\",\"is_read\":false,\"is_dismissed\":false}";
    }
    return "{\"success\":true,\"message\":\"\",\"data\":{\"notifications\":[" + list + "]}}";
}

class OutsideHost : public QTcpServer {
public:
    QByteArray large, huge, small, help, unread;
    int trickleMs = 15000;
    int helpDelayMs = 0;

protected:
    void incomingConnection(qintptr handle) override {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto *head = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, head] {
            delete head;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            head->append(socket->readAll());
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> line = head->left(head->indexOf("\r\n")).split(' ');
            head->clear();
            _answer(socket, line.value(0), line.value(1));
        });
    }

private:
    static void send(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body) {
        socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
                      "\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n");
        socket->write(body);
        socket->disconnectFromHost();
    }

    void _answer(QTcpSocket *socket, const QByteArray &method, const QByteArray &path) {
        if (method == "GET" && path.startsWith("/pictures/large/"))
            return send(socket, 200, "image/png", large);
        if (method == "GET" && path.startsWith("/pictures/huge/"))
            return send(socket, 200, "image/png", huge);
        if (method == "GET" && path.startsWith("/pictures/small/"))
            return send(socket, 200, "image/png", small);
        if (method == "GET" && path.startsWith("/pictures/trickle/"))
            return _trickle(socket);
        if (method == "GET" && path == "/api/help") {
            QTimer::singleShot(helpDelayMs, socket, [this, socket] { send(socket, 200, "text/plain; charset=utf-8", help); });
            return;
        }
        if (method == "GET" && path == "/api/system-notifications/unread")
            return send(socket, 200, "application/json", unread);
        if (method == "POST" && path.startsWith("/api/system-notifications/"))
            return send(socket, 200, "application/json", "{\"success\":true,\"message\":\"\",\"data\":null}");
        send(socket, 404, "application/json", "{\"success\":false,\"message\":\"not found\"}");
    }

    void _trickle(QTcpSocket *socket) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n");
        auto *drip = new QTimer(socket);
        drip->setInterval(trickleMs);
        connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x", 1); });
        drip->start();
    }
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addOptions({{"pictures", "make the pictures"},
                        {"unread", "unread notifications", "N", "0"},
                        {"body-bytes", "bytes of each notification's body", "B", "0"},
                        {"help-bytes", "bytes of the manual", "B", QString::number(10 * 1024 * 1024)},
                        {"help-delay-ms", "pause before the manual is answered", "D", "0"},
                        {"trickle-ms", "pause between the bytes of a trickling picture", "T", "15000"}});
    options.process(app);

    OutsideHost host;
    QElapsedTimer made;
    made.start();
    if (options.isSet("pictures")) {
        host.large = compressiblePng(5000);
        host.huge = compressiblePng(5600);
        host.small = compressiblePng(100);
    }
    host.help = markdownOf(options.value("help-bytes").toLongLong(), QStringLiteral("#")).toUtf8();
    host.unread = unreadAnswer(options.value("unread").toInt(), options.value("body-bytes").toLongLong());
    host.trickleMs = options.value("trickle-ms").toInt();
    host.helpDelayMs = options.value("help-delay-ms").toInt();
    if (!host.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::fprintf(stderr, "host ready in %lld ms: large PNG %lld bytes, huge PNG %lld bytes, help %lld bytes, unread %lld bytes\n",
                 (long long)made.elapsed(), (long long)host.large.size(), (long long)host.huge.size(),
                 (long long)host.help.size(), (long long)host.unread.size());
    std::printf("PORT %d\n", int(host.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
