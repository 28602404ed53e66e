#include "files/outside_file.h"

#include "models/api_error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace OutsideFile {

namespace {

[[noreturn]] void refuse(const QString &words, const QString &path) { throw ApiError(words.arg(path)); }

[[noreturn]] void refuseTooLarge(const QString &path) {
    throw ApiError(QStringLiteral("文件过大（超过 %1 MB），无法读取：%2").arg(maxBytes / (1024 * 1024)).arg(path));
}

[[noreturn]] void refuseSlow(const QString &path) {
    throw ApiError(QStringLiteral("读取文件超时（超过 %1 秒），无法读取：%2").arg(readSeconds).arg(path));
}

constexpr qint64 chunkBytes = qint64(1) << 20;

#ifndef Q_OS_WIN

class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return _fd; }

private:
    int _fd;
};

#endif

} // namespace

QByteArray read(const QString &path) {
    if (path.isEmpty())
        throw ApiError(QStringLiteral("未指定文件"));
    const QDeadlineTimer deadline{std::chrono::seconds(readSeconds)};
#ifndef Q_OS_WIN
    // Opened without waiting (a named pipe would wait for a writer forever) and judged by what was
    // opened, not by a look at the path before: a file swapped for a pipe in between is still seen.
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            refuse(QStringLiteral("文件不存在：%1"), path);
        case EACCES:
        case EPERM:
            refuse(QStringLiteral("没有权限读取文件：%1"), path);
        case EISDIR:
            refuse(QStringLiteral("文件夹不能作为数据文件：%1"), path);
        case ELOOP:
            refuse(QStringLiteral("文件的链接层层相指，无法读取：%1"), path);
        case ENXIO:
            refuse(QStringLiteral("不是普通文件，无法读取：%1"), path);
        default:
            refuse(QStringLiteral("无法打开文件：%1"), path);
        }
    }
    const Descriptor file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        refuse(QStringLiteral("无法打开文件：%1"), path);
    if (S_ISDIR(status.st_mode))
        refuse(QStringLiteral("文件夹不能作为数据文件：%1"), path);
    if (!S_ISREG(status.st_mode))
        refuse(QStringLiteral("不是普通文件，无法读取：%1"), path);
    if (qint64(status.st_size) > maxBytes)
        refuseTooLarge(path);
    // The size is only a hint: the file may grow while it is read, so the reading itself stops one
    // byte past the bound. Room for one more piece than the size: the read that finds the end
    // asks for a whole piece, and growing the buffer for it would copy the whole file once more.
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(qint64(status.st_size) + chunkBytes, maxBytes + 1)));
    for (;;) {
        if (deadline.hasExpired())
            refuseSlow(path);
        const qint64 room = maxBytes + 1 - bytes.size();
        if (room <= 0)
            refuseTooLarge(path);
        const qsizetype start = bytes.size();
        const qint64 wanted = std::min(room, chunkBytes);
        bytes.resize(start + qsizetype(wanted));
        ssize_t got = -1;
        do {
            got = ::read(file.get(), bytes.data() + start, size_t(wanted));
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            refuse(QStringLiteral("读取文件失败：%1"), path);
        bytes.resize(start + qsizetype(got));
        if (got == 0)
            break;
    }
    return bytes;
#else
    const QFileInfo info(path);
    if (!info.exists())
        refuse(QStringLiteral("文件不存在：%1"), path);
    if (info.isDir())
        refuse(QStringLiteral("文件夹不能作为数据文件：%1"), path);
    if (!info.isFile())
        refuse(QStringLiteral("不是普通文件，无法读取：%1"), path);
    if (info.size() > maxBytes)
        refuseTooLarge(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("无法打开文件：%1"), path);
    QByteArray bytes;
    for (;;) {
        if (deadline.hasExpired())
            refuseSlow(path);
        const qint64 room = maxBytes + 1 - bytes.size();
        if (room <= 0)
            refuseTooLarge(path);
        const QByteArray piece = file.read(std::min(room, chunkBytes));
        if (file.error() != QFileDevice::NoError)
            refuse(QStringLiteral("读取文件失败：%1"), path);
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    return bytes;
#endif
}

} // namespace OutsideFile
