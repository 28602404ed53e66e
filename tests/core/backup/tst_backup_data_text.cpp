// A backup's data section as text: the file written from it, and the comparison with the
// newest backup (byte for byte, or by digest) that decides whether a run writes a file.

#include "backup/backup_data_text.h"
#include "backup/workspace_data_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

Json sampleHeader(const char *name) {
    Json header = Json::object();
    header["type"] = "auto_backup";
    header["username"] = "alice";
    header["workspaceId"] = 7;
    header["workspaceName"] = name;
    header["backupTime"] = "2024-05-01T13:45:12.500";
    return header;
}

Json sampleData(double amount) {
    Json data = Json::object();
    for (const QString &table : WorkspaceDataFile::tableKeys())
        data[JsonUtils::toStd(table)] = Json::array();
    data["sales"].push_back(Json{{"id", 1}, {"productName", "尿素"}, {"quantity", 2.0}, {"totalSalePrice", amount},
                                 {"note", nullptr}, {"created_at", "2024-05-01T08:00:00.000"}});
    data["customers"].push_back(Json{{"id", 3}, {"name", "老王 \"大\" \\"}, {"note", "备注"}});
    return data;
}

} // namespace

class TstBackupDataText : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;

    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = _dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // The file made from the encoded section is byte for byte the data file's own encoding.
    void theFileTextIsTheDataFileEncoding() {
        const Json header = sampleHeader("门市");
        const Json data = sampleData(25.0);
        QCOMPARE(BackupDataText::fileText("backupInfo", header, BackupDataText::encode(data)),
                 WorkspaceDataFile::encode("backupInfo", header, data));
    }

    // Which files hold the books: only the same values in the same order, whatever the header
    // holds (a workspace name that looks like the data key included), and in another writer's
    // layout by their decoded values.
    void aFileHoldsTheSameDataOnly_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("holds");
        const Json same = sampleData(25.0);
        const QByteArray text = BackupDataText::encode(same);
        QTest::newRow("same") << BackupDataText::fileText("backupInfo", sampleHeader("门市"), text) << true;
        QTest::newRow("export header") << BackupDataText::fileText("exportInfo", sampleHeader("门市"), text) << true;
        QTest::newRow("header holding the data key")
            << BackupDataText::fileText("backupInfo", sampleHeader("x\"},\"data\":{\"sales\":[]}\\"), text) << true;
        QTest::newRow("same length, one amount changed")
            << BackupDataText::fileText("backupInfo", sampleHeader("门市"), BackupDataText::encode(sampleData(26.0))) << false;
        QTest::newRow("another length")
            << BackupDataText::fileText("backupInfo", sampleHeader("门市"), BackupDataText::encode(sampleData(125.0))) << false;
        Json fewer = same;
        fewer["customers"] = Json::array();
        QTest::newRow("a row fewer") << BackupDataText::fileText("backupInfo", sampleHeader("门市"), BackupDataText::encode(fewer))
                                     << false;
        Json file = Json::object();
        file["backupInfo"] = sampleHeader("门市");
        file["data"] = same;
        QTest::newRow("indented layout") << QByteArray::fromStdString(file.dump(2)) << true;
        Json changed = file;
        changed["data"]["sales"][0]["quantity"] = 3.0;
        QTest::newRow("indented layout, changed") << QByteArray::fromStdString(changed.dump(2)) << false;
        const QByteArray whole = BackupDataText::fileText("backupInfo", sampleHeader("门市"), text);
        QTest::newRow("cut short") << whole.chopped(1) << false;
        QTest::newRow("cut inside the header") << whole.left(20) << false;
        QTest::newRow("no data") << QByteArray("{\"backupInfo\":{\"type\":\"auto_backup\"}}") << false;
        QTest::newRow("not JSON") << QByteArray("backup") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void aFileHoldsTheSameDataOnly() {
        QFETCH(QByteArray, file);
        QFETCH(bool, holds);
        const QString path = write(QStringLiteral("%1.json").arg(QTest::currentDataTag()), file);
        const QByteArray text = BackupDataText::encode(sampleData(25.0));
        QCOMPARE(BackupDataText::fileHolds(path, text), holds);
        // The digest of a file laid out as this program writes it says the same; a file in
        // another layout has none (it holds the books only as decoded values).
        const std::optional<QByteArray> digest = BackupDataText::fileDigest(path);
        if (digest)
            QCOMPARE(*digest == BackupDataText::digest(text), holds);
        else
            QVERIFY(!holds || QByteArray(QTest::currentDataTag()).startsWith("indented"));
    }

    // A section of several megabytes is digested in pieces: a change in any piece, the last
    // one cut short or one byte more give another digest, and the file's digest and the text's
    // agree.
    void theDigestOfALargeSectionCoversEveryByte() {
        QByteArray text("[\"");
        text.append(QByteArray(5 * 1024 * 1024 + 17, 'a'));
        text.append("\"]");
        const QByteArray digest = BackupDataText::digest(text);
        const QString path = write(QStringLiteral("large.json"), BackupDataText::fileText("backupInfo", sampleHeader("门市"), text));
        QCOMPARE(BackupDataText::fileDigest(path), std::optional<QByteArray>(digest));
        const std::optional<BackupDataText::SectionDigest> section = BackupDataText::fileSectionDigest(path);
        QVERIFY(section);
        QCOMPARE(section->digest, digest);
        QCOMPARE(section->length, text.size());
        for (const qsizetype at : {qsizetype(2), qsizetype(2 * 1024 * 1024 + 1), text.size() - 3}) {
            QByteArray changed = text;
            changed[at] = 'b';
            QVERIFY2(BackupDataText::digest(changed) != digest, qPrintable(QString::number(at)));
        }
        QVERIFY(BackupDataText::digest(text.chopped(3) + "\"]") != digest);
        QVERIFY(BackupDataText::digest(text.chopped(2) + "a\"]") != digest);
    }

    void aMissingFileHoldsNothing() {
        const QString none = _dir.filePath(QStringLiteral("none.json"));
        QVERIFY(!BackupDataText::fileHolds(none, BackupDataText::encode(sampleData(25.0))));
        QCOMPARE(BackupDataText::fileDigest(none), std::optional<QByteArray>());
    }
};

QTEST_GUILESS_MAIN(TstBackupDataText)
#include "tst_backup_data_text.moc"
