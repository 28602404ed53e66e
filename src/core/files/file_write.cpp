#include "files/file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace FileWrite {

QString diskFullText(const QString &path) {
    return QStringLiteral("磁盘空间已满，无法保存数据，请清理磁盘空间后重试: ") + path;
}

namespace {

bool volumeTooSmall(const QString &path, qint64 bytesWanted) {
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    return volume.isValid() && volume.isReady() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < bytesWanted;
}

bool isDiskFull(int error) {
#ifdef EDQUOT
    if (error == EDQUOT) // a user's quota is a full disk to that user
        return true;
#endif
    return error == ENOSPC;
}

QString systemReason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

QString reasonFor(int error, const QString &path, const QString &prefix) {
    if (isDiskFull(error))
        return diskFullText(path);
    return QStringLiteral("%1 %2: %3").arg(prefix, path, systemReason(error));
}

// ---- The injected failures of the tests ----

std::mutex &injectedMutex() {
    static std::mutex m;
    return m;
}

QHash<QString, InjectedFailure> &injected() {
    static QHash<QString, InjectedFailure> failures;
    return failures;
}

QString injectionKey(const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

std::optional<InjectedFailure> injectedFor(const QString &path) {
    const std::lock_guard lock(injectedMutex());
    if (injected().isEmpty())
        return std::nullopt;
    const auto it = injected().constFind(injectionKey(path));
    if (it == injected().constEnd())
        return std::nullopt;
    return *it;
}

// ---- The platform's calls ----

// 0, or the system's error number.
int syncToDisk(QFile &file) {
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0 ? 0 : errno;
#else
    int result = 0;
    do {
        result = ::fsync(file.handle());
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
#endif
}

// Puts `from` in the place of `to` in one step: whoever opens `to` finds the old file or the new
// one, never a mix. 0, or the system's error number.
int replaceFile(const QString &from, const QString &to) {
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO;
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    // The rename itself reaches the disk with its folder; a file system that cannot sync a folder
    // has nothing more to do for it.
    const int folder = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return 0;
#endif
}

constexpr qint64 kPiece = 64 * 1024;
const char kTemporaryMark[] = ".tmp-";

QString newTemporaryName(const QString &path) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 10; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return path + QLatin1String(kTemporaryMark) + suffix;
}

// The temporary file of one save: removed unless it was put in place.
class Temporary {
public:
    explicit Temporary(const QString &path) : file(path) {}
    ~Temporary() {
        if (file.isOpen())
            file.close();
        if (!placed)
            QFile::remove(file.fileName());
    }
    QFile file;
    bool placed = false;
};

} // namespace

QString failureText(const QFileDevice &file, const QString &path, qint64 bytesWanted, const QString &prefix) {
    if (file.error() == QFileDevice::ResourceError)
        return diskFullText(path);
    if (volumeTooSmall(path, bytesWanted))
        return diskFullText(path);
    // A write cut short without a reason from the system.
    const QString reason = file.error() == QFileDevice::NoError ? QStringLiteral("文件未能完整写入") : file.errorString();
    return QStringLiteral("%1 %2: %3").arg(prefix, path, reason);
}

void writeAll(QFileDevice &file, const QByteArray &bytes, const QString &path, const QString &prefix) {
    if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size())
        throw std::runtime_error(failureText(file, path, bytes.size(), prefix).toStdString());
}

void saveAtomically(const QString &path, const QByteArray &bytes, const QString &prefix) {
    const std::optional<InjectedFailure> injected = injectedFor(path);
    const auto injectedAt = [&](SaveStep step) { return injected && injected->step == step; };
    const auto fail = [&](const QString &reason) { throw std::runtime_error(reason.toStdString()); };
    const auto failInjected = [&] { fail(reasonFor(injected->diskFull ? ENOSPC : EIO, path, prefix)); };

    // A name taken by a file that a killed save left behind is simply passed over.
    std::optional<Temporary> temporary;
    for (int attempt = 0; attempt < 5 && !temporary; ++attempt) {
        temporary.emplace(newTemporaryName(path));
        if (injectedAt(SaveStep::Open)) {
            temporary.reset();
            failInjected();
        }
        if (temporary->file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            break;
        if (QFile::exists(temporary->file.fileName())) {
            temporary->placed = true; // not ours: left alone
            temporary.reset();
            continue;
        }
        const QString reason = failureText(temporary->file, path, bytes.size(), prefix);
        temporary.reset();
        fail(reason);
    }
    if (!temporary)
        fail(QStringLiteral("%1 %2: %3").arg(prefix, path, QStringLiteral("无法创建临时文件")));
    QFile &file = temporary->file;

    qint64 written = 0;
    for (int index = 0; written < bytes.size(); ++index) {
        const qint64 piece = std::min(kPiece, bytes.size() - written);
        if (injectedAt(SaveStep::Write) && injected->writeIndex == index) {
            // As a disk that fills up does: part of the piece goes in, the rest is refused.
            (void)file.write(bytes.constData() + written, piece / 2);
            failInjected();
        }
        if (file.write(bytes.constData() + written, piece) != piece)
            fail(failureText(file, path, bytes.size() - written, prefix));
        written += piece;
    }
    if (injectedAt(SaveStep::Flush))
        failInjected();
    if (!file.flush())
        fail(failureText(file, path, bytes.size(), prefix));
    if (injectedAt(SaveStep::Sync))
        failInjected();
    if (const int error = syncToDisk(file); error != 0)
        fail(reasonFor(error, path, prefix));
    file.close();
    // What the disk holds, not what the writes said: the size is read back from the file itself.
    if (QFileInfo(file.fileName()).size() != bytes.size())
        fail(volumeTooSmall(path, bytes.size()) ? diskFullText(path)
                                                : QStringLiteral("%1 %2: %3").arg(prefix, path, QStringLiteral("文件未能完整写入")));
    if (injectedAt(SaveStep::Rename))
        failInjected();
    if (const int error = replaceFile(file.fileName(), path); error != 0)
        fail(reasonFor(error, path, prefix));
    temporary->placed = true;
}

void removeLeftTemporaries(const QString &path) {
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    const QStringList left = folder.entryList({info.fileName() + QLatin1String(kTemporaryMark) + QLatin1Char('*')},
                                              QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : left)
        folder.remove(name);
}

void injectFailureForTests(const QString &path, std::optional<InjectedFailure> failure) {
    const std::lock_guard lock(injectedMutex());
    if (failure)
        injected().insert(injectionKey(path), *failure);
    else
        injected().remove(injectionKey(path));
}

qint64 writePieceSize() { return kPiece; }

} // namespace FileWrite
