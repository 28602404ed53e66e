#pragma once

// Restoring a backup file into the current workspace: whether the file may go there, and the
// overwrite itself. The service's restore entries (AutoBackupService::restoreBackup,
// restoreRefusal, restoreOwner) come here; the user, the workspace and the files' headers are
// read through the service, as for its list.
//
// Whether a file belongs to the current workspace is decided in one place (`_decide`) for the
// question before a restore, the check just before it and the restore itself, so that no way
// into a restore skips it: a file of another workspace is refused with a text naming both, and
// an undecided file (an earlier version's that may be this workspace's or another's) goes on
// only with the user's answer.

#include "backup/backup_file_rules.h"
#include "utils/json_utils.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

class AutoBackupService;

class BackupRestore {
public:
    // Whose a file is, asked before a restore (the user confirms an undecided file first).
    struct Owner {
        BackupFileRules::Ownership ownership = BackupFileRules::Ownership::other;
        // For an undecided file, the question (naming the file's workspace, user and time); for
        // another's, the refusal.
        QString text;
    };
    // Whether the user has answered `owner`'s question that an undecided file is the current
    // workspace's.
    enum class OwnerAnswer { notAsked, confirmed };

    // What a restore did: overwritten with its notes (what was kept as it stood or mapped,
    // WorkspaceDataCheck), or refused with the reason the user reads ("第 3 条销售记录的数量
    // 必须大于0", a server's refusal, "该备份属于 Workspace…").
    struct Outcome {
        bool restored = false;
        QString reason; // why not, when not restored
        // The server may have applied it: `reason` says so, and it is no failure.
        bool outcomeUnknown = false;
        QStringList notes;
    };

    // Overwrites the current workspace with the file's data; the caller holds the service's run
    // guard. Refuses a file that `refusal` refuses, one `owner` finds another's, an undecided one
    // unless the user `confirmed` it, and any file the overwrite refuses, with the reason; the
    // console gets the same line.
    static QCoro::Task<Outcome> restore(AutoBackupService &service, QString path, OwnerAnswer answer);
    // Why the file may not be restored into the current workspace, for the user; none when it may.
    static QCoro::Task<std::optional<QString>> refusal(AutoBackupService &service, QString path);
    // Whose the file is for the current workspace, for the question before a restore.
    static QCoro::Task<Owner> owner(AutoBackupService &service, QString path);

private:
    // How far a decision goes. The check just before a restore applies the rules to the header
    // alone and reads nothing more; the question before it asks whose the file is, which reads
    // the user's workspace list for an earlier version's file and refuses what the rules refuse
    // with the same text; the restore does both.
    enum class Steps { rules, owner, rulesAndOwner };
    struct Decision {
        // `other` with the refusal, `undecided` with the question, or `own`.
        Owner owner;
        // The user and workspace the file was checked against; none when there were none to
        // check it against.
        std::optional<BackupFileRules::Context> context;
    };
    static QCoro::Task<Decision> _decide(AutoBackupService &service, QString path, Steps steps);
    static QCoro::Task<Owner> _ownerOf(AutoBackupService &service, QString path, BackupFileRules::Context context,
                                       std::optional<Json> header);
};
