#include "assistant/chat_completions_client.h"

#include "assistant/chat_stream_channel.h"
#include "assistant/chat_stream_worker.h"
#include "constants/server_defaults.h"
#include "services/preferences.h"

#include <QFuture>
#include <QObject>
#include <QPromise>

#include <QCoroFuture>

#include <utility>

namespace {

const QString kBaseUrlKey = QStringLiteral("deepseek_base_url");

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
    if (const std::shared_ptr<ChatStreamChannel> channel = _channel.lock())
        channel->cancel();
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

QCoro::Task<StreamResult> ChatCompletionsClient::makeStreamRequest(ChatRequest request,
                                                                    ChatStreamParser::Callback onContent,
                                                                    ChatStreamParser::Callback onReasoning) {
    QString base = ChatCompletionsAddress::baseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    ChatStreamOrder order;
    order.address = QUrl(base + QStringLiteral("/chat/completions"));
    order.request = std::move(request);
    order.timeouts = _timeouts;
    order.limits = _limits;
    // This client may be gone when the request ends (whoever asked was closed): nothing below
    // reads it.
    const auto channel = std::make_shared<ChatStreamChannel>();
    _channel = channel;

    // What the worker found is handed on on this thread, a batch per wake. Nothing is handed on
    // once the request was aborted from here: whoever asked may be gone. A batch handed on
    // counts what was shown, which is what an answer cut from here gives back.
    qsizetype shownContent = 0;
    qsizetype shownReasoning = 0;
    // A callback may run the event loop: a wake or the end that comes meanwhile is taken up by
    // the batch already being handed on, once it is through.
    bool handingOn = false;
    bool workerEnded = false;
    // Finished once the worker has ended and every run it added was handed on. The future
    // resumes this coroutine from the event loop, never from inside the slot that finishes it.
    QPromise<void> handedOnAll;
    handedOnAll.start();
    const QFuture<void> allHandedOn = handedOnAll.future();
    QObject receiver;
    const auto handOnTaken = [&] {
        for (ChatStreamChannel::Run &run : channel->takeRuns()) {
            if (channel->cancelled())
                return;
            (run.reasoning ? shownReasoning : shownContent) += run.text.size();
            if (const ChatStreamParser::Callback &to = run.reasoning ? onReasoning : onContent)
                to(run.text);
        }
    };
    const auto handOn = [&] {
        if (std::exchange(handingOn, true))
            return;
        handOnTaken();
        handingOn = false;
        if (workerEnded) {
            handOnTaken(); // the worker added its last runs before it ended: all are taken now
            handedOnAll.finish();
        }
    };
    auto *worker = new ChatStreamWorker(std::move(order), channel);
    QObject::connect(worker, &ChatStreamWorker::progressed, &receiver, handOn, Qt::QueuedConnection);
    QObject::connect(worker, &ChatStreamWorker::ended, &receiver, [&] {
        workerEnded = true;
        handOn();
    }, Qt::QueuedConnection);
    ChatStreamWorker::launch(worker);

    // The time limits are the worker's: this only waits for its end, however long it takes.
    co_await allHandedOn;
    StreamResult result = channel->takeResult().value_or(StreamResult::failure(QStringLiteral("请求异常：请求已取消")));
    // Cut from here, the answer is what was shown before, no more.
    if (result.cut && result.content) {
        result.content->truncate(shownContent);
        result.reasoningContent.truncate(shownReasoning);
    }
    co_return result;
}
