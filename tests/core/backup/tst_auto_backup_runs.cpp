// Backup runs, pruning, the entry and exit backups and the backup timer, with the clock and
// the timers in the case's hands, against the local database file and the fake server.

#include "backup/auto_backup_service.h"
#include "backup/self_cover_marker.h"
#include "backup/workspace_overwrite_service.h"
#include "backup_test_support.h"
#include "book_fixtures/seeded_workspace.h"
#include "case_guard.h"
#include "database/database_helper.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "services/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {
const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 5, 2));

Json object(const QString &text) { return JsonUtils::parse(text); }

Json readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        failCase(QStringLiteral("cannot read ") + path);
    return JsonUtils::parse(f.readAll());
}

QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << JsonUtils::toQString(key);
    return keys;
}

QString key(const char *name, const WorkspaceKey &workspace) { return workspace.preferenceKey(QLatin1String(name)); }

Preferences &prefs() { return Preferences::instance(); }

QString timeText(const QDateTime &when) { return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// The header of an automatic backup of the user's workspace.
Json backupOf(const QString &user, const WorkspaceKey &workspace) {
    Json header = object(QStringLiteral(R"({"type":"auto_backup","username":"%1","workspaceId":%2,"workspaceName":"店"})")
                             .arg(user)
                             .arg(workspace.id()));
    workspace.writeTo(header);
    return dataFile("backupInfo", header);
}

// Makes every file write of the process fail for a while, also for root, whom a read-only
// folder does not stop: a file size limit of a few bytes.
class FailingWrites {
public:
    FailingWrites() {
#ifdef Q_OS_UNIX
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &_saved);
        rlimit tiny = _saved;
        tiny.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &tiny);
#endif
    }
    ~FailingWrites() {
#ifdef Q_OS_UNIX
        setrlimit(RLIMIT_FSIZE, &_saved);
#endif
    }

private:
#ifdef Q_OS_UNIX
    rlimit _saved{};
#endif
};
// What happens between a run that read the books and the next run.
enum Change { none, programsWrite, peersWrite, sameValueWrite, tableAltered, newestFileChanged, newestFileRemoved };
} // namespace

class TstAutoBackupRuns : public QObject {
    Q_OBJECT

    struct Case : BackupRunCase {
        explicit Case(StorageMode mode) : BackupRunCase(mode, kStart) {}
        qint64 w() const { return ws.workspaceId(); }
        WorkspaceKey wk() const { return ws.workspaceKey(); }
        QString backupName(const QDateTime &when, const QString &workspace = QStringLiteral("店")) const {
            return backupNameOf(wk(), when, workspace);
        }
        static QString backupNameOf(const WorkspaceKey &key, const QDateTime &when, const QString &workspace = QStringLiteral("店")) {
            return QStringLiteral("auto_backup_%1_%2_%3.json")
                .arg(workspace, key.storedForm(), when.toString(QStringLiteral("yyyyMMdd_HHmmss")));
        }
        QStringList backups() const {
            QStringList names = folder.names();
            names.removeIf([](const QString &n) { return !n.startsWith(QStringLiteral("auto_backup_")); });
            return names;
        }
    };

private slots:
    // One run: the file's name, header and tables, its owner-only permissions, the time of the
    // last backup; a second run within the same second replaces the file.
    void aRunWritesTheWorkspaceIntoOneFile_data() { addStorageModes(); }
    void aRunWritesTheWorkspaceIntoOneFile() {
        QFETCH(StorageMode, mode);
        Case c(mode);
        SeededWorkspace::seed(c.ws);
        LogCapture log;
        QVERIFY(await(c.service().performAutoBackup()));
        const QString name = c.backupName(kStart);
        QCOMPARE(c.folder.names(), QStringList{name});
        QVERIFY(log.contains(QStringLiteral("workspace自动备份成功: ") + name));
        const Json file = readFile(c.folder.filePath(name));
        QCOMPARE(keysOf(file), (QStringList{"backupInfo", "data"}));
        const Json &header = file["backupInfo"];
        QStringList keys{"type", "username", "workspaceId", "workspaceName", "backupTime", "version", "storageType"};
        if (mode == StorageMode::Server)
            keys << QStringLiteral("server");
        QCOMPARE(keysOf(header), keys);
        QCOMPARE(header["storageType"], Json(JsonUtils::toStd(storageModeName(mode))));
        QCOMPARE(header["type"], Json("auto_backup"));
        QCOMPARE(header["username"], Json(JsonUtils::toStd(c.ws.username())));
        QCOMPARE(header["workspaceId"], Json(c.w()));
        QCOMPARE(header["workspaceName"], Json("店"));
        QCOMPARE(header["backupTime"], Json(JsonUtils::toStd(timeText(kStart))));
        QCOMPARE(header["version"], Json("2.4.0"));
        const QList<int> counts = SeededWorkspace::seededCounts();
        QCOMPARE(int(file["data"]["products"].size()), counts.at(0));
        QCOMPARE(int(file["data"]["remittance"].size()), counts.at(8));
        QCOMPARE(QFileInfo(c.folder.filePath(name)).permissions() &
                     ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::Permissions());
        QCOMPARE(prefs().getString(key("last_backup_time", c.wk())), std::optional<QString>(timeText(kStart)));
        QVERIFY(!prefs().contains(QStringLiteral("last_backup_time")));

        // The same books again: no file is written, only the last-backup time moves.
        c.clock.advance(500ms);
        QVERIFY(await(c.service().performAutoBackup()));
        QCOMPARE(c.folder.names(), QStringList{name});
        QCOMPARE(readFile(c.folder.filePath(name))["backupInfo"]["backupTime"], Json(JsonUtils::toStd(timeText(kStart))));
        QCOMPARE(prefs().getString(key("last_backup_time", c.wk())), std::optional<QString>(timeText(kStart.addMSecs(500))));
        QVERIFY(log.contains(QStringLiteral("workspace数据与最近的自动备份相同，未写入新文件: ") + name));

        // Changed books within the same second: a second file with a number, the first one kept.
        c.ws.addParty(QStringLiteral("customers"), QStringLiteral("新客户"));
        AutoBackupService::RunOutcome outcome = await(c.service().performBackup());
        QCOMPARE(outcome.kind, AutoBackupService::RunOutcome::Kind::written);
        const QString second = name.chopped(5) + QStringLiteral("_2.json");
        QCOMPARE(outcome.fileName, second);
        QCOMPARE(c.folder.names(), (QStringList{name, second}));
        QCOMPARE(readFile(c.folder.filePath(name))["backupInfo"]["backupTime"], Json(JsonUtils::toStd(timeText(kStart))));
        QCOMPARE(readFile(c.folder.filePath(second))["backupInfo"]["backupTime"],
                 Json(JsonUtils::toStd(timeText(kStart.addMSecs(500)))));
        c.ws.addParty(QStringLiteral("customers"), QStringLiteral("又一个客户"));
        QCOMPARE(await(c.service().performBackup()).fileName, name.chopped(5) + QStringLiteral("_3.json"));
        awaitBackupIdle();

        // The same books again: the run says so, with the newest backup's name and time.
        c.clock.advance(2s);
        outcome = await(c.service().performBackup());
        QCOMPARE(outcome.kind, AutoBackupService::RunOutcome::Kind::unchanged);
        QCOMPARE(outcome.fileName, name.chopped(5) + QStringLiteral("_3.json"));
        QCOMPARE(outcome.backupTime, kStart.addMSecs(500));
        QCOMPARE(c.folder.names().size(), qsizetype(3));
    }

    // Every run's end is signalled, whatever started it and whatever it did.
    void everyRunSignalsItsEnd() {
        Case c(StorageMode::Local);
        QList<AutoBackupService::RunOutcome> ends;
        QObject::connect(&c.service(), &AutoBackupService::runFinished,
                         [&ends](const AutoBackupService::RunOutcome &o) { ends.append(o); });
        await(c.service().startAutoBackup(15));
        c.timers.fire();
        QTRY_COMPARE(ends.size(), qsizetype(1));
        QCOMPARE(ends.last().kind, AutoBackupService::RunOutcome::Kind::written);
        awaitBackupIdle();
        c.timers.fire();
        QTRY_COMPARE(ends.size(), qsizetype(2));
        QCOMPARE(ends.last().kind, AutoBackupService::RunOutcome::Kind::unchanged);
        awaitBackupIdle();
        Preferences::instance().remove(QStringLiteral("current_username"));
        QVERIFY(!await(c.service().performAutoBackup()));
        QCOMPARE(ends.size(), qsizetype(3));
        QCOMPARE(ends.last().kind, AutoBackupService::RunOutcome::Kind::failed);
        QCOMPARE(ends.last().problem, QStringLiteral("未登录"));
        await(c.service().stopAutoBackup());
    }

    // One good backup, then books emptied by mistake, then five hours of backups every 15
    // minutes with the default number kept (20): the empty books are backed up once and the
    // good copy stays.
    void identicalBackupsKeepTheLastDifferentOne_data() { addStorageModes(); }
    void identicalBackupsKeepTheLastDifferentOne() {
        QFETCH(StorageMode, mode);
        Case c(mode);
        SeededWorkspace::seed(c.ws);
        QVERIFY(await(c.service().performAutoBackup()));
        const QString good = c.backupName(kStart);
        const Json goodData = readFile(c.folder.filePath(good))["data"];

        const Json nothing = Json::object();
        if (mode == StorageMode::Local)
            await(WorkspaceOverwriteService().overwriteLocal(c.w(), nothing, OverwriteVariant::import));
        else
            await(WorkspaceOverwriteService().overwriteServer(c.w(), Json{{"exportInfo", Json::object()}, {"data", nothing}}));

        QDateTime when = kStart;
        for (int run = 0; run < 20; ++run) {
            when = when.addSecs(15 * 60);
            c.clock.set(when);
            QVERIFY(await(c.service().performAutoBackup()));
            awaitBackupIdle();
        }
        const QString empty = c.backupName(kStart.addSecs(15 * 60));
        QCOMPARE(c.backups(), (QStringList{good, empty}));
        QCOMPARE(readFile(c.folder.filePath(good))["data"], goodData);
        QCOMPARE(prefs().getString(key("last_backup_time", c.wk())), std::optional<QString>(timeText(when)));
    }

    // A run over local books that an earlier run read, with nothing written to the database
    // since, does not read the tables again; anything that may have changed them sends the run
    // the long way, which then writes a file only when they differ from the newest backup.
    // The outcome expected, or -1: any outcome but a failure.
    void knownBooksAreNotReadAgain_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("kind");
        const int unchanged = int(AutoBackupService::RunOutcome::Kind::unchanged);
        const int written = int(AutoBackupService::RunOutcome::Kind::written);
        QTest::newRow("nothing") << int(none) << false << unchanged;
        QTest::newRow("this program's write") << int(programsWrite) << true << written;
        QTest::newRow("another program's write") << int(peersWrite) << true << written;
        QTest::newRow("a write of the same value") << int(sameValueWrite) << true << unchanged;
        QTest::newRow("a table altered") << int(tableAltered) << true << -1;
        QTest::newRow("the newest backup changed") << int(newestFileChanged) << true << written;
        QTest::newRow("the newest backup removed") << int(newestFileRemoved) << true << written;
    }
    void knownBooksAreNotReadAgain() {
        QFETCH(int, change);
        QFETCH(bool, read);
        QFETCH(int, kind);
        Case c(StorageMode::Local);
        SeededWorkspace::seed(c.ws);
        QCOMPARE(await(c.service().performBackup()).kind, AutoBackupService::RunOutcome::Kind::written);
        awaitBackupIdle();
        c.clock.advance(2s);
        // Read once more by a run: the books are known from here on.
        QCOMPARE(await(c.service().performBackup()).kind, AutoBackupService::RunOutcome::Kind::unchanged);
        const QString newest = c.folder.filePath(c.backupName(kStart));
        switch (Change(change)) {
        case Change::none:
            break;
        case Change::programsWrite:
            execNow(QStringLiteral("UPDATE customers SET name = '改名' WHERE workspaceId = ?"), {c.w()});
            break;
        case Change::peersWrite: {
            const std::unique_ptr<Db> peer = Db::open(DatabaseHelper::instance().databasePath());
            peer->exec(QStringLiteral("UPDATE customers SET name = '别人改的' WHERE workspaceId = ?"), {c.w()});
            break;
        }
        case Change::sameValueWrite:
            execNow(QStringLiteral("UPDATE customers SET name = name WHERE workspaceId = ?"), {c.w()});
            break;
        case Change::tableAltered:
            execNow(QStringLiteral("ALTER TABLE customers ADD COLUMN peerNote TEXT"));
            break;
        case Change::newestFileChanged: {
            // Laid out as before, one name in its tables one letter longer.
            QFile file(newest);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray text = file.readAll();
            file.close();
            const qsizetype name = text.indexOf("\"name\":\"", text.indexOf("\"data\":"));
            QVERIFY(name > 0);
            text.insert(name + 8, 'X');
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(text), text.size());
            break;
        }
        case Change::newestFileRemoved:
            QVERIFY(QFile::remove(newest));
            break;
        }
        std::atomic<int> tableReads{0};
        DatabaseHelper::instance().setStatementObserverForTests([&tableReads](const QString &sql) {
            if (sql.contains(QStringLiteral("FROM sales")))
                ++tableReads;
        });
        c.clock.advance(2s);
        const AutoBackupService::RunOutcome outcome = await(c.service().performBackup());
        DatabaseHelper::instance().setStatementObserverForTests({});
        QCOMPARE(tableReads.load() > 0, read);
        if (kind < 0)
            QVERIFY(outcome.ok());
        else
            QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(prefs().getString(key("last_backup_time", c.wk())), std::optional<QString>(timeText(kStart.addSecs(4))));
        // What the long way learnt is known in turn.
        awaitBackupIdle();
        tableReads = 0;
        DatabaseHelper::instance().setStatementObserverForTests([&tableReads](const QString &sql) {
            if (sql.contains(QStringLiteral("FROM sales")))
                ++tableReads;
        });
        QCOMPARE(await(c.service().performBackup()).kind, AutoBackupService::RunOutcome::Kind::unchanged);
        DatabaseHelper::instance().setStatementObserverForTests({});
        QCOMPARE(tableReads.load(), 0);
    }

    void theFileNameTakesASafeFormOfTheWorkspaceName_data() {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("part");
        QTest::newRow("CON") << "CON" << "CON_file";
        QTest::newRow("com1") << "com1" << "com1_file";
        QTest::newRow("a/b:c. ") << "a/b:c. " << "a_b_c";
        QTest::newRow("blanks") << "   " << "workspace";
        QTest::newRow("报表?") << QStringLiteral("报表?") << QStringLiteral("报表_");
    }
    void theFileNameTakesASafeFormOfTheWorkspaceName() {
        QFETCH(QString, workspace);
        QFETCH(QString, part);
        Case c(StorageMode::Local);
        execNow(QStringLiteral("UPDATE workspaces SET name = ? WHERE id = ?"), {workspace, c.w()});
        QVERIFY(await(c.service().performAutoBackup()));
        QCOMPARE(c.folder.names(), QStringList{c.backupName(kStart, part)});
        QCOMPARE(readFile(c.folder.filePath(c.backupName(kStart, part)))["backupInfo"]["workspaceName"],
                 Json(JsonUtils::toStd(workspace)));
    }

    // A run asked for while one waits on a slow server answers false at once.
    void aSecondRunWhileOneIsInProgressIsSkipped() {
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "slows an answer down");
        c.ws.server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(150));
        auto first = c.service().performAutoBackup();
        QVERIFY(c.service().isBackingUp());
        LogCapture log;
        QVERIFY(!await(c.service().performAutoBackup()));
        QVERIFY(log.contains(QStringLiteral("备份正在进行中，跳过本次")));
        QVERIFY(await(std::move(first)));
        QCOMPARE(c.folder.names().size(), qsizetype(1));
        QVERIFY(!c.service().isBackingUp());
    }

    void aRunWithoutItsContextWritesNothing_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("line");
        QTest::newRow("user") << "user" << QStringLiteral("未登录，跳过自动备份");
        QTest::newRow("workspace") << "workspace" << QStringLiteral("未选择workspace，跳过自动备份");
        QTest::newRow("workspace record") << "record" << QStringLiteral("无法获取workspace信息，跳过自动备份");
    }
    void aRunWithoutItsContextWritesNothing() {
        QFETCH(QString, missing);
        QFETCH(QString, line);
        Case c(StorageMode::Local);
        if (missing == QStringLiteral("user"))
            prefs().remove(QStringLiteral("current_username"));
        else if (missing == QStringLiteral("workspace"))
            ApiService::instance().clearWorkspaceId();
        else
            ApiService::instance().setWorkspaceId(c.w() + 1000, QStringLiteral("店"), QStringLiteral("local"));
        LogCapture log;
        QVERIFY(!await(c.service().performAutoBackup()));
        QVERIFY(log.contains(line));
        QVERIFY(c.folder.names().isEmpty());
        QVERIFY(!c.service().isBackingUp());
    }

    // A run that cannot run says why in the user's words, once per cause: a sign-in that has
    // expired (the server refuses the token) is told once however often the timer meets it,
    // and another cause is told again.
    void aRunThatCannotRunSaysWhyOncePerCause() {
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "revokes the token");
        QStringList raised;
        QObject::connect(&c.service(), &AutoBackupService::runProblemRaised, &c.service(),
                         [&raised](const QString &problem) { raised << problem; });
        c.ws.server().revokeToken(*ApiService::instance().getToken());
        QVERIFY(!await(c.service().performAutoBackup()));
        QVERIFY(!await(c.service().performAutoBackup()));
        const QString expired = QStringLiteral("自动备份未能执行：登录已过期，请重新登录");
        QCOMPARE(raised, QStringList{expired});
        QCOMPARE(c.service().runProblem(), expired);
        QVERIFY(c.folder.names().isEmpty());

        prefs().remove(QStringLiteral("current_username"));
        QVERIFY(!await(c.service().performAutoBackup()));
        QCOMPARE(raised, (QStringList{expired, QStringLiteral("自动备份未能执行：未登录")}));
    }

    // A failing read fails the run: no file, no time of a last backup. So does a read that
    // ends short of the total the server states (a server that ignores "page" or stops early):
    // a part of the books is no backup.
    void aFailingReadWritesNothing_data() {
        QTest::addColumn<bool>("shortRead");
        QTest::addColumn<QString>("logged");
        QTest::newRow("500") << false << QStringLiteral("自动备份失败（API错误）: 服务器出错");
        QTest::newRow("short read") << true
                                    << QStringLiteral("自动备份失败（API错误）: 数据读取不完整：共 5 条记录，只读取到 1 条");
    }
    void aFailingReadWritesNothing() {
        QFETCH(bool, shortRead);
        QFETCH(QString, logged);
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "scripts a failure");
        FakeJson page = FakeJson::object();
        page["items"] = FakeJson::array({FakeJson{{"id", 1}, {"userId", 1}, {"productName", "尿素"}, {"quantity", 1},
                                                  {"customerId", nullptr}, {"saleDate", "2024-03-05"},
                                                  {"totalSalePrice", 1}, {"note", nullptr},
                                                  {"created_at", "2024-03-05T10:00:00"}}});
        page["total"] = 5;
        page["page"] = 1;
        page["page_size"] = 10000;
        page["total_pages"] = 1;
        c.ws.server().script("GET", QStringLiteral("/api/sales"),
                             shortRead ? FakeReply::ok(page) : FakeReply::error(500, QStringLiteral("服务器出错")), -1);
        LogCapture log;
        QVERIFY(!await(c.service().performAutoBackup()));
        QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
        QVERIFY(c.backups().isEmpty());
        QVERIFY(!prefs().contains(key("last_backup_time", c.wk())));
    }

    // The gathering reads every page: 12,000 products, all of them in the file.
    void everyProductIsBackedUp() {
        Case c(StorageMode::Local);
        auto job = [user = c.ws.userId(), workspace = c.w()](Db &d) {
            auto insert = d.prepare(QStringLiteral("INSERT INTO products (userId, workspaceId, name, stock, unit) VALUES (?, ?, ?, 1, '袋')"));
            for (int i = 0; i < 12000; ++i)
                insert.exec({user, workspace, QStringLiteral("产品%1").arg(i)});
        };
        await(DatabaseHelper::instance().transaction(job));
        QVERIFY(await(c.service().performAutoBackup()));
        QCOMPARE(int(readFile(c.folder.filePath(c.backupName(kStart)))["data"]["products"].size()), 12000);
    }

    // A write that fails keeps the file of that name as it was and leaves no temporary file.
    void aFailedWriteLeavesTheEarlierFile() {
        // Against the server: the local database would feel the file size limit below too.
        Case c(StorageMode::Server);
        SeededWorkspace::seed(c.ws);
        QVERIFY(await(c.service().performAutoBackup()));
        const QString path = c.folder.filePath(c.backupName(kStart));
        const QByteArray before = fileBytes(path);
        c.clock.advance(300ms);
        c.ws.addParty(QStringLiteral("customers"), QStringLiteral("新客户")); // books unlike the backup's: a write is due
        const bool root = ::geteuid() == 0;
        QFile::setPermissions(c.folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        bool ok = true;
        LogCapture log;
        {
            std::optional<FailingWrites> failing;
            if (root)
                failing.emplace();
            ok = await(c.service().performAutoBackup());
        }
        QFile::setPermissions(c.folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!ok);
        QVERIFY2(log.contains(QStringLiteral("自动备份失败: ")), qPrintable(log.lines().join('\n')));
        QCOMPARE(c.folder.names(), QStringList{c.backupName(kStart)});
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(prefs().getString(key("last_backup_time", c.wk())), std::optional<QString>(timeText(kStart)));
    }

    // A temporary file of a write cut off by a process that died goes when the folder is first
    // used; other files stay.
    void aTemporaryLeftBehindGoesAtFirstUse() {
        Case c(StorageMode::Local);
        const QDateTime old = kStart.addDays(-1);
        c.folder.write(QStringLiteral("auto_backup_店_20250228_090502.json.Ab12Cd"), "{\"backupInfo\":", old);
        c.folder.write(QStringLiteral("notes.json.bak"), "mine", old);
        QVERIFY(await(c.service().getBackupList()).isEmpty());
        QCOMPARE(c.folder.names(), QStringList{"notes.json.bak"});
    }

    // Over the number kept, the copies kept are spread over time: the newest, the first of each
    // day, then the newest others; a user's export and a file of an earlier version (which may be
    // another workspace's) are neither counted nor deleted.
    void pruningSpreadsTheBackupsKept() {
        Case c(StorageMode::Local);
        const QString user = c.ws.username();
        for (int i = 1; i <= 22; ++i)
            c.folder.writeJson(c.backupName(kStart.addSecs(-3600 * i)), backupOf(user, c.wk()), kStart.addSecs(-3600 * i));
        const QString export_ = c.folder.writeJson(
            QStringLiteral("alice_店数据_2024.json"),
            dataFile("exportInfo", object(QStringLiteral(R"({"username":"%1","workspaceName":"店","workspaceId":%2})").arg(user).arg(c.w()))),
            kStart.addDays(-30));
        const QString oldFormat = c.folder.writeJson(
            QStringLiteral("auto_backup_店_20250101_090000.json"),
            dataFile("backupInfo", object(QStringLiteral(R"({"type":"auto_backup","username":"%1","workspaceId":%2,"workspaceName":"店"})")
                                              .arg(user)
                                              .arg(c.w()))),
            kStart.addDays(-60));
        LogCapture log;
        QVERIFY(await(c.service().performAutoBackup()));
        awaitBackupIdle();
        QVERIFY(log.contains(QStringLiteral("清理旧备份: 删除了 3 个")));
        const QStringList left = c.backups();
        QCOMPARE(left.size(), qsizetype(21)); // 20 and the earlier version's file
        // 2025-03-01 09:05 now: the copies of 00:05 (the first of the day) and of 11:05 the day
        // before (the first of that day) stay; the three before 11:05's neighbours go.
        for (int i = 19; i <= 21; ++i)
            QVERIFY(!left.contains(c.backupName(kStart.addSecs(-3600 * i))));
        QVERIFY(left.contains(c.backupName(kStart.addSecs(-3600 * 22))));
        QVERIFY(left.contains(c.backupName(kStart.addSecs(-3600 * 9))));
        QVERIFY(QFileInfo::exists(export_));
        QVERIFY(QFileInfo::exists(oldFormat));
    }

    // A good state, a wrong import, then seven days of changing books with a backup every hour
    // and 20 kept: a copy from before the accident is still there, and so is one of each day.
    void aCopyFromBeforeAnAccidentOutlivesAWeekOfChangingBooks() {
        Case c(StorageMode::Local);
        SeededWorkspace::seed(c.ws);
        QVERIFY(await(c.service().performAutoBackup()));
        const Json good = readFile(c.folder.filePath(c.backupName(kStart)))["data"];
        c.clock.advance(1h);
        await(WorkspaceOverwriteService().overwriteLocal(c.w(), Json::object(), OverwriteVariant::import));
        const QDateTime accident = kStart.addSecs(3600);
        QDateTime when = accident;
        for (int run = 0; run < 7 * 24; ++run) {
            when = when.addSecs(3600);
            c.clock.set(when);
            c.ws.addParty(QStringLiteral("customers"), QStringLiteral("客户%1").arg(run));
            QCOMPARE(await(c.service().performBackup()).kind, AutoBackupService::RunOutcome::Kind::written);
            awaitBackupIdle();
        }
        const QStringList left = c.backups();
        QCOMPARE(left.size(), qsizetype(20));
        QVERIFY(left.contains(c.backupName(kStart)));
        QCOMPARE(readFile(c.folder.filePath(c.backupName(kStart)))["data"], good);
        QVERIFY(left.contains(c.backupName(when)));
        for (int d = 0; d < 7; ++d) {
            const QString day = when.date().addDays(-d).toString(QStringLiteral("yyyyMMdd"));
            QVERIFY2(std::any_of(left.begin(), left.end(), [&day](const QString &n) { return n.contains(day); }), qPrintable(day));
        }
    }

    // Switching from A to B: the exit backup is A's (file, header, records, marker, time and
    // pruning by A's number), though B is current and the timer is stopped right after.
    void theExitBackupIsTheLeftWorkspaces_data() { addStorageModes(); }
    void theExitBackupIsTheLeftWorkspaces() {
        QFETCH(StorageMode, mode);
        Case c(mode);
        SeededWorkspace::seed(c.ws);
        const WorkspaceKey a = c.wk();
        for (int i = 1; i <= 5; ++i)
            c.folder.writeJson(c.backupName(kStart.addSecs(-3600 * i)), backupOf(c.ws.username(), a), kStart.addSecs(-3600 * i));
        prefs().setBool(key("auto_backup_on_exit", a), true);
        prefs().setInt(key("auto_backup_max_count", a), 5);
                c.ws.switchWorkspace(true);
        const WorkspaceKey b = ApiService::instance().currentWorkspaceKey().value();
        QVERIFY(a != b);
        LogCapture log;
        await(c.service().backupOnWorkspaceExitIfNeeded(a));
        await(c.service().stopAutoBackup());
        awaitBackupIdle();
        QVERIFY(log.contains(QStringLiteral("workspace退出前自动备份结果: true")));
        QCOMPARE(prefs().getBool(key("exit_backup_in_progress", a)), std::optional<bool>(false));
        QVERIFY(!prefs().contains(key("exit_backup_in_progress", b)));
        QCOMPARE(prefs().getString(key("last_backup_time", a)), std::optional<QString>(timeText(kStart)));
        QVERIFY(!prefs().contains(QStringLiteral("last_backup_time")));
        const QStringList left = c.backups();
        QCOMPARE(left.size(), qsizetype(5));
        QVERIFY(left.contains(Case::backupNameOf(a, kStart)));
        const Json file = readFile(c.folder.filePath(Case::backupNameOf(a, kStart)));
        QCOMPARE(file["backupInfo"]["workspaceId"], Json(a.id()));
        QCOMPARE(file["backupInfo"]["storageType"], Json(JsonUtils::toStd(a.storageType())));
        QCOMPARE(file["backupInfo"]["workspaceName"], Json("店"));
        QCOMPARE(int(file["data"]["products"].size()), SeededWorkspace::seededCounts().at(0));
        if (onFakeServer(c.ws, "the workspace header of each read, from the fake's request log")) {
            for (const FakeRequest &r : c.ws.server().requests())
                if (r.method == "GET" && (r.path.startsWith(QStringLiteral("/api/products")) ||
                                          r.path == QStringLiteral("/api/workspaces/%1").arg(a.id())))
                    QCOMPARE(r.header("X-Workspace-ID"), QByteArray::number(a.id()));
        }
    }

    // The exit backup and its recovery on the next entry, by the two preferences.
    void exitAndRecovery_data() {
        QTest::addColumn<bool>("onExit");
        QTest::addColumn<bool>("markerBefore");
        QTest::addColumn<QString>("hook");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("line");
        QTest::newRow("exit, on-exit off") << false << false << "exit" << 0 << QString();
        QTest::newRow("exit, on-exit on") << true << false << "exit" << 1 << QStringLiteral("workspace退出前自动备份结果: true");
        QTest::newRow("entry, unfinished exit backup")
            << true << true << "entry" << 1 << QStringLiteral("检测到上次workspace退出时的备份未完成，正在补充执行...");
        QTest::newRow("entry, marker but on-exit off") << false << true << "entry" << 0 << QString();
        QTest::newRow("entry, nothing unfinished") << true << false << "entry" << 0 << QString();
    }
    void exitAndRecovery() {
        QFETCH(bool, onExit);
        QFETCH(bool, markerBefore);
        QFETCH(QString, hook);
        QFETCH(int, files);
        QFETCH(QString, line);
        Case c(StorageMode::Local);
        prefs().setBool(key("auto_backup_on_exit", c.wk()), onExit);
        if (markerBefore)
            prefs().setBool(key("exit_backup_in_progress", c.wk()), true);
        LogCapture log;
        if (hook == QStringLiteral("exit"))
            await(c.service().backupOnWorkspaceExitIfNeeded(c.wk()));
        else
            await(c.service().checkAndRecoverWorkspaceExitBackup());
        QCOMPARE(int(c.folder.names().size()), files);
        if (!line.isEmpty())
            QVERIFY(log.contains(line));
        if (hook == QStringLiteral("exit") && !onExit)
            QVERIFY(!prefs().contains(key("exit_backup_in_progress", c.wk())));
        else if (markerBefore || files > 0)
            QCOMPARE(prefs().getBool(key("exit_backup_in_progress", c.wk())), std::optional<bool>(false));
        if (hook == QStringLiteral("entry") && files > 0)
            QVERIFY(log.contains(QStringLiteral("补充workspace退出时备份结果: true")));
    }

    // Leaving during a timed run: the exit backup is skipped and clears its marker, the timed
    // run completes, and the stopped timer is not armed again.
    void leavingDuringATimedRun() {
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "slows an answer down");
        prefs().setBool(key("auto_backup_on_exit", c.wk()), true);
        await(c.service().startAutoBackup(15));
        c.ws.server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(150));
        c.timers.fire();
        QTRY_VERIFY(c.service().isBackingUp());
        LogCapture log;
        await(c.service().backupOnWorkspaceExitIfNeeded(c.wk()));
        await(c.service().stopAutoBackup());
        QVERIFY(log.contains(QStringLiteral("workspace退出前自动备份结果: false")));
        QCOMPARE(prefs().getBool(key("exit_backup_in_progress", c.wk())), std::optional<bool>(false));
        awaitBackupIdle();
        QCOMPARE(c.folder.names().size(), qsizetype(1));
        QVERIFY(c.timers.active().isEmpty());
        QVERIFY(!c.service().nextBackupTime());
        QCOMPARE(c.service().formatTimeUntilNextBackup(), QStringLiteral("未启动"));
    }

    // ---- The timer ----

    void startArmsOnePreciseTimerByTheStoredTimes() {
        Case c(StorageMode::Local);
        await(c.service().startAutoBackup(15));
        await(c.service().startAutoBackup(15));
        QTimer *timer = c.timers.only();
        QCOMPARE(timer->interval(), 15 * 60 * 1000);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QVERIFY(timer->isSingleShot());
        QCOMPARE(prefs().getString(key("auto_backup_next_time", c.wk())), std::optional<QString>(timeText(kStart.addSecs(900))));
        QCOMPARE(c.service().backupInterval(), std::optional<minutes>(15min));
        QCOMPARE(c.service().currentWorkspace(), std::optional<WorkspaceKey>(c.wk()));

        // A stored next time still ahead is kept as it stands, its text not rewritten.
        const QString stored = kStart.addSecs(720).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        prefs().setString(key("auto_backup_next_time", c.wk()), stored);
        await(c.service().startAutoBackup(15));
        QCOMPARE(c.timers.only()->interval(), 720 * 1000);
        QCOMPARE(prefs().getString(key("auto_backup_next_time", c.wk())), std::optional<QString>(stored));

        // One stored far ahead (a clock that once ran ahead, or a hand's edit) would stop the
        // timed backups: it is taken as one interval from now, stored so, and counted down so.
        prefs().setString(key("auto_backup_next_time", c.wk()), QStringLiteral("2199-12-31T23:59:59"));
        await(c.service().startAutoBackup(15));
        QCOMPARE(c.timers.only()->interval(), 15 * 60 * 1000);
        QCOMPARE(prefs().getString(key("auto_backup_next_time", c.wk())), std::optional<QString>(timeText(kStart.addSecs(900))));
        QCOMPARE(c.service().formatTimeUntilNextBackup(), QStringLiteral("15 分钟 0 秒"));

        // A new interval ignores it: one interval from now.
        await(c.service().restartWithNewInterval(5));
        QCOMPARE(c.timers.only()->interval(), 5 * 60 * 1000);
        QCOMPARE(prefs().getString(key("auto_backup_next_time", c.wk())), std::optional<QString>(timeText(kStart.addSecs(300))));

        // An overdue backup runs 10 s after the start.
        prefs().remove(key("auto_backup_next_time", c.wk()));
        prefs().setString(key("last_backup_time", c.wk()), timeText(kStart.addSecs(-3600)));
        await(c.service().startAutoBackup(15));
        QCOMPARE(c.timers.only()->interval(), 10 * 1000);
    }

    // After a timed run the next one is an interval after the end of the run, for a failed run
    // as for a successful one.
    void aTimedRunArmsTheNextOneIntervalAfterItsEnd_data() {
        QTest::addColumn<bool>("serverDown");
        QTest::newRow("written") << false;
        QTest::newRow("server unreachable") << true;
    }
    void aTimedRunArmsTheNextOneIntervalAfterItsEnd() {
        QFETCH(bool, serverDown);
        Case c(StorageMode::Server);
        // Named before the address changes: its settings stay those of its own server.
        const WorkspaceKey workspace = c.wk();
        await(c.service().startAutoBackup(15));
        if (serverDown)
            ApiService::instance().setBaseUrl(closedPortUrl());
        c.clock.advance(15min);
        ManualClock &clock = c.clock;
        // The run takes 7 s by the clock.
        OnConsoleLine slowRun(serverDown ? QStringLiteral("自动备份失败（API错误）") : QStringLiteral("workspace自动备份成功"),
                              [&clock] { clock.advance(7s); });
        QTimer *fired = c.timers.only();
        c.timers.fire();
        QTRY_VERIFY(c.timers.active().size() == 1 && c.timers.active().first() != fired);
        awaitBackupIdle();
        const QDateTime end = kStart.addSecs(15 * 60 + 7);
        QCOMPARE(c.timers.only()->interval(), 15 * 60 * 1000);
        QCOMPARE(prefs().getString(key("auto_backup_next_time", workspace)), std::optional<QString>(timeText(end.addSecs(900))));
        QCOMPARE(c.backups().size(), qsizetype(serverDown ? 0 : 1));
    }

    // Stopped while a timed run waits: the file is still written, under the workspace's own
    // key, and nothing is armed afterwards.
    void stoppingDuringATimedRun() {
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "slows an answer down");
        await(c.service().startAutoBackup(15));
        const std::optional<QString> storedNext = prefs().getString(key("auto_backup_next_time", c.wk()));
        c.ws.server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(150));
        c.timers.fire();
        QTRY_VERIFY(c.service().isBackingUp());
        LogCapture log;
        await(c.service().stopAutoBackup());
        QVERIFY(log.contains(QStringLiteral("停止自动备份服务")));
        awaitBackupIdle();
        QCOMPARE(c.backups().size(), qsizetype(1));
        QVERIFY(c.timers.active().isEmpty());
        QVERIFY(!c.service().nextBackupTime());
        QVERIFY(!c.service().getSecondsUntilNextBackup());
        QVERIFY(prefs().contains(key("last_backup_time", c.wk())));
        QVERIFY(!prefs().contains(QStringLiteral("last_backup_time")));
        // The stored next time stays.
        QCOMPARE(prefs().getString(key("auto_backup_next_time", c.wk())), storedNext);
    }

    void startingWithoutAWorkspaceArmsNothing() {
        Case c(StorageMode::Local);
        ApiService::instance().clearWorkspaceId();
        LogCapture log;
        await(c.service().startAutoBackup(15));
        await(c.service().restartWithNewInterval(15));
        QVERIFY(log.contains(QStringLiteral("未选择workspace，无法启动自动备份")));
        QVERIFY(log.contains(QStringLiteral("未选择workspace，无法重新启动自动备份")));
        QVERIFY(c.timers.active().isEmpty());
        QVERIFY(!c.service().backupInterval());
        QCOMPARE(c.service().formatTimeUntilNextBackup(), QStringLiteral("未启动"));
    }

    void theCountdownFollowsTheClock() {
        Case c(StorageMode::Local);
        QVERIFY(!c.service().getSecondsUntilNextBackup());
        await(c.service().startAutoBackup(120));
        c.clock.advance(120min - 3725s);
        QCOMPARE(c.service().formatTimeUntilNextBackup(), QStringLiteral("1 小时 2 分钟 5 秒"));
        c.clock.advance(3725s - 125s);
        QCOMPARE(c.service().formatTimeUntilNextBackup(), QStringLiteral("2 分钟 5 秒"));
        c.clock.advance(125s + 30s);
        QCOMPARE(c.service().getSecondsUntilNextBackup(), std::optional<qint64>(0));
        QCOMPARE(c.service().formatTimeUntilNextBackup(), QStringLiteral("即将备份..."));
    }

    // Backup settings are a file anyone can edit: a damaged number or time (out of range, not
    // a number, a year no clock holds) falls back to its default before any arithmetic, and a
    // damaged count never empties the folder.
    void damagedSettingsFallBackToTheirDefaults_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("time");
        QTest::newRow("int max") << QStringLiteral("2147483647") << QStringLiteral("9999-12-31T23:59:59");
        QTest::newRow("int64 max") << QStringLiteral("9223372036854775807") << QStringLiteral("0001-01-01T00:00:00");
        QTest::newRow("int64 min") << QStringLiteral("-9223372036854775808") << QStringLiteral("2262-04-12T00:00:00Z");
        QTest::newRow("past int64") << QStringLiteral("99999999999999999999") << QStringLiteral("1677-09-21T00:00:00+14:00");
        QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("2024-02-30T00:00:00");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("");
        QTest::newRow("past the most kept") << QStringLiteral("600000") << QStringLiteral("abc");
        QTest::newRow("not a number") << QStringLiteral("abc") << QStringLiteral("2025-13-01T00:00:00");
        QTest::newRow("huge exponent") << QStringLiteral("1e400") << QStringLiteral("+275760-09-13T00:00:00");
    }
    void damagedSettingsFallBackToTheirDefaults() {
        QFETCH(QString, number);
        QFETCH(QString, time);
        Case c(StorageMode::Local);
        for (const char *name : {"auto_backup_interval", "auto_backup_max_count"})
            prefs().setString(key(name, c.wk()), number);
        for (const char *name : {"last_backup_time", "auto_backup_next_time"})
            prefs().setString(key(name, c.wk()), time);
        QCOMPARE(AutoBackupService::storedIntervalMinutes(c.wk()), 15);
        QCOMPARE(AutoBackupService::storedMaxCount(c.wk()), 20);
        // The marker is a time in milliseconds, compared in microseconds.
        for (const QString marker : {QStringLiteral("9223372036854775807"), QStringLiteral("99999999999999"), QStringLiteral("-1")}) {
            prefs().setString(SelfCoverMarker::key(c.wk()), marker);
            QCOMPARE(SelfCoverMarker::read(c.wk()), std::nullopt);
        }

        await(c.service().startAutoBackup(AutoBackupService::storedIntervalMinutes(c.wk())));
        QCOMPARE(c.timers.only()->interval(), 15 * 60 * 1000);
        QCOMPARE(c.service().getSecondsUntilNextBackup(), std::optional<qint64>(15 * 60));

        const QString user = c.ws.username();
        for (int i = 1; i <= 22; ++i)
            c.folder.writeJson(c.backupName(kStart.addSecs(-3600 * i)), backupOf(user, c.wk()), kStart.addSecs(-3600 * i));
        QVERIFY(await(c.service().performAutoBackup()));
        awaitBackupIdle();
        QCOMPARE(c.backups().size(), qsizetype(20));

        // An interval given past what the settings offer is held to the longest.
        await(c.service().startAutoBackup(std::numeric_limits<int>::max()));
        QCOMPARE(c.service().backupInterval(), std::optional<minutes>(minutes(AutoBackupService::kLongestIntervalMinutes)));
    }

    // A wait beyond what one timer holds is armed in steps; no run before its time.
    void aVeryLongWaitIsArmedInSteps() {
        Case c(StorageMode::Local);
        await(c.service().startAutoBackup(60 * 24 * 40));
        QCOMPARE(c.timers.only()->interval(), std::numeric_limits<int>::max());
        c.clock.advance(hours(24 * 39));
        QTimer *step = c.timers.only();
        c.timers.fire();
        QTRY_VERIFY(c.timers.active().size() == 1 && c.timers.active().first() != step);
        QCOMPARE(c.timers.only()->interval(), 24 * 3600 * 1000);
        QVERIFY(c.folder.names().isEmpty());
    }

    // Another overwrite (the data management screen's import) holds the same guard.
    void aRunIsSkippedWhileTheGuardIsHeld() {
        Case c(StorageMode::Local);
        {
            AutoBackupService::RunGuard guard = await(c.service().holdRunGuard());
            QVERIFY(guard.holds());
            LogCapture log;
            QVERIFY(!await(c.service().performAutoBackup()));
            QVERIFY(log.contains(QStringLiteral("备份正在进行中，跳过本次")));
            // A second holder waits until the first lets go.
            auto second = c.service().holdRunGuard();
            guard.release();
            QVERIFY(await(std::move(second)).holds());
        }
        QVERIFY(!c.service().isBackingUp());
        QVERIFY(await(c.service().performAutoBackup()));
        QCOMPARE(c.folder.names().size(), qsizetype(1));
    }

    // A restore waits for a run in progress, and a run asked for during a restore is skipped:
    // no backup holds tables from both sides of an overwrite.
    void restoreAndRunsNeverOverlap() {
        Case c(StorageMode::Server);
        FAKE_SERVER_ONLY(c.ws, "slows answers down");
        SeededWorkspace::seed(c.ws);
        // A file of an earlier version, which the user has said is this workspace's.
        const QString source = c.folder.writeJson(
            QStringLiteral("source.json"),
            dataFile("backupInfo", object(QStringLiteral(R"({"username":"%1","workspaceId":%2,"workspaceName":"店"})").arg(c.ws.username()).arg(c.w())),
                     object(QStringLiteral(R"({"suppliers":[{"id":1,"name":"甲"}]})"))),
            kStart.addDays(-1));
        const QString importPath = QStringLiteral("/api/workspaces/%1/import-data").arg(c.w());

        // A run first: the restore's POST goes only after the run's file is written.
        c.ws.server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(150));
        LogCapture log;
        auto run = c.service().performAutoBackup();
        auto restore = c.service().restoreBackup(source, AutoBackupService::OwnerAnswer::confirmed);
        QVERIFY(await(std::move(restore)).restored);
        QVERIFY(await(std::move(run)));
        const QStringList lines = log.lines();
        const auto indexOf = [&lines](const QString &text) {
            for (int i = 0; i < lines.size(); ++i)
                if (lines.at(i).contains(text))
                    return i;
            return -1;
        };
        QVERIFY(indexOf(QStringLiteral("workspace自动备份成功")) >= 0);
        QVERIFY(indexOf(QStringLiteral("workspace自动备份成功")) < indexOf(QStringLiteral("恢复备份成功")));
        const QList<FakeRequest> requests = c.ws.server().requests();
        QCOMPARE(requests.last().path, importPath);
        awaitBackupIdle();

        // A restore first: a run asked for meanwhile writes nothing.
        c.clock.advance(10s);
        const QStringList before = c.folder.names();
        c.ws.server().fault("POST", importPath, FakeFault::heldBack());
        auto second = c.service().restoreBackup(source, AutoBackupService::OwnerAnswer::confirmed);
        QTRY_COMPARE(c.ws.server().requestsTo("POST", importPath).size(), qsizetype(2));
        LogCapture skipped;
        QVERIFY(!await(c.service().performAutoBackup()));
        QVERIFY(skipped.contains(QStringLiteral("备份正在进行中，跳过本次")));
        c.ws.server().releaseHeld();
        QVERIFY(await(std::move(second)).restored);
        QCOMPARE(c.folder.names(), before);
    }
};

QTEST_GUILESS_MAIN(TstAutoBackupRuns)
#include "tst_auto_backup_runs.moc"
