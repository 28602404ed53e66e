/*
 * Carries a database failure as a technical message with its SQLite code, plus an optional text
 * for the user, chosen from the code when the file itself is at fault.
 */
#include "database/database_error.h"

#include "files/file_write.h"

#include <sqlite3.h>

// The base class gets a UTF-8 copy, so what() and message() give the same text.
DatabaseError::DatabaseError(const QString &message, int code, std::optional<QString> userMessage)
    : std::runtime_error(message.toStdString()), _message(message), _code(code), _userMessage(std::move(userMessage)) {}

QString DatabaseError::readOnlyFileText(const QString &path) {
    return QStringLiteral("数据库文件是只读的，无法保存数据，请检查文件的写入权限: ") + path;
}

QString DatabaseError::readOnlyFolderText(const QString &folder) {
    return QStringLiteral("数据库所在的文件夹不允许写入，无法保存数据，请检查文件夹的写入权限: ") + folder;
}

QString DatabaseError::cannotOpenText(const QString &path) {
    return QStringLiteral("无法打开数据库文件，请检查文件及其所在文件夹是否存在、能否访问: ") + path;
}

std::optional<QString> DatabaseError::describeFileProblem(int code, const QString &path) {
    // Extended codes keep the primary code in their low byte: SQLITE_READONLY_DIRECTORY, 1544,
    // masks to 8, SQLITE_READONLY.
    switch (code & 0xff) {
    case SQLITE_READONLY:
        return readOnlyFileText(path);
    case SQLITE_BUSY:
        return QStringLiteral("数据库文件正被其他程序占用（可能是另一个正在运行的本程序），请关闭其他程序后重试: ") + path;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已损坏或不是本程序的数据库，无法读取。请将该文件移到别处后重新打开（将新建空数据库），"
                              "再从备份恢复数据: ") +
               path;
    case SQLITE_FULL:
        return FileWrite::diskFullText(path);
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错，请检查磁盘和文件后重试: ") + path;
    case SQLITE_CANTOPEN:
        return cannotOpenText(path);
    default:
        // DatabaseHelper::_open puts cannotOpenText in place of a missing user text.
        return std::nullopt;
    }
}
