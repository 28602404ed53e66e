// The preferences file: what it holds is its owner's alone, folder and file.
#include "services/preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstPreferences : public QObject {
    Q_OBJECT

private slots:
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
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::exists(file));
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        // A file another program left open to all is taken back at the next start.
        QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther));
        Preferences::useFileForTests(file);
        QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")), QStringLiteral("http://127.0.0.1:1"));
    }
};

QTEST_GUILESS_MAIN(TstPreferences)
#include "tst_preferences.moc"
