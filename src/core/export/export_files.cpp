#include "export/export_files.h"

#include "models/api_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>

namespace {

bool isReservedDeviceName(const QString &name) {
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL")};
    const QString upper = name.toUpper();
    if (fixed.contains(upper))
        return true;
    return upper.size() == 4 && (upper.startsWith(QStringLiteral("COM")) || upper.startsWith(QStringLiteral("LPT"))) &&
           upper.at(3) >= u'1' && upper.at(3) <= u'9';
}

bool isForbiddenChar(QChar c) {
    return c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c);
}

} // namespace

QString ExportFiles::sanitizeFileNamePart(const QString &text, const QString &fallback) {
    QString name = text.trimmed();
    for (QChar &c : name)
        if (isForbiddenChar(c))
            c = u'_';
    qsizetype end = name.size();
    while (end > 0 && (name.at(end - 1) == u'.' || name.at(end - 1) == u' '))
        --end;
    name.truncate(end);
    if (name.isEmpty())
        name = fallback;
    if (isReservedDeviceName(name))
        name += QStringLiteral("_file");
    return name;
}

QString ExportFiles::sanitizeFileNameWithExtension(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    QString stem = fileName;
    QString extension = QStringLiteral("json");
    if (dot > 0 && dot < fileName.size() - 1) {
        stem = fileName.left(dot);
        extension = fileName.mid(dot + 1);
    }
    return sanitizeFileNamePart(stem) + u'.' +
           sanitizeFileNamePart(extension, QStringLiteral("json")).remove(u'.');
}

QString ExportFiles::generateFileName(const QString &baseName, const QString &extension, const Clock &clock) {
    const auto msecs =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock().time_since_epoch()).count();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return sanitizeFileNamePart(baseName) + u'_' + stamp + u'.' + extension;
}

QString ExportFiles::tempDir() { return QDir::tempPath(); }

QString ExportFiles::writeTempFile(const QString &dir, const QString &fileName, const QByteArray &bytes) {
    const QDir folder(dir);
    const QString path = folder.filePath(fileName);
    // Names are cleaned before they get here; this keeps any name from leaving the folder.
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral("..") ||
        fileName.contains(u'/') || fileName.contains(u'\\') ||
        QFileInfo(path).absoluteDir() != QDir(folder.absolutePath()))
        throw ApiError(QStringLiteral("文件名无效: %1").arg(fileName));
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() &&
                         file.flush();
    if (!written)
        throw ApiError(QStringLiteral("无法写入文件 %1: %2").arg(path, file.errorString()));
    file.close();
    return path;
}

QString ExportFiles::writeTempText(const QString &dir, const QString &fileName, const QString &text) {
    return writeTempFile(dir, fileName, text.toUtf8());
}

void ExportFiles::copyFile(const QString &from, const QString &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw ApiError(QStringLiteral("无法读取文件 %1: %2").arg(from, source.errorString()));
    const QByteArray bytes = source.readAll();
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw ApiError(QStringLiteral("无法写入文件 %1: %2").arg(to, target.errorString()));
    if (target.write(bytes) != bytes.size() || !target.commit())
        throw ApiError(QStringLiteral("无法写入文件 %1: %2").arg(to, target.errorString()));
}
