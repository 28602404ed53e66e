// What a backup run knows of the newest backup without opening it: the note kept of that file
// (which file it is, the digest of its data), in this process and in a later one, and every way
// the run falls back to comparing the file itself.

#include "backup/auto_backup_service.h"
#include "backup_test_support.h"
#include "book_fixtures/seeded_workspace.h"
#include "database/database_helper.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "services/preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <cctype>
#include <memory>

using namespace std::chrono_literals;
using Kind = AutoBackupService::RunOutcome::Kind;

namespace {
const QDateTime kStart(QDate(2025, 3, 1), QTime(9, 5, 2));

QString noteKey(const WorkspaceKey &workspace) { return workspace.preferenceKey(QStringLiteral("auto_backup_newest_file")); }

// One digit of the file's tables changed: the same size, still a backup of this workspace.
QByteArray withOneDigitChanged(QByteArray text) {
    const qsizetype id = text.indexOf("\"id\":", text.indexOf("\"data\":"));
    if (id < 0 || !std::isdigit(static_cast<unsigned char>(text.at(id + 5))))
        failCase(QStringLiteral("no id in the tables"));
    char &digit = text[id + 5];
    digit = digit == '9' ? '8' : char(digit + 1);
    return text;
}

// Writes `text` over the file and puts its modification time back, so that only the time of its
// last status change tells it from the file it was; true once that time has moved (a coarse
// file-system clock gives writes close together one time).
bool rewriteKeepingSizeAndTime(const QString &path, const QByteArray &text, const QDateTime &modified,
                               const QDateTime &changed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush() ||
        !file.setFileTime(modified, QFileDevice::FileModificationTime))
        return false;
    file.close();
    const QFileInfo after(path);
    return after.lastModified() == modified && after.metadataChangeTime() != changed;
}

// The runs' reads of the sales table, while it lives.
class TableReads {
public:
    TableReads() {
        DatabaseHelper::instance().setStatementObserverForTests([count = _count](const QString &sql) {
            if (sql.contains(QStringLiteral("FROM sales")))
                ++*count;
        });
    }
    ~TableReads() { DatabaseHelper::instance().setStatementObserverForTests({}); }
    int count() const { return _count->load(); }

private:
    std::shared_ptr<std::atomic<int>> _count = std::make_shared<std::atomic<int>>(0);
};

enum NoteState { kept, removed, damaged };
enum FileChange { untouched, touched, altered };
} // namespace

class TstAutoBackupNotes : public QObject {
    Q_OBJECT

    struct Case : BackupRunCase {
        explicit Case(StorageMode mode) : BackupRunCase(mode, kStart) {}
        AutoBackupService::RunOutcome run() {
            clock.advance(2s);
            const AutoBackupService::RunOutcome outcome = await(service().performBackup());
            awaitBackupIdle();
            return outcome;
        }
        // A service as a later start of the program has it: nothing of this one's known.
        void restart() { freshBackupService(clock, timers); }
    };

private slots:
    // Two runs of a local workspace: one writes the newest backup, one finds the books in it.
    // Then the books, the file or the note change, and the next run (of this process or of a
    // later one) must find the same outcome as a comparison of the file, opening the newest
    // backup at most once: not at all while the note tells it. What that run learnt is kept in
    // turn: a later process then opens nothing.
    void theNewestBackupIsKnownByItsNote_data() {
        QTest::addColumn<bool>("later");
        QTest::addColumn<int>("note");
        QTest::addColumn<int>("file");
        QTest::addColumn<bool>("booksChanged");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("reads");
        QTest::addColumn<bool>("tablesRead");
        const int same = int(Kind::unchanged), written = int(Kind::written);
        QTest::newRow("later: nothing changed") << true << int(kept) << int(untouched) << false << same << 0 << true;
        QTest::newRow("later: books changed, same length") << true << int(kept) << int(untouched) << true << written << 0 << true;
        QTest::newRow("later: file altered behind its note") << true << int(kept) << int(altered) << false << written << 1 << true;
        QTest::newRow("later: file touched") << true << int(kept) << int(touched) << false << same << 1 << true;
        QTest::newRow("later: no note") << true << int(removed) << int(untouched) << false << same << 1 << true;
        QTest::newRow("later: a damaged note") << true << int(damaged) << int(untouched) << false << same << 1 << true;
        QTest::newRow("this process: nothing changed") << false << int(kept) << int(untouched) << false << same << 0 << false;
        QTest::newRow("this process: file touched") << false << int(kept) << int(touched) << false << same << 1 << false;
        QTest::newRow("this process: file altered") << false << int(kept) << int(altered) << false << written << 1 << true;
        QTest::newRow("this process: note removed") << false << int(removed) << int(untouched) << false << same << 0 << false;
    }
    void theNewestBackupIsKnownByItsNote() {
        QFETCH(bool, later);
        QFETCH(int, note);
        QFETCH(int, file);
        QFETCH(bool, booksChanged);
        QFETCH(int, kind);
        QFETCH(int, reads);
        QFETCH(bool, tablesRead);
        Case c(StorageMode::Local);
        SeededWorkspace::seed(c.ws);
        QCOMPARE(c.run().kind, Kind::written);
        const AutoBackupService::RunOutcome verified = c.run();
        QCOMPARE(verified.kind, Kind::unchanged);
        const QString newest = c.folder.filePath(verified.fileName);
        QVERIFY(Preferences::instance().contains(noteKey(c.ws.workspaceKey())));

        if (note == removed)
            Preferences::instance().remove(noteKey(c.ws.workspaceKey()));
        else if (note == damaged)
            Preferences::instance().setString(noteKey(c.ws.workspaceKey()), QStringLiteral("{\"path\":"));
        const QFileInfo before(newest);
        if (file == touched) {
            QFile f(newest);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(before.lastModified().addSecs(1), QFileDevice::FileModificationTime));
        } else if (file == altered) {
            const QByteArray text = withOneDigitChanged(fileBytes(newest));
            QTRY_VERIFY(rewriteKeepingSizeAndTime(newest, text, before.lastModified(), before.metadataChangeTime()));
            QCOMPARE(QFileInfo(newest).size(), before.size());
        }
        if (booksChanged)
            execNow(QStringLiteral("UPDATE customers SET name = '李四' WHERE name = '张三' AND workspaceId = ?"),
                    {c.ws.workspaceId()});
        if (later)
            c.restart();

        const int readsBefore = c.service().fileReadsForTests(newest);
        AutoBackupService::RunOutcome outcome;
        {
            TableReads tables;
            outcome = c.run();
            QCOMPARE(tables.count() > 0, tablesRead);
        }
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(c.service().fileReadsForTests(newest) - readsBefore, reads);
        if (outcome.kind == Kind::unchanged)
            QCOMPARE(outcome.fileName, verified.fileName);

        // The next start finds the books by the note of the newest file, whichever it is now.
        c.restart();
        const AutoBackupService::RunOutcome next = c.run();
        QCOMPARE(next.kind, Kind::unchanged);
        QCOMPARE(next.fileName, outcome.fileName);
        QCOMPARE(c.service().fileReadsForTests(c.folder.filePath(next.fileName)), 0);
    }

    // A server workspace's books have no stamp: its runs keep no note and compare the newest
    // backup itself, also in a later process.
    void aServerWorkspaceKeepsNoNote() {
        Case c(StorageMode::Server);
        SeededWorkspace::seed(c.ws);
        QCOMPARE(c.run().kind, Kind::written);
        c.restart();
        const AutoBackupService::RunOutcome same = c.run();
        QCOMPARE(same.kind, Kind::unchanged);
        QVERIFY(c.service().fileReadsForTests(c.folder.filePath(same.fileName)) > 0);
        c.ws.addParty(QStringLiteral("customers"), QStringLiteral("新客户"));
        QCOMPARE(c.run().kind, Kind::written);
        QVERIFY(!Preferences::instance().contains(noteKey(c.ws.workspaceKey())));
    }
};

QTEST_GUILESS_MAIN(TstAutoBackupNotes)
#include "tst_auto_backup_notes.moc"
