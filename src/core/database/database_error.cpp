#include "database_error.h"

DatabaseError::DatabaseError(const QString &message, int code)
    : std::runtime_error(message.toStdString()), _message(message), _code(code) {}
