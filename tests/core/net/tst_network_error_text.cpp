// How a failed transfer reads: Qt's error for a connection closed under a transfer is read into
// the user's words in one place, which every network client of the application goes through.
#include "net/network_error_text.h"
#include "source_files.h"

#include <QTest>

class TstNetworkErrorText : public QObject {
    Q_OBJECT

private slots:
    // A resend Qt could not make is the server closing the connection, before the answer or
    // during it; errors derived from an answer's status are no broken transfer.
    void closedConnections_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("answerBegun");
        QTest::addColumn<int>("standsFor");
        QTest::addColumn<QString>("text");
        const QString beforeAnswer = QStringLiteral("服务器未答复就关闭了连接");
        const QString midAnswer = QStringLiteral("服务器未发完答复就关闭了连接");
        QTest::newRow("resend failed, no head") << int(QNetworkReply::ContentReSendError) << false
                                                << int(QNetworkReply::RemoteHostClosedError) << beforeAnswer;
        QTest::newRow("resend failed, head in") << int(QNetworkReply::ContentReSendError) << true
                                                << int(QNetworkReply::RemoteHostClosedError) << midAnswer;
        QTest::newRow("closed, no head") << int(QNetworkReply::RemoteHostClosedError) << false
                                         << int(QNetworkReply::RemoteHostClosedError) << beforeAnswer;
        QTest::newRow("closed, head in") << int(QNetworkReply::RemoteHostClosedError) << true
                                         << int(QNetworkReply::RemoteHostClosedError) << midAnswer;
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false
                                 << int(QNetworkReply::ConnectionRefusedError) << QStringLiteral("服务器拒绝了连接");
    }
    void closedConnections() {
        QFETCH(int, error);
        QFETCH(bool, answerBegun);
        QFETCH(int, standsFor);
        QFETCH(QString, text);
        const auto e = QNetworkReply::NetworkError(error);
        QCOMPARE(int(transferError(e)), standsFor);
        QCOMPARE(transferErrorText(e, answerBegun), text);
        QVERIFY(brokenTransfer(e));
        QVERIFY(!brokenTransfer(QNetworkReply::ContentNotFoundError));
    }

    // No other source reads Qt's resend failure or words a closed connection by itself. The
    // outcome table names every error of Qt's, this one among them, to decide failure or unknown;
    // what the error stands for is read here.
    void oneReadingOfAClosedConnection() {
        const QStringList owned{QStringLiteral("ContentReSendError"), QStringLiteral("未答复就关闭了连接"),
                                QStringLiteral("未发完答复就关闭了连接")};
        const auto secondReadings = [&owned](const QList<SourceFile> &files) {
            QStringList found;
            for (const SourceFile &file : files) {
                if (file.path.startsWith(QLatin1String("src/core/net/network_error_text.")) ||
                    file.path.startsWith(QLatin1String("src/core/net/transfer_outcome.")))
                    continue;
                for (const QString &word : owned)
                    if (const qsizetype at = file.text.indexOf(word); at >= 0)
                        found << file.where(at) + QStringLiteral(": ") + word;
            }
            return found;
        };
        const QList<SourceFile> planted{
            {QStringLiteral("src/core/assistant/planted.cpp"),
             QStringLiteral("int a;\nif (e == QNetworkReply::ContentReSendError)\n")}};
        QCOMPARE(secondReadings(planted), QStringList{QStringLiteral("src/core/assistant/planted.cpp:2: ContentReSendError")});
        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        QVERIFY2(tree.size() > 100, "the tree was found");
        const QStringList found = secondReadings(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstNetworkErrorText)
#include "tst_network_error_text.moc"
