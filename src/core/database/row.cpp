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

qsizetype Row::_find(QAnyStringView column) const {
    const QStringList &names = columns();
    for (qsizetype i = 0; i < names.size(); ++i)
        if (QAnyStringView::equal(names.at(i), column))
            return i;
    return -1;
}

bool Row::contains(QAnyStringView column) const { return _find(column) >= 0; }

const QVariant &Row::_valueRef(QAnyStringView column) const {
    const qsizetype i = _find(column);
    if (i < 0)
        throw DatabaseError(QStringLiteral("结果中没有列 ") + column.toString(), SQLITE_MISUSE);
    return _values.at(i);
}

QVariant Row::value(QAnyStringView column) const { return _valueRef(column); }

QVariant Row::at(qsizetype index) const {
    if (index < 0 || index >= _values.size())
        throw DatabaseError(QStringLiteral("结果列序号越界: %1").arg(index), SQLITE_RANGE);
    return _values.at(index);
}

std::optional<qint64> Row::integer(QAnyStringView column) const {
    const QVariant &v = _valueRef(column);
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<double> Row::real(QAnyStringView column) const {
    const QVariant &v = _valueRef(column);
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> Row::text(QAnyStringView column) const {
    const QVariant &v = _valueRef(column);
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}
