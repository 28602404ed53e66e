#include "assistant_question_flow.h"

#include "assistant/assistant_audit_tools.h"
#include "assistant/assistant_data_snapshot.h"
#include "assistant/chat_history_store.h"
#include "models/api_error.h"
#include "models/user_settings.h"
#include "repositories/settings_repository.h"
#include "services/auth_service.h"
#include "utils/failure.h"

#include <QPointer>

#include <utility>

namespace {

const QString kReasoner = QStringLiteral("deepseek-reasoner");
const QString kToolSeparator = QStringLiteral("\n\n---\n*[已检索操作日志，继续分析...]*\n\n");

// The detail after "抱歉，发生了错误: ".
QString failureDetail(const std::exception &e) {
    const auto *api = dynamic_cast<const ApiError *>(&e);
    const QString text = failureTextForm(e);
    if ((api && api->isNetworkError()) || text.contains(QLatin1String("Connection failed")))
        return QStringLiteral("网络连接失败，请检查网络连接和API密钥配置。");
    if (api && api->isTimeoutError())
        return QStringLiteral("请求超时，请稍后重试。");
    return text;
}

// The part of an answer that came, then the notice of its cut on a paragraph of its own. A part
// cut inside a code block would swallow the notice: the block is closed first.
QString markedCut(QString partial, const QString &reason) {
    const QString notice = AssistantQuestionFlow::cutNotice(reason);
    if (partial.trimmed().isEmpty())
        return notice;
    if (partial.count(QLatin1String("```")) % 2 == 1)
        partial += QStringLiteral("\n```");
    return partial + QStringLiteral("\n\n") + notice;
}

// The tool's arguments: the decoded object, or an empty one for text that is no JSON object.
Json decodeArguments(const QString &text) {
    try {
        Json value = JsonUtils::parse(text);
        if (value.is_object())
            return value;
    } catch (const JsonParseError &) {
    }
    return Json::object();
}

} // namespace

AssistantQuestionFlow::AssistantQuestionFlow(ChatHistoryStore &store, AssistantDataSnapshot &snapshot,
                                             std::shared_ptr<AssistantAuditTools> tools,
                                             ChatTimeouts timeouts, ChatReplyLimits limits, QObject *parent)
    : QObject(parent), _store(store), _snapshot(snapshot), _tools(std::move(tools)), _client(timeouts, limits) {}

AssistantQuestionFlow::~AssistantQuestionFlow() = default;

QString AssistantQuestionFlow::passLimitNotice() {
    return QStringLiteral("已达到单次提问最多 10 次请求的上限，未能得到最终回答，请精简问题后重试。");
}

QString AssistantQuestionFlow::toolCallLimitNotice() {
    return QStringLiteral("模型一次请求了超过 %1 个工具调用，已超出上限，未执行任何调用，请精简问题后重试。")
        .arg(ToolCallMerger::maxKeptCalls);
}

QString AssistantQuestionFlow::cutNotice(const QString &reason) { return QStringLiteral("⚠ 回答未完成：") + reason; }

QString AssistantQuestionFlow::toolCallNotRunResult() {
    return JsonUtils::dump(Json::object(
        {{"error", JsonUtils::toStd(QStringLiteral("本次请求的工具调用超过 %1 个，此调用未执行。请根据已有结果回答，或在下一次请求中减少调用数量。")
                                        .arg(ToolCallMerger::maxCalls))}}));
}

void AssistantQuestionFlow::toggleReasoning(int row) { _setExpanded(row, !_expanded.contains(row)); }

void AssistantQuestionFlow::_setLoading(bool loading) {
    if (_loading == loading)
        return;
    _loading = loading;
    emit loadingChanged(loading);
}

void AssistantQuestionFlow::_setStatus(const QString &text) {
    if (_status == text)
        return;
    _status = text;
    emit statusTextChanged(text);
}

void AssistantQuestionFlow::_setExpanded(int row, bool open) {
    if (_expanded.contains(row) == open)
        return;
    if (open)
        _expanded.insert(row);
    else
        _expanded.remove(row);
    emit expandedReasoningChanged();
}

void AssistantQuestionFlow::_finishWith(const QString &text) {
    _setLoading(false);
    _setStatus(QString());
    _store._addAssistantMessage(text);
}

QCoro::Task<> AssistantQuestionFlow::_sendQuestion(QString input) {
    const QString question = input.trimmed();
    if (question.isEmpty() || _loading)
        co_return;
    QPointer self(this);
    _store._addUserMessage(question);
    emit questionAccepted();
    _setLoading(true);
    _setStatus(QString());
    std::optional<QString> failure;
    try {
        co_await _answer();
    } catch (const std::exception &e) {
        failure = failureDetail(e);
    }
    if (!self || !failure)
        co_return;
    ChatMessageModel &messages = _store._messages();
    if (!messages.isEmpty()) {
        const Json &last = messages.messages().last();
        if (JsonUtils::textAt(last, {"role"}) == QLatin1String("assistant") && JsonUtils::textAt(last, {"content"}).isEmpty())
            messages.removeLast();
    }
    _finishWith(QStringLiteral("抱歉，发生了错误: ") + *failure);
}

QCoro::Task<> AssistantQuestionFlow::_answer() {
    QPointer self(this);
    // Kept alive by this question while a tool call runs, whoever else lets go of it.
    const std::shared_ptr<AssistantAuditTools> tools = _tools;

    co_await AuthService::instance().getCurrentUser();
    if (!self)
        co_return;
    SettingsRepository settingsRepository;
    const UserSettings settings = co_await settingsRepository.getUserSettings();
    if (!self)
        co_return;
    ChatRequest request;
    request.apiKey = settings.deepseek_api_key.value_or(QString());
    request.model = settings.deepseek_model;
    request.maxTokens = settings.deepseek_max_tokens;
    const bool reasoner = request.model == kReasoner;
    if (!reasoner)
        request.temperature = settings.deepseek_temperature;
    if (request.apiKey.isEmpty()) {
        _finishWith(QStringLiteral("请先在设置中配置您的DeepSeek API Key。"));
        co_return;
    }

    if (!_snapshot._systemDataJson()) {
        _setStatus(QStringLiteral("正在加载业务数据..."));
        co_await _snapshot._preloadSystemData();
        if (!self)
            co_return;
        if (!_snapshot._systemDataJson()) {
            _finishWith(QStringLiteral("加载业务数据失败，请稍后重试。"));
            co_return;
        }
    }

    Json &messages = request.messages;
    messages.push_back(Json::object(
        {{"role", "system"}, {"content", JsonUtils::toStd(_snapshot._buildSystemPrompt(*_snapshot._systemDataJson()))}}));
    for (const Json &message : _store._messages().messages()) {
        const QString role = JsonUtils::textAt(message, {"role"});
        if (role == QLatin1String("system"))
            continue;
        messages.push_back(Json::object(
            {{"role", JsonUtils::toStd(role)}, {"content", JsonUtils::toStd(JsonUtils::textAt(message, {"content"}))}}));
    }
    request.tools = AssistantAuditTools::_buildToolDefinitions();

    ChatMessageModel &chat = _store._messages();
    const int answerIndex = chat.rowCount();
    _autoCollapsed = false;
    chat.append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
    _setExpanded(answerIndex, true);
    QString answer;
    QString reasoning;
    bool endedInTools = false;

    // The shown message follows the stream piece by piece; after a pass that ended in tools it
    // is set whole once, at the next piece.
    bool shownBehind = false;
    const auto show = [this, &answer, &reasoning, &shownBehind](const QString &contentPiece, const QString &reasoningPiece) {
        if (std::exchange(shownBehind, false))
            _store._updateAssistantMessage(answer, reasoning);
        else
            _store._appendToAssistantMessage(contentPiece, reasoningPiece);
    };
    const auto onContent = [this, &answer, &reasoning, answerIndex, show](const QString &delta) {
        answer += delta;
        if (!delta.isEmpty() && !_autoCollapsed && !reasoning.isEmpty()) {
            _autoCollapsed = true;
            _setExpanded(answerIndex, false);
        }
        show(delta, QString());
    };
    const auto onReasoning = [&reasoning, show](const QString &delta) {
        reasoning += delta;
        show(QString(), delta);
    };

    for (int pass = 0; pass < maxPasses; ++pass) {
        if (pass > 0)
            _setStatus(QStringLiteral("正在分析日志数据..."));
        const StreamResult result = co_await _client._makeStreamRequest(request, onContent, onReasoning);
        if (!self)
            co_return;
        if (result.error) {
            if (!chat.isEmpty() && JsonUtils::textAt(chat.messages().last(), {"role"}) == QLatin1String("assistant"))
                chat.removeLast();
            _finishWith(*result.error);
            co_return;
        }
        if (result.cut) {
            // What was shown stays, with why it ends there; the reasoning shown stays as well.
            answer = markedCut(result.content.value_or(QString()), *result.cut);
            endedInTools = false;
            break;
        }
        if (result.toolCalls.empty()) {
            answer = result.content.value_or(answer);
            if (reasoner && !result.reasoningContent.isEmpty())
                reasoning = result.reasoningContent;
            endedInTools = false;
            break;
        }
        // Each call may be a server request: a pass asking for more than the cap runs none.
        if (result.tooManyToolCalls) {
            answer = toolCallLimitNotice();
            endedInTools = false;
            break;
        }
        endedInTools = true;
        Json turn = Json::object();
        turn["role"] = "assistant";
        turn["content"] = JsonUtils::toStd(result.content.value_or(QString()));
        turn["tool_calls"] = result.toolCalls;
        if (reasoner && !result.reasoningContent.isEmpty())
            turn["reasoning_content"] = JsonUtils::toStd(result.reasoningContent);
        messages.push_back(std::move(turn));
        int callNumber = 0;
        for (const Json &call : result.toolCalls) {
            // Calls past the cap are not run, but each gets its answer: the model learns why and
            // can ask again or answer with what it has.
            QString output = toolCallNotRunResult();
            if (++callNumber <= ToolCallMerger::maxCalls) {
                const Json function = call.value("function", Json::object());
                const QString name = JsonUtils::textAt(function, {"name"});
                _setStatus(name == QLatin1String("search_audit_logs") ? QStringLiteral("正在检索操作日志...")
                                                                      : QStringLiteral("正在获取日志详情..."));
                output = co_await tools->_executeToolCall(name, decodeArguments(JsonUtils::textAt(function, {"arguments"})));
                if (!self)
                    co_return;
            }
            messages.push_back(Json::object({{"role", "tool"},
                                             {"tool_call_id", call.value("id", Json(""))},
                                             {"content", JsonUtils::toStd(output)}}));
        }
        if (!reasoning.isEmpty())
            reasoning += kToolSeparator;
        answer.clear();
        shownBehind = true;
        _autoCollapsed = false;
        if (_store._showReasoning())
            _setExpanded(answerIndex, true);
    }

    // Every pass asked for tools: an empty answer would read as a finished one with nothing in it.
    if (endedInTools)
        answer = passLimitNotice();
    if (!chat.isEmpty() && JsonUtils::textAt(chat.messages().last(), {"role"}) == QLatin1String("assistant")) {
        const QString storedReasoning =
            reasoning.isEmpty() ? JsonUtils::textAt(chat.messages().last(), {"reasoning_content"}) : reasoning;
        chat.updateLast(answer, storedReasoning);
    }
    _setLoading(false);
    _setStatus(QString());
    _store._saveChatHistory();
    emit _store.scrollToBottomRequested(true);
}
