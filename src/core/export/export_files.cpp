/*
 * Cleans file names, writes exports into temporary folders of their own and copies files to their
 * destination. A write prepares the parent folder, makes a randomly named folder inside it and
 * creates the file there; the TempFile it returns then owns that inner folder and deletes it at
 * the end of its life unless told to keep it. Failures thrown by the write helpers are turned into
 * ApiError, so callers handle one type.
 */
#include "export/export_files.h"

#include "export/csv_writer.h"
#include "files/file_write.h"
#include "files/owner_only_files.h"
#include "models/api_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QStringView>
#include <QTemporaryDir>

#include <chrono>

namespace {

// The whole name is compared, in any letter case: "com1" is reserved, "COM0" and "COM10" are not.
// The size test comes first so that reading the fourth character stays in range.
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
    // Dots and blanks are dropped in any mixture, so "a. ." becomes "a" and "..." becomes empty
    // and takes the fallback. The device name test comes last because trimming or the fallback may
    // itself produce a reserved name.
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
    // "a.tar.gz" splits into "a.tar" and "gz". ".profile" and "name." stay whole as the stem and
    // get "json"; cleaning the stem then drops the last dot, which gives "name.json".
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
    // The stamp goes down to the second, so two calls with the same base name and extension within
    // one second give the same name.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    return sanitizeFileNamePart(baseName) + u'_' + stamp + u'.' + extension;
}

// The source is left with an empty folder, which its destructor skips, so just one object deletes
// the folder. The keep flag travels along.
ExportFiles::TempFile::TempFile(TempFile &&other) noexcept
    : _path(std::exchange(other._path, QString())), _folder(std::exchange(other._folder, QString())),
      _keep(other._keep) {}

ExportFiles::TempFile::~TempFile() {
    // QDir reads an empty path as the current directory, so without the test on the folder a
    // moved-from object would delete there.
    if (!_keep && !_folder.isEmpty())
        QDir(_folder).removeRecursively();
}

QString ExportFiles::tempDir() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath(QStringLiteral("temp"));
}

ExportFiles::TempFile ExportFiles::writeTempFile(const QString &dir, const QString &fileName, const QByteArray &bytes) {
    // Names are cleaned before they get here; this keeps any name from leaving its folder.
    if (fileName.isEmpty() || fileName == QStringLiteral(".") || fileName == QStringLiteral("..") ||
        fileName.contains(u'/') || fileName.contains(u'\\'))
        throw ApiError(QStringLiteral("文件名无效: %1").arg(fileName));

    // The folder is made owner-only; setting that fails on a folder of another user, and a link
    // in its place is refused rather than followed.
    if (!OwnerOnlyFiles::prepareFolder(dir))
        throw ApiError(QStringLiteral("无法使用临时文件夹 %1").arg(dir));

    // A folder of its own, with a name nobody can guess, keeps the file's own name for sharing.
    QTemporaryDir exportFolder(QDir(dir).filePath(QStringLiteral("export-XXXXXX")));
    // From here until automatic removal is switched off below, a throw deletes the new folder
    // together with whatever was written into it.
    if (!exportFolder.isValid())
        throw ApiError(QStringLiteral("无法创建临时文件夹: %1").arg(exportFolder.errorString()));
    const QString path = exportFolder.filePath(fileName);
    // The parent of the finished path has to be the new folder itself, whatever the platform makes
    // of the name.
    if (QFileInfo(path).absoluteDir() != QDir(QDir(exportFolder.path()).absolutePath()))
        throw ApiError(QStringLiteral("文件名无效: %1").arg(fileName));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw ApiError(FileWrite::failureText(file, path, bytes.size(), QStringLiteral("无法写入文件")));
    try {
        FileWrite::writeAll(file, bytes, path, QStringLiteral("无法写入文件"));
    } catch (const std::runtime_error &e) {
        throw ApiError(QString::fromStdString(e.what()));
    }
    file.close();
    exportFolder.setAutoRemove(false); // the TempFile removes it from now on
    return TempFile(path, exportFolder.path());
}

ExportFiles::TempFile ExportFiles::writeTempText(const QString &dir, const QString &fileName, const QString &text) {
    return writeTempFile(dir, fileName, text.toUtf8());
}

QByteArray ExportFiles::csvFileBytes(const QString &csvText) {
    // The mark goes before the finished bytes, not into the text: there it would be the first
    // character of the first cell and hide a formula sign behind it.
    return QByteArray("\xEF\xBB\xBF") + CsvWriter::spreadsheetSafe(csvText).toUtf8();
}

void ExportFiles::removeTempFiles(const QString &dir) {
    // removeRecursively deletes links themselves and never what they point to.
    if (!QFileInfo(dir).isSymLink())
        QDir(dir).removeRecursively();
}

void ExportFiles::copyFile(const QString &from, const QString &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw ApiError(QStringLiteral("无法读取文件 %1: %2").arg(from, source.errorString()));
    // The whole file is held in memory during the copy. A source that cannot be opened has already
    // failed by now, before the destination is touched.
    const QByteArray bytes = source.readAll();
    try {
        FileWrite::saveAtomically(to, bytes, QStringLiteral("无法写入文件"));
    } catch (const std::runtime_error &e) {
        throw ApiError(QString::fromStdString(e.what()));
    }
}
