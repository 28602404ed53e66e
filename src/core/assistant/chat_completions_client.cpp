#include "chat_completions_client.h"

#include "constants/server_defaults.h"
#include "services/flooded_connections.h"
#include "services/network_client_pool.h"
#include "services/network_error_text.h"
#include "services/one_shot_body.h"
#include "services/preferences.h"
#include "services/transfer_outcome.h"
#include "utils/http_body.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <QCoroTimer>

#include <utility>
#include <vector>

namespace {

const QString kBaseUrlKey = QStringLiteral("deepseek_base_url");

// A body that ended in order, but before "[DONE]": the connection did not break, the answer is
// not whole all the same.
const QString kNoEndMarker = QStringLiteral("服务器的答复未发完（没有结束标记）");

const QString kConnectionAdvice = QStringLiteral("\n请检查网络连接和API密钥配置。");

// One slice of reading the stream: the window waits at most about this long for it.
constexpr qint64 kSliceMs = 5;
// How much is taken from the reply at once, and parsed between two looks at the clock.
constexpr qint64 kTakeBytes = 64 * 1024;
constexpr qsizetype kParseBytes = 2 * 1024;

// Deltas found within one slice, joined into runs of one kind in stream order: the screen is
// updated once per run, not once per delta. An empty delta still makes a run of its own kind.
void addRun(std::vector<std::pair<bool, QString>> &runs, bool reasoning, const QString &delta) {
    if (runs.empty() || runs.back().first != reasoning)
        runs.emplace_back(reasoning, delta);
    else
        runs.back().second += delta;
}

QString statusFailure(int status, const QString &body) {
    // The service's own text is shown bounded; a gateway's page not at all.
    const QString trimmed = body.trimmed();
    const QString shown = trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('{'))
                              ? HttpBody::boundedMessage(body)
                              : HttpBody::unrecognisedAnswerMessage(body, status);
    if (status == 400 && body.contains(QLatin1String("maximum context length")))
        return QStringLiteral("数据量超出模型上下文限制（128K tokens）。\n建议：\n1. 清空对话记录后重试\n2. "
                              "如果业务数据量很大，可尝试精简提问\n\n详细信息: ") +
               shown;
    return QStringLiteral("API请求失败。\n错误代码: ") + QString::number(status) + QStringLiteral("\n错误详情: ") + shown;
}

// One client per request, none kept idle: the key's connection is never handed to another.
NetworkClientPool &chatClients() {
    static QPointer<NetworkClientPool> pool;
    if (!pool)
        pool = new NetworkClientPool(
            [](QNetworkAccessManager &client) {
                // The key goes to the configured address only, never to where a redirect points.
                client.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
            },
            0, QCoreApplication::instance());
    return *pool;
}

} // namespace

namespace ChatCompletionsAddress {

QString baseUrl() {
    const QString stored = Preferences::instance().getString(kBaseUrlKey).value_or(QString()).trimmed();
    return stored.isEmpty() ? ServerDefaults::chatCompletionsUrl : stored;
}

void setBaseUrl(const QString &url) { Preferences::instance().setString(kBaseUrlKey, url); }

} // namespace ChatCompletionsAddress

ChatCompletionsClient::~ChatCompletionsClient() { abort(); }

void ChatCompletionsClient::abort() {
    if (_reply)
        _reply->abort();
}

QByteArray ChatCompletionsClient::requestBody(const ChatRequest &request) {
    Json body = Json::object();
    body["model"] = JsonUtils::toStd(request.model);
    body["messages"] = request.messages;
    body["stream"] = true;
    body["max_tokens"] = request.maxTokens;
    body["tools"] = request.tools;
    body["tool_choice"] = "auto";
    if (request.temperature)
        body["temperature"] = *request.temperature;
    return JsonUtils::dumpUtf8(body);
}

QCoro::Task<StreamResult> ChatCompletionsClient::_makeStreamRequest(ChatRequest request,
                                                                    ChatStreamParser::Callback onContent,
                                                                    ChatStreamParser::Callback onReasoning) {
    QString base = ChatCompletionsAddress::baseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A client for this request alone (a connection of its own, never kept for another), and a
    // body that cannot be sent twice: Qt would otherwise send the POST again by itself when the
    // connection closes early.
    const QUrl address(base + QStringLiteral("/chat/completions"));
    // This client may be gone when the aborted request is taken up: nothing below reads it.
    const Timeouts limits = _timeouts;
    const Limits sizes = _limits;
    NetworkClientPool::Lease client = chatClients().take(address);
    QNetworkAccessManager &nam = *client;
    QNetworkRequest http{address};
    http.setRawHeader("Content-Type", "application/json; charset=utf-8");
    http.setRawHeader("Authorization", "Bearer " + request.apiKey.toUtf8());
    QNetworkReply *reply = postOnce(nam, http, requestBody(request));
    // Where Qt holds the reply to it, its network thread stops reading while the stream waits to
    // be parsed; the size bounds below hold whether it does or not.
    reply->setReadBufferSize(sizes.readBufferBytes);
    _reply = reply;

    enum class Fired { none, connect, head, silence };
    Fired fired = Fired::none;
    std::optional<QString> failure; // a limit or a decoding failure, "请求异常：" + it
    int status = 0;
    bool headSeen = false;
    qsizetype received = 0;
    QByteArray errorBody;
    QStringDecoder decoder(QStringDecoder::Utf8);
    std::vector<std::pair<bool, QString>> runs; // (reasoning?, text) found in this slice
    ChatStreamParser parser([&runs](const QString &d) { addRun(runs, false, d); },
                            [&runs](const QString &d) { addRun(runs, true, d); }, sizes.lineChars);

    QTimer connectTimer, headTimer, silenceTimer, doneTimer, ended;
    for (QTimer *t : {&connectTimer, &headTimer, &silenceTimer, &doneTimer, &ended}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    // Every stop goes through abort(), which reports a cancelled operation: which timer fired is
    // what tells a time-out from a connection failure.
    const auto expire = [&fired, &headSeen, &client, reply](Fired which) {
        if (fired == Fired::none)
            fired = which;
        // Header lines without end hold the network thread that would read the abort.
        if (!headSeen) {
            FloodedConnections::cutOff(reply->url());
            client.retire();
        }
        reply->abort();
    };
    const auto stopWith = [&failure, reply](QString text) {
        if (!failure)
            failure = std::move(text);
        reply->abort();
    };
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [&] { expire(Fired::connect); });
    QObject::connect(&headTimer, &QTimer::timeout, reply, [&] { expire(Fired::head); });
    QObject::connect(&silenceTimer, &QTimer::timeout, reply, [&] { expire(Fired::silence); });

    const auto connected = [&] {
        if (!connectTimer.isActive())
            return;
        connectTimer.stop();
        if (!headSeen)
            headTimer.start(limits.head);
    };
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [connected](qint64 sent, qint64) {
        if (sent > 0)
            connected();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, connected);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (headSeen)
            return;
        headSeen = true;
        connectTimer.stop();
        headTimer.stop();
        silenceTimer.start(limits.silence);
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    });
    // The stream is read in slices of bounded time on the event loop: each slice takes what it
    // can handle from the reply, parses it and hands on what it found (one call per run of answer
    // or reasoning), then lets the window run. Bytes not yet taken stay in the reply.
    QByteArray backlog; // taken from the reply, not parsed yet
    qsizetype backlogAt = 0;
    bool tookAny = false; // within the slice under way
    const auto stopped = [&] {
        return failure || fired != Fired::none || reply->error() == QNetworkReply::OperationCanceledError;
    };
    // What was found is handed on before the stream is stopped for what follows it: the part that
    // came within the limits is shown, and given back as the cut answer. Nothing is handed on once
    // the request was aborted from outside: whoever asked may be gone.
    const auto handOn = [&] {
        for (auto &[reasoning, text] : std::exchange(runs, {})) {
            if (reply->error() == QNetworkReply::OperationCanceledError)
                return;
            if (const ChatStreamParser::Callback &to = reasoning ? onReasoning : onContent)
                to(text);
        }
    };
    const auto stopAfterHandingOn = [&](QString text) {
        handOn();
        stopWith(std::move(text));
    };
    // The size bounds count every byte the reply has brought, taken or not, and are checked
    // before bytes are taken: past a bound they are never held here. (Qt 6.4 keeps the reply's
    // buffer to its bound for a request without a body only: for this POST the bytes a slice has
    // not taken yet wait in the reply, and the bound is what limits them.)
    const auto passedBound = [&] {
        if (parser.sawDone() || !headSeen)
            return false;
        const qint64 arrived = reply->bytesAvailable();
        if (status == 200 && received + arrived > sizes.streamBytes) {
            stopAfterHandingOn(QStringLiteral("回答数据过大（超过 %1 字节），已停止接收").arg(sizes.streamBytes));
            return true;
        }
        if (status != 200 && errorBody.size() + arrived > sizes.errorBodyBytes) {
            errorBody.clear();
            stopWith(QStringLiteral("错误回答过大（超过 %1 字节），已停止接收").arg(sizes.errorBodyBytes));
            return true;
        }
        return false;
    };
    // The next bytes of the answer from the reply, at most one slice's worth; a refusal's body is
    // kept aside whole.
    const auto takeFromReply = [&]() -> QByteArray {
        const qint64 want = std::min<qint64>(reply->bytesAvailable(), kTakeBytes);
        if (want <= 0 || passedBound())
            return {};
        QByteArray bytes = reply->read(want);
        tookAny = true;
        if (parser.sawDone())
            return bytes; // only looked at, to say whether anything came after it
        if (status != 200) {
            errorBody += bytes;
            return {};
        }
        received += bytes.size();
        return bytes;
    };
    const auto parse = [&](const QByteArray &bytes) {
        // The answer ended at "[DONE]": what comes after it is only looked at, to say so.
        if (parser.sawDone()) {
            parser.feedPiece(QString::fromUtf8(bytes));
            return;
        }
        // A character split between two pieces waits in the decoder.
        const QString piece = decoder.decode(bytes);
        if (decoder.hasError()) {
            stopAfterHandingOn(QStringLiteral("回答不是有效的 UTF-8 文本"));
            return;
        }
        try {
            parser.feedPiece(piece);
        } catch (const StreamTooLarge &e) {
            stopAfterHandingOn(QString::fromUtf8(e.what()));
        }
    };
    QTimer nextSlice;
    nextSlice.setSingleShot(true);
    const auto slice = [&] {
        if (stopped()) {
            ended.start(0);
            return;
        }
        QElapsedTimer clock;
        clock.start();
        tookAny = false;
        while (!stopped() && clock.elapsed() < kSliceMs) {
            if (backlogAt >= backlog.size()) {
                backlog = takeFromReply();
                backlogAt = 0;
                if (backlog.isEmpty())
                    break;
            }
            const qsizetype n = std::min(kParseBytes, backlog.size() - backlogAt);
            parse(backlog.sliced(backlogAt, n));
            backlogAt += n;
        }
        handOn();
        if (stopped()) {
            ended.start(0);
            return;
        }
        if (tookAny && headSeen)
            silenceTimer.start(limits.silence); // bytes came: the server is not silent
        // The answer is whole: what the server does with the connection afterwards (keeps it
        // open and silent, or sends on without end) no longer holds the question.
        if (parser.sawDone() && !doneTimer.isActive())
            doneTimer.start(limits.afterDone);
        if (backlogAt < backlog.size() || reply->bytesAvailable() > 0)
            nextSlice.start(0);
        else if (reply->isFinished())
            ended.start(0);
    };
    QObject::connect(&nextSlice, &QTimer::timeout, reply, slice);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (stopped() || passedBound())
            return;
        if (headSeen)
            silenceTimer.start(limits.silence);
        if (!nextSlice.isActive())
            nextSlice.start(0);
    });
    // The end is taken up on the next turn of the event loop, never inside the reply's own
    // signal: abort() finishes the reply at once, from inside a handler above. What the reply
    // still holds is read first, in slices; only the reply's end cuts its day short (the time
    // limits are the timers above).
    QObject::connect(reply, &QNetworkReply::finished, &nextSlice, [&nextSlice] { nextSlice.start(0); });
    QObject::connect(&doneTimer, &QTimer::timeout, &ended, [&ended] { ended.start(0); });

    connectTimer.start(limits.connect);
    if (reply->isFinished())
        nextSlice.start(0);
    ended.start(std::chrono::hours(24));
    co_await qCoro(&ended).waitForTimeout();
    connectTimer.stop();
    headTimer.stop();
    silenceTimer.stop();
    doneTimer.stop();
    nextSlice.stop();
    if (parser.sawDone() && !reply->isFinished())
        reply->abort(); // ended a moment after "[DONE]": the rest of the connection is not read
    // A transfer cut from this side may leave its client's thread with a backlog of what the
    // server poured in (an endless stream): deleting the client at once would wait for that
    // thread on the window's, for seconds. It goes later, once its thread is free.
    if (reply->error() == QNetworkReply::OperationCanceledError)
        client.retire();

    const QNetworkReply::NetworkError error = transferError(reply->error());
    // Qt's own text is English and may say nothing ("Unknown error"): the user reads ours.
    const QString errorText = transferErrorText(error, headSeen);
    if (error != QNetworkReply::NoError)
        qInfo().noquote() << QStringLiteral("对话请求的网络错误: ") + reply->errorString();
    // An answer that ended with "[DONE]" is whole: a connection closed or gone quiet after it
    // takes nothing from it, and nothing sent after it is added.
    if (headSeen && status == 200 && parser.sawDone()) {
        if (parser.droppedAfterDone())
            qInfo().noquote() << QStringLiteral("对话回答在 [DONE] 之后还有数据，已丢弃");
        co_return parser.finish();
    }
    // Any other end of an answer under way cuts it: what was shown is kept, marked with why.
    if (headSeen && status == 200 && parser.shownAnything()) {
        QString reason;
        if (failure)
            reason = *failure;
        else if (fired != Fired::none)
            reason = QStringLiteral("请求超时：API响应时间过长");
        else if (error == QNetworkReply::NoError)
            reason = kNoEndMarker;
        else
            reason = transferErrorText(error, true);
        qInfo().noquote() << QStringLiteral("对话回答未完成: ") + reason;
        co_return parser.finishCut(reason);
    }
    if (failure)
        co_return StreamResult::failure(QStringLiteral("请求异常：") + *failure);
    if (fired == Fired::connect)
        co_return StreamResult::failure(QStringLiteral("网络连接失败：") +
                                        QStringLiteral("%1 秒内未能连接到服务器").arg(limits.connect.count() / 1000.0) +
                                        kConnectionAdvice);
    if (fired == Fired::head || fired == Fired::silence)
        co_return StreamResult::failure(QStringLiteral("请求超时：请求超时：API响应时间过长"));
    if (headSeen && status != 0) {
        if (status != 200)
            co_return StreamResult::failure(statusFailure(status, QString::fromUtf8(errorBody)));
        if (error != QNetworkReply::NoError)
            co_return StreamResult::failure(QStringLiteral("请求异常：") + errorText);
        // Ended before "[DONE]" with nothing of an answer: an empty answer would read as a whole one.
        co_return StreamResult::failure(QStringLiteral("请求异常：") + kNoEndMarker);
    }
    // Nothing of an answer came: a request that never left could not connect; one that may have
    // reached the service lost its answer on the way.
    const bool sent = TransferOutcome::mayHaveReachedServer(error);
    if (TransferOutcome::ofNetworkError(error, sent) == TransferOutcome::Verdict::failure)
        co_return StreamResult::failure(QStringLiteral("网络连接失败：") + errorText + kConnectionAdvice);
    co_return StreamResult::failure(QStringLiteral("请求异常：") + errorText);
}
