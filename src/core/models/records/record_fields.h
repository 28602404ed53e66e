#pragma once

// Small readers and writers shared by the record models: JSON values of optional fields and
// the required columns of local rows.

#include "database/db.h"
#include "utils/book_number.h"
#include "utils/json_utils.h"

#include <QString>

#include <memory>
#include <optional>

namespace RecordFields {

// The positions of a record's columns in the rows of one statement, looked up once per
// statement: a page of a list is a thousand rows of one statement, and looking ten columns up
// by name in each row was a good part of reading it. `Columns(row, keys)` looks them up in a
// row (throwing DatabaseError for a missing one, as a read by name does). The positions of the
// latest statement are kept per thread together with its column names, which they keep alive:
// the rows of another statement never meet positions that are not theirs.
// `Source` is a Row or a Db::Cursor, read alike.
template <typename Columns, typename Source, typename Keys>
const Columns &columnsOf(const Source &row, const Keys &keys) {
    struct Latest {
        std::shared_ptr<const QStringList> names;
        const Keys *keys = nullptr;
        std::optional<Columns> columns;
    };
    thread_local Latest latest;
    const std::shared_ptr<const QStringList> &names = row.sharedColumns();
    if (!names || names != latest.names || &keys != latest.keys || !latest.columns) {
        latest.columns.reset();
        latest.names.reset();
        latest.columns.emplace(row, keys);
        latest.names = names;
        latest.keys = &keys;
    }
    return *latest.columns;
}

// The same for a record whose columns do not depend on its kind: `Columns(row)`.
template <typename Columns, typename Source>
const Columns &columnsOf(const Source &row) {
    static const struct NoKeys {
    } none;
    struct Adapter : Columns {
        Adapter(const Source &row, const NoKeys &) : Columns(row) {}
    };
    return columnsOf<Adapter>(row, none);
}

inline Json textOrNull(const std::optional<QString> &text) { return text ? Json(JsonUtils::toStd(*text)) : Json(); }
inline Json intOrNull(const std::optional<qint64> &value) { return value ? Json(*value) : Json(); }

// A column that must hold a value; NULL fails the reading like a missing JSON key.
template <typename Source>
qint64 requiredInteger(const Source &row, qsizetype index, const char *column);
template <typename Source>
QString requiredText(const Source &row, qsizetype index, const char *column);
inline qint64 requiredInteger(const Row &row, const char *column) {
    return requiredInteger(row, row.columnIndex(QLatin1StringView(column)), column);
}
inline QString requiredText(const Row &row, const char *column) {
    return requiredText(row, row.columnIndex(QLatin1StringView(column)), column);
}

// A figure of the books in a column (amount, discount, quantity, stock, total): none for NULL.
// Whatever any writer left is read (isHeldNumber); only a value no arithmetic can make (written
// by a damaged file) fails the reading, as a server's answer with one does.
template <typename Source>
std::optional<double> bookNumber(const Source &row, qsizetype index, const char *column) {
    const std::optional<double> value = row.realAt(index);
    if (value)
        requireHeldNumber(*value, column, "本地数据中");
    return value;
}
inline std::optional<double> bookNumber(const Row &row, const char *column) {
    return bookNumber(row, row.columnIndex(QLatin1StringView(column)), column);
}

// The required columns by position (`column` names it in the failure).
template <typename Source>
qint64 requiredInteger(const Source &row, qsizetype index, const char *column) {
    const auto value = row.integerAt(index);
    if (!value)
        throw JsonTypeError(std::string("缺少字段 ") + column);
    return *value;
}
template <typename Source>
QString requiredText(const Source &row, qsizetype index, const char *column) {
    auto value = row.textAt(index);
    if (!value)
        throw JsonTypeError(std::string("缺少字段 ") + column);
    return std::move(*value);
}

} // namespace RecordFields
