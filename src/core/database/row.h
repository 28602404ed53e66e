#pragma once

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// One result row of `Db::query`: the column names of the statement, in order, and the values.
//
// Values are what SQLite stored: NULL is a null QVariant (`isNull()`), INTEGER a qint64, REAL a
// double, TEXT a QString and BLOB a QByteArray. Read them by column name; a name the statement
// did not produce is a programming error and throws `DatabaseError`. When two columns share a
// name (a join without aliases), the first one is read. A name is any string view
// (`QLatin1StringView(keys.party)` needs no QString of its own: a list of 100,000 rows reads
// a million values).
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const QStringList> columns, QVariantList values);

    const QStringList &columns() const;
    qsizetype size() const { return _values.size(); }
    const QVariantList &values() const { return _values; }
    bool contains(QAnyStringView column) const;

    // The stored value of a column (throws DatabaseError for an unknown column).
    QVariant value(QAnyStringView column) const;
    // The value at a position (throws DatabaseError when out of range).
    QVariant at(qsizetype index) const;
    bool isNull(QAnyStringView column) const { return _valueRef(column).isNull(); }

    // Typed readers: std::nullopt for NULL, otherwise the value converted as QVariant converts
    // it (an INTEGER read as real, a number read as text gives its text).
    std::optional<qint64> integer(QAnyStringView column) const { return integerAt(columnIndex(column)); }
    std::optional<double> real(QAnyStringView column) const { return realAt(columnIndex(column)); }
    std::optional<QString> text(QAnyStringView column) const { return textAt(columnIndex(column)); }

    // The same readers by position, for a reader of many rows of one statement that looks its
    // columns up once (`columnIndex`) rather than by name in every row; a position out of
    // range throws DatabaseError.
    std::optional<qint64> integerAt(qsizetype index) const;
    std::optional<double> realAt(qsizetype index) const;
    std::optional<QString> textAt(qsizetype index) const;

    // The position of a column (throws DatabaseError for an unknown column, as `value` does).
    qsizetype columnIndex(QAnyStringView column) const;

    // The typed readers' conversions of a stored value, shared with `Db::Cursor`.
    static std::optional<qint64> integerOf(const QVariant &value);
    static std::optional<double> realOf(const QVariant &value);
    static std::optional<QString> textOf(const QVariant &value);
    // The position of `column` among `names` (the first of two that share it); -1 when missing.
    static qsizetype indexIn(const QStringList &names, QAnyStringView column);
    // As `indexIn`, throwing DatabaseError for a missing column.
    static qsizetype requireIndexIn(const QStringList &names, QAnyStringView column);
    // The column names as the statement shares them among its rows: the same object for every
    // row of one statement run (null for a row made without names).
    const std::shared_ptr<const QStringList> &sharedColumns() const { return _columns; }

private:
    qsizetype _find(QAnyStringView column) const; // -1 when missing
    const QVariant &_valueRef(QAnyStringView column) const;
    const QVariant &_valueAt(qsizetype index) const;

    std::shared_ptr<const QStringList> _columns;
    QVariantList _values;
};

// All rows of one query, with the statement's column names (known even when no row came back).
class Rows {
public:
    Rows() = default;
    Rows(QStringList columns, QList<Row> rows) : _columns(std::move(columns)), _rows(std::move(rows)) {}

    const QStringList &columns() const { return _columns; }
    const QList<Row> &list() const { return _rows; }
    qsizetype size() const { return _rows.size(); }
    bool isEmpty() const { return _rows.isEmpty(); }
    const Row &operator[](qsizetype i) const { return _rows[i]; }
    const Row &first() const { return _rows.first(); }
    QList<Row>::const_iterator begin() const { return _rows.cbegin(); }
    QList<Row>::const_iterator end() const { return _rows.cend(); }

private:
    QStringList _columns;
    QList<Row> _rows;
};
