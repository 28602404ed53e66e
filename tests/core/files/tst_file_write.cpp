// The one reading of a failed file write: a full disk says the disk is full in every writer of
// files (backups, exports, temporary files) as the local database does, never "Unknown error".

#include "database/database_error.h"
#include "files/file_write.h"
#include "source_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The files that open a file for writing without the shared reading of its failure. A QBuffer
// (a PDF drawn in memory) and the empty marker file made owner-only (whose callers say what
// failed) write no data to a disk.
QStringList writersWithoutTheSharedReading(const QList<SourceFile> &files) {
    static const QStringList inMemoryOrEmpty{QStringLiteral("src/core/export/pdf_table_renderer.cpp"),
                                             QStringLiteral("src/core/files/owner_only_files.cpp"),
                                             QStringLiteral("src/core/files/file_write.cpp")};
    static const QRegularExpression writing(QStringLiteral(R"(QSaveFile|QIODevice::WriteOnly|QIODevice::ReadWrite|QIODevice::Append)"));
    QStringList places;
    for (const SourceFile &file : files) {
        if (inMemoryOrEmpty.contains(file.path))
            continue;
        const QString code = file.codeText();
        const QRegularExpressionMatch match = writing.match(code);
        if (match.hasMatch() && !code.contains(QStringLiteral("FileWrite::")))
            places << file.where(match.capturedStart());
    }
    return places;
}

} // namespace

class TstFileWrite : public QObject {
    Q_OBJECT
private slots:
    // A write the system refuses for want of room (Linux's /dev/full is a disk always full).
    void aFullDiskSaysSo() {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly));
        try {
            FileWrite::writeAll(full, QByteArray(4096, 'x'), QStringLiteral("/备份/a.json"), QStringLiteral("无法写入备份文件"));
            QFAIL("a write to a full disk passed");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("磁盘空间已满，无法保存数据，请清理磁盘空间后重试: /备份/a.json"));
        }
    }

    // The local database's full disk is said in the same words.
    void theDatabaseSaysTheSame() {
        QCOMPARE(DatabaseError::describeFileProblem(SQLITE_FULL, QStringLiteral("/d/a.db")).value(),
                 FileWrite::diskFullText(QStringLiteral("/d/a.db")));
    }

    // Another failure keeps the system's reason, and a short write without one never says
    // "Unknown error".
    void otherFailuresKeepTheirReason() {
        QFile missing(QStringLiteral("/no/such/folder/a.json"));
        QVERIFY(!missing.open(QIODevice::WriteOnly));
        const QString text = FileWrite::failureText(missing, missing.fileName(), 10, QStringLiteral("无法写入文件"));
        QVERIFY2(text.startsWith(QStringLiteral("无法写入文件 /no/such/folder/a.json: ")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("磁盘空间已满")));
        QFile untouched(QDir::temp().filePath(QStringLiteral("never-opened.json")));
        QCOMPARE(FileWrite::failureText(untouched, untouched.fileName(), 1, QStringLiteral("无法写入文件")),
                 QStringLiteral("无法写入文件 %1: 文件未能完整写入").arg(untouched.fileName()));
    }

    // Every writer of files in the tree reads its failures through the shared reading.
    void everyWriterUsesTheSharedReading() {
        const QStringList places = writersWithoutTheSharedReading(sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp")}));
        QVERIFY2(places.isEmpty(), qPrintable(places.join('\n')));
        const SourceFile planted{QStringLiteral("src/core/x.cpp"),
                                 QStringLiteral("void f() {\n    QSaveFile f(p);\n    f.open(QIODevice::WriteOnly);\n}\n")};
        QCOMPARE(writersWithoutTheSharedReading({planted}), QStringList{QStringLiteral("src/core/x.cpp:2")});
    }
};

QTEST_GUILESS_MAIN(TstFileWrite)
#include "tst_file_write.moc"
