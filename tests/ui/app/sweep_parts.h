#pragma once

// A sweep run in parts, so that several processes walk it side by side: "VALDRIN_SWEEP_PART"
// names the part a process runs ("3/8": the third of eight; "whole/8": the checks that only the
// eight parts together answer, from their results). Unset, the process runs everything, the
// parts one after the other. Each program says which of its test cases a part runs; every test
// function of the program must be in some part, so that none is left out when run in parts.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

struct SweepPart {
    int count = 1;
    int index = -1;     // the part this process runs, from 0; -1: every part
    bool whole = true;  // whether it runs the checks over the whole walk
};

inline SweepPart sweepPart() {
    const QString spec = qEnvironmentVariable("VALDRIN_SWEEP_PART");
    if (spec.isEmpty())
        return {};
    const QStringList fields = spec.split(QLatin1Char('/'));
    bool ok = fields.size() == 2;
    const int count = ok ? fields.at(1).toInt(&ok) : 0;
    if (ok && count > 0 && fields.at(0) == QLatin1String("whole"))
        return {count, -1, true};
    const int index = ok ? fields.at(0).toInt(&ok) : 0;
    if (!ok || count < 1 || index < 1 || index > count)
        qFatal("VALDRIN_SWEEP_PART is \"%s\": give \"k/n\" (1 <= k <= n) or \"whole/n\"", qPrintable(spec));
    return {count, index - 1, false};
}

// Where the parts of a walk leave what the whole's checks need: the folder the entries share,
// else, all parts running in this one process, a folder of its own.
inline QString sweepResultsDir() {
    static const QString dir = [] {
        const QString shared = qEnvironmentVariable("VALDRIN_SWEEP_RESULTS");
        if (!shared.isEmpty()) {
            QDir().mkpath(shared);
            return shared;
        }
        static QTemporaryDir own;
        return own.path();
    }();
    return dir;
}

// The row of a walk's part in the walk's table, and the row of the checks over its whole.
inline QString partRow(int part, int parts) { return QStringLiteral("part %1 of %2").arg(part + 1).arg(parts); }
inline const char *const kWholeRow = "whole walk";

// What the whole of a walk's checks need of one of its parts ("walk": the walk's own name), kept
// in a file that the whole's check reads.
inline QString partResultsFile(const QString &walk, int part, int parts) {
    return QDir(sweepResultsDir()).filePath(QStringLiteral("%1.%2-of-%3.json").arg(walk).arg(part + 1).arg(parts));
}

inline void writePartResults(const QString &path, const QJsonObject &results) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(results).toJson()) < 0)
        qFatal("the sweep's part could not keep its results in %s", qPrintable(path));
}

// A part's results; none when the part has not left them (it has not run, or ended early).
inline std::optional<QJsonObject> readPartResults(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QJsonDocument::fromJson(file.readAll()).object();
}

inline QStringList jsonStrings(const QJsonValue &value) {
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

inline QJsonArray jsonInts(const QList<int> &values) {
    QJsonArray out;
    for (int v : values)
        out.append(v);
    return out;
}

inline QList<int> intsOf(const QJsonValue &value) {
    QList<int> out;
    for (const QJsonValue &v : value.toArray())
        out << v.toInt();
    return out;
}

// Runs `test` as QTEST_MAIN does, restricted to the cases that `select` gives for the process's
// part ("function" or "function:row"); all of them when no part is named.
inline int runSweepInParts(QObject &test, const std::function<QStringList(const SweepPart &)> &select) {
    const SweepPart part = sweepPart();
    QStringList arguments = QCoreApplication::arguments();
    if (qEnvironmentVariableIsSet("VALDRIN_SWEEP_PART")) {
        // Every test function must fall in some part: one added later is not silently dropped.
        QStringList dealt;
        for (int p = 0; p < part.count; ++p)
            dealt << select({part.count, p, false});
        dealt << select({part.count, -1, true});
        const QMetaObject *meta = test.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            const QString name = QString::fromLatin1(method.name());
            if (method.access() != QMetaMethod::Private || method.methodType() != QMetaMethod::Slot ||
                name.endsWith(QLatin1String("_data")) ||
                QStringList{QStringLiteral("init"), QStringLiteral("cleanup"), QStringLiteral("initTestCase"),
                            QStringLiteral("cleanupTestCase")}
                    .contains(name))
                continue;
            const bool inAPart = std::any_of(dealt.begin(), dealt.end(), [&name](const QString &c) {
                return c == name || c.startsWith(name + QLatin1Char(':'));
            });
            if (!inAPart)
                qFatal("%s is in no part of the sweep: deal it to one", qPrintable(name));
        }
        const QStringList cases = select(part);
        // No case named would run them all.
        if (cases.isEmpty())
            qFatal("part %d of %d of the sweep has no case: deal fewer parts", part.index + 1, part.count);
        arguments << cases;
    }
    return QTest::qExec(&test, arguments);
}

// The main function of a sweep run in parts, as QTEST_MAIN for widgets makes it.
#define VALDRIN_SWEEP_MAIN(TestObject, select)                                                                     \
    int main(int argc, char **argv) {                                                                              \
        QApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                   \
        TestObject tc;                                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return runSweepInParts(tc, select);                                                            \
    }
