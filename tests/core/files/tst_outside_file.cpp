// Files from outside: whatever the user points an import or a comparison at, and whatever lies in
// the backup folder, is judged by its kind and size before a byte is read, and refused at once in
// the user's words: a pipe without a writer, a link to an endless device, a folder, a huge file.

#include "compare/comparison_selection.h"
#include "files/outside_file.h"
#include "models/api_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

class TstOutsideFile : public QObject {
    Q_OBJECT
private slots:
    void refusesWhatIsNoDataFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("文件夹不能作为数据文件：");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("文件不存在：");
        QTest::newRow("2 GB sparse file") << QStringLiteral("huge") << QStringLiteral("文件过大（超过 256 MB），无法读取：");
#ifndef Q_OS_WIN
        QTest::newRow("pipe without a writer") << QStringLiteral("fifo") << QStringLiteral("不是普通文件，无法读取：");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << QStringLiteral("不是普通文件，无法读取：");
#endif
    }

    // Both doors: the reader itself and the reading the import, the comparison and the backup
    // list's restore share. Each refusal comes before anything is read, so it is immediate even
    // for a pipe that would never end or a file of gigabytes.
    void refusesWhatIsNoDataFile() {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("picked.json"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("huge")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64(2) * 1024 * 1024 * 1024));
#ifndef Q_OS_WIN
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
#endif
        }
        for (const bool shared : {false, true}) {
            try {
                shared ? ComparisonSelection::readFile(path) : OutsideFile::read(path);
                QFAIL("the file was read");
            } catch (const ApiError &e) {
                QCOMPARE(e.message, words + path);
            }
        }
    }

    // A regular file, also through a link, is read whole; an empty one is empty.
    void readsRegularFilesThroughLinks() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray("{\"a\":1}")), qint64(7));
        file.close();
        const QString link = dir.filePath(QStringLiteral("link.json"));
        QVERIFY(QFile::link(path, link));
        QCOMPARE(OutsideFile::read(link), QByteArray("{\"a\":1}"));
        QCOMPARE(OutsideFile::read(path), QByteArray("{\"a\":1}"));
        const QString empty = dir.filePath(QStringLiteral("empty.json"));
        QFile none(empty);
        QVERIFY(none.open(QIODevice::WriteOnly));
        none.close();
        QCOMPARE(OutsideFile::read(empty), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TstOutsideFile)
#include "tst_outside_file.moc"
