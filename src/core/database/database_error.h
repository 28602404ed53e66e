#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

// A failure of the local database: SQLite's own message and result code, or one of ours
// (misuse of the statement API, a folder that cannot be made). Repositories catch it and
// report their own failure texts followed by the cause and its code ("获取客户列表失败：
// database is locked (SQLite 5)"), so that a failed read says why.
//
// A failure that is the database file's own (read-only, locked by another program, damaged, not
// a database, a full disk, a folder that takes no new file) also carries `userMessage`: what is
// wrong, with the file's path, and what to do. That text reaches the user in place of the
// operation's failure text (`replaceFailure`), since no retry of the operation can help.
class DatabaseError : public std::runtime_error {
public:
    // `code` is an SQLite result code (SQLITE_CONSTRAINT, SQLITE_ERROR, ...); the extended
    // code when SQLite gave one (SQLITE_CONSTRAINT_UNIQUE, ...).
    DatabaseError(const QString &message, int code, std::optional<QString> userMessage = std::nullopt);

    QString message() const { return _message; }
    int code() const { return _code; }
    // The primary result code (the low byte of an extended code).
    int primaryCode() const { return _code & 0xff; }
    std::optional<QString> userMessage() const { return _userMessage; }

    // The user's text for a failure with SQLite result code `code` on the database file `path`,
    // or none when the code is not about the file itself (a constraint, a statement error).
    static std::optional<QString> describeFileProblem(int code, const QString &path);

    // The user's texts of the file problems that SQLite does not name by a code of their own.
    static QString readOnlyFileText(const QString &path);
    static QString readOnlyFolderText(const QString &folder);
    static QString cannotOpenText(const QString &path);

private:
    QString _message;
    int _code;
    std::optional<QString> _userMessage;
};
