#include "assistant/assistant_question_flow.h"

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

// A failure of one step of a question outside its chat request, named by that step: the user
// reads which server could not be read and why, never a guess at the chat server or its key.
class QuestionStepFailure : public std::runtime_error {
public:
    QuestionStepFailure(const QString &step, const std::exception &cause)
        : std::runtime_error(std::string()), text(step + failureTextForm(cause)) {}
    QString text;
};

// Runs one step, its failure named by `step`.
template <typename T>
QCoro::Task<T> questionStep(QCoro::Task<T> task, QString step) {
    try {
        co_return co_await std::move(task);
    } catch (const std::exception &e) {
        throw QuestionStepFailure(step, e);
    }
}

// The detail after "抱歉，发生了错误: ": the named step and its cause, or the failure's own text.
QString failureDetail(const std::exception &e) {
    if (const auto *step = dynamic_cast<const QuestionStepFailure *>(&e))
        return step->text;
    return failureTextForm(e);
}

// An answer cut before its end is the part that came, then the notice of its cut on a paragraph
// of its own. This is what follows the part: a part cut inside a code block would swallow the
// notice, so the block is closed first. None for a part with nothing in it: the notice replaces it.
std::optional<QString> cutSuffix(const QString &partial, const QString &reason) {
    if (partial.trimmed().isEmpty())
        return std::nullopt;
    const QString closing = partial.count(QLatin1String("```")) % 2 == 1 ? QStringLiteral("\n```") : QString();
    return closing + QStringLiteral("\n\n") + AssistantQuestionFlow::cutNotice(reason);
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
    _store.addAssistantMessage(text);
}

QCoro::Task<> AssistantQuestionFlow::sendQuestion(QString input) {
    const QString question = input.trimmed();
    if (question.isEmpty() || _loading)
        co_return;
    QPointer self(this);
    _store.addUserMessage(question);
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
    ChatMessageModel &messages = _store.messageModel();
    if (messages.lastIsAssistant() && !messages.hasText(messages.rowCount() - 1, "content"))
        messages.removeLast();
    _finishWith(QStringLiteral("抱歉，发生了错误: ") + *failure);
}

QCoro::Task<> AssistantQuestionFlow::_answer() {
    QPointer self(this);
    // Kept alive by this question while a tool call runs, whoever else lets go of it.
    const std::shared_ptr<AssistantAuditTools> tools = _tools;

    co_await questionStep(AuthService::instance().getCurrentUser(), QStringLiteral("无法从业务服务器读取登录信息："));
    if (!self)
        co_return;
    SettingsRepository settingsRepository;
    const UserSettings settings =
        co_await questionStep(settingsRepository.getUserSettings(), QStringLiteral("无法从业务服务器读取模型设置（API Key 等）："));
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

    if (!_snapshot.systemDataJson()) {
        _setStatus(QStringLiteral("正在加载业务数据..."));
        co_await _snapshot.preloadSystemData();
        if (!self)
            co_return;
        if (!_snapshot.systemDataJson()) {
            // Why the workspace's data could not be read, the server's own words included.
            const std::optional<QString> &why = _snapshot.lastFailure();
            _finishWith(QStringLiteral("加载业务数据失败，请稍后重试。") + (why ? QStringLiteral("\n") + *why : QString()));
            co_return;
        }
    }

    Json &messages = request.messages;
    messages.push_back(Json::object(
        {{"role", "system"}, {"content", JsonUtils::toStd(_snapshot.buildSystemPrompt(*_snapshot.systemDataJson()))}}));
    for (const Json &message : _store.messageModel().messages()) {
        const QString role = JsonUtils::textAt(message, {"role"});
        if (role == QLatin1String("system"))
            continue;
        messages.push_back(Json::object(
            {{"role", JsonUtils::toStd(role)}, {"content", JsonUtils::toStd(JsonUtils::textAt(message, {"content"}))}}));
    }
    request.tools = AssistantAuditTools::buildToolDefinitions();

    ChatMessageModel &chat = _store.messageModel();
    const int answerIndex = chat.rowCount();
    _autoCollapsed = false;
    chat.append(Json::object({{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
    _setExpanded(answerIndex, true);
    // How the shown message ends: as it stands (it shows the answer already), with `answer`
    // added (a cut answer's notice), or replaced by `answer`. A long answer is copied again only
    // where the shown one is not it.
    enum class Ending { asShown, added, replaced };
    Ending ending = Ending::replaced;
    QString answer;
    // The reasoner keeps the last pass's reasoning alone, where the passes before it were shown.
    bool reasoningReplaced = false;
    // The reasoning of the passes before this one, each followed by the separator; the pass's
    // own is the result's. The texts a pass streams are kept by the conversation's model alone:
    // a second copy grown piece by piece here would cost a copy of all of it as it grows.
    QString earlier;
    QString reasoning;
    bool passReasoned = false;
    bool endedInTools = false;
    const auto withEarlier = [&earlier](const QString &reasoningOfPass) {
        return earlier.isEmpty() ? reasoningOfPass : earlier + reasoningOfPass;
    };

    // The shown message follows the stream piece by piece; after a pass that ended in tools it
    // is set whole once, at the next piece.
    bool shownBehind = false;
    const auto show = [this, &earlier, &shownBehind](const QString &contentPiece, const QString &reasoningPiece) {
        if (std::exchange(shownBehind, false))
            _store.updateAssistantMessage(contentPiece, earlier + reasoningPiece);
        else
            _store.appendToAssistantMessage(contentPiece, reasoningPiece);
    };
    const auto onContent = [this, &earlier, &passReasoned, answerIndex, show](const QString &delta) {
        if (!delta.isEmpty() && !_autoCollapsed && (passReasoned || !earlier.isEmpty())) {
            _autoCollapsed = true;
            _setExpanded(answerIndex, false);
        }
        show(delta, QString());
    };
    const auto onReasoning = [&passReasoned, show](const QString &delta) {
        passReasoned = passReasoned || !delta.isEmpty();
        show(QString(), delta);
    };

    for (int pass = 0; pass < maxPasses; ++pass) {
        if (pass > 0)
            _setStatus(QStringLiteral("正在分析日志数据..."));
        passReasoned = false;
        const StreamResult result = co_await _client.makeStreamRequest(request, onContent, onReasoning);
        if (!self)
            co_return;
        reasoning = withEarlier(result.reasoningContent);
        if (result.error) {
            if (chat.lastIsAssistant())
                chat.removeLast();
            _finishWith(*result.error);
            co_return;
        }
        if (result.cut) {
            // What was shown stays, with why it ends there; the reasoning shown stays as well.
            // Only what follows the part is added to the message shown (the notice alone after a
            // part with nothing in it), so that a long reasoning shown beside it stays as it is.
            const QString partial = result.content.value_or(QString());
            const std::optional<QString> suffix = cutSuffix(partial, *result.cut);
            answer = suffix ? *suffix : cutNotice(*result.cut);
            ending = !shownBehind && (suffix || partial.isEmpty()) ? Ending::added : Ending::replaced;
            if (ending == Ending::replaced && suffix)
                answer = partial + *suffix;
            endedInTools = false;
            break;
        }
        if (result.toolCalls.empty()) {
            // Every piece of the answer was shown, unless none came since a tool pass.
            answer = result.content.value_or(QString());
            ending = shownBehind ? Ending::replaced : Ending::asShown;
            if (reasoner && !result.reasoningContent.isEmpty()) {
                reasoning = result.reasoningContent;
                reasoningReplaced = !earlier.isEmpty();
            }
            endedInTools = false;
            break;
        }
        // Each call may be a server request: a pass asking for more than the cap runs none.
        if (result.tooManyToolCalls) {
            answer = toolCallLimitNotice();
            ending = Ending::replaced;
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
                output = co_await tools->executeToolCall(name, decodeArguments(JsonUtils::textAt(function, {"arguments"})));
                if (!self)
                    co_return;
            }
            messages.push_back(Json::object({{"role", "tool"},
                                             {"tool_call_id", call.value("id", Json(""))},
                                             {"content", JsonUtils::toStd(output)}}));
        }
        earlier = reasoning.isEmpty() ? reasoning : reasoning + kToolSeparator;
        answer.clear();
        shownBehind = true;
        _autoCollapsed = false;
        if (_store.showReasoning())
            _setExpanded(answerIndex, true);
    }

    // Every pass asked for tools: an empty answer would read as a finished one with nothing in it.
    if (endedInTools) {
        answer = passLimitNotice();
        ending = Ending::replaced;
    }
    if (chat.lastIsAssistant()) {
        if (ending == Ending::replaced) {
            const QModelIndex last = chat.index(chat.rowCount() - 1);
            const QString storedReasoning =
                reasoning.isEmpty() ? chat.data(last, ChatMessageModel::ReasoningContentRole).toString() : reasoning;
            chat.updateLast(answer, storedReasoning);
        } else {
            if (ending == Ending::added)
                _store.appendToAssistantMessage(answer, QString());
            if (reasoningReplaced)
                chat.updateLastReasoning(reasoning);
        }
    }
    _setLoading(false);
    _setStatus(QString());
    _store.saveChatHistory();
    emit _store.scrollToBottomRequested(true);
}
