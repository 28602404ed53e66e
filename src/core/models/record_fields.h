#pragma once

// Small readers and writers shared by the record models: JSON values of optional fields and
// the required columns of local rows.

#include "database/row.h"
#include "utils/book_number.h"
#include "utils/json_utils.h"

#include <QString>

#include <optional>

namespace RecordFields {

inline Json textOrNull(const std::optional<QString> &text) { return text ? Json(JsonUtils::toStd(*text)) : Json(); }
inline Json intOrNull(const std::optional<qint64> &value) { return value ? Json(*value) : Json(); }

// A column that must hold a value; NULL fails the reading like a missing JSON key.
inline qint64 requiredInteger(const Row &row, const char *column) {
    const auto value = row.integer(QLatin1StringView(column));
    if (!value)
        throw JsonTypeError(std::string("缺少字段 ") + column);
    return *value;
}
inline QString requiredText(const Row &row, const char *column) {
    const auto value = row.text(QLatin1StringView(column));
    if (!value)
        throw JsonTypeError(std::string("缺少字段 ") + column);
    return *value;
}

// A figure of the books in a column (amount, discount, quantity, stock, total): none for NULL.
// A value beyond the books' bounds (written by another program, or a damaged file) fails the
// reading, as a server's answer with one does: shown, it would be "¥ Infinity" or 301 digits.
inline std::optional<double> bookNumber(const Row &row, const char *column) {
    const std::optional<double> value = row.real(QLatin1StringView(column));
    if (value)
        requireBookNumber(*value, column, "本地数据中");
    return value;
}

} // namespace RecordFields
