// The preferences file: what it holds is its owner's alone, folder and file; a damaged number
// in it reads as none.
#include "services/preferences.h"
#include "utils/owner_only_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstPreferences : public QObject {
    Q_OBJECT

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
};

QTEST_GUILESS_MAIN(TstPreferences)
#include "tst_preferences.moc"
