// Every failure the user reads says why, in the user's words: no bare "请求失败" or
// "POST 请求失败", no "Exception: " of the code's, and a broken connection named only where the
// connection did break. Held over the whole tree by a sweep of its string literals, and over the
// error builders by their outputs.
#include "models/api_error.h"
#include "net/transfer_outcome.h"
#include "source_files.h"
#include "utils/failure.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// The literals of the tree that read as a failure without its reason or with the code's prefix,
// each as "path:line: literal".
QStringList wordingFaults(const QList<SourceFile> &files) {
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression bare(QStringLiteral("^\\s*((GET|POST|PUT|PATCH|DELETE|HEAD)\\s*)?请求失败[:：]?\\s*$"));
    static const QRegularExpression methodPrefix(QStringLiteral("\\b(GET|POST|PUT|PATCH|DELETE)\\s+请求失败"));
    static const QRegularExpression codePrefix(QStringLiteral("\\bException:\\s"));
    // Only the one table words a broken connection, and the default cause of an unknown outcome.
    static const QStringList brokenConnectionOwners{QStringLiteral("src/core/net/transfer_outcome.cpp"),
                                                    QStringLiteral("src/core/models/api_error.h")};
    QStringList faults;
    for (const SourceFile &file : files) {
        const QString code = file.codeText();
        for (auto it = literal.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString text = m.captured(1);
            const bool brokenConnection = text.contains(QStringLiteral("连接在请求发出后中断")) &&
                                          !brokenConnectionOwners.contains(file.path);
            if (bare.match(text).hasMatch() || methodPrefix.match(text).hasMatch() ||
                codePrefix.match(text).hasMatch() || brokenConnection)
                faults << file.where(m.capturedStart()) + QStringLiteral(": ") + text;
        }
    }
    return faults;
}

} // namespace

class TstFailureWording : public QObject {
    Q_OBJECT

private slots:
    void sweepFindsPlantedFaults() {
        const QList<SourceFile> planted{
            {QStringLiteral("src/core/planted.cpp"),
             QStringLiteral("// \"请求失败\" in a comment is no text\n"
                            "throw replaceFailure(method + QStringLiteral(\" 请求失败\"), e);\n"
                            "show(QStringLiteral(\"请求失败\"));\n"
                            "show(QStringLiteral(\"对比失败：Exception: \") + m);\n"
                            "throw ApiError(\"连接在请求发出后中断\");\n"
                            "show(QStringLiteral(\"请求失败：服务器拒绝了连接\"));\n")}};
        const QStringList found = wordingFaults(planted);
        QCOMPARE(found.size(), 4);
        QVERIFY(found[0].startsWith(QStringLiteral("src/core/planted.cpp:2: ")));
        QVERIFY(found[3].startsWith(QStringLiteral("src/core/planted.cpp:5: ")));
    }

    void sourcesSayWhy() {
        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        QVERIFY2(tree.size() > 100, "the tree was found");
        const QStringList found = wordingFaults(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // What the builders make of a failure with nothing more to say: the status and its meaning,
    // the cause of an unknown outcome, an application's own failure without the code's prefix.
    void buildersSayWhy() {
        for (const int status : {301, 302, 307, 400, 403, 404, 405, 409, 418, 422, 429, 500, 502, 503, 504, 599}) {
            const ApiError e = ApiError::fromHttpResponse(status, std::nullopt);
            QVERIFY2(e.message.contains(QString::number(status)) && e.message.contains(QStringLiteral("（")),
                     qPrintable(e.message));
        }
        using TransferOutcome::AnswerFault;
        QStringList causes;
        for (const AnswerFault fault : {AnswerFault::timedOut, AnswerFault::cutShort, AnswerFault::undecodableBody,
                                        AnswerFault::tooLarge, AnswerFault::redirect, AnswerFault::empty,
                                        AnswerFault::wrongShape, AnswerFault::gateway}) {
            const QString cause = TransferOutcome::unknownOutcomeCause(fault);
            QVERIFY2(!causes.contains(cause), qPrintable(cause));
            causes << cause;
            QVERIFY(ApiError::outcomeUnknown(cause).message.startsWith(cause + QStringLiteral("，无法确定操作是否成功")));
            QCOMPARE(cause.contains(QStringLiteral("中断")), fault == AnswerFault::cutShort);
        }
        const ApiError raised = ApiError::raisedByApplication(QStringLiteral("左侧数据源尚未选择 Workspace"));
        QCOMPARE(failureTextForm(raised), QStringLiteral("左侧数据源尚未选择 Workspace"));
    }
};

QTEST_GUILESS_MAIN(TstFailureWording)
#include "tst_failure_wording.moc"
