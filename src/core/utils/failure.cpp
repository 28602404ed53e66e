#include "utils/failure.h"

#include "database/database_error.h"
#include "utils/json_utils.h"

#include <QDebug>

#include <algorithm>
#include <new>

#include <sqlite3.h>

QString failureCause(const std::exception &cause) {
    if (const auto *database = dynamic_cast<const DatabaseError *>(&cause))
        return database->message() + QStringLiteral(" (SQLite %1)").arg(database->code());
    // The library's own name for it ("std::bad_alloc") tells the user nothing.
    if (dynamic_cast<const std::bad_alloc *>(&cause))
        return QStringLiteral("内存不足，无法完成");
    return QString::fromUtf8(cause.what());
}

namespace {
// What a refused local write means, in the user's words: SQLite's own text names tables and
// columns in English, which tells a shop nothing. The repositories test names and references
// before they write, so this is reached only by what slips past them (another program's row,
// two writers at once); the console line keeps SQLite's text.
std::optional<QString> constraintText(const DatabaseError &failure) {
    if (failure.primaryCode() != SQLITE_CONSTRAINT)
        return std::nullopt;
    switch (failure.code()) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return QStringLiteral("已有同名或相同编号的记录");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("缺少必须填写的内容");
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("有内容不在允许的取值范围内");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("引用的记录不存在");
    case SQLITE_CONSTRAINT_TRIGGER:
        return std::nullopt; // RAISE's text: its trigger's author's own words
    default:
        return QStringLiteral("数据不符合数据库的规则");
    }
}

// Whether a failure's text is the program's own words for its user: they are Chinese, a
// library's are not ("map::at", "invalid address").
bool wordedForTheUser(const QString &text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The user's text of a failure that is the database file's own, or none.
std::optional<QString> databaseProblem(const std::exception &failure) {
    if (const auto *database = dynamic_cast<const DatabaseError *>(&failure))
        return database->userMessage();
    return std::nullopt;
}
} // namespace

ApiError replaceFailure(const QString &failureText, const std::exception &cause) {
    qInfo().noquote() << failureText + QStringLiteral(": ") + failureCause(cause);
    if (const std::optional<QString> problem = databaseProblem(cause))
        return ApiError::localDatabase(*problem);
    // Any other failure of the local database keeps its cause where the user reads it: without
    // it a failed read of the books says nothing of why.
    if (const auto *database = dynamic_cast<const DatabaseError *>(&cause)) {
        if (const std::optional<QString> refused = constraintText(*database)) {
            const bool duplicate = database->code() == SQLITE_CONSTRAINT_UNIQUE ||
                                   database->code() == SQLITE_CONSTRAINT_PRIMARYKEY ||
                                   database->code() == SQLITE_CONSTRAINT_ROWID;
            return duplicate ? ApiError(failureText + QStringLiteral("：") + *refused, QString(ErrorCodes::duplicate))
                             : ApiError::unknown(failureText + QStringLiteral("：") + *refused);
        }
        return ApiError::unknown(failureText + QStringLiteral("：") + failureCause(*database));
    }
    // So does a figure of the file beyond the books' bounds: the user learns which field it is.
    if (dynamic_cast<const JsonRangeError *>(&cause))
        return ApiError::unknown(failureText + QStringLiteral("：") + failureCause(cause));
    // And any failure this program words for its user (an address nobody answers, a settings
    // file that could not be written, a record of the wrong shape): a library's English stays on
    // the console.
    const QString text = failureCause(cause);
    if (wordedForTheUser(text))
        return ApiError::unknown(failureText + QStringLiteral("：") + text);
    return ApiError::unknown(failureText);
}

QString failureTextForm(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure))
        return api->toString();
    if (const std::optional<QString> problem = databaseProblem(failure))
        return *problem;
    if (const auto *database = dynamic_cast<const DatabaseError *>(&failure))
        if (const std::optional<QString> refused = constraintText(*database))
            return *refused;
    return failureCause(failure);
}

QString failureMessage(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure))
        return api->message;
    return failureTextForm(failure);
}
