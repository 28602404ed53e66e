#include "row.h"

#include "database_error.h"

#include <sqlite3.h>

namespace {
const QStringList &emptyColumns() {
    static const QStringList none;
    return none;
}
} // namespace

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : _columns(std::move(columns)), _values(std::move(values)) {}

const QStringList &Row::columns() const { return _columns ? *_columns : emptyColumns(); }

bool Row::contains(const QString &column) const { return columns().contains(column); }

qsizetype Row::_indexOf(const QString &column) const {
    const qsizetype i = columns().indexOf(column);
    if (i < 0)
        throw DatabaseError(QStringLiteral("结果中没有列 ") + column, SQLITE_MISUSE);
    return i;
}

QVariant Row::value(const QString &column) const { return _values.at(_indexOf(column)); }

QVariant Row::at(qsizetype index) const {
    if (index < 0 || index >= _values.size())
        throw DatabaseError(QStringLiteral("结果列序号越界: %1").arg(index), SQLITE_RANGE);
    return _values.at(index);
}

std::optional<qint64> Row::integer(const QString &column) const {
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> Row::real(const QString &column) const {
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Row::text(const QString &column) const {
    const QVariant v = value(column);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}
