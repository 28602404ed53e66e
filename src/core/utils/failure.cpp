#include "failure.h"

#include "database/database_error.h"
#include "utils/json_utils.h"

#include <QDebug>

QString failureCause(const std::exception &cause) {
    if (const auto *database = dynamic_cast<const DatabaseError *>(&cause))
        return database->message() + QStringLiteral(" (SQLite %1)").arg(database->code());
    return QString::fromUtf8(cause.what());
}

namespace {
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
    if (const auto *database = dynamic_cast<const DatabaseError *>(&cause))
        return ApiError::unknown(failureText + QStringLiteral("：") + failureCause(*database));
    // So does a figure of the file beyond the books' bounds: the user learns which field it is.
    if (dynamic_cast<const JsonRangeError *>(&cause))
        return ApiError::unknown(failureText + QStringLiteral("：") + failureCause(cause));
    return ApiError::unknown(failureText);
}

QString failureTextForm(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure))
        return api->toString();
    if (const std::optional<QString> problem = databaseProblem(failure))
        return *problem;
    return failureCause(failure);
}

QString failureMessage(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure))
        return api->message;
    return failureTextForm(failure);
}
