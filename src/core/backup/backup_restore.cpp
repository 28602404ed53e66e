/*
 * Decides whether a backup file may overwrite the current workspace, and carries the overwrite
 * out. The service's entries hand over to `BackupRestore`, where the questions asked beforehand
 * and the restore itself share `_decide`, each with the steps it needs. `restore` decides anew,
 * then reads the whole file, builds the document and passes it to the overwrite for a server or a
 * local workspace. A refusal is an outcome with a reason, and failures thrown on the way are
 * turned into one as well.
 */
#include "backup/backup_restore.h"

#include "backup/auto_backup_service.h"
#include "backup/backup_schedule.h"
#include "backup/workspace_overwrite_service.h"
#include "constants/app_version.h"
#include "files/outside_file.h"
#include "models/api_error.h"
#include "utils/background_work.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"

#include <QFileInfo>

namespace {

// The whole file, read as any file from outside: a folder, a pipe or a huge file placed in the
// backup folder is refused with its words, never waited on or read whole.
Json rootOfRestoredFile(const QString &path) { return JsonUtils::parse(OutsideFile::read(path)); }

// The refusal of a restore, printed (after `consolePrefix`) as it is handed back.
BackupRestore::Outcome refusedRestore(const QString &reason, const QString &consolePrefix = QStringLiteral("恢复备份失败：")) {
    printLine(consolePrefix + reason);
    BackupRestore::Outcome outcome;
    outcome.reason = reason;
    return outcome;
}

// Why a file the rules find to be another workspace's may not be restored here.
QString otherWorkspaceText(const std::optional<Json> &header, const BackupFileRules::Context &context) {
    // `context` has to be the one the ownership was judged with, workspace list included: without
    // the list an earlier version's file may count as allowed, and the general words below would
    // replace the precise ones.
    return BackupFileRules::restoreRefusal(header, context)
        .value_or(QStringLiteral("该备份不属于当前 Workspace「%1」")
                      .arg(WorkspaceKey::describe(context.workspaceName, context.workspace)));
}

} // namespace

// ---- The service's entries ----

QCoro::Task<AutoBackupService::RestoreOutcome> AutoBackupService::restoreBackup(QString path, OwnerAnswer answer) {
    // No backup run reads the workspace while it is overwritten, nor starts meanwhile.
    RunGuard guard = co_await holdRunGuard();
    // Awaited here rather than handed back, so that this frame, and the guard in it, last until
    // the restore has ended.
    co_return co_await BackupRestore::restore(*this, path, answer);
}

QCoro::Task<std::optional<QString>> AutoBackupService::restoreRefusal(QString path) {
    // Takes no run guard, and its answer holds for this moment only; `restore` does not rely on
    // it.
    return BackupRestore::refusal(*this, path);
}

QCoro::Task<AutoBackupService::RestoreOwner> AutoBackupService::restoreOwner(QString path) {
    return BackupRestore::owner(*this, path);
}

// ---- Whose the file is ----

QCoro::Task<std::optional<QString>> BackupRestore::refusal(AutoBackupService &service, QString path) {
    // No refusal does not mean that the file is this workspace's: an undecided file and one
    // without a readable header pass here too. `owner` tells the undecided ones apart.
    const Decision decision = co_await _decide(service, path, Steps::rules);
    if (decision.owner.ownership == BackupFileRules::Ownership::other)
        co_return std::optional<QString>(decision.owner.text);
    co_return std::nullopt;
}

QCoro::Task<BackupRestore::Owner> BackupRestore::owner(AutoBackupService &service, QString path) {
    co_return (co_await _decide(service, path, Steps::owner)).owner;
}

// `rules` judges by the header and the current context alone, `owner` skips that check and goes to
// `_ownerOf`, and `rulesAndOwner` does both, the cheaper check first. A decision without a context
// is always `other`, which `restore` counts on.
QCoro::Task<BackupRestore::Decision> BackupRestore::_decide(AutoBackupService &service, QString path, Steps steps) {
    using BackupFileRules::Ownership;
    using Missing = AutoBackupService::Missing;
    const AutoBackupService::CurrentContext current = co_await service._currentContext();
    if (current.missing == Missing::user || current.missing == Missing::workspace)
        co_return Decision{Owner{Ownership::other, QStringLiteral("未登录或未选择 Workspace，无法恢复备份")}, std::nullopt};
    if (current.missing == Missing::record)
        co_return Decision{Owner{Ownership::other, current.recordProblem + QStringLiteral("，无法恢复备份")}, std::nullopt};
    const BackupFileRules::Context &context = *current.context;
    const std::optional<Json> header = co_await service._parseBackupInfo(path);
    if (steps != Steps::owner) {
        if (const std::optional<QString> refusal = BackupFileRules::restoreRefusal(header, context))
            co_return Decision{Owner{Ownership::other, *refusal}, context};
        // `own` stands for "not refused" here; whose the file is has not been looked into.
        if (steps == Steps::rules)
            co_return Decision{Owner{Ownership::own, QString()}, context};
    }
    co_return Decision{co_await _ownerOf(service, path, context, header), context};
}

// `context` is a copy, so what reading the workspace list changes in it does not reach the
// decision's context.
QCoro::Task<BackupRestore::Owner> BackupRestore::_ownerOf(AutoBackupService &service, QString path,
                                                          BackupFileRules::Context context, std::optional<Json> header) {
    using BackupFileRules::Ownership;
    // A file without a readable header is the restore's own concern (it says what is wrong).
    if (!header)
        co_return Owner{Ownership::own, QString()};
    std::optional<QString> unread;
    // The list matters to the old format alone; other headers are judged without it. It can turn a
    // file the rules let pass into another's: with a local 甲店 and a server 云店 both of id 7, and 甲店
    // current, an old file of id 7 named 云店 ties with the server one only.
    if (BackupFileRules::isOldFormat(*header))
        unread = co_await service._readKnownWorkspaces(context);
    const Ownership ownership = BackupFileRules::ownership(header, QFileInfo(path).fileName(), context);
    const QString here = WorkspaceKey::describe(context.workspaceName, context.workspace);
    switch (ownership) {
    case Ownership::own:
        co_return Owner{ownership, QString()};
    case Ownership::other:
        co_return Owner{ownership, otherWorkspaceText(header, context)};
    case Ownership::undecided:
        break;
    }
    // Undecided has two causes, and the id tells them apart: an old header has one, while a header
    // with a storage type but no id names only a kind of workspace. Null counts as absent, as in
    // the rules.
    const bool withId = header->contains("workspaceId") && !header->at("workspaceId").is_null();
    QStringList lines{withId ? QStringLiteral("该备份由旧版本创建，没有记录它来自哪个服务器，也没有记录它属于本地还是云端 Workspace，"
                                              "编号和用户相同的其他 Workspace 也可能写出这样的备份。")
                             : QStringLiteral("该备份没有记录它所属 Workspace 的编号，名称相同的其他 Workspace 也可能写出这样的备份。"),
                      withId ? QStringLiteral("备份中的 Workspace：「%1」（编号 %2）")
                                   .arg(BackupFileRules::describeHeader(*header), JsonUtils::textForm(header->at("workspaceId")))
                             : QStringLiteral("备份中的 Workspace：「%1」（未记录编号）").arg(BackupFileRules::describeHeader(*header)),
                      QStringLiteral("备份用户：%1").arg(BackupFileRules::headerUser(*header)),
                      QStringLiteral("备份时间：%1").arg(BackupFileRules::headerTimeText(*header))};
    // With the list unread there are no candidates to name, so the reason takes their place. A
    // single candidate would be the current workspace itself, hence the test for more than one.
    if (unread) {
        lines << QStringLiteral("Workspace 列表未能读取（%1），无法判断它是否属于当前 Workspace「%2」。").arg(*unread, here);
    } else if (const QStringList names = BackupFileRules::candidateNames(*header, context); names.size() > 1) {
        lines << QStringLiteral("它的编号、用户和名称与您的多个 Workspace 相符：「%1」。").arg(names.join(QStringLiteral("」、「")));
    }
    lines << QStringLiteral("只有确认它是当前 Workspace「%1」的备份时才恢复。").arg(here);
    co_return Owner{ownership, lines.join(QLatin1Char('\n'))};
}

// ---- The overwrite ----

QCoro::Task<BackupRestore::Outcome> BackupRestore::restore(AutoBackupService &service, QString path, OwnerAnswer answer) {
    try {
        if (path.isEmpty() || !QFileInfo::exists(path))
            co_return refusedRestore(QStringLiteral("备份文件不存在"), QString());
        // Judged again even if the user was asked before, since the file or the current workspace
        // may have changed in between.
        const Decision decision = co_await _decide(service, path, Steps::rulesAndOwner);
        if (decision.owner.ownership == BackupFileRules::Ownership::other)
            co_return refusedRestore(decision.owner.text);
        // The user's confirmation settles an undecided file only; one found to be another's was
        // refused above whatever the answer.
        if (decision.owner.ownership == BackupFileRules::Ownership::undecided && answer != OwnerAnswer::confirmed)
            co_return refusedRestore(decision.owner.text);
        // Present here, because the decisions that lack a context are `other` and have returned.
        const BackupFileRules::Context context = *decision.context;

        // The whole document is read and checked before anything is sent or written.
        const Json root = co_await runInBackground(path, &rootOfRestoredFile);
        if (!root.is_object())
            throw JsonTypeError("备份文件的内容不是对象");
        // A file without a readable header gets this far, as `_ownerOf` leaves it to this check.
        // `restoreDocument` needs both members tested here: it would otherwise create an empty
        // "exportInfo", or throw on the absent "data".
        if (!root.contains("backupInfo") && !root.contains("exportInfo"))
            co_return refusedRestore(QStringLiteral("备份文件格式错误：缺少 backupInfo 或 exportInfo"), QString());
        if (!root.contains("data"))
            co_return refusedRestore(QStringLiteral("备份文件格式错误：缺少 data"), QString());
        const Clock clock = service._seams.clock;
        Json document = BackupFileRules::restoreDocument(root, context, BackupSchedule::timeText(clock()),
                                                         QString::fromLatin1(AppVersion::version));
        Outcome outcome;
        // A server workspace is sent the whole document with its header and source; a local one
        // takes the "data" section alone. Either way `document` is moved from and must not be used
        // afterwards.
        if (!context.workspace.isLocal()) {
            document["source"] = "backup";
            WorkspaceOverwriteService overwrite(clock);
            outcome.notes = (co_await overwrite.overwriteServer(context.workspace.id(), std::move(document))).notes;
        } else {
            outcome.notes = (co_await WorkspaceOverwriteService(clock).overwriteLocal(
                                 context.workspace.id(), std::move(document["data"]), OverwriteVariant::restore))
                                .notes;
        }
        printLine(QStringLiteral("恢复备份成功"));
        if (!outcome.notes.isEmpty())
            printLine(overwriteNotesText(outcome.notes));
        // Set only after the overwrite has returned; notes accompany a success and do not undo it.
        outcome.restored = true;
        co_return outcome;
    } catch (const ApiError &e) {
        Outcome outcome = refusedRestore(e.message, QStringLiteral("恢复备份失败（API错误）: "));
        // Passed on so that the caller does not take the error for proof that the workspace was
        // left as it was.
        outcome.outcomeUnknown = e.isOutcomeUnknown();
        co_return outcome;
    } catch (const std::exception &e) {
        co_return refusedRestore(failureTextForm(e), QStringLiteral("恢复备份失败: "));
    }
}
