// Temporary export files: where they live, who may read them, and that they go away.
#include "export/export_files.h"
#include "test_support.h"

#include "models/api_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <utility>

namespace {

// A file that cannot be opened reads as "<missing>", so a comparison with the expected bytes fails
// and shows that word instead of passing for an empty file.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Masked onto a path's permissions, this has to leave nothing; a single remaining bit means
// someone besides the owner has access.
constexpr QFileDevice::Permissions othersAndGroup =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
    QFileDevice::WriteOther | QFileDevice::ExeOther;

} // namespace

class TstExportTempFiles : public QObject {
    Q_OBJECT
private slots:
    // Test mode redirects writableLocation() to a test directory, so it has to be on before any
    // case asks for the application's folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void theFolderIsTheApplicationsOwn() {
        const QString dir = ExportFiles::tempDir();
        // The slash ends the comparison at a whole path component: with /tmp as the shared folder,
        // /tmp/x is refused but /tmpdata/x is not taken for a path inside it.
        QVERIFY2(!QDir(dir).absolutePath().startsWith(QDir(QDir::tempPath()).absolutePath() + u'/'), qPrintable(dir));
        QVERIFY(dir.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    }

    // The old name in a shared folder, planted as a link to a file of the victim's: the write
    // neither follows nor replaces it, and what it writes only its owner can read.
    void aPlantedLinkIsNeitherFollowedNorReplaced() {
        QTemporaryDir shared;
        const QString victim = QDir(shared.path()).filePath(QStringLiteral("victim.txt"));
        QFile victimFile(victim);
        QVERIFY(victimFile.open(QIODevice::WriteOnly) && victimFile.write("mine") == 4);
        victimFile.close();
        const QString folder = QDir(shared.path()).filePath(QStringLiteral("temp"));
        QVERIFY(QDir().mkpath(folder));
        const QString planted = QDir(folder).filePath(QStringLiteral("报表_20240305_140709.csv"));
        QVERIFY(QFile::link(victim, planted));

        const ExportFiles::TempFile file =
            ExportFiles::writeTempText(folder, QStringLiteral("报表_20240305_140709.csv"), QStringLiteral("a,b"));
        QCOMPARE(readAll(victim), QByteArray("mine"));
        // The victim's unchanged bytes show that the link was not written through; the link still
        // standing with its old target shows that it was not swapped for a new file.
        QVERIFY(QFileInfo(planted).isSymLink());
        QCOMPARE(QFileInfo(planted).symLinkTarget(), victim);
        QVERIFY(file.path() != planted);
        QCOMPARE(readAll(file.path()), QByteArray("a,b"));

        QCOMPARE(QFile::permissions(file.path()) & othersAndGroup, QFileDevice::Permissions());
        // The directory that holds the file is checked by its own path, so this holds whether it
        // is the folder itself or one below it.
        QCOMPARE(QFile::permissions(QFileInfo(file.path()).path()) & othersAndGroup, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder) & othersAndGroup, QFileDevice::Permissions()); // tightened
    }

    void aLinkInPlaceOfTheFolderIsRefused() {
        QTemporaryDir shared;
        QTemporaryDir elsewhere;
        const QString folder = QDir(shared.path()).filePath(QStringLiteral("temp"));
        QVERIFY(QFile::link(elsewhere.path(), folder));
        QVERIFY_THROWS_EXCEPTION(ApiError, ExportFiles::writeTempText(folder, QStringLiteral("a.csv"), QStringLiteral("x")));
        // The exception alone would not show that nothing was written before the refusal, so the
        // link's target must also still be empty.
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    void filesGoWithTheirObjectUnlessKept() {
        QTemporaryDir root;
        const QString folder = QDir(root.path()).filePath(QStringLiteral("temp"));
        QString kept;
        {
            ExportFiles::TempFile saved = ExportFiles::writeTempText(folder, QStringLiteral("a.csv"), QStringLiteral("x"));
            ExportFiles::TempFile shared = ExportFiles::writeTempText(folder, QStringLiteral("b.pdf"), QStringLiteral("y"));
            // The move hands a.csv over to this object, which has to leave the file in place now
            // and take it away at the end of the block.
            const ExportFiles::TempFile moved(std::move(saved));
            QVERIFY(QFile::exists(moved.path()));
            kept = shared.keep();
        }
        // Only b.pdf outlives the block, because keep() released it. The listing counts folders
        // too, so a directory left behind by a.csv would make it 2.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(readAll(kept), QByteArray("y"));

        // The start-up clean-up takes what was kept or left behind, links included but not
        // what they point to.
        QTemporaryDir outside;
        const QString target = QDir(outside.path()).filePath(QStringLiteral("t.txt"));
        QFile targetFile(target);
        QVERIFY(targetFile.open(QIODevice::WriteOnly) && targetFile.write("t") == 1);
        targetFile.close();
        QVERIFY(QFile::link(target, QDir(folder).filePath(QStringLiteral("link"))));
        ExportFiles::removeTempFiles(folder);
        // The folder itself goes, not just its entries.
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(readAll(target), QByteArray("t"));
    }
};

QTEST_GUILESS_MAIN(TstExportTempFiles)
#include "tst_export_temp_files.moc"
