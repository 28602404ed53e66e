#pragma once

#include <QString>

#include <stdexcept>

// A failure of the local database: SQLite's own message and result code, or one of ours
// (misuse of the statement API, a folder that cannot be made). Repositories catch it and
// report their own failure texts; it is never shown to the user as it stands.
class DatabaseError : public std::runtime_error {
public:
    // `code` is an SQLite result code (SQLITE_CONSTRAINT, SQLITE_ERROR, ...); the extended
    // code when SQLite gave one (SQLITE_CONSTRAINT_UNIQUE, ...).
    DatabaseError(const QString &message, int code);

    QString message() const { return _message; }
    int code() const { return _code; }
    // The primary result code (the low byte of an extended code).
    int primaryCode() const { return _code & 0xff; }

private:
    QString _message;
    int _code;
};
