// The notification Markdown renderer: segments and chunks, gaps, aligned lines, images loaded
// from the fake server (held back, missing, too large, refused addresses, a host that trickles)
// and decoded off the window's thread, and links.
#include "fake_business_server.h"
#include "notifications/picture_decoding.h"
#include "picture_bytes.h"
#include "raw_http_server.h"
#include "services/api_service.h"
#include "test_support.h"
#include "url_catcher.h"
#include "views/notifications/notification_links.h"
#include "views/notifications/notification_markdown_content.h"
#include "views/notifications/notification_markdown_image.h"
#include "widgets/layout_turns.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTcpSocket>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;

using Content = NotificationMarkdownContent;
using Align = Content::_MarkdownAlignment;
using Segment = Content::_MarkdownSegment;
using Chunk = Content::_MarkdownChunk;
using Image = _NotificationMarkdownImage;

namespace {
// Filled with the one colour that imageFromServer() looks for in the grabbed pixels.
QByteArray png(int w, int h) { return pngOf(w, h); }

// False while nothing has been decoded yet, so a test calls this only after an image has reached
// its end state.
bool decodedOffTheWindowThread() {
    QThread *decoder = PictureDecoding::lastDecodingThread();
    // The application object lives on the window's thread, so its thread is the one to compare
    // with.
    return decoder && decoder != QCoreApplication::instance()->thread();
}

// One string for the whole split, so that a failed comparison prints all segments at once. Line
// breaks inside a segment stay as they are: the break between two blocks reads "N:" and a newline.
QString describe(const QList<Segment> &segments) {
    QStringList out;
    for (const Segment &s : segments)
        out << QStringLiteral("%1:%2").arg(s.alignment == Align::normal ? "N" : s.alignment == Align::center ? "C" : "R", s.text);
    return out.join(QLatin1Char('|'));
}

// The text goes in untouched, so spaces at either end of a chunk count in the comparison. A gap
// shows only its number of blank lines.
QString describe(const QList<Chunk> &chunks) {
    QStringList out;
    for (const Chunk &c : chunks)
        out << (c.isGap ? QStringLiteral("gap%1").arg(c.blankLines) : QStringLiteral("T:") + c.text);
    return out.join(QLatin1Char('|'));
}

// What the renderer stacks, top to bottom: bodies with their text and alignment, gaps and
// spaces with their height, images.
QStringList pieces(const Content &content) {
    QStringList out;
    // Children come in the order in which they were added to the parent, not by their place in the
    // layout. The result reads top to bottom only while the renderer makes its widgets in the
    // order it stacks them. Children of other kinds are passed over.
    for (QObject *child : content.children()) {
        const QString name = child->objectName();
        if (auto *body = qobject_cast<NotificationMarkdownBody *>(child)) {
            // The first block stands for the whole body, and whatever is neither centred nor
            // right-aligned is written as "justify".
            const auto align = body->document()->begin().blockFormat().alignment();
            out << QStringLiteral("body:%1:%2").arg(body->toPlainText(), align & Qt::AlignHCenter ? "center" : align & Qt::AlignRight ? "right" : "justify");
        } else if (name == QLatin1String("markdownGap") || name == QLatin1String("markdownSpace")) {
            // The maximum height is set on the widget itself, so it can be read from a view that
            // was never shown or laid out, as in rendering(). The cast relies on these two names
            // being given to widgets only.
            out << QStringLiteral("%1:%2").arg(name == QLatin1String("markdownGap") ? "gap" : "space").arg(static_cast<QWidget *>(child)->maximumHeight());
        } else if (name == QLatin1String("notificationImage")) {
            // The address as written in the text, before it is resolved against the server.
            out << QStringLiteral("image:") + static_cast<Image *>(child)->uri();
        }
    }
    return out;
}

QString statusText(const Image &image) { return image.findChild<QLabel *>(QStringLiteral("imageStatus"))->text(); }
} // namespace

// Every case runs with an environment and a fake server of its own, so scripted replies and
// recorded requests do not carry over. The static splitters are tested first by themselves, then
// the widget built on them, then single images, then whole texts with many images and links.
class TstNotificationMarkdown : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    // Declared after the environment so that, should cleanup() not run, it is still destroyed
    // before it.
    std::unique_ptr<FakeBusinessServer> _server;

private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _server = startSignedInFakeServer();
    }
    void cleanup() {
        // The reverse of init(): the server goes while the environment it was started in still
        // stands.
        _server.reset();
        _env.reset();
    }

    void segments_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain") << "A\n\nB" << "N:A\n\nB";
        QTest::newRow("centre, any case") << "[CENTER]标题[/Center]" << "C:标题";
        // An opening marker is closed only by its own name. Without that the markers are plain
        // text and stay visible.
        QTest::newRow("mismatched markers") << "[center]x[/right]" << "N:[center]x[/right]";
        // A block with nothing but white space gives no segment at all, not an empty one.
        QTest::newRow("blank block") << "[center] \n\n [/center]" << "";
        // The single break between the blocks survives as a normal segment of its own;
        // rendering_data() shows the gap it becomes.
        QTest::newRow("two blocks") << "[center]A[/center]\n[right]B[/right]" << "C:A|N:\n|R:B";
        // A block ends at the first closing marker, or "y" would be swallowed into one block
        // reaching to the last one. The text inside is trimmed: " a " gives "a".
        QTest::newRow("shortest block") << "x[right] a [/right]y[right]b[/right]" << "N:x|R:a|N:y|R:b";
    }
    void segments() {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QCOMPARE(describe(Content::splitSegments(content)), expected);
    }

    void chunks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one gap") << "A\n\nB" << "T:A|gap1|T:B";
        // Four breaks in a row enclose three empty lines, hence gap3.
        QTest::newRow("three blank lines") << "A\n\n\n\nB" << "T:A|gap3|T:B";
        QTest::newRow("lines kept together, untrimmed") << "  A\nB " << "T:  A\nB ";
        // A line holding only spaces counts as blank.
        QTest::newRow("blank of spaces") << "A\n   \nB" << "T:A|gap1|T:B";
        // Split at its break, this is two empty lines, so it counts as two and not one.
        QTest::newRow("lone break") << "\n" << "gap2";
        // Here only the line before the break is empty, so the gap is one.
        QTest::newRow("leading blank") << "\nA" << "gap1|T:A";
    }
    void chunks() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(Content::splitMarkdownChunks(text)), expected);
    }

    void rendering_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        // A blank line is as high as a line of text: 15 x 1.6 = 24. The three blank lines of the
        // next row give 3 x 24 = 72.
        QTest::newRow("A gap B") << "A\n\nB" << QStringList{"body:A:justify", "space:2", "gap:24", "body:B:justify"};
        QTest::newRow("three blanks") << "A\n\n\n\nB" << QStringList{"body:A:justify", "space:2", "gap:72", "body:B:justify"};
        // The lone break between the blocks is gap2, as in chunks_data(): 2 x 24 = 48.
        QTest::newRow("two blocks") << "[center]A[/center]\n[right]B[/right]"
                                    << QStringList{"body:A:center", "gap:48", "body:B:right"};
        // In an aligned block the gap has a space on both sides: 2 + 22 + 2 = 26, the same total
        // as the 2 + 24 between normal paragraphs.
        QTest::newRow("aligned lines") << "[center]A\n\nB[/center]" << QStringList{"body:A:center", "space:2", "gap:22", "space:2", "body:B:center"};
        QTest::newRow("line break kept") << "A\nB" << QStringList{"body:A\nB:justify"};
        // An image in the middle of a line splits the text into two bodies, and the spaces next to
        // it are dropped.
        QTest::newRow("image between") << "A ![x](uploads/a.png) B" << QStringList{"body:A:justify", "image:uploads/a.png", "body:B:justify"};
    }
    void rendering() {
        QFETCH(QString, content);
        QFETCH(QStringList, expected);
        Content view(content, 15, 1.6);
        // The content may be made over several turns of the event loop; the children are compared
        // only once all are there.
        QTRY_VERIFY(view.isComplete());
        QCOMPARE(pieces(view), expected);
    }

    // A long text without a blank line is cut between its lines into bodies of bounded size,
    // made from its first showing over turns of the event loop, each at the width it is shown
    // at, none of it lost.
    void longTextInTurns() {
        QStringList lines;
        // Two bodies of at most sliceChars each cannot hold three times that many characters, so
        // at least three must come out.
        for (int i = 0; lines.join(QLatin1Char('\n')).size() < 3 * Content::sliceChars; ++i)
            lines << QStringLiteral("第%1行：本次更新涉及进货、销售与库存三个模块。").arg(i);
        Content view(lines.join(QLatin1Char('\n')), 15, 1.6);
        // Before its first showing the view is not queued for a turn, though it is still
        // incomplete: the next two checks find that nothing has been made.
        QTRY_VERIFY(!LayoutTurns::instance().isWaiting(&view));
        QVERIFY(!view.isComplete());
        QVERIFY(view.findChildren<NotificationMarkdownBody *>().isEmpty());
        // The size is set before show(), as the bodies are made for the width the view has when
        // shown.
        view.resize(400, 300);
        view.show();
        // show() itself makes only part of the content at most; the rest needs the event loop to
        // run.
        QVERIFY(!view.isComplete());
        QTRY_VERIFY(view.isComplete());
        const QList<NotificationMarkdownBody *> bodies = view.findChildren<NotificationMarkdownBody *>();
        QVERIFY(bodies.size() >= 3);
        QStringList shown;
        for (NotificationMarkdownBody *body : bodies) {
            QVERIFY(body->toPlainText().size() <= Content::sliceChars);
            shown << body->toPlainText();
        }
        // Joining with one break gives the source back exactly, so a cut takes away the break
        // between two lines and nothing else.
        QCOMPARE(shown.join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')));
        // Laid out at the width they are shown at, before the layout asks.
        for (NotificationMarkdownBody *body : bodies)
            QCOMPARE(body->width(), 400);
    }

    void headingsAndInsets() {
        Content view(QStringLiteral("# 大\n## 中\n### 小\n正文"), 15, 1.7, QMargins(20, 20, 20, 20));
        QTRY_VERIFY(view.isComplete());
        QCOMPARE(view.layout()->contentsMargins(), QMargins(20, 20, 20, 20));
        auto *body = view.findChild<NotificationMarkdownBody *>();
        QTextCursor c(body->document());
        QList<int> pixel;
        for (QTextBlock b = body->document()->begin(); b.isValid(); b = b.next()) {
            // charFormat() describes the character before the cursor, so the cursor is put behind
            // the first character of the block.
            c.setPosition(b.position() + 1);
            // Points to pixels at 96 dots per inch: 16.5 points are 16.5 x 96 / 72 = 22 pixels. A
            // format without a size of its own gives 0, which is why the body text ends the
            // expected list with 0.
            pixel << qRound(c.charFormat().fontPointSize() * 96 / 72);
        }
        QCOMPARE(pixel, (QList<int>{22, 19, 17, 0}));
        // The block format keeps the line height in percent, so 1.7 reads as 170.
        QCOMPARE(body->document()->begin().blockFormat().lineHeight(), 170.0);
    }

    void imageAddresses_data() {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("url");
        QTest::newRow("relative") << "uploads/a.png" << "http://h:1/uploads/a.png";
        // The base address ends in a slash and this path begins with one; only one of them may
        // remain.
        QTest::newRow("rooted") << "/uploads/a.png" << "http://h:1/uploads/a.png";
        QTest::newRow("scheme-relative") << "//cdn/a.png" << "https://cdn/a.png";
        QTest::newRow("https") << "https://x/a.png" << "https://x/a.png";
        // Resolving leaves a foreign scheme as it is. Refusing it is the image's part, see
        // refusedImageAddresses().
        QTest::newRow("file") << "file:///etc/hosts" << "file:///etc/hosts";
    }
    void imageAddresses() {
        QFETCH(QString, uri);
        QFETCH(QString, url);
        QCOMPARE(Image::resolveImageUrl(uri, QStringLiteral("http://h:1/")), url);
    }

    void refusedImageAddresses() {
        for (const char *uri : {"file:///etc/hosts", "ftp://x/a.png", "data:image/png;base64,iVBORw0KGgo=", "javascript:alert(1)"}) {
            LogCapture log;
            Image image(QString::fromLatin1(uri));
            // Compared without waiting: the refusal happens in the constructor, before the event
            // loop runs.
            QCOMPARE(image.state(), Image::State::failed);
            QCOMPARE(statusText(image), QStringLiteral("图片加载失败"));
            QVERIFY(log.contains(QStringLiteral("通知图片加载失败: ") + QString::fromLatin1(uri) + QStringLiteral(", 错误: ")));
        }
        // None of the refused addresses was taken for a path on the server either.
        QVERIFY(_server->requests().isEmpty());
    }

    void imageFromServer() {
        FakeReply reply = FakeReply::raw(200, png(400, 600), "image/png");
        // Holds the answer back long enough for the loading state and its words to be seen first.
        reply.delayMs = 150;
        _server->script("GET", "/uploads/a.png", reply);
        Image image(QStringLiteral("uploads/a.png"));
        QCOMPARE(image.state(), Image::State::loading);
        QCOMPARE(statusText(image), QStringLiteral("图片加载中..."));
        QTRY_COMPARE(image.state(), Image::State::loaded);
        const FakeRequest request = _server->requestsTo("GET", "/uploads/a.png").first();
        QCOMPARE(request.header("Accept"), QByteArray("image/*"));
        // The user is signed in, yet the request for a picture does not carry the sign-in.
        QVERIFY(!request.hasHeader("Authorization"));
        QVERIFY(decodedOffTheWindowThread());
        // Scaled to 280 high at most, never cropped: 400 x 600 becomes 186 x 280.
        QCOMPARE(image.heightForWidth(480), 280 + 16);
        image.resize(480, image.heightForWidth(480));
        const QImage shot = image.grab().toImage();
        // The centre of the picture: 240 is half of the width 480, and 8 is the space above, half
        // of the 16 added to the height; 140 is half of 280.
        QCOMPARE(QColor(shot.pixel(240, 8 + 140)), QColor(Qt::darkGreen));
        // Scaled, the picture is 186 wide, so its left edge is 93 from the middle, at 147. Four
        // pixels further out, at 143, its colour must be gone.
        QVERIFY(QColor(shot.pixel(240 - 93 - 4, 8 + 140)) != QColor(Qt::darkGreen));
    }

    // A picture's header is read before its pixels: past the pixel bound it is refused, with
    // words of its own, whatever the size of its file (these bytes hold no picture at all).
    void pictureTooLarge() {
        _server->script("GET", "/huge.png", FakeReply::raw(200, pngHeaderOnly(100000, 100000), "image/png"));
        // 25 million pixels against the 10 billion of the first, and refused with the same words.
        _server->script("GET", "/deep.png", FakeReply::raw(200, pngHeaderOnly(5000, 5000, 16, 6), "image/png"));
        LogCapture log;
        Image huge(QStringLiteral("/huge.png"));
        Image deep(QStringLiteral("/deep.png"));
        QTRY_COMPARE(huge.state(), Image::State::failed);
        QTRY_COMPARE(deep.state(), Image::State::failed);
        QCOMPARE(statusText(huge), QStringLiteral("图片过大"));
        QCOMPARE(statusText(deep), QStringLiteral("图片过大"));
        // The size in the message can only come from the header, as there are no pixels to
        // measure.
        QVERIFY(log.contains(QStringLiteral("/huge.png, 错误: 图片过大（100000 x 100000 像素）")));
        // Reading the header is also kept off the window's thread, not just decoding the pixels.
        QVERIFY(decodedOffTheWindowThread());

        // A bound of its own, below a real picture.
        _server->script("GET", "/small.png", FakeReply::raw(200, png(40, 30), "image/png"));
        // 40 x 30 = 1200 pixels, just above the bound of 1000. Limits that are not named here keep
        // their defaults.
        Image bounded(QStringLiteral("/small.png"), nullptr, {.maxPixels = 1000});
        QTRY_COMPARE(bounded.state(), Image::State::failed);
        QCOMPARE(statusText(bounded), QStringLiteral("图片过大"));
    }

    // A host that sends a byte now and then is never silent long enough for the silence limit:
    // the deadline of the whole download ends its pictures, with a failure the user reads, and
    // their turns go to the next picture of that host.
    void tricklingHostEndsAtTheDeadline() {
        const QByteArray picture = png(40, 30);
        // A socket can be deleted once its download has been ended; the guarded pointer then turns
        // null and the timer passes over it.
        QList<QPointer<QTcpSocket>> trickling;
        // The handler refers to the host it belongs to, which works because it runs only for
        // requests that come after the host is built.
        RawHttpServer host([&](QTcpSocket *socket, int, int) {
            if (host.received.last().path.startsWith("/slow/")) {
                // Promises 100000 bytes and sends none of them. At one byte every 40 ms, about 37
                // arrive before the deadline of 1500 ms, so these downloads cannot finish.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100000\r\n\r\n");
                trickling.append(socket);
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                          QByteArray::number(picture.size()) + "\r\n\r\n" + picture);
        });
        int dripped = 0;
        QTimer drip;
        drip.setInterval(40);
        connect(&drip, &QTimer::timeout, this, [&] {
            for (const QPointer<QTcpSocket> &socket : trickling)
                if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                    socket->write("x", 1);
                    ++dripped;
                }
        });
        drip.start();
        LogCapture log;
        const Image::Limits limits{.deadline = 1500ms};
        Image first(host.baseUrl() + QStringLiteral("/slow/1.png"), nullptr, limits);
        Image second(host.baseUrl() + QStringLiteral("/slow/2.png"), nullptr, limits);
        Image waiting(host.baseUrl() + QStringLiteral("/fast.png"), nullptr, limits);
        // The two slow pictures take all turns of the host, which leaves the third one waiting.
        QTRY_COMPARE(trickling.size(), Image::maxLoadingAtOnce);
        // Proves that bytes really flow, two for each picture on average, before anything is
        // concluded from the waiting.
        QTRY_VERIFY(dripped >= 2 * Image::maxLoadingAtOnce);
        QCOMPARE(waiting.state(), Image::State::loading);
        // The waiting picture has not even sent its request.
        QCOMPARE(host.count("GET", "/fast.png"), 0);

        QTRY_COMPARE(first.state(), Image::State::failed);
        QTRY_COMPARE(second.state(), Image::State::failed);
        QCOMPARE(statusText(first), QStringLiteral("图片加载失败"));
        QVERIFY(log.contains(QStringLiteral("/slow/1.png, 错误: 图片下载超时")));
        // It was made together with the slow ones and has the same deadline, yet it loads after
        // theirs has passed: time spent waiting for a turn does not count.
        QTRY_COMPARE(waiting.state(), Image::State::loaded);
    }

    void imageFailures() {
        _server->script("GET", "/missing.png", FakeReply::raw(404, "no", "text/plain"));
        LogCapture log;
        Image missing(QStringLiteral("/missing.png"));
        QTRY_COMPARE(missing.state(), Image::State::failed);
        QCOMPARE(statusText(missing), QStringLiteral("图片加载失败"));
        // The log names the resolved address, with the server in front, and not the text as
        // written.
        QVERIFY(log.contains(QStringLiteral("通知图片加载失败: ") + _server->baseUrl() + QStringLiteral("/missing.png, 错误: ")));

        _server->script("GET", "/big.png", FakeReply::raw(200, QByteArray(64 * 1024, 'x'), "image/png"));
        // 65536 bytes against a bound of 1024. The bytes are no picture, so these words come from
        // the size and not from an attempt to decode.
        Image big(QStringLiteral("/big.png"), nullptr, {.maxBytes = 1024});
        QTRY_COMPARE(big.state(), Image::State::failed);
        QCOMPARE(statusText(big), QStringLiteral("图片过大"));

        // The content type claims a picture; the bytes decide.
        _server->script("GET", "/notpng.png", FakeReply::raw(200, "not a picture", "image/png"));
        Image broken(QStringLiteral("/notpng.png"));
        QTRY_COMPARE(broken.state(), Image::State::failed);
    }

    // A host that never answers holds its own turns only: an image of another host loads while
    // that host's images wait.
    void hungHostHoldsNoOtherHost() {
        SilentServer hung;
        std::vector<std::unique_ptr<Image>> held;
        // One more than there are turns, so that one image has to wait.
        for (int i = 0; i <= Image::maxLoadingAtOnce; ++i)
            held.push_back(std::make_unique<Image>(QStringLiteral("%1/h/%2.png").arg(hung.baseUrl()).arg(i)));
        QTRY_COMPARE(hung.connectionCount(), Image::maxLoadingAtOnce);
        _server->script("GET", "/other.png", FakeReply::raw(200, png(40, 30), "image/png"));
        Image other(_server->baseUrl() + QStringLiteral("/other.png"));
        QTRY_COMPARE(other.state(), Image::State::loaded);
        // All are still loading, so the other image did not get its turn from one of them ending.
        QVERIFY(std::all_of(held.begin(), held.end(), [](const auto &i) { return i->state() == Image::State::loading; }));
        QCOMPARE(hung.connectionCount(), Image::maxLoadingAtOnce);
    }

    // A text at its bound can hold 437 images: the first few load, two at a time, and the rest
    // are links to their addresses, with their words where they have any.
    void manyImages() {
        const QByteArray picture = png(40, 30);
        int open = 0;
        int mostOpen = 0;
        RawHttpServer images([&](QTcpSocket *socket, int, int) {
            // Counts the requests that are received but not yet answered; the highest count is the
            // number of loads that ran together.
            mostOpen = std::max(mostOpen, ++open);
            // Answered a moment later, so that loads running together overlap.
            QTimer::singleShot(20, socket, [socket, &open, picture] {
                --open;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                              QByteArray::number(picture.size()) + "\r\n\r\n" + picture);
            });
        });
        QString text;
        for (int i = 0; i < 436; ++i)
            text += QStringLiteral("![](%1/i/%2.png)").arg(images.baseUrl()).arg(i);
        text += QStringLiteral("![最后一张](/i/last.png)");
        // A longer text could be cut, and the counts below would then no longer hold.
        QVERIFY(text.size() <= Content::maxShownChars);

        Content view(text, 15, 1.6);
        view.show();
        QTRY_VERIFY(view.isComplete());
        const QList<Image *> loading = view.findChildren<Image *>();
        QCOMPARE(loading.size(), Content::maxImages);
        // The images that load are the first ones of the text, in its order.
        for (int i = 0; i < loading.size(); ++i)
            QCOMPARE(loading.at(i)->uri(), QStringLiteral("%1/i/%2.png").arg(images.baseUrl()).arg(i));
        QTRY_VERIFY(std::all_of(loading.begin(), loading.end(), [](Image *i) { return i->state() == Image::State::loaded; }));
        // Those shown as links were not requested at all.
        QCOMPARE(images.received.size(), Content::maxImages);
        // Equal and not merely at most: loads do run side by side, and never more than the limit.
        QCOMPARE(mostOpen, Image::maxLoadingAtOnce);

        // The links are in bodies of bounded size.
        QStringList links;
        QString shown;
        const QList<NotificationMarkdownBody *> bodies = view.findChildren<NotificationMarkdownBody *>();
        QVERIFY(bodies.size() > 1);
        // Measured as Markdown because that includes the addresses, which the plain text of a link
        // does not show.
        for (auto *body : bodies)
            QVERIFY2(body->toMarkdown().size() < 2 * Content::sliceChars, qPrintable(QString::number(body->toMarkdown().size())));
        for (auto *body : bodies) {
            shown += body->toPlainText();
            for (QTextBlock b = body->document()->begin(); b.isValid(); b = b.next())
                for (auto f = b.begin(); !f.atEnd(); ++f)
                    if (f.fragment().charFormat().isAnchor())
                        links << f.fragment().charFormat().anchorHref();
        }
        // One link can be spread over several fragments, each with the same address. All addresses
        // in the text differ, so what remains is one entry for each link.
        links.removeDuplicates();
        QCOMPARE(links.size(), 437 - Content::maxImages);
        // The addresses are numbered from 0, so the first one left over carries the number
        // maxImages.
        QCOMPARE(links.first(), QStringLiteral("%1/i/%2.png").arg(images.baseUrl()).arg(Content::maxImages));
        // Written without a host, so it is resolved against the server as an image's address would
        // be.
        QCOMPARE(links.last(), _server->baseUrl() + QStringLiteral("/i/last.png"));
        QVERIFY(shown.contains(QStringLiteral("最后一张")));
    }

    void links() {
        // The schemes to be refused are caught too: if one were opened after all, it would show up
        // in the list.
        UrlCatcher catcher({"https", "mailto", "file", "myapp"});
        LogCapture log;
        QVERIFY(!NotificationLinks::open(QString()));
        QVERIFY(NotificationLinks::open(QStringLiteral("https://x")));
        QVERIFY(NotificationLinks::open(QStringLiteral("mailto:a@b.cn")));
        QVERIFY(!NotificationLinks::open(QStringLiteral("file:///etc/hosts")));
        QVERIFY(!NotificationLinks::open(QStringLiteral("myapp://run")));
        QVERIFY(!NotificationLinks::open(QStringLiteral("javascript:alert(1)")));
        // Just the web and the mail address got through, in the order of the calls.
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl("https://x"), QUrl("mailto:a@b.cn")}));
        QVERIFY(log.contains(QStringLiteral("已拒绝打开通知链接: file:///etc/hosts")));
        QVERIFY(log.contains(QStringLiteral("已拒绝打开通知链接: myapp://run")));

        // A link in the text goes the same way.
        Content view(QStringLiteral("[官网](https://example.cn/a) [本地](file:///etc/hosts)"), 15, 1.6);
        QTRY_VERIFY(view.isComplete());
        auto *body = view.findChild<NotificationMarkdownBody *>();
        // With both switched off the body does not follow a link by itself; a click only emits
        // anchorClicked, which leaves the decision to NotificationLinks.
        QVERIFY(!body->openLinks() && !body->openExternalLinks());
        emit body->anchorClicked(QUrl(QStringLiteral("https://example.cn/a")));
        emit body->anchorClicked(QUrl(QStringLiteral("file:///etc/hosts")));
        emit body->anchorClicked(QUrl());
        // Two from the direct calls and one more from the body: neither the file address nor the
        // empty one was added.
        QCOMPARE(catcher.urls.size(), 3);
        QCOMPARE(catcher.urls.last(), QUrl("https://example.cn/a"));
    }
};

// Makes the application object before the cases run, without which no widget could be created.
QTEST_MAIN(TstNotificationMarkdown)
#include "tst_notification_markdown.moc"
