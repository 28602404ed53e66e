/*
 * Holds one result row as values beside a column-name list that rows of the same run share, and
 * reads it by name or by position. A name is first turned into a position, then the value there is
 * taken. The typed readers pass that value to static converters, which the statement cursor also
 * uses for values not stored in the requested type.
 */
#include "database/row.h"

#include "database/database_error.h"

#include <sqlite3.h>

namespace {
const QStringList &emptyColumns() {
    // Static because `columns` returns a reference, which must outlive the call even for a row
    // without a column list.
    static const QStringList none;
    return none;
}
} // namespace

Row::Row(std::shared_ptr<const QStringList> columns, QVariantList values)
    : _columns(std::move(columns)), _values(std::move(values)) {}

const QStringList &Row::columns() const { return _columns ? *_columns : emptyColumns(); }

qsizetype Row::indexIn(const QStringList &names, QAnyStringView column) {
    // The match is case-sensitive and the first one wins: with columns id, name, id, "id" gives 0,
    // and the last is reachable only by position.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (QAnyStringView::equal(names.at(i), column))
            return i;
    return -1;
}

qsizetype Row::requireIndexIn(const QStringList &names, QAnyStringView column) {
    const qsizetype i = indexIn(names, column);
    if (i < 0)
        throw DatabaseError(QStringLiteral("结果中没有列 ") + column.toString(), SQLITE_MISUSE);
    return i;
}

qsizetype Row::_find(QAnyStringView column) const { return indexIn(columns(), column); }

bool Row::contains(QAnyStringView column) const { return _find(column) >= 0; }

qsizetype Row::columnIndex(QAnyStringView column) const { return requireIndexIn(columns(), column); }

// The position is checked against the names alone, so the row must hold a value for each column.
const QVariant &Row::_valueRef(QAnyStringView column) const { return _values.at(columnIndex(column)); }

const QVariant &Row::_valueAt(qsizetype index) const {
    if (index < 0 || index >= _values.size())
        throw DatabaseError(QStringLiteral("结果列序号越界: %1").arg(index), SQLITE_RANGE);
    return _values.at(index);
}

QVariant Row::value(QAnyStringView column) const { return _valueRef(column); }

QVariant Row::at(qsizetype index) const { return _valueAt(index); }

// The stored type read as itself is taken as it is; any other goes through QVariant's
// conversion, so that both give what QVariant gives.
std::optional<qint64> Row::integerOf(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::LongLong)
        return *static_cast<const qint64 *>(v.constData());
    // Text "12" gives 12, but text that is no number gives 0, not std::nullopt, which is kept for
    // NULL.
    return v.toLongLong();
}

std::optional<double> Row::realOf(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Double)
        return *static_cast<const double *>(v.constData());
    return v.toDouble();
}

std::optional<QString> Row::textOf(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::QString)
        return *static_cast<const QString *>(v.constData());
    return v.toString();
}

std::optional<qint64> Row::integerAt(qsizetype index) const { return integerOf(_valueAt(index)); }
std::optional<double> Row::realAt(qsizetype index) const { return realOf(_valueAt(index)); }
std::optional<QString> Row::textAt(qsizetype index) const { return textOf(_valueAt(index)); }
