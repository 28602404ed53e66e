// What a broken or hostile server, stream or text costs the client, at the sizes it was once
// measured at: the time, the longest stall of the UI thread and the peak memory of
//   - an 8 MiB HTML error page answering a GET (and what the user reads),
//   - a 19 MB answer (the stall after its decode on the worker), and a 19 MB page of products,
//   - a server sending header lines without end, and a GET to a healthy server meanwhile and after,
//   - a notification of 64 KiB without a space, and release notes of 1 MiB without a space,
//   - an assistant answer in 100,000 pieces.
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench_hostile_answers_screen

#include "assistant/chat_completions_client.h"
#include "assistant/chat_message_model.h"
#include "fake_chat_server.h"
#include "fixtures/bench_stall_meter.h"
#include "raw_http_server.h"
#include "repositories/products/product_repository.h"
#include "services/api_service.h"
#include "test_support.h"
#include "views/notifications/notification_markdown_content.h"
#include "widgets/markdown_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cstdio>

#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

// The kernel's high-water mark for the whole process, which never falls: each report also carries
// the peak of the cases before it, so the order of the calls in main affects the figures. Linux
// gives ru_maxrss in kB, so 512,000 becomes 500 MB.
double peakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A stall of 0 is also what callers pass where they measured none, as the header flood does.
void report(const char *what, qint64 ms, qint64 stallMs, const QString &note = {}) {
    std::printf("%-44s %8lld ms   longest stall %6lld ms   peak RSS %7.0f MB   %s\n", what, (long long)ms, (long long)stallMs,
                peakMemoryMb(), qPrintable(note));
    // Flushed at once, so that a finished case's line is out even if a later one hangs or ends the
    // process.
    std::fflush(stdout);
}

// Queues one complete response. Content-Length is taken from the body's bytes, as it is what tells
// the client where the body ends on a connection left open.
void answerWith(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body) {
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

void htmlErrorPage() {
    QByteArray page = "<html><head><title>502 Bad Gateway</title></head><body>";
    while (page.size() < 8 * 1024 * 1024)
        page += "<p>upstream prematurely closed connection while reading response header</p>\n";
    page += "</body></html>";
    // The handler ignores its two numbers and gives the same page to every request, so a repeated
    // attempt fails as the first did. It holds the page by reference; the page is declared first
    // and so outlives the server.
    RawHttpServer server([&page](QTcpSocket *s, int, int) { answerWith(s, 502, "text/html", page); });
    ApiService::instance().setBaseUrl(server.baseUrl());
    // Started only once the page is built and the server is up, so that neither counts as time or
    // stall.
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    QString message;
    try {
        await(ApiService::instance().get(QStringLiteral("/api/sales")));
    } catch (const ApiError &e) {
        // The 502 is expected to arrive here as an exception; the reported text stays empty if the
        // call returns normally.
        message = e.message;
    }
    report("8 MiB HTML 502 page (GET, two attempts)", t.elapsed(), stall.longestMs(), QStringLiteral("reads: ") + message);
}

void largeAnswer() {
    QByteArray body = R"({"success":true,"message":"ok","data":{"items":[)";
    // The size is checked in UTF-8 bytes, and the first item goes without a comma. One arg() call
    // fills every %1 of the item: i = 3 gives id 3 and quantity 3.5.
    for (int i = 0; body.size() < 19 * 1000 * 1000; ++i)
        body += (i ? "," : "") + QStringLiteral(R"({"id":%1,"productName":"复合肥 %1 号","quantity":%1.5,"note":"第 %1 笔，按时付款"})")
                                     .arg(i)
                                     .toUtf8();
    body += "],\"total\":1}}";
    RawHttpServer server([&body](QTcpSocket *s, int, int) { answerWith(s, 200, "application/json", body); });
    ApiService::instance().setBaseUrl(server.baseUrl());
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    const ApiResponse<Json> r = await(ApiService::instance().get(QStringLiteral("/api/sales")));
    report("19 MB answer (GET, decoded on the worker)", t.elapsed(), stall.longestMs(),
           QStringLiteral("%1 items").arg(r.data->at("items").size()));
}

// The same size as a page of products, read into records by the repository.
void largeProductPage() {
    QByteArray body = R"({"success":true,"message":"ok","data":{"items":[)";
    int count = 0;
    // The count goes up after each item, so it ends as the number of items while the ids run from
    // 1 to count. It then serves as total and page_size, and as the size asked for below, which
    // makes the answer one full page.
    for (; body.size() < 19 * 1000 * 1000; ++count)
        body += (count ? "," : "") +
                QStringLiteral(R"({"id":%1,"userId":1,"name":"复合肥 %1 号","description":"第 %1 种，按时到货","stock":%1.5,"unit":"公斤"})")
                    .arg(count + 1)
                    .toUtf8();
    body += "],\"total\":" + QByteArray::number(count) + ",\"page\":1,\"page_size\":" + QByteArray::number(count) +
            ",\"total_pages\":1}}";
    RawHttpServer server([&body](QTcpSocket *s, int, int) { answerWith(s, 200, "application/json", body); });
    ApiService::instance().setBaseUrl(server.baseUrl());
    ProductRepository products;
    products.pinWorkspace(WorkspaceTarget{1, false});
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    const PaginatedResponse<Product> page = await(products.getProducts(1, count));
    report("19 MB page of products (read into records)", t.elapsed(), stall.longestMs(),
           QStringLiteral("%1 products").arg(page.items.size()));

    // What the UI thread spent on the same page when it read the records itself: a copy of the
    // page out of the answer, the records read, and both freed.
    {
        ApiService::Options options;
        options.workspaceId = 1;
        const ApiResponse<Json> response = await(ApiService::instance().get<Json>(QStringLiteral("/api/products"), {}, options));
        QElapsedTimer onUi;
        // Started after the answer has arrived, so the request and its decoding stay out of this
        // figure.
        onUi.start();
        {
            // The inner braces destroy both objects before the timer is read, which puts their
            // freeing into the measured time; the response itself lives on and its freeing is not
            // counted.
            const Json data = requireData(response);
            const PaginatedResponse<Product> read = PaginatedResponse<Product>::fromJson(data, &Product::fromJson);
        }
        // No event loop runs between start and end, so the whole time is also the stall.
        report("  the same page read on the UI thread", onUi.elapsed(), onUi.elapsed());
    }
}

// Status line, then header lines without end, from a thread of its own.
class HeaderFlood : public QThread {
public:
    HeaderFlood() {
        // Blocks until run() has released the semaphore, so the port is already set when the
        // constructor returns.
        start();
        _ready.acquire();
    }
    ~HeaderFlood() override {
        // The thread must have ended before the members it uses are destroyed; wait() also covers
        // the closing of the server and its sockets on that thread.
        quit();
        wait();
    }
    quint16 port = 0;
    // Bytes handed to the sockets, counted on the flood's thread and read from the UI thread; some
    // may still sit in a socket's buffer.
    std::atomic<qint64> written = 0;

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port = server.serverPort();
        QByteArray lines;
        while (lines.size() < 1024 * 1024)
            lines += "X-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
        // The server is also the context object, so the handler runs on this thread. Its
        // references to the locals hold because exec() returns before they go.
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                s->write("HTTP/1.1 200 OK\r\n");
                // Tops the buffer up to at least four blocks, and less than five, each time some
                // of it drains. Without that bound the loop would never return, and the queue
                // would swell the very process whose memory is measured. The lambda keeps its own
                // socket pointer and block, since it stays connected after this handler returns.
                const auto more = [this, s, lines] {
                    while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 4 * lines.size()) {
                        s->write(lines);
                        written += lines.size();
                    }
                };
                QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
                more();
            }
        });
        _ready.release();
        exec();
    }

private:
    QSemaphore _ready;
};

void headerFlood() {
    ApiService::resetForTests(fastTimeouts(2000ms));
    HeaderFlood flood;
    RawHttpServer healthy([](QTcpSocket *s, int, int) { answerWith(s, 200, "application/json", R"({"success":true,"data":1})"); });
    ApiService::instance().setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(flood.port));
    QElapsedTimer t;
    t.start();
    // A QCoro task starts when called, so the request is under way while the loop below turns,
    // before the base URL changes; it is awaited only further down.
    QCoro::Task<ApiResponse<Json>> flooding = ApiService::instance().get(QStringLiteral("/api/flood"));
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // While the flood is read: a GET to another server.
    ApiService::instance().setBaseUrl(healthy.baseUrl());
    QElapsedTimer during;
    during.start();
    const ApiResponse<Json> r = await(ApiService::instance().get(QStringLiteral("/api/ok")));
    report("  a GET to a healthy server during the flood", during.elapsed(), 0,
           QStringLiteral("data %1, %2 MB of header lines in by then").arg(r.data->get<int>()).arg(flood.written / 1e6, 0, 'f', 0));
    QString message;
    try {
        // A task can only be moved, not copied. The time reported next runs from the flood's
        // start, so it includes the 300 ms and the healthy GET.
        await(std::move(flooding));
    } catch (const ApiError &e) {
        message = e.message;
    }
    report("header lines without end (GET, 2 s limit)", t.elapsed(), 0, message);
    // Taken once the flooded request has ended; the difference after 3 s shows whether the flood's
    // thread could still queue more.
    const qint64 afterCut = flood.written;
    t.restart();
    const ApiResponse<Json> again = await(ApiService::instance().get(QStringLiteral("/api/ok")));
    report("  then a GET to a healthy server", t.elapsed(), 0, QStringLiteral("data %1").arg(again.data->get<int>()));
    QElapsedTimer later;
    later.start();
    while (later.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    report("  3 s later", 0, 0, QStringLiteral("flood bytes sent after the cut: %1").arg(flood.written - afterCut));
    ApiService::resetForTests(fastTimeouts());
}

void longTexts() {
    {
        StallMeter stall;
        QElapsedTimer t;
        t.start();
        QWidget window;
        window.resize(480, 600);
        auto *content = new NotificationMarkdownContent(QString(64 * 1024, QLatin1Char('a')), 15, 1.6, QMargins(24, 16, 24, 8), &window);
        // No layout manages the content, so its height for the window's width is asked for and set
        // by hand, inside the measured time.
        content->setGeometry(0, 0, 480, content->heightForWidth(480));
        window.show();
        QCoreApplication::processEvents();
        report("notification, 64 KiB without a space", t.elapsed(), stall.longestMs(),
               QStringLiteral("height %1 px").arg(content->height()));
    }
    {
        StallMeter stall;
        QElapsedTimer t;
        t.start();
        MarkdownLook look;
        MarkdownView notes(QString(1024 * 1024, QLatin1Char('a')), look, false);
        notes.resize(560, 400);
        notes.show();
        QCoreApplication::processEvents();
        report("release notes, 1 MiB without a space", t.elapsed(), stall.longestMs(),
               QStringLiteral("document height %1 px").arg(int(notes.document()->size().height())));
    }
}

void assistantPieces() {
    constexpr int pieces = 100000;
    FakeChatServer chat;
    ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
    QList<QByteArray> events;
    // Each piece is three characters, such as "字7 ", so an answer received whole reports 300,000.
    for (int i = 0; i < pieces; ++i)
        events << ChatScript::content(QStringLiteral("字%1 ").arg(i % 10));
    events << ChatScript::done();
    ChatScript script = ChatScript::events(events);
    script.pieceDelayMs = 0;
    chat.enqueue(script);
    ChatMessageModel model;
    // The empty assistant message comes first because each piece is appended to the model's last
    // message.
    model.append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
    ChatCompletionsClient client;
    ChatRequest request;
    request.apiKey = QStringLiteral("sk-bench");
    request.model = QStringLiteral("deepseek-chat");
    request.messages = Json::array();
    request.tools = Json::array();
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    const StreamResult result = await(client.makeStreamRequest(
        request, [&model](const QString &piece) { model.appendToLast(piece, QString()); }, nullptr));
    report("assistant answer in 100,000 pieces", t.elapsed(), stall.longestMs(),
           QStringLiteral("%1 characters").arg(result.content.value_or(QString()).size()));
}

} // namespace

// The environment is declared after the application and so is destroyed before it. Each case sets
// the address of its own server, which is gone when the case returns, so none can rely on the one
// before.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    TestEnvironment env(fastTimeouts());
    htmlErrorPage();
    largeAnswer();
    largeProductPage();
    headerFlood();
    longTexts();
    assistantPieces();
    ApiService::waitForRequestsForTests();
    return 0;
}
