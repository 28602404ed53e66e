#include "assistant/chat_history_store.h"

#include "assistant/assistant_data_snapshot.h"
#include "models/api_error.h"
#include "models/user_info.h"
#include "models/user_settings.h"
#include "repositories/settings_repository.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/earlier_workspace_entries.h"
#include "services/preferences.h"
#include "utils/background_work.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"

#include <QCoroFuture>
#include <QDebug>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace {

QString chatPath(qint64 workspaceId) {
    return QStringLiteral("/api/workspaces/") + QString::number(workspaceId) + QStringLiteral("/chat-history");
}

// An ApiError's message, else the failure's own text.
QString causeText(const std::exception &e) {
    if (const auto *api = dynamic_cast<const ApiError *>(&e))
        return api->message;
    return QString::fromUtf8(e.what());
}

} // namespace

// The PUTs of one workspace's conversation: it outlives the store, so a text saved just before
// the screen closed still reaches the server.
struct ChatHistoryStore::PutChain {
    std::optional<WorkspaceKey> workspace;
    std::shared_ptr<MadeOnce<QString>> waiting; // the newest text not yet sent
    quint64 clearings = 0;
    quint64 saves = 0; // saves started
    quint64 newestSent = 0; // the newest save handed to the PUTs
    int waitingForFile = 0; // saves of a server workspace whose file write has not ended yet
    QFuture<void> ended; // of the last run: finished, or none yet, when no run is under way

    bool running() const { return !ended.isFinished(); }

    static QCoro::Task<> run(std::shared_ptr<PutChain> chain) {
        QPromise<void> ending;
        ending.start();
        chain->ended = ending.future();
        while (chain->waiting) {
            std::shared_ptr<MadeOnce<QString>> made = std::move(chain->waiting);
            chain->waiting.reset();
            const quint64 clearings = chain->clearings;
            try {
                // The body is encoded there too: a long conversation takes tens of milliseconds.
                QByteArray body = co_await runInBackground(std::move(made), [](const std::shared_ptr<MadeOnce<QString>> &m) {
                    Json body = Json::object();
                    body["chat_data"] = JsonUtils::toStd(m->get());
                    return JsonUtils::dumpUtf8(body);
                });
                // Cleared while it was written out: the DELETE must not be undone by it.
                if (chain->clearings != clearings)
                    continue;
                // Signed in to another server since: its workspace of that id is another one.
                if (!ApiService::instance().reachesServerOf(*chain->workspace))
                    throw std::runtime_error("当前服务器已不是该 Workspace 所在的服务器，未同步");
                co_await ApiService::instance().putEncoded(chatPath(chain->workspace->id()), std::move(body));
            } catch (const std::exception &e) {
                printLine(QStringLiteral("⚠ 同步问答记录到服务器失败: ") + failureTextForm(e));
            }
        }
        ending.finish();
    }
};

ChatHistoryStore::ChatHistoryStore(AssistantDataSnapshot *snapshot, QObject *parent)
    : QObject(parent), _snapshot(snapshot), _puts(std::make_shared<PutChain>()) {}

ChatHistoryStore::~ChatHistoryStore() = default;

bool ChatHistoryStore::isSyncing() const { return _puts->running() || _puts->waitingForFile > 0; }

QString ChatHistoryStore::welcomeText() {
    return QStringLiteral("欢迎使用数据分析助手！\n我可以帮您分析当前 Workspace 中的业务数据、操作记录等信息。");
}

QString ChatHistoryStore::historyKey(qint64 userId, const WorkspaceKey &workspace) {
    return QStringLiteral("chat_history_%1_%2").arg(QString::number(userId), workspace.storedForm());
}

QString ChatHistoryStore::showReasoningKey(qint64 userId) { return QStringLiteral("user_%1_show_reasoning").arg(userId); }

void ChatHistoryStore::_setLoadingHistory(bool loading) {
    if (_loadingHistory == loading)
        return;
    _loadingHistory = loading;
    emit loadingHistoryChanged(loading);
}

QCoro::Task<> ChatHistoryStore::initializeAndLoadHistory() {
    QPointer self(this);
    _setOpeningFailure(std::nullopt);
    _historyUnread = true; // until the conversation has been read
    _setLoadingHistory(true);
    try {
        co_await _initialize();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        printLine(QStringLiteral("初始化失败: ") + failureTextForm(e));
        _setOpeningFailure(QStringLiteral("初始化失败: ") + failureMessage(e));
        addSystemMessage();
    }
    if (self)
        _setLoadingHistory(false);
}

QCoro::Task<> ChatHistoryStore::retryOpening() {
    if (_model.rowCount() <= 1)
        _model.reset({});
    co_await initializeAndLoadHistory();
}

void ChatHistoryStore::_setOpeningFailure(std::optional<QString> failure) {
    if (failure == _openingFailure)
        return;
    _openingFailure = std::move(failure);
    emit openingFailureChanged();
}

QCoro::Task<> ChatHistoryStore::_initialize() {
    QPointer self(this);
    const UserInfo user = co_await AuthService::instance().getCurrentUser();
    if (!self)
        co_return;
    _user = user.id;
    const std::optional<Json> workspace = co_await ApiService::instance().getCurrentWorkspace();
    if (!self)
        co_return;
    // Read after the record, which stores a storage type not known before.
    const std::optional<WorkspaceKey> key = ApiService::instance().currentWorkspaceKey();
    if (!key || !workspace) {
        // A current workspace whose record could not be read is a failed read, not a user
        // without a workspace: the screen says so and offers to try again.
        if (ApiService::instance().getWorkspaceId())
            throw ApiError(QStringLiteral("无法读取当前 Workspace 的信息"));
        _historyUnread = false; // no workspace: no conversation is kept anywhere
        addSystemMessage();
        co_return;
    }
    _workspace = key;
    co_await EarlierWorkspaceEntries::adopt(*key);
    if (!self)
        co_return;

    // The server's setting wins over the preference, and the preference keeps it for next time.
    Preferences &prefs = Preferences::instance();
    _reasoning = prefs.getBool(showReasoningKey(user.id)).value_or(true);
    try {
        SettingsRepository settings;
        const UserSettings userSettings = co_await settings.getUserSettings();
        if (!self)
            co_return;
        _reasoning = userSettings.show_reasoning_content;
        prefs.setBool(showReasoningKey(user.id), _reasoning);
    } catch (const std::exception &) {
        // The preference's value stands; the settings record is not printed (it holds the API key).
    }
    if (!self)
        co_return;

    co_await loadChatHistory();
    if (!self)
        co_return;
    if (_snapshot) {
        _snapshot->setWorkspace(_workspace);
        detached(_snapshot->preloadSystemData(), QStringLiteral("⚠ 预加载业务数据失败: "));
    }
}

QCoro::Task<> ChatHistoryStore::loadChatHistory() {
    QPointer self(this);
    if (!_user || !_workspace) {
        addSystemMessage();
        co_return;
    }
    _historyUnread = true;
    try {
        if (!_workspace->isLocal()) {
            co_await loadChatHistoryFromServer();
        } else {
            co_await loadChatHistoryFromLocal();
            _historyUnread = false;
        }
        if (!self)
            co_return;
        QTimer::singleShot(300, this, [this] { emit scrollToBottomRequested(false); });
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // An unreadable conversation is not an empty one: the screen says so and offers to read
        // it again, and clearing it is refused until it has been read.
        printLine(QStringLiteral("加载对话历史失败: ") + failureTextForm(e));
        _setOpeningFailure(QStringLiteral("读取对话记录失败: ") + failureMessage(e));
        addSystemMessage();
    }
}

QCoro::Task<> ChatHistoryStore::loadChatHistoryFromServer() {
    QPointer self(this);
    std::optional<QList<Json>> loaded;
    std::optional<QString> failure;
    bool welcomeOnly = false;
    try {
        if (!ApiService::instance().reachesServerOf(*_workspace))
            throw std::runtime_error("当前服务器已不是该 Workspace 所在的服务器");
        const ApiResponse<Json> response = co_await ApiService::instance().get(chatPath(_workspace->id()));
        if (!response.success || !response.data || response.data->is_null()) {
            // The server's copy counts: a conversation cleared elsewhere stays cleared.
            welcomeOnly = true;
        } else {
            if (!response.data->is_object())
                throw JsonTypeError("问答记录数据不是 JSON 对象");
            const auto it = response.data->find("chat_data");
            if (it != response.data->end() && !it->is_null() && !it->is_string())
                throw JsonTypeError("chat_data 不是文本");
            const QString text = it == response.data->end() || it->is_null() ? QStringLiteral("[]")
                                                                              : JsonUtils::toQString(it->get<std::string>());
            loaded = ChatMessageModel::fromStoredForm(text);
        }
    } catch (const std::exception &e) {
        failure = causeText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        printLine(QStringLiteral("从服务器加载问答记录失败: ") + *failure);
        // This machine's copy stands in; the screen says so.
        _setOpeningFailure(QStringLiteral("从服务器加载问答记录失败: ") + *failure +
                           QStringLiteral("（显示的是本机保存的记录）"));
        co_await loadChatHistoryFromLocal();
        co_return;
    }
    if (welcomeOnly || !loaded || loaded->isEmpty())
        addSystemMessage();
    else
        _model.reset(std::move(*loaded));
    _historyUnread = false;
}

QCoro::Task<> ChatHistoryStore::loadChatHistoryFromLocal() {
    const std::optional<QString> stored = Preferences::instance().getString(historyKey(*_user, *_workspace));
    if (!stored || stored->isEmpty()) {
        addSystemMessage();
        co_return;
    }
    _model.reset(ChatMessageModel::fromStoredForm(*stored));
}

void ChatHistoryStore::saveChatHistory() {
    if (!_user || !_workspace)
        return;
    // A long conversation takes tens of milliseconds to write out: it is written out from a copy,
    // off the window's thread (the preferences' writer, or the PUT's turn, whichever comes first).
    const auto text = std::make_shared<MadeOnce<QString>>(
        [copy = _model.storedCopy()] { return ChatMessageModel::storedFormOf(copy); });
    QFuture<QString> written;
    try {
        Preferences &prefs = Preferences::instance();
        const QString key = historyKey(*_user, *_workspace);
        prefs.setStringMadeBy(key, text);
        written = prefs.written(key);
    } catch (const std::exception &e) {
        printLine(QStringLiteral("保存对话历史失败: ") + failureTextForm(e));
        _saveFailed(failureMessage(e));
        return;
    }
    if (!_workspace->isLocal())
        ++_puts->waitingForFile;
    detached(_afterWritten(this, _puts, *_workspace, std::move(written), text, ++_puts->saves, _puts->clearings),
             QStringLiteral("保存对话历史失败: "));
}

QCoro::Task<> ChatHistoryStore::_afterWritten(QPointer<ChatHistoryStore> self, std::shared_ptr<PutChain> puts,
                                              WorkspaceKey workspace, QFuture<QString> written,
                                              std::shared_ptr<MadeOnce<QString>> text, quint64 save, quint64 clearings) {
    const QString failure = co_await written;
    if (!workspace.isLocal())
        --puts->waitingForFile;
    if (!failure.isEmpty()) {
        printLine(QStringLiteral("保存对话历史失败: ") + failure);
        if (self)
            self->_saveFailed(failure);
        co_return;
    }
    if (self)
        self->_saveFailureTold = false;
    // Cleared since (the DELETE must not be undone), or a newer save already went ahead.
    if (workspace.isLocal() || puts->clearings != clearings || save <= puts->newestSent)
        co_return;
    puts->newestSent = save;
    puts->workspace = workspace;
    puts->waiting = std::move(text); // a text still waiting is replaced by the newer one
    if (!puts->running())
        detached(PutChain::run(puts), QStringLiteral("⚠ 同步问答记录到服务器失败: "));
}

void ChatHistoryStore::_saveFailed(const QString &reason) {
    if (_saveFailureTold)
        return;
    _saveFailureTold = true;
    emit saveFailed(reason);
}

QCoro::Task<> ChatHistoryStore::clearStoredHistory() {
    QPointer self(this);
    if (_historyUnread)
        throw ApiError::raisedByApplication(historyUnreadText());
    if (_user && _workspace) {
        if (!_workspace->isLocal()) {
            // A newer PUT must not bring the conversation back after the DELETE.
            _puts->waiting.reset();
            ++_puts->clearings;
            // A PUT already on its way is let through first: sent side by side, the server may
            // take the DELETE before it, and the conversation would be back. The DELETE goes even
            // if the screen closes meanwhile.
            const WorkspaceKey workspace = *_workspace;
            const std::shared_ptr<PutChain> puts = _puts;
            if (puts->running())
                co_await QFuture<void>(puts->ended);
            std::optional<ApiError> failure;
            try {
                if (!ApiService::instance().reachesServerOf(workspace))
                    throw ApiError::raisedByApplication(
                        QStringLiteral("当前服务器已不是该 Workspace 所在的服务器，未清空服务器上的记录"));
                co_await ApiService::instance().del(chatPath(workspace.id()));
            } catch (const ApiError &e) {
                failure = e;
            } catch (const std::exception &e) {
                failure = ApiError::raisedByApplication(failureTextForm(e));
            }
            if (failure) {
                printLine(QStringLiteral("⚠ 清空服务器问答记录失败: ") + failure->toString());
                // The server may still hold the conversation: nothing here is cleared, and the
                // conversation on screen is sent again, so that both copies stay what it shows.
                if (self)
                    saveChatHistory();
                throw *failure;
            }
            if (!self)
                co_return;
        }
        Preferences::instance().remove(historyKey(*_user, *_workspace));
    }
    _model.reset({});
    addSystemMessage();
}

QString ChatHistoryStore::historyUnreadText() const {
    if (_loadingHistory)
        return QStringLiteral("对话记录正在读取，未清空。请读取完成后再清空。");
    return QStringLiteral("对话记录未能读取，未清空。请点击“重试”重新读取后再清空。");
}

void ChatHistoryStore::addSystemMessage() {
    _model.append(Json::object({{"role", "system"}, {"content", JsonUtils::toStd(welcomeText())}}));
}

void ChatHistoryStore::addUserMessage(const QString &content) {
    _model.append(Json::object({{"role", "user"}, {"content", JsonUtils::toStd(content)}}));
    saveChatHistory();
}

void ChatHistoryStore::addAssistantMessage(const QString &content) {
    _model.append(Json::object({{"role", "assistant"}, {"content", JsonUtils::toStd(content)}}));
    emit answerAdded();
    saveChatHistory();
    emit scrollToBottomRequested(true);
}

void ChatHistoryStore::updateAssistantMessage(const QString &content, const QString &reasoning) {
    if (!_model.lastIsAssistant())
        return;
    _model.updateLast(content, reasoning);
    emit scrollToBottomRequested(false);
}

void ChatHistoryStore::appendToAssistantMessage(const QString &contentPiece, const QString &reasoningPiece) {
    if (!_model.lastIsAssistant())
        return;
    _model.appendToLast(contentPiece, reasoningPiece);
    emit scrollToBottomRequested(false);
}
