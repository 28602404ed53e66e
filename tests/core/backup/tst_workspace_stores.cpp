// Everything kept per workspace, for two workspaces X and Y that a bare id would confuse: X's
// backups, backup settings and times, chat history, marker, data files, audit log and records
// are never read, shown, restored, pruned or overwritten from Y. Checked on the file's rows and
// the backup folder's files, in the four ways two workspaces come to share an id:
//  - a local workspace beside a server workspace of the same id;
//  - a local workspace whose id another local workspace already had (its books kept apart);
//  - a workspace kept apart that was deleted, and the next one kept apart after it;
//  - one user name on two servers that gave two server workspaces the same id.
#include "assistant/assistant_data_snapshot.h"
#include "assistant/chat_history_store.h"
#include "backup/auto_backup_service.h"
#include "backup/self_cover_marker.h"
#include "backup/workspace_import_file.h"
#include "backup_test_support.h"
#include "compare/comparison_selection.h"
#include "database_test_support.h"
#include "repositories/audit_log_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/workspace_repository.h"
#include "servers/signed_in_server.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/earlier_workspace_entries.h"
#include "services/preferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace {
ApiService &api() { return ApiService::instance(); }

const QString kPassword = QStringLiteral("secret");
const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 0, 0));

enum class Shape { localBesideServer, keptApart, successorOfDeleted, twoServers };

WorkspaceCreate createBody(const QString &name, const QString &type) {
    WorkspaceCreate body;
    body.name = name;
    body.storage_type = type;
    return body;
}

// The workspace's record rows of every table, and its own row, as text.
QString booksOf(qint64 key) {
    QStringList lines;
    for (const QString &table : {QStringLiteral("customers"), QStringLiteral("products"), QStringLiteral("sales"),
                                 QStringLiteral("operation_logs"), QStringLiteral("workspaces")}) {
        const QString column = table == QLatin1String("workspaces") ? QStringLiteral("id") : QStringLiteral("workspaceId");
        for (const Row &row : queryNow(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + column +
                                           QStringLiteral(" = ? ORDER BY id"),
                                       {key})) {
            QStringList cells;
            for (const QVariant &v : row.values())
                cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            lines << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

Json readJsonFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return JsonUtils::parse(f.readAll());
}

QStringList fileNames(const QList<AutoBackupService::BackupEntry> &entries) {
    QStringList names;
    for (const auto &e : entries)
        names << e.fileName;
    return names;
}
} // namespace

Q_DECLARE_METATYPE(Shape)

class TstWorkspaceStores : public QObject {
    Q_OBJECT
    std::unique_ptr<SignedInServer> _a;     // server A, a fake of the case's own
    std::unique_ptr<FakeBusinessServer> _b; // server B, handing out the same ids
    QString _aToken;
    qint64 _bUserId = 0;

    // One workspace of the pair and the server it is reached through.
    struct Side {
        Workspace workspace;
        bool onB = false;
        QString customer; // the name of its one customer
    };

    QString urlOf(const Side &s) const { return s.onB ? _b->baseUrl() : _a->baseUrl(); }

    // Signs in to the side's server (the same user name on both) and makes its workspace current.
    void enter(const Side &s) {
        if (s.onB) {
            api().setBaseUrl(_b->baseUrl());
            api().setToken(_b->issueToken(_bUserId));
            UserInfo user;
            user.id = _bUserId;
            user.username = _a->username();
            AuthService::instance().cacheUserInfo(user);
        } else {
            api().setBaseUrl(_a->baseUrl());
            api().setToken(_aToken);
            UserInfo user;
            user.id = _a->userId();
            user.username = _a->username();
            AuthService::instance().cacheUserInfo(user);
        }
        api().setCurrentWorkspace(s.workspace);
    }

    WorkspaceKey keyOf(const Side &s) const {
        return s.workspace.isLocal() ? WorkspaceKey::local(s.workspace.id) : WorkspaceKey::server(s.workspace.id, urlOf(s));
    }

    // A workspace of that type on that server, with one customer written through the repository.
    Side make(bool onB, const QString &name, const QString &type, std::optional<qint64> nextId = std::nullopt) {
        if (onB) {
            if (nextId)
                _b->state().nextWorkspaceId = *nextId;
            enter(Side{Workspace{}, true, {}});
        } else {
            enter(Side{Workspace{}, false, {}});
        }
        api().clearWorkspaceId();
        Side side{await(WorkspaceRepository().createWorkspace(createBody(name, type))), onB, name + QStringLiteral("客户")};
        enter(side);
        CustomerCreate customer;
        customer.name = side.customer;
        await(CustomerRepository().createCustomer(customer));
        return side;
    }

    // X and Y of a shape; X's workspace is the one whose stores are filled first. The successor
    // of a deleted workspace comes only once X is deleted (`successorOf`).
    std::pair<Side, std::optional<Side>> pairOf(Shape shape) {
        switch (shape) {
        case Shape::localBesideServer: {
            Side x = make(false, QStringLiteral("甲店"), QStringLiteral("local"));
            Side y = make(true, QStringLiteral("云店"), QStringLiteral("server"), x.workspace.id);
            return {x, y};
        }
        case Shape::keptApart: {
            Side x = make(false, QStringLiteral("乙店"), QStringLiteral("local"));
            Side y = make(true, QStringLiteral("新店"), QStringLiteral("local"), x.workspace.id);
            return {x, y};
        }
        case Shape::successorOfDeleted: {
            const Side first = make(false, QStringLiteral("乙店"), QStringLiteral("local"));
            _collidingId = first.workspace.id;
            return {make(true, QStringLiteral("新店"), QStringLiteral("local"), first.workspace.id), std::nullopt};
        }
        case Shape::twoServers: {
            Side x = make(false, QStringLiteral("云店甲"), QStringLiteral("server"));
            Side y = make(true, QStringLiteral("云店乙"), QStringLiteral("server"), x.workspace.id);
            return {x, y};
        }
        }
        return {};
    }

    // The next local workspace whose id is taken, made after X was deleted.
    Side successorOf() { return make(true, QStringLiteral("后来店"), QStringLiteral("local"), _collidingId); }
    qint64 _collidingId = 0;

private slots:
    void init() {
        _a = std::make_unique<SignedInServer>(QStringLiteral("alice"), kPassword, TestServer::OwnFake);
        _aToken = api().getToken().value_or(QString());
        _b = std::make_unique<FakeBusinessServer>();
        _b->start();
        const std::optional<FakeUser> known = _b->state().userByName(_a->username());
        _bUserId = known ? known->id : _b->addUser(_a->username(), kPassword);
    }
    void cleanup() {
        ApiService::waitForRequestsForTests();
        _b.reset();
        _a.reset();
    }

    void nothingOfOneWorkspaceReachesTheOther_data() {
        QTest::addColumn<Shape>("shape");
        QTest::newRow("local beside server") << Shape::localBesideServer;
        QTest::newRow("kept apart") << Shape::keptApart;
        QTest::newRow("successor of a deleted one") << Shape::successorOfDeleted;
        QTest::newRow("one name on two servers") << Shape::twoServers;
    }
    void nothingOfOneWorkspaceReachesTheOther() {
        QFETCH(Shape, shape);
        BackupFolder folder;
        ManualClock clock(kStart);
        TimerWatch timers;
        freshBackupService(clock, timers);
        AutoBackupService &backup = AutoBackupService::instance();
        Preferences &prefs = Preferences::instance();

        const auto [x, pairedY] = pairOf(shape);
        const WorkspaceKey xKey = keyOf(x);

        // X's stores: a backup, its settings and time, a conversation, a marker.
        enter(x);
        prefs.setBool(xKey.preferenceKey(QStringLiteral("auto_backup_on_exit")), true);
        prefs.setInt(xKey.preferenceKey(QStringLiteral("auto_backup_max_count")), 5);
        QVERIFY(await(backup.performAutoBackup()));
        awaitBackupIdle();
        const QList<AutoBackupService::BackupEntry> xBackups = await(backup.getBackupList());
        QCOMPARE(xBackups.size(), qsizetype(1));
        const QString xFile = xBackups.first().path;
        const QString xLastBackup = prefs.getString(xKey.preferenceKey(QStringLiteral("last_backup_time"))).value_or(QString());
        QVERIFY(!xLastBackup.isEmpty());
        {
            ChatHistoryStore store;
            await(store.initializeAndLoadHistory());
            store.addUserMessage(QStringLiteral("X 的问题"));
            QTRY_VERIFY(!store.isSyncing());
        }
        const std::optional<QString> xChat = prefs.getString(ChatHistoryStore::historyKey(_a->userId(), xKey));
        QVERIFY(xChat && xChat->contains(QStringLiteral("X 的问题")));
        SelfCoverMarker::write(xKey, clock.clock());
        const QList<AuditLog> xLogs = await(AuditLogRepository().getAuditLogs(1, 100)).items;
        QVERIFY(!xLogs.isEmpty());
        const QString xBooks = x.workspace.isLocal() ? booksOf(x.workspace.id) : QString();

        if (shape == Shape::successorOfDeleted) {
            // X goes; what was kept for it stays where it was, and Y comes after it.
            await(WorkspaceRepository().deleteWorkspace(WorkspaceTarget::of(x.workspace), kPassword));
        }
        const Side y = pairedY ? *pairedY : successorOf();
        const WorkspaceKey yKey = keyOf(y);
        QVERIFY2(!(xKey == yKey), qPrintable(xKey.storedForm()));
        if (shape == Shape::localBesideServer || shape == Shape::twoServers)
            QCOMPARE(xKey.id(), yKey.id());

        // Y: none of X's.
        enter(y);
        const QString yBooksBefore = y.workspace.isLocal() ? booksOf(y.workspace.id) : QString();
        QVERIFY(await(backup.getBackupList()).isEmpty());
        const std::optional<QString> refusal = await(backup.restoreRefusal(xFile));
        QVERIFY(refusal);
        QVERIFY2(refusal->contains(x.workspace.name) && refusal->contains(y.workspace.name), qPrintable(*refusal));
        QVERIFY(!await(backup.restoreBackup(xFile)).restored);
        QVERIFY(QFile::exists(xFile));
        QVERIFY(!prefs.contains(yKey.preferenceKey(QStringLiteral("auto_backup_on_exit"))));
        QVERIFY(!prefs.contains(yKey.preferenceKey(QStringLiteral("last_backup_time"))));
        QVERIFY(!SelfCoverMarker::read(yKey));
        QVERIFY(WorkspaceImportFile::summarize(
                    Json{{"exportInfo", readJsonFile(xFile)["backupInfo"]}, {"data", Json::object()}}, _a->username(), yKey)
                    .otherWorkspace);
        if (shape != Shape::twoServers) {
            // Listed together for a comparison only within one sign-in.
            QVERIFY(ComparisonSelection::workspaceKey(xKey) != ComparisonSelection::workspaceKey(yKey));
        }

        // Y's conversation starts empty, also when its server's copy cannot be read, and its
        // own saves leave X's alone.
        if (!y.workspace.isLocal())
            _b->script("GET", QStringLiteral("/api/workspaces/%1/chat-history").arg(y.workspace.id),
                       FakeReply::error(500, QStringLiteral("故障")), -1);
        {
            ChatHistoryStore store;
            await(store.initializeAndLoadHistory());
            QVERIFY2(!store.messageModel().storedForm().contains(QStringLiteral("X 的问题")), qPrintable(store.messageModel().storedForm()));
            store.addUserMessage(QStringLiteral("Y 的问题"));
            QTRY_VERIFY(!store.isSyncing());
        }
        QCOMPARE(prefs.getString(ChatHistoryStore::historyKey(_a->userId(), xKey)), xChat);

        // Y's snapshot and audit log hold Y's records only.
        AssistantDataSnapshot snapshot;
        snapshot.setWorkspace(yKey);
        const QString shown = JsonUtils::dump(await(snapshot.fetchSystemData()));
        QVERIFY2(shown.contains(y.customer) && !shown.contains(x.customer), qPrintable(shown));
        for (const AuditLog &log : await(AuditLogRepository().getAuditLogs(1, 100)).items)
            QVERIFY2(log.entity_name != x.customer, qPrintable(log.entity_name.value_or(QString())));

        // Y's backups, kept to one: X's file is neither counted nor deleted.
        prefs.setInt(yKey.preferenceKey(QStringLiteral("auto_backup_max_count")), 1);
        for (int i = 0; i < 2; ++i) {
            clock.advance(std::chrono::seconds(1));
            QVERIFY(await(backup.performAutoBackup()));
            awaitBackupIdle();
        }
        QCOMPARE(await(backup.getBackupList()).size(), qsizetype(1));
        QVERIFY(!fileNames(await(backup.getBackupList())).contains(QFileInfo(xFile).fileName()));
        QVERIFY(QFile::exists(xFile));

        // X's rows and settings are as X left them.
        if (y.workspace.isLocal())
            QCOMPARE(booksOf(y.workspace.id).count(QStringLiteral("customers:")), yBooksBefore.count(QStringLiteral("customers:")));
        if (x.workspace.isLocal() && shape != Shape::successorOfDeleted)
            QCOMPARE(booksOf(x.workspace.id), xBooks);
        QCOMPARE(prefs.getString(xKey.preferenceKey(QStringLiteral("last_backup_time"))), std::optional<QString>(xLastBackup));
        QCOMPARE(prefs.getInt(xKey.preferenceKey(QStringLiteral("auto_backup_max_count"))), std::optional<qint64>(5));
        QVERIFY(SelfCoverMarker::read(xKey));

        // A sweep over every preference the stores wrote: what is kept per workspace names it by
        // its stored form, never by a bare id.
        prefs.sync();
        const QSettings ini(QDir(_a->documentsPath()).filePath(QStringLiteral("../preferences.ini")), QSettings::IniFormat);
        const QSettings conversations(QDir(_a->documentsPath()).filePath(QStringLiteral("../chat_history.ini")), QSettings::IniFormat);
        static const QRegularExpression perWorkspace(QStringLiteral("^(chat_history_\\d+_|last_self_cover_time_|.*_workspace_)(.*)$"));
        static const QRegularExpression storedForm(QStringLiteral("^(local_-?\\d+|server_[0-9a-f]{8}_\\d+)$"));
        int swept = 0;
        for (const QString &key : ini.allKeys() + conversations.allKeys()) {
            if (key.startsWith(QLatin1String("current_workspace_")) || key.startsWith(QLatin1String("earlier_workspace_")))
                continue;
            const QRegularExpressionMatch m = perWorkspace.match(key);
            if (!m.hasMatch())
                continue;
            ++swept;
            QVERIFY2(storedForm.match(m.captured(2)).hasMatch(), qPrintable(key));
        }
        QVERIFY(swept >= 6);

        // And back in X (while it exists): its backup is listed and its conversation is its own.
        if (shape != Shape::successorOfDeleted) {
            enter(x);
            QCOMPARE(fileNames(await(backup.getBackupList())), QStringList{QFileInfo(xFile).fileName()});
            QVERIFY(!await(backup.restoreRefusal(xFile)));
        }
    }

    // An entry an earlier version kept under a bare id goes to one workspace only: the local
    // books of that key when the file has them, else the first server workspace of that id; it
    // stays where it was.
    void entriesOfEarlierVersionsGoToOneWorkspace() {
        Preferences &prefs = Preferences::instance();
        const Side local = make(false, QStringLiteral("甲店"), QStringLiteral("local"));
        const Side cloud = make(true, QStringLiteral("云店"), QStringLiteral("server"), local.workspace.id);
        const qint64 id = local.workspace.id;
        const QString earlier = QStringLiteral("auto_backup_interval_workspace_%1").arg(id);
        const QString earlierChat = QStringLiteral("chat_history_%1_%2").arg(_a->userId()).arg(id);
        prefs.setInt(earlier, 45);
        prefs.setString(earlierChat, QStringLiteral("[旧对话]"));

        // The server workspace of that id does not take what the local books' key names.
        enter(cloud);
        await(EarlierWorkspaceEntries::adopt(keyOf(cloud)));
        QVERIFY(!prefs.contains(keyOf(cloud).preferenceKey(QStringLiteral("auto_backup_interval"))));
        enter(local);
        await(EarlierWorkspaceEntries::adopt(keyOf(local)));
        QCOMPARE(prefs.getInt(keyOf(local).preferenceKey(QStringLiteral("auto_backup_interval"))), std::optional<qint64>(45));
        QCOMPARE(prefs.getString(ChatHistoryStore::historyKey(_a->userId(), keyOf(local))), std::optional<QString>("[旧对话]"));
        QCOMPARE(prefs.getInt(earlier), std::optional<qint64>(45));

        // An id without local books: the first server workspace entered takes it, no other.
        QVERIFY(EarlierWorkspaceEntries::belongs(WorkspaceKey::server(7, _a->baseUrl()), false, std::nullopt));
        QVERIFY(!EarlierWorkspaceEntries::belongs(WorkspaceKey::server(7, _b->baseUrl()), false,
                                                  WorkspaceKey::server(7, _a->baseUrl()).storedForm()));
        QVERIFY(!EarlierWorkspaceEntries::belongs(WorkspaceKey::server(7, _a->baseUrl()), true, std::nullopt));
    }

    // This computer's loopback names are one server: a workspace reached under any of them
    // keeps one set of stores, and what an earlier version kept under another of them (a
    // backup's header, settings under that spelling's key) is found again.
    void oneServerUnderTwoLoopbackNamesKeepsOneSetOfStores() {
        const int port = QUrl(_a->baseUrl()).port();
        const auto at = [port](const QString &host) { return QStringLiteral("http://%1:%2").arg(host).arg(port); };
        const WorkspaceKey here = WorkspaceKey::server(7, _a->baseUrl());
        for (const QString &address : {at(QStringLiteral("localhost")), at(QStringLiteral("LocalHost")) + QStringLiteral("/api"),
                                       at(QStringLiteral("[::1]")), at(QStringLiteral("127.0.0.1")) + QLatin1Char('/')}) {
            QVERIFY2(WorkspaceKey::server(7, address) == here, qPrintable(address));
            QCOMPARE(WorkspaceKey::server(7, address).storedForm(), here.storedForm());
        }
        for (const QString &address : {QStringLiteral("https://localhost:%1").arg(port), QStringLiteral("http://localhost:%1").arg(port + 1),
                                       QStringLiteral("http://shop.example:%1").arg(port)})
            QVERIFY2(!(WorkspaceKey::server(7, address) == here), qPrintable(address));

        BackupFolder folder;
        ManualClock clock(kStart);
        TimerWatch timers;
        freshBackupService(clock, timers);
        AutoBackupService &backup = AutoBackupService::instance();
        Preferences &prefs = Preferences::instance();
        const Side cloud = make(false, QStringLiteral("云店"), QStringLiteral("server"));
        const WorkspaceKey key = keyOf(cloud);

        // A backup whose header names the server as an earlier version reached it.
        QVERIFY(await(backup.performAutoBackup()));
        awaitBackupIdle();
        const QString file = await(backup.getBackupList()).first().path;
        Json written = readJsonFile(file);
        written["backupInfo"]["server"] = JsonUtils::toStd(at(QStringLiteral("localhost")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray::fromStdString(written.dump()));
        out.close();
        QCOMPARE(fileNames(await(backup.getBackupList())), QStringList{QFileInfo(file).fileName()});

        // Settings an earlier version kept under the "localhost" spelling's key are taken over.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(at(QStringLiteral("localhost")).toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
        const QString earlierForm = QStringLiteral("server_%1_%2").arg(digest).arg(cloud.workspace.id);
        prefs.setInt(QStringLiteral("auto_backup_max_count_workspace_") + earlierForm, 9);
        prefs.setString(QStringLiteral("chat_history_%1_%2").arg(_a->userId()).arg(earlierForm), QStringLiteral("[旧对话]"));
        await(EarlierWorkspaceEntries::adopt(key));
        QCOMPARE(prefs.getInt(key.preferenceKey(QStringLiteral("auto_backup_max_count"))), std::optional<qint64>(9));
        QCOMPARE(prefs.getString(ChatHistoryStore::historyKey(_a->userId(), key)), std::optional<QString>("[旧对话]"));
    }
};

QTEST_GUILESS_MAIN(TstWorkspaceStores)
#include "tst_workspace_stores.moc"
