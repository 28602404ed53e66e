#pragma once

// Shared pieces of the fake server's record routes: the workspace check, the routes of a kind
// of record, paging, field readers, the stored rows of one workspace, and the audit log the
// server keeps of its changes (records["audit_logs"][workspace][id]).

#include "fake_business_server.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

namespace FakeRecords {

using Table = QMap<qint64, FakeJson>;
using Caller = FakeBusinessServer::Caller;
using Match = FakeBusinessServer::Match;

// The refusal for a caller who sent no workspace or is not one of its members; none when the
// caller may use the workspace in X-Workspace-ID.
std::optional<FakeReply> workspaceRefusal(const FakeState &state, const Caller &caller);

// What a role may do to records: a viewer only reads, an editor creates and changes but
// deletes nothing, owners and admins do all three. The refusal (403 PERMISSION_DENIED) of a
// member whose role does not allow the write; none when it does.
enum class RecordWrite { CreateOrUpdate, Delete };
std::optional<FakeReply> roleRefusal(FakeState &state, const Caller &caller, RecordWrite write);

// A route handler that runs only for a member of the request's workspace, and gets its id.
using WorkspaceHandler = std::function<FakeReply(const FakeRequest &, const Match &, const Caller &, qint64 workspaceId)>;
FakeBusinessServer::Handler inWorkspace(FakeBusinessServer &server, WorkspaceHandler handler);

// The four routes of a kind of record: GET and POST /api/<collection>, PUT and DELETE
// /api/<collection>/<id> (the id is the match's first capture). Each runs for members of the
// request's workspace only, and the writes for the roles that may make them.
struct RecordRoutes {
    WorkspaceHandler list, create, update, remove;
};
void registerRecordRoutes(FakeBusinessServer &server, const QString &collection, const RecordRoutes &routes);

// The same four routes for a kind described by a table entry (`Kind`, with its `collection` and
// the `noun` of its records), whose handlers are plain functions that also get the server and
// the kind. Update and delete get the route's record among the workspace's rows; a missing
// one is answered with noun + "不存在或无权限访问".
template <typename Kind>
using KindHandler = FakeReply (*)(FakeBusinessServer &, const Kind &, const FakeRequest &, const Caller &, qint64 workspaceId);
template <typename Kind>
using KindRecordHandler = FakeReply (*)(FakeBusinessServer &, const Kind &, const FakeRequest &, const Caller &,
                                        qint64 workspaceId, QMap<qint64, FakeJson> &rows, qint64 id);
template <typename Kind>
void registerKindRoutes(FakeBusinessServer &server, const Kind &kind, KindHandler<Kind> list, KindHandler<Kind> create,
                        KindRecordHandler<Kind> update, KindRecordHandler<Kind> remove);

// A handler of the route's record (the id is the match's first capture) among the
// workspace's rows of `collection`; `missing` answers when it has no record of that id.
using OneRecordHandler =
    std::function<FakeReply(const FakeRequest &, const Caller &, qint64 workspaceId, QMap<qint64, FakeJson> &rows, qint64 id)>;
WorkspaceHandler onRecord(FakeBusinessServer &server, const QString &collection, const FakeReply &missing,
                          OneRecordHandler handler);

// The rows of one collection in the caller's workspace.
Table &table(FakeBusinessServer &server, const QString &collection, qint64 workspaceId);
bool exists(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, qint64 id);

// How a list reads the request's "page" and "page_size". A value that is sent and is not a
// positive whole number refuses the request (400 "分页参数无效"), and so does a missing one
// without a default page size; with one, page 1 and that size stand in for missing values.
struct Paging {
    const char *itemsKey = "items";
    std::optional<qint64> defaultPageSize;
};
// One page of `rows` in their given order: {itemsKey, "total", "page", "page_size",
// "total_pages"}, or the refusal of the paging. Lists hold their rows by reference and only the
// page is copied: a test's list of ten thousand records is asked for page by page.
FakeReply pageReply(const QList<const FakeJson *> &rows, const FakeRequest &request, const Paging &paging = {});
// The records of `records` that `keep` accepts (all without one), newest first: by the text
// under `dateKey` (the record's "created_at" when it has none), then by descending id.
QList<const FakeJson *> newestFirst(const Table &records, const char *dateKey,
                                    const std::function<bool(const FakeJson &)> &keep = {});
// The records by descending id.
QList<const FakeJson *> highestIdFirst(const Table &records);

// Field readers: none when the key is absent, null or of another type.
std::optional<qint64> integer(const FakeJson &object, const char *key);
std::optional<double> number(const FakeJson &object, const char *key);
std::optional<QString> text(const FakeJson &object, const char *key);

// The text under `key` when it holds more than blanks; none otherwise.
std::optional<QString> filledText(const FakeJson &object, const char *key);
// The largest magnitude of a number the books hold (a quantity, stock, price or amount).
constexpr double kLargestNumber = 1e12;
// The refusal (400 VALIDATION_ERROR) of a number under `key` beyond kLargestNumber; none for
// any other value.
std::optional<FakeReply> beyondTheBooks(const FakeJson &body, const char *key);
// That refusal, for a value under `key` that a write would take past kLargestNumber.
FakeReply beyondTheBooksRefusal(const char *key);
// The refusal (400 VALIDATION_ERROR) of a body that holds something else than a number under
// one of `numbers`, a number beyond kLargestNumber there, or something else than a
// "yyyy-MM-dd" date (a time may follow) under one of `dates`; absent and null values pass. The
// server reads "1" as no number and "2024" as no date.
std::optional<FakeReply> badFieldTypes(const FakeJson &body, std::initializer_list<const char *> numbers,
                                       std::initializer_list<const char *> dates = {});

FakeJson idOrNull(std::optional<qint64> id);
std::string stdText(const QString &text);

// noun + "不存在或无权限访问", 404 NOT_FOUND.
FakeReply notFound(const QString &noun);
// 400 with the message and "VALIDATION_ERROR".
FakeReply invalid(const QString &message);

// Appends the audit-log entry of one change as the server writes it: "userId", the old and new
// data with their change map (when both are given), and the caller's "ip_address" and
// "device_info". Returns its id.
qint64 logChange(FakeState &state, qint64 workspaceId, const Caller &caller, const char *operation, const char *entityType,
                 qint64 entityId, const QString &entityName, const FakeJson &oldData, const FakeJson &newData,
                 const QString &note = {});
// A record as the audit log holds it: its fields without the time columns.
FakeJson auditData(const FakeJson &record);
// "5.0", "5.5": the shortest text that reads back, with ".0" for whole numbers.
QString realText(double v);
// The name of a party of the workspace by its id, or `unknown` when the id names none.
QString partyName(FakeBusinessServer &server, const QString &collection, qint64 workspaceId, std::optional<qint64> id,
                  const QString &unknown);

// "YYYY-MM-DD HH:MM:SS", the time form of audit-log entries.
QString auditTime();

template <typename Kind>
void registerKindRoutes(FakeBusinessServer &server, const Kind &kind, KindHandler<Kind> list, KindHandler<Kind> create,
                        KindRecordHandler<Kind> update, KindRecordHandler<Kind> remove) {
    const auto whole = [&server, &kind](KindHandler<Kind> handler) -> WorkspaceHandler {
        return [&server, &kind, handler](const FakeRequest &r, const Match &, const Caller &caller, qint64 ws) {
            return handler(server, kind, r, caller, ws);
        };
    };
    const auto one = [&server, &kind](KindRecordHandler<Kind> handler) {
        return onRecord(server, kind.collection, notFound(kind.noun),
                        [&server, &kind, handler](const FakeRequest &r, const Caller &caller, qint64 ws, Table &rows, qint64 id) {
                            return handler(server, kind, r, caller, ws, rows, id);
                        });
    };
    registerRecordRoutes(server, kind.collection, {whole(list), whole(create), one(update), one(remove)});
}

} // namespace FakeRecords
