#include "failure.h"

#include "database/database_error.h"

#include <QDebug>

QString failureCause(const std::exception &cause) {
    if (const auto *database = dynamic_cast<const DatabaseError *>(&cause))
        return database->message() + QStringLiteral(" (SQLite %1)").arg(database->code());
    return QString::fromUtf8(cause.what());
}

ApiError replaceFailure(const QString &failureText, const std::exception &cause) {
    qInfo().noquote() << failureText + QStringLiteral(": ") + failureCause(cause);
    return ApiError::unknown(failureText);
}
