#pragma once

// The overwriting import: every business record of a workspace is replaced by a workspace
// data file's rows. Nothing is merged. The data management screen's import and the restore of
// an automatic backup both come here; they differ only in the words of the audit entry and in
// one detail of reference mapping (`OverwriteVariant`).
//
// A server workspace sends the whole document to the business server, which does the work. A
// local workspace is overwritten here, as one database job and one transaction: counts,
// deletes, inserts under new ids and the "COVER" audit entry all commit together or not at
// all, and no other job's statement can run in between.
//
// Neither path writes the marker preference of the user's own cover (SelfCoverMarker): the
// caller writes it once it knows the overwrite succeeded.

#include "repositories/workspace_repository.h"
#include "utils/json_utils.h"

#include <QCoroTask>

#include <chrono>

enum class OverwriteVariant {
    import,  // the user's import of an exported file
    restore, // the restore of an automatic backup
};

class WorkspaceOverwriteService {
public:
    // `clock` gives the creation and update times of the inserted rows.
    explicit WorkspaceOverwriteService(Clock clock = systemClock());

    // Replaces the nine tables of the local workspace `workspaceId` (every user's rows) with
    // the tables of `data`, the file's "data" object; the file's header is not consulted. A
    // table that is absent or null counts as empty.
    //
    // Fails with ApiError "未登录" when no user name is stored and "用户不存在" when the local
    // users table does not know it, and with the refusal of WorkspaceDataCheck when the file
    // does not pass it, before any statement of the run. Any failure inside the run
    // (a row that is not an object, a value of the wrong JSON type, a broken table rule) rolls
    // everything back and reaches the caller as it was raised (JsonTypeError, DatabaseError).
    // A failing audit insert alone is printed and the data is still replaced.
    QCoro::Task<> overwriteLocal(qint64 workspaceId, Json data, OverwriteVariant variant);

    // Sends `document` ({"exportInfo", "data"}, a restore's with "source" last) to the business
    // server once, with `timeout` as its limit, and returns the answer's data, which may hold
    // "counts". A file that WorkspaceDataCheck refuses is not sent. Failures otherwise as
    // `WorkspaceRepository::importWorkspaceData`.
    QCoro::Task<Json> overwriteServer(qint64 workspaceId, Json document,
                                      std::chrono::milliseconds timeout = WorkspaceRepository::defaultImportTimeout);

private:
    Clock _clock;
};
