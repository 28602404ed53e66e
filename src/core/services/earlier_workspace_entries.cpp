/*
 * Brings values stored under older preference keys to the keys a workspace uses now. `adopt` works
 * in two passes: first the pairs from `aliasKeys`, which need no ownership check, then the pairs
 * from `entryKeys`, which are copied only when `belongs` agrees. Both passes go through
 * `copyFree`, which skips a key that already has a value, so running it again for the same
 * workspace leaves newer values alone. The claim on a bare id is itself a preference, written
 * before the copies it covers.
 */
#include "services/earlier_workspace_entries.h"

#include "repositories/local_workspace_table.h"
#include "services/auth_service.h"
#include "services/preferences.h"
#include "utils/failure.h"
#include "utils/text/console_line.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace EarlierWorkspaceEntries {

namespace {

QString takenByKey(qint64 id) { return QStringLiteral("earlier_workspace_%1_taken_by").arg(id); }

// The pairs (earlier key, key now) of the workspace's entries.
QList<std::pair<QString, QString>> entryKeys(const WorkspaceKey &workspace, std::optional<qint64> userId) {
    // The bare number carries no hint of its server: for id 7 the first pair starts from
    // "auto_backup_enabled_workspace_7", whichever workspace wrote it. That is why `adopt` asks
    // `belongs` before it copies these pairs.
    const QString id = QString::number(workspace.id());
    QList<std::pair<QString, QString>> keys;
    for (const QString &name : settingNames())
        keys.append({name + QStringLiteral("_workspace_") + id, workspace.preferenceKey(name)});
    keys.append({QStringLiteral("last_self_cover_time_") + id, QStringLiteral("last_self_cover_time_") + workspace.storedForm()});
    // Without a known user no chat history key can be built, so that entry is left out. A later
    // run with a user still picks it up, because the claim by then names this same workspace.
    if (userId) {
        const QString prefix = QStringLiteral("chat_history_%1_").arg(*userId);
        keys.append({prefix + id, prefix + workspace.storedForm()});
    }
    return keys;
}

// The pairs (key under an earlier stored form of the same server, key now): a server on this
// computer was once kept apart under each of its loopback names.
QList<std::pair<QString, QString>> aliasKeys(const WorkspaceKey &workspace, std::optional<qint64> userId) {
    QList<std::pair<QString, QString>> keys;
    for (const QString &form : workspace.earlierStoredForms()) {
        for (const QString &name : settingNames())
            keys.append({name + QStringLiteral("_workspace_") + form, workspace.preferenceKey(name)});
        keys.append({QStringLiteral("last_self_cover_time_") + form, QStringLiteral("last_self_cover_time_") + workspace.storedForm()});
        if (userId) {
            const QString prefix = QStringLiteral("chat_history_%1_").arg(*userId);
            keys.append({prefix + form, prefix + workspace.storedForm()});
        }
    }
    return keys;
}

// Copies each entry whose key now is still free; the first earlier spelling that has one wins.
int copyFree(Preferences &prefs, const QList<std::pair<QString, QString>> &keys) {
    int copied = 0;
    for (const auto &[earlier, now] : keys) {
        // The target is looked up afresh for each pair, so a copy made earlier in the loop counts
        // as taken. Two earlier forms that lead to the same key therefore end with the value of
        // the first.
        if (!prefs.contains(earlier) || prefs.contains(now))
            continue;
        prefs.setString(now, prefs.getString(earlier).value_or(QString()));
        ++copied;
    }
    return copied;
}

} // namespace

const QStringList &settingNames() {
    static const QStringList names{
        QStringLiteral("auto_backup_enabled"),  QStringLiteral("auto_backup_on_launch"),
        QStringLiteral("auto_backup_on_exit"),  QStringLiteral("auto_backup_interval"),
        QStringLiteral("auto_backup_max_count"), QStringLiteral("last_backup_time"),
        QStringLiteral("auto_backup_next_time"), QStringLiteral("exit_backup_in_progress"),
    };
    return names;
}

bool belongs(const WorkspaceKey &workspace, bool localBooks, const std::optional<QString> &takenBy) {
    // A recorded claim settles the matter both ways: it overrules `localBooks`, and even a local
    // workspace is refused when the claim names another one.
    if (takenBy)
        return *takenBy == workspace.storedForm();
    // With no claim, a server workspace with id 7 is refused while local books with the key 7
    // exist, and accepted when there are none.
    return workspace.isLocal() || !localBooks;
}

QCoro::Task<> adopt(WorkspaceKey workspace) {
    try {
        Preferences &prefs = Preferences::instance();
        std::optional<qint64> userId;
        if (const std::optional<UserInfo> user = AuthService::instance().getCachedUserInfo())
            userId = user->id;
        // This pass comes first, so a value from another form of this same server fills a free key
        // before the bare id entry, whose origin is less certain, can.
        if (const int copied = copyFree(prefs, aliasKeys(workspace, userId)); copied > 0)
            printLine(QStringLiteral("已将同一台服务器在其他本机地址下保存的 %1 项设置归入 %2")
                          .arg(copied)
                          .arg(workspace.storedForm()));
        const QList<std::pair<QString, QString>> keys = entryKeys(workspace, userId);
        const bool any = std::any_of(keys.begin(), keys.end(), [&prefs](const auto &k) { return prefs.contains(k.first); });
        // Leaving here avoids the table lookup and, more importantly, records no claim for an id
        // that has nothing to take over.
        if (!any)
            co_return;
        const std::optional<QString> takenBy = prefs.getString(takenByKey(workspace.id()));
        bool localBooks = workspace.isLocal();
        // The table is asked only when its answer can matter: a local workspace needs no lookup,
        // and with a claim present `belongs` does not look at `localBooks`.
        if (!workspace.isLocal() && !takenBy) {
            const std::optional<Workspace> row = co_await LocalWorkspaceTable::find(workspace.id());
            localBooks = row && row->isLocal();
        }
        if (!belongs(workspace, localBooks, takenBy))
            co_return;
        // The claim is stored before the copies and even if none turns out to be needed. From then
        // on another server's workspace with the same id gets false from `belongs`.
        prefs.setString(takenByKey(workspace.id()), workspace.storedForm());
        if (const int copied = copyFree(prefs, keys); copied > 0)
            printLine(QStringLiteral("已将旧版本按 Workspace ID %1 保存的 %2 项设置归入 %3")
                          .arg(workspace.id())
                          .arg(copied)
                          .arg(workspace.storedForm()));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("接管旧版本的 Workspace 设置失败: ") + failureTextForm(e));
    }
}

} // namespace EarlierWorkspaceEntries
