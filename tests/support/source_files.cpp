#include "source_files.h"

#include "case_guard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>

int SourceFile::lineAt(qsizetype offset) const { return int(text.left(offset).count(u'\n')) + 1; }

QString SourceFile::where(qsizetype offset) const { return QStringLiteral("%1:%2").arg(path).arg(lineAt(offset)); }

QString SourceFile::codeText() const {
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.trimmed().startsWith(QStringLiteral("//")))
            line.fill(u' ');
    return lines.join(u'\n');
}

QString sourceRoot() { return QStringLiteral(VALDRIN_SOURCE_DIR); }

QList<SourceFile> sourceFiles(const QStringList &roots, const QStringList &suffixes) {
    const QDir root(sourceRoot());
    QList<SourceFile> files;
    for (const QString &folder : roots) {
        const QString top = root.filePath(folder);
        if (!QFileInfo(top).isDir())
            failCase(QStringLiteral("no source folder ") + top);
        QDirIterator it(top, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (std::none_of(suffixes.begin(), suffixes.end(), [&path](const QString &s) { return path.endsWith(s); }))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                failCase(QStringLiteral("cannot read ") + path);
            files.append({root.relativeFilePath(path), QString::fromUtf8(file.readAll())});
        }
    }
    std::sort(files.begin(), files.end(), [](const SourceFile &a, const SourceFile &b) { return a.path < b.path; });
    return files;
}
