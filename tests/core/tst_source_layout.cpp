// The tree stays readable as it grows: no folder crowded past what a reader takes in at a glance,
// the style below the widgets (never including one), and every `#include "folder/..."` naming
// one folder only: an include root's folder name is its own.
#include "source_files.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <set>

namespace {

constexpr int kMostFilesAtTop = 30;

// The folders whose top a header is included from by a path ("net/transfer_outcome.h"). The
// build's generated headers have a root of their own, under the one folder name "generated".
const QStringList kIncludeRoots{QStringLiteral("src/core"), QStringLiteral("src/ui"), QStringLiteral("tests/support")};

// Each folder with more files at its top than the bound, as "folder: count".
QStringList crowdedFolders(const QStringList &paths) {
    std::map<QString, int> counts;
    for (const QString &path : paths)
        ++counts[path.section(QLatin1Char('/'), 0, -2)];
    QStringList crowded;
    for (const auto &[folder, count] : counts)
        if (count > kMostFilesAtTop)
            crowded.append(QStringLiteral("%1: %2").arg(folder).arg(count));
    return crowded;
}

// Each include of a widget from the style, as "path:line: the include".
QStringList styleIncludingWidgets(const QList<SourceFile> &files) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"widgets/[^\"]*\""),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    for (const SourceFile &file : files) {
        if (!file.path.startsWith(QStringLiteral("src/ui/styling/")))
            continue;
        for (auto it = include.globalMatch(file.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            found.append(file.where(m.capturedStart()) + QStringLiteral(": ") + m.captured().trimmed());
        }
    }
    return found;
}

// Each folder name at the top of two include roots that both hold headers in it, as
// "name: root, root": an include of "name/..." would then name two folders.
QStringList foldersUnderTwoRoots(const QStringList &headerPaths, const QStringList &roots) {
    std::map<QString, std::set<QString>> rootsOf;
    for (const QString &path : headerPaths)
        for (const QString &root : roots) {
            if (!path.startsWith(root + QLatin1Char('/')))
                continue;
            const QString rest = path.mid(root.size() + 1);
            if (rest.contains(QLatin1Char('/')))
                rootsOf[rest.section(QLatin1Char('/'), 0, 0)].insert(root);
        }
    QStringList twice;
    for (const auto &[name, where] : rootsOf)
        if (where.size() > 1)
            twice.append(name + QStringLiteral(": ") + QStringList(where.begin(), where.end()).join(QStringLiteral(", ")));
    return twice;
}

// Every file under the source root's `tops`, relative to it.
QStringList treePaths(const QStringList &tops) {
    const QDir root(sourceRoot());
    QStringList paths;
    for (const QString &top : tops) {
        QDirIterator it(root.filePath(top), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(root.relativeFilePath(it.next()));
    }
    return paths;
}

} // namespace

class TstSourceLayout : public QObject {
    Q_OBJECT

private slots:
    void noFolderIsCrowded() {
        QStringList planted;
        for (int i = 0; i <= kMostFilesAtTop; ++i)
            planted.append(QStringLiteral("src/core/planted/f%1.h").arg(i));
        planted.append(QStringLiteral("src/core/planted/inner/g.h")); // a subfolder's files are its own
        QCOMPARE(crowdedFolders(planted), QStringList{QStringLiteral("src/core/planted: 31")});
        planted.removeLast();
        planted.removeLast();
        QVERIFY(crowdedFolders(planted).isEmpty());

        const QStringList tree = treePaths({QStringLiteral("src"), QStringLiteral("tests"), QStringLiteral("bench")});
        QVERIFY2(tree.size() > 500, qPrintable(sourceRoot())); // the tree was found
        const QStringList found = crowdedFolders(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void styleIncludesNoWidget() {
        const QStringList planted = styleIncludingWidgets(
            {{QStringLiteral("src/ui/styling/planted.cpp"),
              QStringLiteral("#include \"styling/component_styles.h\"\n#include \"widgets/lists/page_states.h\"\n")},
             {QStringLiteral("src/ui/views/planted.cpp"), QStringLiteral("#include \"widgets/lists/page_states.h\"\n")}});
        QCOMPARE(planted, QStringList{QStringLiteral("src/ui/styling/planted.cpp:2: #include \"widgets/lists/page_states.h\"")});

        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src/ui/styling")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        QVERIFY(!tree.isEmpty());
        const QStringList found = styleIncludingWidgets(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void eachIncludeFolderHasOneRoot() {
        const QStringList planted = foldersUnderTwoRoots({QStringLiteral("src/core/export/csv_writer.h"),
                                                          QStringLiteral("src/ui/export/export_sheet.h"),
                                                          QStringLiteral("src/ui/widgets/a.h"),
                                                          QStringLiteral("src/core/top_level.h")},
                                                         kIncludeRoots);
        QCOMPARE(planted, QStringList{QStringLiteral("export: src/core, src/ui")});

        QStringList headers;
        for (const QString &path : treePaths({QStringLiteral("src"), QStringLiteral("tests/support")}))
            if (path.endsWith(QStringLiteral(".h")))
                headers.append(path);
        QVERIFY(headers.size() > 100);
        const QStringList found = foldersUnderTwoRoots(headers, kIncludeRoots);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstSourceLayout)
#include "tst_source_layout.moc"
