#pragma once

// Shared pieces of the fake server's record routes: the workspace check, paging, field
// readers and the stored rows of one workspace.

#include "fake_business_server.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace FakeRecords {

using Table = QMap<qint64, FakeJson>;

// The refusal for a caller who sent no workspace or is not one of its members; none when the
// caller may use the workspace in X-Workspace-ID.
std::optional<FakeReply> workspaceRefusal(FakeBusinessServer &server, const FakeBusinessServer::Caller &caller);

// The rows of one collection in the caller's workspace.
Table &table(FakeBusinessServer &server, const QString &collection, qint64 workspaceId);
bool exists(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, qint64 id);

// {"items", "total", "page", "page_size", "total_pages"} of the rows in their given order,
// from the request's "page" and "page_size"; none when these are not positive numbers.
std::optional<FakeJson> page(const QList<FakeJson> &rows, const FakeRequest &request);

// Field readers: none when the key is absent, null or of another type.
std::optional<qint64> integer(const FakeJson &object, const char *key);
std::optional<double> number(const FakeJson &object, const char *key);
std::optional<QString> text(const FakeJson &object, const char *key);

FakeJson idOrNull(std::optional<qint64> id);
std::string stdText(const QString &text);

// noun + "不存在或无权限访问", 404 NOT_FOUND.
FakeReply notFound(const QString &noun);
// 400 with the message and "VALIDATION_ERROR".
FakeReply invalid(const QString &message);

} // namespace FakeRecords
