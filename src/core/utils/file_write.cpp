/*
 * writeAll throws as soon as the write, flush or size check fails, with words failureText chooses
 * from the file's error and the volume's free room.
 */
#include "utils/file_write.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <stdexcept>

namespace FileWrite {

QString diskFullText(const QString &path) {
    return QStringLiteral("磁盘空间已满，无法保存数据，请清理磁盘空间后重试: ") + path;
}

QString failureText(const QFileDevice &file, const QString &path, qint64 bytesWanted, const QString &prefix) {
    if (file.error() == QFileDevice::ResourceError)
        return diskFullText(path);
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    // A negative count means the room is unknown and proves nothing; 10 bytes free for 50 wanted
    // reads as full.
    if (volume.isValid() && volume.isReady() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < bytesWanted)
        return diskFullText(path);
    // A write cut short without a reason from the system.
    const QString reason = file.error() == QFileDevice::NoError ? QStringLiteral("文件未能完整写入") : file.errorString();
    return QStringLiteral("%1 %2: %3").arg(prefix, path, reason);
}

void writeAll(QFileDevice &file, const QByteArray &bytes, const QString &path, const QString &prefix) {
    // flush() precedes size() because write() may only buffer; size() covers the whole file, so it
    // must start empty.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size())
        throw std::runtime_error(failureText(file, path, bytes.size(), prefix).toStdString());
}

} // namespace FileWrite
