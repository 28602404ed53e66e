#include "assistant/chat_stream_worker.h"

#include "assistant/chat_failure_text.h"
#include "assistant/chat_stream_channel.h"
#include "net/flooded_connections.h"
#include "net/network_error_text.h"
#include "net/one_shot_body.h"
#include "net/read_buffer_bound.h"
#include "net/transfer_outcome.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QThread>

#include <atomic>
#include <utility>

namespace {

// A body that ended in order, but before "[DONE]": the connection did not break, the answer is
// not whole all the same.
const QString kChatNoEndMarker = QStringLiteral("服务器的答复未发完（没有结束标记）");
const QString kChatCancelled = QStringLiteral("请求已取消");

// One slice of taking and parsing: the worker looks at its timers and at a stop between two.
constexpr qint64 kChatSliceMs = 20;
// How much is taken from the reply, decoded and parsed at once.
constexpr qint64 kChatTakeBytes = 16 * 1024;

std::atomic<int> gChatSlices{0};
std::atomic<int> gChatSlicesOnWindowThread{0};

// The threads of the requests under way, on the application's thread: those still running when
// the application ends are stopped and waited for there.
QSet<QThread *> &chatStreamThreads() {
    static QSet<QThread *> threads;
    return threads;
}

void stopChatStreamThreads() {
    const QSet<QThread *> threads = std::exchange(chatStreamThreads(), {});
    for (QThread *thread : threads) {
        thread->quit();
        thread->wait();
        delete thread;
    }
}

} // namespace

ChatStreamWorker::ChatStreamWorker(ChatStreamOrder order, std::shared_ptr<ChatStreamChannel> channel)
    : _order(std::move(order)), _channel(std::move(channel)),
      _parser([this](const QString &d) { _channel->add(false, d); }, [this](const QString &d) { _channel->add(true, d); },
              _order.limits.lineChars) {
    for (QTimer *t : {&_connectTimer, &_headTimer, &_silenceTimer, &_handOnTimer, &_nextSlice}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
}

ChatStreamWorker::~ChatStreamWorker() { _channel->clearStopper(); }

void ChatStreamWorker::launch(ChatStreamWorker *worker) {
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("chat stream"));
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &ChatStreamWorker::_start);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    static const bool stopAtExit = [] {
        qAddPostRoutine(stopChatStreamThreads);
        return true;
    }();
    Q_UNUSED(stopAtExit);
    chatStreamThreads().insert(thread);
    // The thread object is the application thread's: it goes there once its thread has ended,
    // which by then has only the worker left to delete.
    connect(thread, &QThread::finished, QCoreApplication::instance(), [thread] {
        if (!chatStreamThreads().remove(thread))
            return;
        thread->wait();
        delete thread;
    }, Qt::QueuedConnection);
    thread->start();
}

int ChatStreamWorker::slicesParsedForTests() { return gChatSlices.load(); }

int ChatStreamWorker::slicesParsedOnWindowThreadForTests() { return gChatSlicesOnWindowThread.load(); }

void ChatStreamWorker::_start() {
    _channel->setStopper(this, [this] { _stopFromWindow(); });
    // The key goes to the configured address only, never to where a redirect points.
    _clients = new NetworkClientPool(
        [](QNetworkAccessManager &client) { client.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy); }, 1, this);
    _lease = _clients->take(_order.address);
    _client = _lease.get();
    QNetworkRequest http{_order.address};
    http.setRawHeader("Content-Type", "application/json; charset=utf-8");
    http.setRawHeader("Authorization", "Bearer " + _order.request.apiKey.toUtf8());
    QByteArray body = ChatCompletionsClient::requestBody(_order.request);
    _order.request.messages = Json(); // let go of the conversation's copy at once
    // A body that cannot be sent twice: Qt would otherwise send the POST again by itself when the
    // connection closes early.
    _reply = postOnce(*_client, http, std::move(body));
    _departure.emplace(_reply);
    keepReadBufferBound(_reply, _order.limits.readBufferBytes);

    connect(&_connectTimer, &QTimer::timeout, this, [this] { _expire(Fired::connect); });
    connect(&_headTimer, &QTimer::timeout, this, [this] { _expire(Fired::head); });
    connect(&_silenceTimer, &QTimer::timeout, this, [this] { _expire(Fired::silence); });
    connect(&_handOnTimer, &QTimer::timeout, this, &ChatStreamWorker::_handOnNow);
    connect(&_nextSlice, &QTimer::timeout, this, &ChatStreamWorker::_slice);
    connect(_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
        if (sent > 0)
            _connected();
    });
    connect(_reply, &QNetworkReply::requestSent, this, &ChatStreamWorker::_connected);
    connect(_reply, &QNetworkReply::metaDataChanged, this, &ChatStreamWorker::_headArrived);
    connect(_reply, &QNetworkReply::readyRead, this, &ChatStreamWorker::_arrived);
    // The end is taken up on the next turn of this thread's loop, never inside the reply's own
    // signal: abort() finishes the reply at once, from inside a handler here.
    connect(_reply, &QNetworkReply::finished, this, [this] {
        if (!_ended)
            _nextSlice.start(0);
    });
    _connectTimer.start(_order.timeouts.connect);
    // Stopped before this thread began: nothing is waited for.
    if (_channel->cancelled())
        _stopFromWindow();
}

void ChatStreamWorker::_connected() {
    if (!_connectTimer.isActive())
        return;
    _connectTimer.stop();
    if (!_headSeen)
        _headTimer.start(_order.timeouts.head);
}

void ChatStreamWorker::_headArrived() {
    if (_headSeen || _ended)
        return;
    _headSeen = true;
    _connectTimer.stop();
    _headTimer.stop();
    _silenceTimer.start(_order.timeouts.silence);
    _status = _reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void ChatStreamWorker::_arrived() {
    if (_ended || _stopped())
        return;
    if (_headSeen)
        _silenceTimer.start(_order.timeouts.silence); // bytes came: the server is not silent
    if (!_nextSlice.isActive())
        _nextSlice.start(0);
}

// Every stop goes through abort(), which reports a cancelled operation: which timer fired is what
// tells a time-out from a connection failure.
void ChatStreamWorker::_expire(Fired which) {
    if (_ended)
        return;
    if (_fired == Fired::none)
        _fired = which;
    // Header lines without end hold the network thread that would read the abort.
    if (!_headSeen)
        FloodedConnections::cutOff(_reply->url());
    _reply->abort();
}

void ChatStreamWorker::_stopWith(const QString &text) {
    if (!_failure)
        _failure = text;
    _reply->abort();
}

void ChatStreamWorker::_stopFromWindow() {
    if (_ended)
        return;
    _stoppedByWindow = true;
    if (_reply)
        _reply->abort();
    _nextSlice.start(0);
}

bool ChatStreamWorker::_stopped() const {
    return _failure || _fired != Fired::none || _stoppedByWindow ||
           (_reply && _reply->error() == QNetworkReply::OperationCanceledError);
}

// A slice takes from the reply what it can parse within its time, parses it, and lets this
// thread's loop run; bytes not yet taken stay in the reply, which holds no more than its bound.
void ChatStreamWorker::_slice() {
    if (_ended)
        return;
    QElapsedTimer clock;
    clock.start();
    bool took = false;
    while (!_stopped() && !_parser.sawDone() && clock.elapsed() < kChatSliceMs) {
        // Only what is there: a read of a fixed size makes a block of that size for every byte
        // of a stream that comes a byte at a time, and the heap keeps what they leave behind.
        const qint64 want = std::min<qint64>(_reply->bytesAvailable(), kChatTakeBytes);
        if (want <= 0)
            break;
        const QByteArray bytes = _reply->read(want);
        if (bytes.isEmpty())
            break;
        took = true;
        _take(bytes);
    }
    if (took) {
        ++gChatSlices;
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++gChatSlicesOnWindowThread;
    }
    _wakeWindowSoon();
    // The answer is whole at "[DONE]": what the server does afterwards (keeps the connection open
    // and silent, or sends on without end) is not read and holds nothing up.
    if (_parser.sawDone() || _stopped()) {
        _end();
        return;
    }
    if (_reply->bytesAvailable() > 0)
        _nextSlice.start(0);
    else if (_reply->isFinished())
        _end();
}

void ChatStreamWorker::_take(const QByteArray &bytes) {
    // A refusal's body is kept aside whole, within its own bound.
    if (_status != 200) {
        if (_errorBody.size() + bytes.size() > _order.limits.errorBodyBytes) {
            _errorBody.clear();
            _stopWith(QStringLiteral("错误回答过大（超过 %1 字节），已停止接收").arg(_order.limits.errorBodyBytes));
            return;
        }
        _errorBody += bytes;
        return;
    }
    // Bytes are counted as they are parsed, and only what fits within the bound is parsed: a
    // "[DONE]" within it is always seen, and nothing past it is ever held.
    const qsizetype room = _order.limits.streamBytes - _received;
    const bool past = bytes.size() > room;
    _received += past ? room : bytes.size();
    _parse(past ? bytes.first(room) : bytes);
    if (past && !_parser.sawDone() && !_stopped())
        _stopWith(QStringLiteral("回答数据过大（超过 %1 字节），已停止接收").arg(_order.limits.streamBytes));
}

// Bytes are decoded no further than the parser needs: the line a piece completes, then up to
// the end of each line that may hold "[DONE]", then the rest. What follows the answer's end in
// the same read (bytes that are no UTF-8 among them) is never decoded, and cannot fail it.
void ChatStreamWorker::_parse(const QByteArray &bytes) {
    qsizetype from = 0;
    while (from < bytes.size() && !_parser.sawDone() && !_stopped()) {
        qsizetype end = bytes.size();
        const qsizetype lineEnd = from == 0 ? bytes.indexOf('\n') : -1;
        if (lineEnd >= 0) {
            end = lineEnd + 1;
        } else if (const qsizetype marker = bytes.indexOf("[DONE]", from); marker >= 0) {
            const qsizetype markerLineEnd = bytes.indexOf('\n', marker);
            end = markerLineEnd < 0 ? bytes.size() : markerLineEnd + 1;
        }
        // A character split between two pieces waits in the decoder.
        const QString piece = _decoder.decode(QByteArrayView(bytes).sliced(from, end - from));
        from = end;
        if (_decoder.hasError()) {
            _stopWith(QStringLiteral("回答不是有效的 UTF-8 文本"));
            return;
        }
        try {
            _parser.feedPiece(piece);
        } catch (const StreamTooLarge &e) {
            _stopWith(QString::fromUtf8(e.what()));
        }
    }
    // What came after the end in the same read is only looked at, to say so on the console.
    if (_parser.sawDone())
        _dataAfterDone = _dataAfterDone || !QByteArrayView(bytes).sliced(from).trimmed().isEmpty();
}

void ChatStreamWorker::_wakeWindowSoon() {
    if (!_handOnTimer.isActive() && _channel->hasRuns())
        _handOnTimer.start(_order.timeouts.handOnEvery);
}

void ChatStreamWorker::_handOnNow() {
    if (_ended || !_channel->hasRuns())
        return;
    if (_channel->claimWake())
        emit progressed();
    else
        _handOnTimer.start(_order.timeouts.handOnEvery); // the window has not taken the last batch yet
}

void ChatStreamWorker::_end() {
    if (_ended)
        return;
    _ended = true;
    for (QTimer *t : {&_connectTimer, &_headTimer, &_silenceTimer, &_handOnTimer, &_nextSlice})
        t->stop();
    if (_reply && !_reply->isFinished())
        _reply->abort(); // ended at "[DONE]": the rest of the connection is not read
    _channel->finish(_result());
    _channel->clearStopper();
    emit ended();
    // The network goes here, on this thread: a client whose connection poured in more than was
    // read may wait for its own thread for seconds.
    _client = nullptr;
    _lease = NetworkClientPool::Lease();
    delete std::exchange(_clients, nullptr);
    thread()->quit();
}

StreamResult ChatStreamWorker::_result() {
    const QNetworkReply::NetworkError error = transferError(_reply->error());
    // Qt's own text is English and may say nothing ("Unknown error"): the user reads ours.
    const QString errorText = transferErrorText(error, _headSeen);
    // An answer that ended with "[DONE]" is whole: a connection closed or gone quiet after it
    // takes nothing from it, and nothing sent after it is added.
    if (_headSeen && _status == 200 && _parser.sawDone()) {
        if (_parser.droppedAfterDone() || _dataAfterDone)
            qInfo().noquote() << QStringLiteral("对话回答在 [DONE] 之后还有数据，已丢弃");
        return _parser.finish();
    }
    if (error != QNetworkReply::NoError)
        qInfo().noquote() << QStringLiteral("对话请求的网络错误: ") + _reply->errorString();
    // Any other end of an answer under way cuts it: what was shown is kept, marked with why.
    if (_headSeen && _status == 200 && _parser.shownAnything()) {
        QString reason;
        if (_failure)
            reason = *_failure;
        else if (_fired != Fired::none)
            reason = ChatFailureText::timedOut();
        else if (_stoppedByWindow)
            reason = kChatCancelled;
        else if (error == QNetworkReply::NoError)
            reason = kChatNoEndMarker;
        else
            reason = transferErrorText(error, true);
        qInfo().noquote() << QStringLiteral("对话回答未完成: ") + reason;
        return _parser.finishCut(reason);
    }
    if (_stoppedByWindow)
        return StreamResult::failure(ChatFailureText::broken(kChatCancelled));
    if (_failure)
        return StreamResult::failure(ChatFailureText::broken(*_failure));
    // Whether anything reached the server is what the network layer saw leave, not what a
    // time-out or an error's name suggests.
    const bool sent = _departure->left();
    if (_fired != Fired::none) {
        if (TransferOutcome::ofAnswer(TransferOutcome::AnswerFault::timedOut, sent) == TransferOutcome::Verdict::failure)
            return StreamResult::failure(ChatFailureText::cannotConnect(
                QStringLiteral("%1 秒内未能建立连接").arg(_order.timeouts.connect.count() / 1000.0)));
        return StreamResult::failure(ChatFailureText::timedOut());
    }
    if (_headSeen && _status != 0) {
        if (_status != 200)
            return StreamResult::failure(ChatFailureText::refusal(_status, _errorBody));
        if (error != QNetworkReply::NoError)
            return StreamResult::failure(ChatFailureText::broken(errorText));
        // Ended before "[DONE]" with nothing of an answer: an empty answer would read as a whole one.
        return StreamResult::failure(ChatFailureText::broken(kChatNoEndMarker));
    }
    if (TransferOutcome::ofNetworkError(error, sent) == TransferOutcome::Verdict::failure)
        return StreamResult::failure(ChatFailureText::cannotConnect(errorText));
    return StreamResult::failure(ChatFailureText::broken(errorText));
}
