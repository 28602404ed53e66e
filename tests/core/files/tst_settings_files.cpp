// The settings' and conversations' files on a disk that refuses writes, and under a kill: every
// step of a save that fails leaves the file as it was, byte for byte, and says why in the words
// of a full disk; a process killed mid-save leaves files that read whole, with nothing that was
// acknowledged lost; the end of the program after a refused write is a clean exit.
//
// The program runs itself again for the kills and the exit: the writer in the child, the checks
// here.
#include "files/file_write.h"
#include "files/ini_file.h"
#include "files/owner_only_files.h"
#include "services/preferences.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

const char *const kWriteUntilKilled = "--write-until-killed";
const char *const kExitAfterRefusedWrite = "--exit-after-refused-write";

const QString kConversationKey = QStringLiteral("chat_history_1_local_1");

QByteArray bytesOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList temporariesIn(const QString &folder) {
    return QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

QFileDevice::Permissions othersRights() {
    return QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
           QFileDevice::WriteOther | QFileDevice::ExeOther;
}

// A conversation of about `pieces` writes, numbered: the number can be read back from the file.
QString conversation(int number, int pieces) {
    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    messages.push_back({{"role", "user"}, {"content", "问题 " + std::to_string(number)}});
    // Three bytes of UTF-8 a character.
    const QString filler(int(FileWrite::writePieceSize() * pieces / 3), QChar(0x7B54));
    messages.push_back({{"role", "assistant"}, {"content", filler.toStdString()}, {"number", number}});
    return QString::fromStdString(messages.dump());
}

// The number of a conversation that parses; throws when the text is no whole conversation.
int conversationNumber(const QString &text) {
    const auto messages = nlohmann::ordered_json::parse(text.toStdString());
    return messages.at(1).at("number").get<int>();
}

// The child of the kill test: saves both files again and again and prints the number of each
// save once `flush` has said the files hold it.
int writeUntilKilled(const QString &settings, const QString &conversations) {
    OwnerOnlyFiles::ownerOnlyFromNowOn();
    Preferences::useFileForTests(settings, conversations);
    Preferences &prefs = Preferences::instance();
    for (int n = 1;; ++n) {
        prefs.setString(QStringLiteral("n"), QString::number(n));
        prefs.setString(kConversationKey, conversation(n, 1 + n % 4));
        try {
            prefs.flush();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "flush failed: %s\n", e.what());
            return 3;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
}

// The child of the exit test: the real store (under XDG_CONFIG_HOME), a conversation written,
// then a disk that refuses the next writes, one refused save reported and one still pending when
// the application object goes.
int exitAfterRefusedWrite(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Valdrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Valdrin"));
    Preferences &prefs = Preferences::instance();
    prefs.setString(kConversationKey, QStringLiteral("[\"旧\"]"));
    prefs.flush();
    const QString file = prefs.fileOf(kConversationKey);
    FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{FileWrite::SaveStep::Write, 0, true});
    prefs.setString(kConversationKey, conversation(1, 2));
    QFuture<QString> refused = prefs.written(kConversationKey);
    refused.waitForFinished();
    std::printf("refused: %s\n", refused.result().toUtf8().constData());
    prefs.setString(kConversationKey, conversation(2, 2));
    std::fflush(stdout);
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(FileWrite::SaveStep)

class TstSettingsFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { OwnerOnlyFiles::ownerOnlyFromNowOn(); }

    // The text made here reads back through QSettings as it was, and QSettings' own files read
    // the same through the store: the format of earlier versions and of later ones.
    void theIniTextReadsBackThroughQSettings() {
        const QMap<QString, QString> values{
            {QStringLiteral("plain"), QStringLiteral("http://127.0.0.1:8000")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("spaces"), QStringLiteral("  both ends  ")},
            {QStringLiteral("separators"), QStringLiteral("a,b;c=d")},
            {QStringLiteral("quotes"), QStringLiteral("\"q\" 'r'")},
            {QStringLiteral("escapes"), QStringLiteral("back\\slash \\x41 \\n")},
            {QStringLiteral("typed"), QStringLiteral("@ByteArray(x)")},
            {QStringLiteral("at"), QStringLiteral("@")},
            {QStringLiteral("atat"), QStringLiteral("@@x")},
            {QStringLiteral("controls"), QStringLiteral("line\nbreak\r\ntab\t\x01" "a\x7f" "F end")},
            {QStringLiteral("nul"), QString(QChar(0)) + QStringLiteral("0")},
            {QStringLiteral("comment"), QStringLiteral("#not ;a comment")},
            {QStringLiteral("section"), QStringLiteral("[General]\nx=1")},
            {QStringLiteral("cjk"), QStringLiteral("中文，全角；标点")},
            {QStringLiteral("astral"), QStringLiteral("😀 𠀀")},
            {QStringLiteral("json"), QStringLiteral("[{\"role\":\"user\",\"content\":\"a\\\"b,c\"}]")},
            {QStringLiteral("a/b"), QStringLiteral("a key of a group")},
            {QStringLiteral("with space"), QStringLiteral("1")},
            {QStringLiteral("中文键"), QStringLiteral("2")},
            {QStringLiteral("%25#;=,"), QStringLiteral("3")},
            {QStringLiteral("UPPER.dot-dash_"), QStringLiteral("4")},
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("made.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(IniFile::text(values));
        file.close();
        const QSettings read(path, QSettings::IniFormat);
        QCOMPARE(read.status(), QSettings::NoError);
        QCOMPARE(read.allKeys().size(), values.size());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            QVERIFY2(read.value(it.key()).toString() == it.value(), qPrintable(it.key()));

        // Random texts of every kind of character.
        QMap<QString, QString> random;
        auto *generator = QRandomGenerator::global();
        for (int i = 0; i < 200; ++i) {
            QString text;
            for (int c = int(generator->bounded(12)); c > 0; --c) {
                // Backslash, quote, the separators, "@", space, line ends, tab, a control, hex
                // digits and their escape letter, "%", "#", "[", CJK.
                const char16_t pool[] = {0x5C, 0x22, 0x2C, 0x3B, 0x3D, 0x40, 0x20, 0x0A, 0x0D, 0x09, 0x01, 0x61,
                                         0x46, 0x30, 0x78, 0x25, 0x23, 0x5B, 0x4E2D, 0x3000};
                text += QChar(pool[generator->bounded(int(std::size(pool)))]);
            }
            random.insert(QStringLiteral("k%1").arg(i), text);
        }
        const QString randomPath = dir.filePath(QStringLiteral("random.ini"));
        QFile randomFile(randomPath);
        QVERIFY(randomFile.open(QIODevice::WriteOnly));
        randomFile.write(IniFile::text(random));
        randomFile.close();
        QCOMPARE(IniFile::read(randomPath), random);

        // A file QSettings wrote itself.
        const QString byQt = dir.filePath(QStringLiteral("qt.ini"));
        {
            QSettings qt(byQt, QSettings::IniFormat);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                qt.setValue(it.key(), it.value());
        }
        QCOMPARE(IniFile::read(byQt), values);
    }

    // A save that fails at any step, on either file: the caller and `flush` get the reason (a full
    // disk read as one), the file is as it was and no temporary file stays; the value stays
    // readable, and the next save once the disk takes it writes it.
    void eachFailedStepLeavesTheFileAsItWas_data() {
        QTest::addColumn<bool>("conversations");
        QTest::addColumn<FileWrite::SaveStep>("step");
        QTest::addColumn<int>("writeIndex");
        QTest::addColumn<bool>("diskFull");
        using S = FileWrite::SaveStep;
        for (const bool conversations : {false, true}) {
            const char *file = conversations ? "conversations" : "settings";
            QTest::addRow("%s: open", file) << conversations << S::Open << 0 << true;
            QTest::addRow("%s: first write", file) << conversations << S::Write << 0 << true;
            QTest::addRow("%s: a middle write", file) << conversations << S::Write << 2 << true;
            QTest::addRow("%s: last write", file) << conversations << S::Write << 4 << true;
            QTest::addRow("%s: flush", file) << conversations << S::Flush << 0 << true;
            QTest::addRow("%s: sync", file) << conversations << S::Sync << 0 << true;
            QTest::addRow("%s: rename", file) << conversations << S::Rename << 0 << true;
            QTest::addRow("%s: sync, not a full disk", file) << conversations << S::Sync << 0 << false;
        }
    }
    void eachFailedStepLeavesTheFileAsItWas() {
        QFETCH(bool, conversations);
        QFETCH(FileWrite::SaveStep, step);
        QFETCH(int, writeIndex);
        QFETCH(bool, diskFull);
        QTemporaryDir dir;
        Preferences::useFileForTests(dir.filePath(QStringLiteral("prefs.ini")), dir.filePath(QStringLiteral("chat.ini")));
        Preferences &prefs = Preferences::instance();
        const QString key = conversations ? kConversationKey : QStringLiteral("server_url");
        const QString other = conversations ? QStringLiteral("chat_history_2_local_1") : QStringLiteral("other");
        const QString file = prefs.fileOf(key);
        QCOMPARE(prefs.fileOf(other), file);
        prefs.setString(key, QStringLiteral("旧的值"));
        prefs.setString(other, QStringLiteral("不变"));
        prefs.flush();
        const QByteArray before = bytesOf(file);
        QVERIFY(!before.isEmpty());

        FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{step, writeIndex, diskFull});
        // Just under five pieces (three bytes a character): the fifth write is the last.
        const QString newer(int(FileWrite::writePieceSize() * 5 / 3) - 30, QChar(0x7B54));
        prefs.setString(key, newer);
        QFuture<QString> outcome = prefs.written(key);
        outcome.waitForFinished();
        const QString reason = outcome.result();
        if (diskFull)
            QCOMPARE(reason, FileWrite::diskFullText(file));
        else
            QVERIFY2(reason.startsWith(QStringLiteral("设置无法写入 ") + file + QStringLiteral(": ")), qPrintable(reason));
        try {
            prefs.flush();
            QFAIL("flush said the file holds what it does not");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
        QCOMPARE(bytesOf(file), before);
        QCOMPARE(temporariesIn(dir.path()), QStringList());
        QCOMPARE(prefs.getString(key), std::optional<QString>(newer));

        FileWrite::injectFailureForTests(file, std::nullopt);
        prefs.flush();
        QCOMPARE(IniFile::read(file).value(key), newer);
        QCOMPARE(IniFile::read(file).value(other), QStringLiteral("不变"));
#ifndef Q_OS_WIN
        QCOMPARE(QFile::permissions(file) & othersRights(), QFileDevice::Permissions());
#endif
    }

    // A refused write is not tried again on its own (a full disk would be written to in a loop),
    // only for the next change or the next caller who asks.
    void aRefusedWriteWaitsForTheNextChange() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        Preferences::useFileForTests(file);
        Preferences &prefs = Preferences::instance();
        FileWrite::injectFailureForTests(file, FileWrite::InjectedFailure{FileWrite::SaveStep::Open, 0, true});
        prefs.setString(QStringLiteral("a"), QStringLiteral("1"));
        QFuture<QString> first = prefs.written(QStringLiteral("a"));
        first.waitForFinished();
        QCOMPARE(first.result(), FileWrite::diskFullText(file));
        FileWrite::injectFailureForTests(file, std::nullopt);
        QVERIFY(!QFile::exists(file));
        prefs.sync(); // asks again: written now
        QCOMPARE(IniFile::read(file).value(QStringLiteral("a")), QStringLiteral("1"));
    }

    // A child saves both files again and again and is killed at a random moment, after a random
    // number of acknowledged saves: every file reads whole, holds at least the last acknowledged
    // save, is its owner's alone, and a temporary file the kill left is gone once the files are
    // opened again.
    void aKilledWriterLosesNothingAcknowledged() {
        auto *generator = QRandomGenerator::global();
        bool sawALeftTemporary = false;
        for (int round = 0; round < 8; ++round) {
            QTemporaryDir dir;
            const QString settings = dir.filePath(QStringLiteral("prefs.ini"));
            const QString conversations = dir.filePath(QStringLiteral("chat.ini"));
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kWriteUntilKilled), settings, conversations});
            QVERIFY(child.waitForStarted(30000));
            const int killAfter = 1 + int(generator->bounded(6));
            int acknowledged = 0;
            QByteArray pending;
            while (acknowledged < killAfter) {
                if (!child.canReadLine() && !child.waitForReadyRead(30000))
                    QFAIL(qPrintable(QStringLiteral("the writer went quiet: ") + QString::fromUtf8(child.readAllStandardError())));
                while (child.canReadLine())
                    acknowledged = std::max(acknowledged, child.readLine().trimmed().toInt());
            }
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            const QMap<QString, QString> inSettings = IniFile::read(settings);
            QVERIFY2(inSettings.value(QStringLiteral("n")).toInt() >= acknowledged, qPrintable(inSettings.value("n")));
            const QMap<QString, QString> inConversations = IniFile::read(conversations);
            int number = 0;
            try {
                number = conversationNumber(inConversations.value(kConversationKey));
            } catch (const std::exception &e) {
                QFAIL(e.what());
            }
            QVERIFY(number >= acknowledged);
#ifndef Q_OS_WIN
            for (const QString &file : {settings, conversations})
                QCOMPARE(QFile::permissions(file) & othersRights(), QFileDevice::Permissions());
#endif
            sawALeftTemporary = sawALeftTemporary || !temporariesIn(dir.path()).isEmpty();
            Preferences::useFileForTests(settings, conversations);
            QCOMPARE(Preferences::instance().getString(QStringLiteral("n")), std::optional<QString>(inSettings.value("n")));
            QVERIFY(Preferences::instance().contains(kConversationKey));
            QCOMPARE(temporariesIn(dir.path()), QStringList());
            Preferences::useFileForTests(dir.filePath(QStringLiteral("unused.ini")));
        }
        if (!sawALeftTemporary)
            qInfo("no kill landed inside a write this time");
    }

    // The program's end with a conversation the disk refused, and another still on its way when
    // the application object goes: the last write is tried once, the refusal printed, the exit
    // clean, and the earlier file untouched.
    void theExitAfterARefusedWriteIsClean() {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kExitAfterRefusedWrite)});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out));
        const QString file = dir.filePath(QStringLiteral("Valdrin/ValdrinChatHistory.ini"));
        QVERIFY2(out.contains(QStringLiteral("refused: ") + FileWrite::diskFullText(file)), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("设置无法写入: ") + FileWrite::diskFullText(file)), qPrintable(out));
        QCOMPARE(IniFile::read(file).value(kConversationKey), QStringLiteral("[\"旧\"]"));
        QCOMPARE(temporariesIn(QFileInfo(file).path()), QStringList());
    }
};

int main(int argc, char **argv) {
    if (argc == 4 && qstrcmp(argv[1], kWriteUntilKilled) == 0) {
        QCoreApplication app(argc, argv);
        return writeUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 2 && qstrcmp(argv[1], kExitAfterRefusedWrite) == 0)
        return exitAfterRefusedWrite(argc, argv);
    QCoreApplication app(argc, argv);
    TstSettingsFiles tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "tst_settings_files.moc"
