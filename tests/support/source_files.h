#pragma once

// The project's own source files, read for the sweep tests that hold a rule over the whole tree
// (no JSON parser but the guarded one, no network client made by hand, ...). Each sweep is a
// plain function over a list of files, so a test runs it over the tree and over a small planted
// file that breaks its rule.

#include <QList>
#include <QString>
#include <QStringList>

struct SourceFile {
    // Relative to the source root, with forward slashes: "src/core/utils/json_utils.cpp".
    QString path;
    QString text;

    // The line (from 1) that holds the character at `offset` of `text`.
    int lineAt(qsizetype offset) const;
    // "path:line" of the character at `offset`, for a sweep's report.
    QString where(qsizetype offset) const;
    // `text` with every line that is only a comment ("// ...") blanked out: every character
    // keeps its place, so `where` tells the place of a match in it too.
    QString codeText() const;
};

// The folder the tree was checked out in (the one holding src/ and tests/).
QString sourceRoot();

// Every file under the folders `roots` of the source root ("src", "tests") whose name ends in
// one of `suffixes` (".cpp", ".h"), read as UTF-8, in path order. A root that is missing or a
// file that cannot be read fails the running test case: a sweep over less than the tree would
// pass for the wrong reason.
QList<SourceFile> sourceFiles(const QStringList &roots, const QStringList &suffixes);
