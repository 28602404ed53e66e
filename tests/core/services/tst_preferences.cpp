// The preferences file: what it holds is its owner's alone, folder and file; a damaged number
// in it reads as none. The conversations' file is written on a thread of its own: what is set
// reads back at once, reaches the file in order, and a write that fails is still reported.
#include "files/owner_only_files.h"
#include "services/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TstPreferences : public QObject {
    Q_OBJECT

    static QString conversationKey(int n) { return QStringLiteral("chat_history_1_local_%1").arg(n); }

    // What the file holds, read as another program would.
    static std::optional<QString> inFile(const QString &file, const QString &key) {
        const QSettings ini(file, QSettings::IniFormat);
        if (!ini.contains(key))
            return std::nullopt;
        return ini.value(key).toString();
    }

    static QFileDevice::Permissions others() {
        return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
               QFileDevice::WriteOther | QFileDevice::ExeOther;
    }

private slots:
    // As the application does first thing at start-up.
    void initTestCase() { OwnerOnlyFiles::ownerOnlyFromNowOn(); }

    // QSettings writes a new file on its own, through a temporary file and beside a lock file,
    // when the event loop comes round after a change or when it is destroyed, with no sync of
    // ours: the file (and what is written beside it) is never open to others, not even for a moment
    // before a later sync would restrict it.
    void aFileQtWritesOnItsOwnIsTheOwnersFromTheStart_data() {
        QTest::addColumn<bool>("byEventLoop");
        QTest::newRow("written when the event loop comes round") << true;
        QTest::newRow("written when the settings object goes") << false;
    }
    void aFileQtWritesOnItsOwnIsTheOwnersFromTheStart() {
#ifdef Q_OS_WIN
        QSKIP("rights on Windows are the folder's ACL");
#endif
        QFETCH(bool, byEventLoop);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/ValdrinChatHistory.ini");
        {
            QSettings settings(file, QSettings::IniFormat);
            settings.setValue(QStringLiteral("chat_history_1_local_1"), QStringLiteral("[]"));
            QVERIFY(!QFile::exists(file));
            if (byEventLoop) {
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), 5000);
                QCOMPARE(settings.status(), QSettings::NoError);
            }
        }
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & others(), QFileDevice::Permissions());
        // A file made by any other writer of this process is its owner's too.
        QFile plain(dir.path() + QStringLiteral("/plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QCOMPARE(QFile::permissions(plain.fileName()) & others(), QFileDevice::Permissions());
    }

    void fileAndFolderAreTheOwnersAlone() {
#ifdef Q_OS_WIN
        QSKIP("rights on Windows are the folder's ACL");
#endif
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Valdrin");
        const QString file = folder + QStringLiteral("/Valdrin.conf");
        Preferences::useFileForTests(file);
        Preferences::instance().setString(QStringLiteral("server_url"), QStringLiteral("http://127.0.0.1:1"));
        Preferences::instance().sync();
        const auto others = TstPreferences::others();
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        // A file another program left open to all is taken back at the next start.
        QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther));
        Preferences::useFileForTests(file);
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")), QStringLiteral("http://127.0.0.1:1"));
    }

    // What a hand-edited or damaged file can hold: a bounded read gives none for anything that
    // is not a number within its bounds, the bounds themselves included as good.
    void aBoundedReadRefusesWhatLiesOutside_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<qint64>>("whole");
        QTest::addColumn<std::optional<double>>("real");
        QTest::newRow("lowest") << QStringLiteral("0") << std::optional<qint64>(0) << std::optional<double>(0.0);
        QTest::newRow("highest") << QStringLiteral("2") << std::optional<qint64>(2) << std::optional<double>(2.0);
        QTest::newRow("inside") << QStringLiteral("1.5") << std::optional<qint64>() << std::optional<double>(1.5);
        QTest::newRow("negative") << QStringLiteral("-1") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("int max") << QStringLiteral("2147483647") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("past int64") << QStringLiteral("9223372036854775808") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("huge") << QStringLiteral("1e308") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("infinite") << QStringLiteral("inf") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("nan") << QStringLiteral("nan") << std::optional<qint64>() << std::optional<double>();
        QTest::newRow("text") << QStringLiteral("abc") << std::optional<qint64>() << std::optional<double>();
    }
    void aBoundedReadRefusesWhatLiesOutside() {
        QFETCH(QString, stored);
        QFETCH(std::optional<qint64>, whole);
        QFETCH(std::optional<double>, real);
        QTemporaryDir dir;
        Preferences::useFileForTests(dir.filePath(QStringLiteral("prefs.ini")));
        Preferences &prefs = Preferences::instance();
        prefs.setString(QStringLiteral("n"), stored);
        QCOMPARE(prefs.getIntWithin(QStringLiteral("n"), 0, 2), whole);
        QCOMPARE(prefs.getDoubleWithin(QStringLiteral("n"), 0.0, 2.0), real);
        QCOMPARE(prefs.getIntWithin(QStringLiteral("missing"), 0, 2), std::nullopt);
    }

    // A conversation set is read back at once, before its file is written; the file holds it after
    // a flush, the other settings' file never; removing it is seen at once and in the file too.
    void aConversationReadsBackAtOnceAndReachesItsFile() {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("prefs.ini"));
        const QString conversations = dir.filePath(QStringLiteral("chat/conversations.ini"));
        Preferences::useFileForTests(settings, conversations);
        Preferences &prefs = Preferences::instance();
        const QString long_ = QString(200000, QLatin1Char('x'));
        prefs.setString(conversationKey(1), long_);
        prefs.setString(conversationKey(2), QStringLiteral("[\"第二\"]"));
        prefs.setString(QStringLiteral("server_url"), QStringLiteral("http://127.0.0.1:1"));
        QCOMPARE(prefs.getString(conversationKey(1)), std::optional<QString>(long_));
        QVERIFY(prefs.contains(conversationKey(2)));
        prefs.remove(conversationKey(2));
        QVERIFY(!prefs.contains(conversationKey(2)));
        QCOMPARE(prefs.getString(conversationKey(2)), std::nullopt);

        prefs.flush();
        QCOMPARE(inFile(conversations, conversationKey(1)), std::optional<QString>(long_));
        QCOMPARE(inFile(conversations, conversationKey(2)), std::nullopt);
        QCOMPARE(inFile(settings, conversationKey(1)), std::nullopt);
        QCOMPARE(inFile(settings, QStringLiteral("server_url")), std::optional<QString>(QStringLiteral("http://127.0.0.1:1")));
#ifndef Q_OS_WIN
        QCOMPARE(QFile::permissions(conversations) & others(), QFileDevice::Permissions());
#endif
    }

    // A conversation costly to write out is made once, on the writer's thread, not the caller's.
    void aCostlyValueIsMadeOnceOffTheCallersThread() {
        QTemporaryDir dir;
        const QString conversations = dir.filePath(QStringLiteral("conversations.ini"));
        Preferences::useFileForTests(dir.filePath(QStringLiteral("prefs.ini")), conversations);
        std::atomic<int> made = 0;
        std::atomic<QThread *> madeOn = nullptr;
        Preferences::instance().setStringMadeBy(conversationKey(1), std::make_shared<MadeOnce<QString>>([&] {
            ++made;
            madeOn = QThread::currentThread();
            return QStringLiteral("[\"长对话\"]");
        }));
        Preferences::instance().flush();
        QCOMPARE(made.load(), 1);
        QVERIFY(madeOn.load() != QThread::currentThread());
        QCOMPARE(Preferences::instance().getString(conversationKey(1)), std::optional<QString>(QStringLiteral("[\"长对话\"]")));
        QCOMPARE(inFile(conversations, conversationKey(1)), std::optional<QString>(QStringLiteral("[\"长对话\"]")));
        QCOMPARE(made.load(), 1);
    }

    // Quick writes of one key, and a write then a removal, end in the file as they were made.
    void quickWritesKeepTheirOrder() {
        QTemporaryDir dir;
        const QString conversations = dir.filePath(QStringLiteral("conversations.ini"));
        Preferences::useFileForTests(dir.filePath(QStringLiteral("prefs.ini")), conversations);
        Preferences &prefs = Preferences::instance();
        for (int i = 0; i < 50; ++i) {
            prefs.setString(conversationKey(1), QStringLiteral("v%1").arg(i));
            prefs.setString(conversationKey(2), QStringLiteral("v%1").arg(i));
            prefs.remove(conversationKey(2));
        }
        prefs.setString(conversationKey(3), QStringLiteral("a"));
        prefs.remove(conversationKey(3));
        prefs.setString(conversationKey(3), QStringLiteral("b"));
        prefs.sync();
        QCOMPARE(inFile(conversations, conversationKey(1)), std::optional<QString>(QStringLiteral("v49")));
        QCOMPARE(inFile(conversations, conversationKey(2)), std::nullopt);
        QCOMPARE(inFile(conversations, conversationKey(3)), std::optional<QString>(QStringLiteral("b")));
    }

    // Writes still on their way when the store goes (the program ends, or another store takes its
    // place) are in the file, and the next store reads them.
    void writesOnTheirWayAtTheEndAreKept() {
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("prefs.ini"));
        const QString conversations = dir.filePath(QStringLiteral("conversations.ini"));
        Preferences::useFileForTests(settings, conversations);
        for (int i = 0; i < 20; ++i)
            Preferences::instance().setString(conversationKey(i), QString(10000, QChar(0x4E00 + i)));
        Preferences::useFileForTests(dir.filePath(QStringLiteral("other.ini")));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(inFile(conversations, conversationKey(i)), std::optional<QString>(QString(10000, QChar(0x4E00 + i))));
        Preferences::useFileForTests(settings, conversations);
        QCOMPARE(Preferences::instance().getString(conversationKey(19)), std::optional<QString>(QString(10000, QChar(0x4E00 + 19))));
    }

    // A file that cannot be written: the value stays readable, flush reports the failure, and the
    // write is tried again, so once the file can be written it holds the value.
    void aFailedWriteIsReportedAndTriedAgain() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("chat"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file where the folder should be
        file.close();
        const QString conversations = blocker + QStringLiteral("/conversations.ini");
        Preferences::useFileForTests(dir.filePath(QStringLiteral("prefs.ini")), conversations);
        Preferences &prefs = Preferences::instance();
        prefs.setString(conversationKey(1), QStringLiteral("[\"问\"]"));
        QCOMPARE(prefs.getString(conversationKey(1)), std::optional<QString>(QStringLiteral("[\"问\"]")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, prefs.flush());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, prefs.flush());

        QVERIFY(QFile::remove(blocker));
        QVERIFY(QDir().mkpath(blocker));
        prefs.flush();
        QCOMPARE(inFile(conversations, conversationKey(1)), std::optional<QString>(QStringLiteral("[\"问\"]")));
    }
};

QTEST_GUILESS_MAIN(TstPreferences)
#include "tst_preferences.moc"
