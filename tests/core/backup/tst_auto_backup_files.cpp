// The backup folder's files: which the list shows, which may be deleted or restored, the
// document a restore sends, and the failures of a restore, against fixture files, in a local
// workspace and a server one.

#include "backup/auto_backup_service.h"
#include "backup_test_support.h"
#include "book_fixtures/seeded_workspace.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "models/api_error.h"
#include "repositories/goods_records/sale_repository.h"
#include "services/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace std::chrono_literals;

namespace {
const QDateTime kBase(QDate(2025, 3, 1), QTime(9, 0, 0));

Json object(const QString &text) { return JsonUtils::parse(text); }

QStringList fileNames(const QList<AutoBackupService::BackupEntry> &entries) {
    QStringList names;
    for (const auto &e : entries)
        names << e.fileName;
    return names;
}

// Every data file of the folder as the list gives an entry: the files a question named.
QList<AutoBackupService::BackupEntry> entriesOf(const QString &folder) {
    QList<AutoBackupService::BackupEntry> entries;
    for (const QFileInfo &f : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files))
        entries.append({f.filePath(), f.fileName(), f.lastModified(), f.size()});
    return entries;
}

Rows coverRows() {
    return queryNow(QStringLiteral("SELECT * FROM operation_logs WHERE operation_type = 'COVER' ORDER BY id"));
}

} // namespace

class TstAutoBackupFiles : public QObject {
    Q_OBJECT

    struct Case : BackupRunCase {
        explicit Case(StorageMode mode) : BackupRunCase(mode, kBase) {}
        QString backupHeader(const QString &user, qint64 workspaceId) const {
            return QStringLiteral(R"({"type":"auto_backup","username":"%1","workspaceId":%2,"workspaceName":"店"})")
                .arg(user)
                .arg(workspaceId);
        }
        // The POSTs of imports the fake server saw (none in the local mode).
        int importPosts() const {
            if (!onFakeServer(ws, "no import request, from the fake's request log"))
                return 0;
            return int(ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(ws.workspaceId())).size());
        }
    };

private slots:
    // A header with a storage mode but no id names no workspace: every local workspace of its
    // name would otherwise list it as its own and prune it. It is undecided for those, as an
    // earlier version's file is, and another's for the rest.
    void aHeaderWithoutAnIdIsNobodysOwn() {
        const Json header = JsonUtils::parse(QByteArray(R"({"workspaceName":"甲","storageType":"local"})"));
        const auto contextOf = [](const WorkspaceKey &key, const QString &name) {
            return BackupFileRules::Context{QStringLiteral("u"), key, name, std::nullopt};
        };
        const QString file = QStringLiteral("auto_backup_甲_20240101_000000.json");
        for (const qint64 id : {1, 2})
            QCOMPARE(BackupFileRules::ownership(header, file, contextOf(WorkspaceKey::local(id), QStringLiteral("甲"))),
                     BackupFileRules::Ownership::undecided);
        QCOMPARE(BackupFileRules::ownership(header, file, contextOf(WorkspaceKey::local(1), QStringLiteral("乙"))),
                 BackupFileRules::Ownership::other);
        QCOMPARE(BackupFileRules::ownership(header, file,
                                            contextOf(WorkspaceKey::server(1, QStringLiteral("http://127.0.0.1:1")), QStringLiteral("甲"))),
                 BackupFileRules::Ownership::other);
    }

    // Listed, but as a file whose owner is to be confirmed, and said to lack the id (it is no
    // earlier version's file).
    void aFileWithoutAnIdIsListedUndecided() {
        Case c(StorageMode::Local);
        c.folder.writeJson(QStringLiteral("auto_backup_店_20250301_090000.json"),
                           dataFile("backupInfo", object(QStringLiteral(R"({"type":"auto_backup","workspaceName":"店","storageType":"local"})"))),
                           kBase);
        const auto list = await(c.service().getBackupList());
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().undecided);
        QVERIFY(list.first().withoutId);
    }

#ifndef Q_OS_WIN
    // What no backup is, put in the folder under a backup's name: a pipe without a writer, a link
    // to an endless device, a sparse file of 2 GB. Each is refused before it is read (a pipe
    // would hang the list, the others fill memory); the list comes back, with the real backup.
    void filesThatAreNoBackupsDoNotHoldUpTheList() {
        Case c(StorageMode::Local);
        const QString mine = c.folder.writeJson(QStringLiteral("auto_backup_店_20250301_090000.json"),
                                                dataFile("backupInfo", object(c.backupHeader(c.ws.username(), c.ws.workspaceId()))),
                                                kBase);
        const QString dir = c.folder.path() + QLatin1Char('/');
        QCOMPARE(::mkfifo(QFile::encodeName(dir + QStringLiteral("auto_backup_别店_pipe.json")).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("auto_backup_别店_zero.json")));
        QFile huge(dir + QStringLiteral("auto_backup_别店_huge.json"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        QVERIFY(huge.resize(qint64(2) * 1024 * 1024 * 1024));
        huge.close();
        const auto list = await(c.service().getBackupList());
        QCOMPARE(fileNames(list), QStringList{QStringLiteral("auto_backup_店_20250301_090000.json")});
        QCOMPARE(list.first().path, mine);
    }
#endif

    // The list by the header of each file, newest first; the checks before deleting and
    // restoring by the same headers.
    void listingDeletingAndRestoringByHeader_data() { addStorageModes(); }
    void listingDeletingAndRestoringByHeader() {
        QFETCH(StorageMode, mode);
        Case c(mode);
        FAKE_SERVER_ONLY(c.ws, "reads the request log");
        const qint64 w = c.ws.workspaceId();
        const QString u = c.ws.username();
        auto &folder = c.folder;
        const QString mine = folder.writeJson(QStringLiteral("auto_backup_店_20250301_090000.json"),
                                              dataFile("backupInfo", object(c.backupHeader(u, w))), kBase);
        const QString others = folder.writeJson(QStringLiteral("auto_backup_店_20250301_080000.json"),
                                                dataFile("backupInfo", object(c.backupHeader(QStringLiteral("bob"), w))),
                                                kBase.addSecs(-3600));
        const QString export_ = folder.writeJson(QStringLiteral("店_export.json"),
                                                 dataFile("exportInfo", object(QStringLiteral(R"({"workspaceName":"店"})"))),
                                                 kBase.addSecs(-7200));
        const QString nameAlone = folder.writeJson(
            QStringLiteral("by_name.json"),
            dataFile("backupInfo", object(QStringLiteral(R"({"workspaceId":%1,"workspaceName":"店"})").arg(w + 100))),
            kBase.addSecs(-3 * 3600));
        const QString otherName = folder.writeJson(
            QStringLiteral("other_name.json"),
            dataFile("backupInfo", object(QStringLiteral(R"({"workspaceId":%1,"workspaceName":"别店"})").arg(w))),
            kBase.addSecs(-3 * 3600 - 60));
        const QString invalid = folder.write(QStringLiteral("auto_backup_店_x.json"), "{\"backupInfo\":{}, oops",
                                             kBase.addSecs(-4 * 3600));
        const QString userOnly = folder.writeJson(
            QStringLiteral("user_only.json"), dataFile("backupInfo", object(QStringLiteral(R"({"username":"%1"})").arg(u))),
            kBase.addSecs(-5 * 3600));
        const QString idOnly = folder.writeJson(
            QStringLiteral("id_only.json"), dataFile("exportInfo", object(QStringLiteral(R"({"workspaceId":%1})").arg(w))),
            kBase.addSecs(-6 * 3600));
        // Not data files of the folder: another ending, a folder, capitals.
        folder.writeJson(QStringLiteral("notes.txt"), dataFile("backupInfo", object(c.backupHeader(u, w))), kBase);
        folder.writeJson(QStringLiteral("X.JSON"), dataFile("backupInfo", object(c.backupHeader(u, w))), kBase);
        QDir(folder.path()).mkdir(QStringLiteral("sub.json"));

        const auto list = await(c.service().getBackupList());
        QCOMPARE(fileNames(list), (QStringList{"auto_backup_店_20250301_090000.json", "店_export.json", "by_name.json",
                                               "auto_backup_店_x.json"}));
        QCOMPARE(list.first().path, mine);
        QCOMPARE(list.first().modifiedTime, kBase);
        QCOMPARE(list.first().size, QFileInfo(mine).size());
        QVERIFY(QFileInfo::exists(export_) && QFileInfo::exists(nameAlone));

        struct Refusal {
            QString path;
            QString deleteLine; // empty: the deletion is allowed
            QString restoreLine;
        };
        const QString otherUser = QStringLiteral("无权删除其他用户或其他 workspace 的备份");
        // A refused restore says whose the file is and which workspace is current.
        const QString current = QStringLiteral("不能恢复到当前 Workspace「店（%1）」").arg(mode == StorageMode::Local ? "本地" : "云端");
        const QString otherUserRestore = QStringLiteral("恢复备份失败：该备份属于其他用户（");
        const QList<Refusal> refusals{
            {others, QStringLiteral("删除备份失败：") + otherUser, otherUserRestore},
            {otherName, QStringLiteral("删除备份失败：无权删除其他 workspace 的备份"),
             QStringLiteral("恢复备份失败：该备份属于 Workspace「别店」，") + current},
            // Headers the list never shows: never restored, deleted as the list's owner may.
            {userOnly, QString(), QStringLiteral("恢复备份失败：该备份属于 Workspace「未知」，") + current},
            {idOnly, QString(), QStringLiteral("恢复备份失败：该备份属于 Workspace「未知」，") + current},
        };
        for (const Refusal &r : refusals) {
            LogCapture log;
            QVERIFY2(!await(c.service().restoreBackup(r.path)).restored, qPrintable(r.path));
            QVERIFY2(log.contains(r.restoreLine), qPrintable(log.lines().join('\n')));
            const bool deleted = await(c.service().deleteBackup(r.path));
            QCOMPARE(deleted, r.deleteLine.isEmpty());
            QCOMPARE(QFileInfo::exists(r.path), !deleted);
            if (!deleted)
                QVERIFY(log.contains(r.deleteLine));
        }
        QCOMPARE(c.importPosts(), 0);
        // A file without a readable header is listed by its name and can be deleted.
        QVERIFY(await(c.service().deleteBackup(invalid)));
        QVERIFY(!await(c.service().deleteBackup(invalid)));
        QCOMPARE(fileNames(await(c.service().getBackupList())),
                 (QStringList{"auto_backup_店_20250301_090000.json", "店_export.json", "by_name.json"}));
    }

    // A file of an earlier version (no "storageType") of workspace id W, where the user may have
    // a server and a local workspace W: it names no server and no storage mode, so it is never
    // taken as a workspace's own outright (a workspace of the same id and user on another server
    // could have written it, the first user of every server being alike); the user's workspaces
    // only rule out, by a name that points at another and not at this one. Undecided files are
    // listed, restored after the user's answer naming the file's workspace, user and time, and
    // never pruned; a workspace renamed since keeps its files.
    void oldFormatFilesAcrossWorkspaces_data() {
        QTest::addColumn<QString>("fileName");  // the "workspaceName" of the file
        QTest::addColumn<QString>("localName"); // the local workspace W; empty: none
        QTest::addColumn<int>("inServer");      // BackupFileRules::Ownership in server W
        QTest::addColumn<int>("inLocal");
        QTest::addColumn<bool>("namesBoth");    // the question names both workspaces it ties with
        using O = BackupFileRules::Ownership;
        QTest::newRow("same id and name in both") << "店" << "店" << int(O::undecided) << int(O::undecided) << true;
        QTest::newRow("the name points at the local one") << "乙店" << "乙店" << int(O::other) << int(O::undecided) << false;
        // Nothing else of the user's has its id, yet another server's workspace W may have.
        QTest::newRow("renamed, nothing else with its id") << "甲店" << "" << int(O::undecided) << -1 << false;
        QTest::newRow("renamed, a tie the name does not break") << "甲店" << "乙店" << int(O::undecided) << int(O::undecided) << true;
    }
    void oldFormatFilesAcrossWorkspaces() {
        using O = BackupFileRules::Ownership;
        QFETCH(QString, fileName);
        QFETCH(QString, localName);
        QFETCH(int, inServer);
        QFETCH(int, inLocal);
        QFETCH(bool, namesBoth);
        Case c(StorageMode::Server);
        const qint64 w = c.ws.workspaceId();
        const QString u = c.ws.username();
        const WorkspaceKey serverKey = c.ws.workspaceKey();
        if (!localName.isEmpty()) {
            execNow(QStringLiteral("INSERT INTO users (username, password) VALUES (?, '')"), {u});
            const qint64 owner = queryNow(QStringLiteral("SELECT id FROM users WHERE username = ?"), {u}).first().value("id").toLongLong();
            execNow(QStringLiteral("INSERT INTO workspaces (id, name, ownerId, storage_type) VALUES (?, ?, ?, 'local')"), {w, localName, owner});
        }
        const QString oldFile = c.folder.writeJson(
            QStringLiteral("auto_backup_%1_20240101_080000.json").arg(fileName),
            dataFile("backupInfo",
                     object(QStringLiteral(R"({"type":"auto_backup","username":"%1","workspaceId":%2,"workspaceName":"%3","backupTime":"2024-01-01T08:00:00.000"})")
                                .arg(u)
                                .arg(w)
                                .arg(fileName)),
                     object(QStringLiteral(R"({"customers":[{"id":1,"name":"旧客户"}]})"))),
            kBase.addDays(-60));

        const auto check = [&](int expected, const QString &here) {
            const auto list = await(c.service().getBackupList());
            const auto listed = std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.path == oldFile; });
            QCOMPARE(listed != list.end(), expected != int(O::other));
            if (listed != list.end())
                QCOMPARE(listed->undecided, expected == int(O::undecided));
            const AutoBackupService::RestoreOwner owner = await(c.service().restoreOwner(oldFile));
            QCOMPARE(int(owner.ownership), expected);
            if (expected == int(O::undecided)) {
                for (const QString &named : {QStringLiteral("备份中的 Workspace：「%1」（编号 %2）").arg(fileName).arg(w),
                                             QStringLiteral("备份用户：") + u, QStringLiteral("备份时间：2024-01-01 08:00:00"),
                                             QStringLiteral("只有确认它是当前 Workspace「%1」的备份时才恢复").arg(here)})
                    QVERIFY2(owner.text.contains(named), qPrintable(owner.text));
                QCOMPARE(owner.text.contains(QStringLiteral("「店（云端）」")) && owner.text.contains(QStringLiteral("（本地）」")),
                         namesBoth);
                // Without the user's answer no way into a restore goes on: the question is the reason.
                const QStringList before = workspaceTableDump(w);
                const int posts = c.importPosts();
                const AutoBackupService::RestoreOutcome outcome = await(c.service().restoreBackup(oldFile));
                QVERIFY(!outcome.restored);
                QCOMPARE(outcome.reason, owner.text);
                QCOMPARE(c.importPosts(), posts);
                QCOMPARE(workspaceTableDump(w), before);
            }
            if (expected == int(O::other)) {
                QVERIFY2(owner.text.startsWith(QStringLiteral("该备份属于 Workspace「%1」，不能恢复到当前 Workspace「%2」").arg(fileName, here)),
                         qPrintable(owner.text));
                // A restore asked for without the screen's question is refused all the same.
                const AutoBackupService::RestoreOutcome outcome = await(c.service().restoreBackup(oldFile));
                QVERIFY(!outcome.restored);
                QCOMPARE(outcome.reason, owner.text);
            }
        };
        check(inServer, QStringLiteral("店（云端）"));

        // Pruning with one copy kept, in the server workspace and then the local one: the file
        // of the earlier version is never counted nor deleted.
        Preferences::instance().setInt(serverKey.preferenceKey(QStringLiteral("auto_backup_max_count")), 1);
        c.folder.writeJson(QStringLiteral("auto_backup_店_older.json"),
                           dataFile("backupInfo", [&] {
                               Json h = object(c.backupHeader(u, w));
                               serverKey.writeTo(h);
                               return h;
                           }()),
                           kBase.addDays(-1));
        QVERIFY(await(c.service().performAutoBackup()));
        awaitBackupIdle();
        QVERIFY(!QFileInfo::exists(c.folder.filePath(QStringLiteral("auto_backup_店_older.json"))));
        QVERIFY(QFileInfo::exists(oldFile));
        if (inServer == int(O::undecided)) {
            QVERIFY(await(c.service().restoreBackup(oldFile, AutoBackupService::OwnerAnswer::confirmed)).restored);
        }
        if (inLocal < 0)
            return;

        ApiService::instance().setWorkspaceId(w, localName, QStringLiteral("local"));
        check(inLocal, localName + QStringLiteral("（本地）"));
        const WorkspaceKey localKey = WorkspaceKey::local(w);
        Preferences::instance().setInt(localKey.preferenceKey(QStringLiteral("auto_backup_max_count")), 1);
        for (int run = 0; run < 2; ++run) {
            execNow(QStringLiteral("INSERT INTO customers (userId, workspaceId, name) VALUES (1, ?, ?)"), {w, QStringLiteral("客户%1").arg(run)});
            c.clock.advance(2s);
            QVERIFY(await(c.service().performAutoBackup()));
            awaitBackupIdle();
        }
        QVERIFY(QFileInfo::exists(oldFile));
        int localBackups = 0;
        for (const QString &n : c.folder.names())
            localBackups += n.contains(localKey.storedForm());
        QCOMPARE(localBackups, 1);
    }

    // Without the user's workspace list (no server answers) a file of an earlier version with
    // this workspace's id and user is listed undecided, whatever its name, and the question says
    // why it cannot be told.
    void withoutTheWorkspaceListOldFilesStayUndecided() {
        Case c(StorageMode::Local);
        const QString path = c.folder.writeJson(
            QStringLiteral("auto_backup_甲店_20240101_080000.json"),
            dataFile("backupInfo", object(QStringLiteral(R"({"username":"%1","workspaceId":%2,"workspaceName":"甲店"})")
                                              .arg(c.ws.username())
                                              .arg(c.ws.workspaceId()))),
            kBase);
        const auto list = await(c.service().getBackupList());
        QCOMPARE(list.size(), qsizetype(1));
        QVERIFY(list.first().undecided);
        const AutoBackupService::RestoreOwner owner = await(c.service().restoreOwner(path));
        QCOMPARE(owner.ownership, BackupFileRules::Ownership::undecided);
        QVERIFY2(owner.text.contains(QStringLiteral("Workspace 列表未能读取")), qPrintable(owner.text));
        QVERIFY(owner.text.contains(QStringLiteral("「店（本地）」")));
    }

    void missingContextGivesAnEmptyList_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("line");
        QTest::newRow("user") << "user" << QStringLiteral("未登录，无法获取备份列表");
        QTest::newRow("workspace") << "workspace" << QStringLiteral("未选择 workspace，无法获取备份列表");
    }
    void missingContextGivesAnEmptyList() {
        QFETCH(QString, missing);
        QFETCH(QString, line);
        Case c(StorageMode::Local);
        c.folder.writeJson(QStringLiteral("auto_backup_店_1.json"),
                           dataFile("backupInfo", object(c.backupHeader(c.ws.username(), c.ws.workspaceId()))), kBase);
        if (missing == QStringLiteral("user"))
            Preferences::instance().remove(QStringLiteral("current_username"));
        else if (missing == QStringLiteral("workspace"))
            ApiService::instance().clearWorkspaceId();
        LogCapture log;
        QVERIFY(await(c.service().getBackupList()).isEmpty());
        QVERIFY(log.contains(line));
        QCOMPARE(await(c.service().deleteAllBackups(entriesOf(c.folder.path()))), 0);
        QCOMPARE(c.folder.names(), QStringList{"auto_backup_店_1.json"});
    }

    // Without the workspace's record nothing tells which files are its own: the list fails with
    // a reason (no "暂无备份" over backups that exist), and nothing is deleted.
    void anUnreadableWorkspaceRecordFailsTheList() {
        Case c(StorageMode::Local);
        c.folder.writeJson(QStringLiteral("auto_backup_店_1.json"),
                           dataFile("backupInfo", object(c.backupHeader(c.ws.username(), c.ws.workspaceId()))), kBase);
        ApiService::instance().setWorkspaceId(c.ws.workspaceId() + 1000, QStringLiteral("店"), QStringLiteral("local"));
        try {
            await(c.service().getBackupList());
            QFAIL("the list was read without the workspace's record");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, QStringLiteral("无法获取 Workspace 信息"));
        }
        QCOMPARE(await(c.service().deleteAllBackups(entriesOf(c.folder.path()))), 0);
        QCOMPARE(c.folder.names(), QStringList{"auto_backup_店_1.json"});
    }

    void theFolderIsMadeOwnerOnlyOnFirstUse() {
        Case c(StorageMode::Local);
        QVERIFY(!QFileInfo::exists(c.folder.path()));
        QVERIFY(await(c.service().getBackupList()).isEmpty());
        const QFileInfo info(c.folder.path());
        QVERIFY(info.isDir());
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther |
                                       QFileDevice::WriteGroup | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QCOMPARE(await(c.service().getAutoBackupDirectory()), c.folder.path());
    }

    // The document a server restore sends, byte for byte, in one POST.
    void theRestoreDocumentIsPostedOnce_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("document");
        // Other members of the file and of its header are dropped; a missing version is the
        // running one; the backup time becomes the export time.
        QTest::newRow("automatic backup")
            << R"({"backupInfo":{"type":"auto_backup","username":"alice","workspaceId":W,"workspaceName":"店","backupTime":"2025-02-01T08:00:00.000","note":"x"},"extra":1,"data":{"suppliers":[{"id":1,"name":"甲"}]}})"
            << R"({"exportInfo":{"username":"alice","exportTime":"2025-02-01T08:00:00.000","version":"2.4.0","workspaceName":"店","workspaceId":W},"data":{"suppliers":[{"id":1,"name":"甲"}]},"source":"backup"})";
        // An export keeps every member; the missing workspace id is W.
        QTest::newRow("export without workspace id")
            << R"({"exportInfo":{"username":"alice","workspaceName":"店","exportTime":"t","version":"1.0.0"},"data":{"suppliers":[{"id":1,"name":"甲"}]},"extra":1})"
            << R"({"exportInfo":{"username":"alice","workspaceName":"店","exportTime":"t","version":"1.0.0","workspaceId":W},"data":{"suppliers":[{"id":1,"name":"甲"}]},"extra":1,"source":"backup"})";
    }
    void theRestoreDocumentIsPostedOnce() {
        QFETCH(QString, file);
        QFETCH(QString, document);
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "reads the request log");
        const QString w = QString::number(c.ws.workspaceId());
        const QString path = c.folder.write(QStringLiteral("f.json"), file.replace(QStringLiteral(":W"), QLatin1Char(':') + w).toUtf8(), kBase);
        c.ws.server().clearRequests();
        LogCapture log;
        // The automatic backup's header is of an earlier version: restored on the user's word.
        QVERIFY(await(c.service().restoreBackup(path, AutoBackupService::OwnerAnswer::confirmed)).restored);
        QVERIFY(log.contains(QStringLiteral("恢复备份成功")));
        const auto posts = c.ws.server().requestsTo("POST", QStringLiteral("/api/workspaces/%1/import-data").arg(w));
        QCOMPARE(posts.size(), qsizetype(1));
        QCOMPARE(QString::fromUtf8(posts.first().body), document.replace(QStringLiteral(":W"), QLatin1Char(':') + w));
        QCOMPARE(posts.first().header("X-Workspace-ID"), w.toUtf8());
    }

    // The same file in a local workspace: one transaction, a "COVER" entry, no write sent.
    void aLocalRestoreReplacesTheTablesAndSendsNothing() {
        Case c(StorageMode::Local);
        FakeBusinessServer elsewhere;
        elsewhere.start();
        ApiService::instance().setBaseUrl(elsewhere.baseUrl());
        SeededWorkspace::seed(c.ws);
        const QString path = c.folder.writeJson(
            QStringLiteral("auto_backup_店_1.json"),
            dataFile("backupInfo", object(c.backupHeader(c.ws.username(), c.ws.workspaceId())),
                     object(QStringLiteral(R"({"suppliers":[{"id":7,"name":"甲"}],"products":[]})"))),
            kBase);
        QVERIFY(await(c.service().restoreBackup(path, AutoBackupService::OwnerAnswer::confirmed)).restored);
        const Rows suppliers = queryNow(QStringLiteral("SELECT name FROM suppliers WHERE workspaceId = ?"), {c.ws.workspaceId()});
        QCOMPARE(suppliers.size(), qsizetype(1));
        QCOMPARE(suppliers.first().value(QStringLiteral("name")).toString(), QStringLiteral("甲"));
        QCOMPARE(queryNow(QStringLiteral("SELECT 1 FROM products WHERE workspaceId = ?"), {c.ws.workspaceId()}).size(), qsizetype(0));
        const Rows covers = coverRows();
        QCOMPARE(covers.size(), qsizetype(1));
        QCOMPARE(covers.first().value(QStringLiteral("entity_name")).toString(), QStringLiteral("备份恢复"));
        // The file is of an earlier version: the user's workspace list may be read to tell
        // whose it is, but nothing is written on the server.
        for (const FakeRequest &r : elsewhere.requests())
            QCOMPARE(r.method, QByteArray("GET"));
    }

    // Failures before anything is written leave the workspace as it was.
    void aFailedRestoreChangesNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QString decoding;
        try {
            JsonUtils::parse(QByteArray("{\"backupInfo\":{}, oops"));
        } catch (const JsonParseError &e) {
            decoding = QString::fromUtf8(e.what());
        }
        const QByteArray header = R"({"username":"alice","workspaceId":WS,"workspaceName":"店"})";
        QTest::newRow("file missing") << "gone.json" << QByteArray() << QStringLiteral("备份文件不存在");
        QTest::newRow("header only") << "h.json" << QByteArray("{\"backupInfo\":" + header + "}")
                                     << QStringLiteral("备份文件格式错误：缺少 data");
        QTest::newRow("neither header") << "auto_backup_店_n.json" << QByteArray(R"({"data":{}})")
                                        << QStringLiteral("备份文件格式错误：缺少 backupInfo 或 exportInfo");
        QTest::newRow("invalid JSON") << "auto_backup_店_x.json" << QByteArray("{\"backupInfo\":{}, oops")
                                      << QStringLiteral("恢复备份失败: ") + decoding;
        QTest::newRow("data not an object") << "d.json" << QByteArray("{\"backupInfo\":" + header + ",\"data\":[]}")
                                            << QStringLiteral("恢复备份失败（API错误）: 文件的数据部分不是对象");
        QTest::newRow("a row breaks a table rule")
            << "r.json" << QByteArray("{\"backupInfo\":" + header + R"(,"data":{"suppliers":[{"id":1,"name":"甲"},{"id":2,"name":"甲"}]}})")
            << QStringLiteral("恢复备份失败（API错误）: 第 2 条供应商的名称“甲”与第 1 条重复");
        // A user this computer does not know: the header names no user, so the check passes.
        QTest::newRow("no users row") << "u.json" << QByteArray(R"({"exportInfo":{"workspaceName":"店"},"data":{}})")
                                      << QStringLiteral("恢复备份失败（API错误）: 用户不存在");
    }
    void aFailedRestoreChangesNothing() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        Case c(StorageMode::Local);
        SeededWorkspace::seed(c.ws);
        const QString path = bytes.isEmpty()
                                 ? c.folder.filePath(name)
                                 : c.folder.write(name, bytes.replace("WS", QByteArray::number(c.ws.workspaceId())), kBase);
        if (QTest::currentDataTag() == QByteArrayLiteral("no users row"))
            Preferences::instance().setString(QStringLiteral("current_username"), QStringLiteral("nobody"));
        const QStringList before = workspaceTableDump(c.ws.workspaceId());
        LogCapture log;
        // The user has said whose the file is: what is checked is the file itself.
        QVERIFY(!await(c.service().restoreBackup(path, AutoBackupService::OwnerAnswer::confirmed)).restored);
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
        QCOMPARE(workspaceTableDump(c.ws.workspaceId()), before);
        QCOMPARE(coverRows().size(), qsizetype(0));
    }

    // A backup of books holding what a race or another client left (a sale naming a customer
    // deleted meanwhile, a date text outside the day form) restores into its own workspace, in
    // both modes, and says what it kept and mapped.
    void aBackupOfWhatTheBooksHoldRestoresWithNotes_data() { addStorageModes(); }
    void aBackupOfWhatTheBooksHoldRestoresWithNotes() {
        QFETCH(StorageMode, mode);
        Case c(mode);
        FAKE_SERVER_ONLY(c.ws, "writes a stored date into the fake's store");
        c.ws.addProduct(QStringLiteral("尿素"), 10);
        const qint64 customer = c.ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 sale = c.ws.addRecord(QStringLiteral("sales"), QStringLiteral("尿素"), customer);
        const QString oddDate = QStringLiteral("2024-03-05T10:00:00 CST");
        if (c.ws.isLocal()) {
            execNow(QStringLiteral("UPDATE sales SET customerId = 999, saleDate = ? WHERE id = ?"), {oddDate, sale});
        } else {
            FakeJson &stored = c.ws.server().state().records[QStringLiteral("sales")][c.ws.workspaceId()][sale];
            stored["customerId"] = 999;
            stored["saleDate"] = oddDate.toStdString();
        }
        QVERIFY(await(c.service().performAutoBackup()));
        QCOMPARE(c.folder.names().size(), qsizetype(1));
        const AutoBackupService::RestoreOutcome outcome = await(c.service().restoreBackup(c.folder.filePath(c.folder.names().first())));
        QVERIFY2(outcome.restored, qPrintable(outcome.reason));
        QCOMPARE(outcome.notes, QStringList({QStringLiteral("第 1 条销售记录的日期“%1”不是 yyyy-MM-dd 日期，已原样保留").arg(oddDate),
                                             QStringLiteral("第 1 条销售记录的客户（编号 999）在文件中找不到，已记为已删除")}));
        const QList<Sale> sales = await(SaleRepository().getSales(1, 10)).items;
        QCOMPARE(sales.size(), qsizetype(1));
        QCOMPARE(sales.first().saleDate, std::optional<QString>(oddDate));
        if (c.ws.isLocal())
            QCOMPARE(sales.first().customerId, std::optional<qint64>(0));
    }

    // Three listed files, one removed once the first has gone: two deleted. Only the files the
    // question named go: a backup written after the listing, and a file put in a listed one's
    // place, stay.
    void deleteAllCountsTheFilesDeleted() {
        Case c(StorageMode::Local);
        const Json file = dataFile("backupInfo", object(c.backupHeader(c.ws.username(), c.ws.workspaceId())));
        c.folder.writeJson(QStringLiteral("auto_backup_店_1.json"), file, kBase);
        c.folder.writeJson(QStringLiteral("auto_backup_店_2.json"), file, kBase.addSecs(-60));
        const QString last = c.folder.writeJson(QStringLiteral("auto_backup_店_3.json"), file, kBase.addSecs(-120));
        const QString foreign = c.folder.writeJson(
            QStringLiteral("auto_backup_店_4.json"), dataFile("backupInfo", object(c.backupHeader(QStringLiteral("bob"), c.ws.workspaceId()))),
            kBase);
        const QString replaced = c.folder.writeJson(QStringLiteral("auto_backup_店_5.json"), file, kBase.addSecs(-180));
        const QList<AutoBackupService::BackupEntry> asked = await(c.service().getBackupList());
        QCOMPARE(asked.size(), qsizetype(4));
        const QString written = c.folder.writeJson(QStringLiteral("auto_backup_店_6.json"), file, kBase.addSecs(1));
        c.folder.writeJson(QStringLiteral("auto_backup_店_5.json"), file, kBase.addSecs(2));
        OnConsoleLine removal(QStringLiteral("删除备份成功"), [last] { QFile::remove(last); });
        QCOMPARE(await(c.service().deleteAllBackups(asked)), 2);
        QCOMPARE(c.folder.names(), (QStringList{"auto_backup_店_4.json", "auto_backup_店_5.json", "auto_backup_店_6.json"}));
        QVERIFY(QFileInfo::exists(foreign) && QFileInfo::exists(written) && QFileInfo::exists(replaced));
    }
};

QTEST_GUILESS_MAIN(TstAutoBackupFiles)
#include "tst_auto_backup_files.moc"
