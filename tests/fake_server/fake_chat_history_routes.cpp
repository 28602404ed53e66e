// The data assistant's conversation as the server keeps it: one "chat_data" text per workspace
// and member, read, replaced and removed by that member only.
#include "fake_business_server.h"

namespace {

using Caller = FakeBusinessServer::Caller;
using Match = FakeBusinessServer::Match;

// The workspace of the path, for its members; anyone else learns nothing of it.
template <typename Handler>
FakeBusinessServer::Handler forMember(FakeBusinessServer &server, Handler handler) {
    return [&server, handler](const FakeRequest &r, const Match &m, const Caller &c) {
        const qint64 workspaceId = m.captured(1).toLongLong();
        if (!server.state().isMember(workspaceId, c.userId))
            return FakeReply::error(404, QStringLiteral("Workspace 不存在"), QStringLiteral("NOT_FOUND"));
        return handler(r, server.state().chatHistories[workspaceId], c.userId);
    };
}

} // namespace

void registerChatHistoryRoutes(FakeBusinessServer &server) {
    const QString path = QStringLiteral("/api/workspaces/(\\d+)/chat-history");
    using Histories = QMap<qint64, QString>;

    // No stored conversation reads as "[]".
    server.route("GET", path, forMember(server, [](const FakeRequest &, Histories &histories, qint64 userId) {
                     FakeJson data = FakeJson::object();
                     data["chat_data"] = histories.value(userId, QStringLiteral("[]")).toStdString();
                     return FakeReply::ok(data);
                 }));
    server.route("PUT", path, forMember(server, [](const FakeRequest &r, Histories &histories, qint64 userId) {
                     const FakeJson body = r.json();
                     if (!body.is_object() || !body.contains("chat_data") || !body["chat_data"].is_string())
                         return FakeReply::error(400, QStringLiteral("chat_data 必须是字符串"), QStringLiteral("VALIDATION_ERROR"));
                     histories[userId] = QString::fromStdString(body["chat_data"].get<std::string>());
                     return FakeReply::ok(FakeJson(), QStringLiteral("保存成功"));
                 }));
    server.route("DELETE", path, forMember(server, [](const FakeRequest &, Histories &histories, qint64 userId) {
                     histories.remove(userId);
                     return FakeReply::ok(FakeJson(), QStringLiteral("删除成功"));
                 }));
}
