/*
 * Checks how export files get their names and how their content reaches the disk. The naming tests
 * compare cleaned names with expected ones, using a fixed clock where the name carries a time
 * stamp. The disk tests work in a temporary folder of their own: they write text through
 * writeTempText, copy the result with copyFile, and read the raw bytes back. Refused names and
 * failed copies must surface as ApiError.
 */
#include "export/export_files.h"
#include "test_support.h"

#include "models/api_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// 2024-03-05 14:07:09 local time.
Clock fixedClock() {
    // The 480 milliseconds must vanish from the names: the stamp ends in 140709, with the fraction
    // cut off.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9, 480));
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
    // The instant is captured by value, so the clock outlives this function and gives the same
    // time on each call.
    return [at] { return at; };
}

// The marker text keeps a file that can't be opened distinct from an empty one.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TstExportFiles : public QObject {
    Q_OBJECT
private slots:
    void generatedNames_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "销售统计" << "csv" << "销售统计_20240305_140709.csv";
        // Outer blanks are trimmed before separators become underscores, so none are left at the
        // ends.
        QTest::newRow("separators and blanks") << " a/b:c " << "csv" << "a_b_c_20240305_140709.csv";
        QTest::newRow("trailing dots") << "报表..." << "pdf" << "报表_20240305_140709.pdf";
        QTest::newRow("empty") << "" << "csv" << "export_20240305_140709.csv";
        QTest::newRow("all blank") << "   " << "csv" << "export_20240305_140709.csv";
        // Windows reserves such names even with an extension, so the base gets _file before the
        // stamp.
        QTest::newRow("device name") << "con" << "csv" << "con_file_20240305_140709.csv";
        QTest::newRow("device name any case") << "Lpt3" << "pdf" << "Lpt3_file_20240305_140709.pdf";
        QTest::newRow("not a device name") << "COM10" << "csv" << "COM10_20240305_140709.csv";
        // Each forbidden character becomes its own underscore, without merging: eight follow the
        // b, and the ninth joins the stamp.
        QTest::newRow("control characters and the rest") << "a\tb\x01<>\"\\|?*" << "csv"
                                                        << "a_b_________20240305_140709.csv";
        QTest::newRow("parent folder") << ".." << "csv" << "export_20240305_140709.csv";
    }
    void generatedNames() {
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(ExportFiles::generateFileName(base, extension, fixedClock()), expected);
    }

    void dataFileNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kept") << "张三_工作区数据.json" << "张三_工作区数据.json";
        QTest::newRow("no extension") << "backup" << "backup.json";
        QTest::newRow("trailing dot") << "backup." << "backup.json";
        // A dot in first place doesn't start an extension, so the whole name is the stem and json
        // is added.
        QTest::newRow("leading dot") << ".json" << ".json.json";
        QTest::newRow("last dot splits") << "a.b.c" << "a.b.c";
        QTest::newRow("device stem") << "nul.json" << "nul_file.json";
        // The split comes at the last dot, giving the stem ../. and the extension /etc/passwd. The
        // stem becomes .._ once its slash is replaced and its trailing dot dropped; the extension
        // becomes _etc_passwd, and the dot joins them again.
        QTest::newRow("path in the name") << "../../etc/passwd" << ".._._etc_passwd";
        QTest::newRow("separator in the extension") << "x.a/b" << "x.a_b";
        QTest::newRow("only dots") << ".." << "export.json";
        QTest::newRow("empty") << "" << "export.json";
    }
    void dataFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ExportFiles::sanitizeFileNameWithExtension(name), expected);
    }

    void tempTextIsUtf8WithoutBomAndLineEndsUnchanged() {
        QTemporaryDir dir;
        const QString text = QStringLiteral("日期,金额\r\n2024-03-05,\"1,200\"\n末行");
        const ExportFiles::TempFile file = ExportFiles::writeTempText(dir.path(), QStringLiteral("a.csv"), text);
        QCOMPARE(QFileInfo(file.path()).fileName(), QStringLiteral("a.csv"));
        // Bytes are compared, not decoded text, so an added mark or a changed line end would show;
        // the text mixes both kinds of line end for this.
        QCOMPARE(readAll(file.path()), text.toUtf8());
        // The same name again is a file of its own; the first keeps its content.
        const ExportFiles::TempFile again = ExportFiles::writeTempText(dir.path(), QStringLiteral("a.csv"), QStringLiteral("新"));
        QVERIFY(again.path() != file.path());
        QCOMPARE(readAll(again.path()), QStringLiteral("新").toUtf8());
        QCOMPARE(readAll(file.path()), text.toUtf8());
    }

    void namesThatWouldLeaveTheFolderAreRefused() {
        QTemporaryDir dir;
        // Unlike the naming functions, which clean such input, writing rejects it, the empty name
        // included.
        for (const QString &name : {QStringLiteral("../x.csv"), QStringLiteral(".."), QStringLiteral("a\\b"),
                                    QString()}) {
            QVERIFY_THROWS_EXCEPTION(ApiError, ExportFiles::writeTempText(dir.path(), name, QStringLiteral("x")));
        }
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("../x.csv"))));
    }

    void copyReplacesTheTargetAndReportsFailures() {
        QTemporaryDir dir;
        const ExportFiles::TempFile from =
            ExportFiles::writeTempText(dir.path(), QStringLiteral("from.csv"), QStringLiteral("新内容"));
        const QString to = QDir(dir.path()).filePath(QStringLiteral("to.csv"));
        QFile old(to);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QStringLiteral("旧内容").toUtf8()) > 0);
        // Closing flushes the old content to disk, so the copy really meets an existing target;
        // QFile::copy alone would refuse to overwrite one.
        old.close();
        ExportFiles::copyFile(from, to);
        QCOMPARE(readAll(to), QStringLiteral("新内容").toUtf8());

        try {
            ExportFiles::copyFile(from, QDir(dir.path()).filePath(QStringLiteral("missing/to.csv")));
            QFAIL("copy into a missing folder should fail");
        } catch (const ApiError &e) {
            // The message has to name the target path, so the user can tell which file couldn't be
            // written.
            QVERIFY2(e.message.contains(QStringLiteral("missing/to.csv")), qPrintable(e.message));
        }
    }
};

QTEST_GUILESS_MAIN(TstExportFiles)
#include "tst_export_files.moc"
