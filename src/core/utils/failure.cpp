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

QString failureTextForm(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure)) {
        if (api->isRaisedByApplication())
            return QStringLiteral("Exception: ") + api->message;
        return api->toString();
    }
    return failureCause(failure);
}

QString failureMessage(const std::exception &failure) {
    if (const auto *api = dynamic_cast<const ApiError *>(&failure))
        return api->message;
    return failureTextForm(failure);
}
