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
#include <QStringList>

#include <chrono>

enum class OverwriteVariant {
    import,  // the user's import of an exported file
    restore, // the restore of an automatic backup
};

// What an overwrite did beyond replacing the rows.
struct OverwriteOutcome {
    // What was kept as it stood or mapped (WorkspaceDataCheck::checkAndMap), for the user.
    QStringList notes;
    // The server's answer data, which may hold "counts"; null for a local run.
    Json answer;
};

// The notes for the user after an overwrite: "" for none, else a heading and the notes one a
// line, the first `shown` of them and a count of the rest.
QString overwriteNotesText(const QStringList &notes, qsizetype shown = 10);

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
    // does not pass it, before any statement of the run. References to parties missing from
    // the file are mapped as the check maps them; the notes say so. Any failure inside the run
    // (a row that is not an object, a value of the wrong JSON type, a broken table rule) rolls
    // everything back and reaches the caller as it was raised (JsonTypeError, DatabaseError).
    // A failing audit insert alone is printed and the data is still replaced.
    QCoro::Task<OverwriteOutcome> overwriteLocal(qint64 workspaceId, Json data, OverwriteVariant variant);

    // Sends `document` ({"exportInfo", "data"}, a restore's with "source" last) to the business
    // server once, with `timeout` as its limit, and returns the answer's data, which may hold
    // "counts", with the check's notes. A file that WorkspaceDataCheck refuses is not sent; the
    // document sent is the one the check mapped. Failures otherwise as
    // `WorkspaceRepository::importWorkspaceData`.
    QCoro::Task<OverwriteOutcome> overwriteServer(qint64 workspaceId, Json document,
                                      std::chrono::milliseconds timeout = WorkspaceRepository::defaultImportTimeout);

private:
    Clock _clock;
};
