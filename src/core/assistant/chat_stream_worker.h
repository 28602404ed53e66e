#pragma once

// One streamed chat request, sent, received and parsed on a thread of its own: the window's
// thread only makes the request's bytes and takes what the worker found, joined, a few times a
// second (see ChatStreamChannel), and the result at the end.
//
// The worker owns its network client, the reply and the parser. The reply holds at most
// `ChatReplyLimits::readBufferBytes` not yet taken: past that, Qt stops reading the connection
// and a server that sends faster than the stream is parsed waits. The stream is taken and
// parsed slice by slice as its bytes arrive, and counted against its size limit as it is
// parsed, so "[DONE]" ends the answer as soon as it is read, whatever follows it: nothing after
// it is read, and no limit can turn the whole answer into a failure. The time limits, the size
// limits and the outcome table (`RequestDeparture`, `TransferOutcome`) are applied here.
//
// It ends once: the result in the channel, `ended` emitted, its network let go on its own thread
// (a client whose connection was flooded may take seconds to go), then its thread ends and the
// worker with it. Threads still running when the application ends are stopped and waited for.

#include "assistant/chat_completions_client.h"
#include "assistant/chat_stream_limits.h"
#include "assistant/chat_stream_parser.h"
#include "net/network_client_pool.h"
#include "net/request_departure.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class ChatStreamChannel;
class QNetworkAccessManager;
class QNetworkReply;

// What one request sends. Its body is made on the worker's thread: the whole conversation and
// the snapshot of the books, megabytes for a long one.
struct ChatStreamOrder {
    QUrl address;
    ChatRequest request;
    ChatTimeouts timeouts;
    ChatReplyLimits limits;
};

class ChatStreamWorker : public QObject {
    Q_OBJECT
public:
    ChatStreamWorker(ChatStreamOrder order, std::shared_ptr<ChatStreamChannel> channel);
    ~ChatStreamWorker() override;

    // Moves `worker` to a new thread and starts its request there. Connect to its signals first.
    static void launch(ChatStreamWorker *worker);

    // For tests: how many slices of a stream were parsed, and how many of them on the thread of
    // the application object (the window's).
    static int slicesParsedForTests();
    static int slicesParsedOnWindowThreadForTests();

signals:
    // Runs are waiting in the channel (at most one such signal is on its way, see `claimWake`).
    void progressed();
    // The result is in the channel.
    void ended();

private:
    enum class Fired { none, connect, head, silence };

    void _start();
    void _connected();
    void _headArrived();
    void _arrived();
    void _expire(Fired which);
    void _stopWith(const QString &text);
    void _stopFromWindow();
    bool _stopped() const;
    void _slice();
    void _take(const QByteArray &bytes);
    void _parse(const QByteArray &bytes);
    void _wakeWindowSoon();
    void _handOnNow();
    void _end();
    StreamResult _result();

    ChatStreamOrder _order;
    std::shared_ptr<ChatStreamChannel> _channel;
    // The stream's own client, made on this thread; the pool (of one) ends with the stream.
    NetworkClientPool *_clients = nullptr;
    NetworkClientPool::Lease _lease;
    QNetworkAccessManager *_client = nullptr;
    QPointer<QNetworkReply> _reply;
    std::optional<RequestDeparture> _departure;
    QTimer _connectTimer{this};
    QTimer _headTimer{this};
    QTimer _silenceTimer{this};
    QTimer _handOnTimer{this};
    QTimer _nextSlice{this};
    Fired _fired = Fired::none;
    std::optional<QString> _failure; // a limit or a decoding failure, without "请求异常："
    bool _stoppedByWindow = false;
    bool _headSeen = false;
    bool _ended = false;
    bool _dataAfterDone = false; // more than blank lines came after "[DONE]" in its read
    int _status = 0;
    qsizetype _received = 0; // bytes of the answer parsed
    QByteArray _errorBody;
    QStringDecoder _decoder{QStringDecoder::Utf8};
    ChatStreamParser _parser;
};
