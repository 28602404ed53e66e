#include "files/owner_only_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr QFileDevice::Permissions kOwnerRights = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
} // namespace

namespace OwnerOnlyFiles {

bool prepareFolder(const QString &folder) {
    return QDir().mkpath(folder) && !QFileInfo(folder).isSymLink() && QFile::setPermissions(folder, kOwnerRights);
}

bool createFile(const QString &path) {
    QFile file(path);
    // Exclusive: an existing file, or a link put in its place, is never opened here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    file.close();
    return true;
}

void ownerOnlyFromNowOn() {
#ifndef Q_OS_WIN
    ::umask(S_IRWXG | S_IRWXO);
#endif
}

bool ownedByCurrentUser(const QString &path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    const QFileInfo info(path);
    return info.exists() && info.ownerId() == uint(::geteuid());
#endif
}

bool restrictExisting(const QString &path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return true;
#else
    if (!ownedByCurrentUser(path))
        return true;
    const QFileDevice::Permissions current = QFile::permissions(path);
    // Qt reports the owner's rights twice (as owner and as "user" when the current user is the
    // owner); only the owner's are kept.
    const QFileDevice::Permissions kept = current & kOwnerRights;
    if ((current & ~(kOwnerRights | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) == 0)
        return true;
    return QFile::setPermissions(path, kept);
#endif
}

} // namespace OwnerOnlyFiles
