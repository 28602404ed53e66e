/*
 * Gates record requests by workspace, cuts lists into pages and writes audit entries. A handler
 * wrapped by inWorkspace runs once workspaceOf finds the caller to be a member; otherwise the
 * refusal is the reply. Audit entries live in the same FakeState records as business rows, under
 * "audit_logs".
 */
#include "fake_record_support.h"

#include <cmath>

namespace FakeRecords {

// Check refusal before using workspaceId: a non-member's refusal still carries the requested id.
WorkspaceAccess workspaceOf(const FakeState &state, const FakeBusinessServer::Caller &caller) {
    WorkspaceAccess access;
    if (!caller.workspaceId) {
        access.refusal = FakeReply::error(400, QStringLiteral("缺少 Workspace ID"), QStringLiteral("WORKSPACE_REQUIRED"));
        return access;
    }
    access.workspaceId = *caller.workspaceId;
    if (!state.isMember(access.workspaceId, caller.userId))
        access.refusal = FakeReply::error(403, QStringLiteral("无权访问该 Workspace"), QStringLiteral("FORBIDDEN"));
    return access;
}

FakeBusinessServer::Handler inWorkspace(FakeBusinessServer &server, WorkspaceHandler handler) {
    // The server is captured by reference and must outlive the handler; membership is looked up
    // anew on each request.
    return [&server, handler](const FakeRequest &r, const QRegularExpressionMatch &m, const FakeBusinessServer::Caller &caller) {
        const WorkspaceAccess access = workspaceOf(server.state(), caller);
        return access.refusal ? *access.refusal : handler(r, m, caller, access.workspaceId);
    };
}

namespace {
int positiveParam(const FakeRequest &r, const char *key, int fallback) {
    bool ok = false;
    // Text that is empty, not a number or too large for int fails here and gets the fallback, as
    // do zero and negatives.
    const int value = r.queryValue(QString::fromLatin1(key)).toInt(&ok, 10);
    return ok && value > 0 ? value : fallback;
}
} // namespace

FakeJson pageOf(const QList<FakeJson> &list, const FakeRequest &r, const char *itemsKey, int defaultPageSize) {
    const int page = positiveParam(r, "page", 1);
    const int pageSize = positiveParam(r, "page_size", defaultPageSize);
    FakeJson items = FakeJson::array();
    // With 45 rows, page 3 and size 20, copying starts at index 40 and yields 5 items; a page past
    // the end yields none.
    for (qsizetype i = qsizetype(page - 1) * pageSize; i < list.size() && items.size() < size_t(pageSize); ++i)
        items.push_back(list[i]);
    FakeJson data = FakeJson::object();
    data[itemsKey] = items;
    data["total"] = list.size();
    data["page"] = page;
    data["page_size"] = pageSize;
    // 45 / 20 = 2.25 rounds up to 3 pages; an empty list has 0.
    data["total_pages"] = int(std::ceil(double(list.size()) / pageSize));
    return data;
}

QString auditTime() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

qint64 logChange(FakeState &state, qint64 workspaceId, const FakeBusinessServer::Caller &caller, const char *operation,
                 const char *entityType, qint64 entityId, const QString &entityName, const FakeJson &oldData,
                 const FakeJson &newData) {
    // Drawn from the counter that business records use, so the two never share an id.
    const qint64 id = state.nextRecordId++;
    FakeJson entry = FakeJson::object();
    entry["id"] = id;
    entry["user_id"] = caller.userId;
    entry["username"] = caller.username.toStdString();
    entry["operation_type"] = operation;
    entry["entity_type"] = entityType;
    entry["entity_id"] = entityId;
    entry["entity_name"] = entityName.toStdString();
    entry["old_data"] = oldData;
    entry["new_data"] = newData;
    entry["operation_time"] = auditTime().toStdString();
    state.records["audit_logs"][workspaceId].insert(id, entry);
    return id;
}

} // namespace FakeRecords
