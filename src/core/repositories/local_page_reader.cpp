#include "repositories/local_page_reader.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

// Where a page of a list ended, and what the data looked like then.
struct PageEnd {
    Db::DataStamp stamp;
    LocalPageQuery query;
    int page = 0;
    int pageSize = 0;
    qint64 total = 0;
    QVariant lastKey; // null: the page ended among the rows without a sort key
    qint64 lastId = 0;
};

// A few lists are read at once at most (a screen and its side panels); the oldest is dropped.
constexpr std::size_t kRememberedLists = 8;

std::mutex pageEndsLock;
std::deque<PageEnd> &pageEnds() {
    static std::deque<PageEnd> ends;
    return ends;
}

QString orderBy(const LocalPageQuery &q) { return QStringLiteral(" ORDER BY %1 DESC, id DESC").arg(q.sortKey); }

Rows concatenated(Rows head, const Rows &tail) {
    if (tail.isEmpty())
        return head;
    QList<Row> rows = head.list();
    rows.append(tail.list());
    return Rows(tail.columns(), std::move(rows));
}

// The rows after `end`: first the rest of the last key's rows, then those with a smaller key,
// then, once the keyed rows are used up, the rows without a key. The last key's rest is asked
// for apart ("key = ? AND id < ?"), so the index is entered at the last row read: one range
// over key and id together enters it at the top of the key and walks every row of that key
// read before, page after page, and a list whose rows share a date (a day's sales, customers
// brought in at once) would again cost the square of its length.
Rows rowsAfter(Db &d, const LocalPageQuery &q, const PageEnd &end, int pageSize) {
    const QString select = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q.table, q.condition);
    QVariantList args = q.args;
    if (end.lastKey.isNull()) {
        args << end.lastId << pageSize;
        return d.query(select + QStringLiteral(" AND %1 IS NULL AND id < ?").arg(q.sortKey) + orderBy(q) + QStringLiteral(" LIMIT ?"),
                       args);
    }
    args << end.lastKey << end.lastId << pageSize;
    // One key: the order is the ids' (ordered by the key too, SQLite sorts what the index gives).
    Rows keyed = d.query(select + QStringLiteral(" AND %1 = ? AND id < ? ORDER BY id DESC LIMIT ?").arg(q.sortKey), args);
    if (keyed.size() < pageSize) {
        QVariantList smaller = q.args;
        smaller << end.lastKey << pageSize - keyed.size();
        keyed = concatenated(std::move(keyed), d.query(select + QStringLiteral(" AND %1 < ?").arg(q.sortKey) + orderBy(q) +
                                                           QStringLiteral(" LIMIT ?"),
                                                       smaller));
    }
    if (keyed.size() == pageSize)
        return keyed;
    QVariantList rest = q.args;
    rest << pageSize - keyed.size();
    const Rows unkeyed =
        d.query(select + QStringLiteral(" AND %1 IS NULL").arg(q.sortKey) + orderBy(q) + QStringLiteral(" LIMIT ?"), rest);
    return concatenated(std::move(keyed), unkeyed);
}

// The sort key of a row read with "SELECT *", taken from its own columns when the key is a
// column or a COALESCE of columns (the value SQLite's COALESCE gives: the first that is not
// NULL); std::nullopt for any other key, which is then asked for.
std::optional<QVariant> keyOfRow(const Row &row, const QString &sortKey) {
    QStringView key(sortKey);
    const QStringView coalesce(u"COALESCE(");
    if (key.startsWith(coalesce) && key.endsWith(u')'))
        key = key.sliced(coalesce.size(), key.size() - coalesce.size() - 1);
    const auto isName = [](QStringView name) {
        return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
                   return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
               });
    };
    QList<QStringView> names;
    for (QStringView name : key.tokenize(u',')) {
        name = name.trimmed();
        if (!isName(name) || !row.contains(name))
            return std::nullopt;
        names << name;
    }
    for (QStringView name : names) {
        QVariant value = row.value(name);
        if (!value.isNull())
            return value;
    }
    return QVariant();
}

} // namespace

LocalPage LocalPageReader::read(Db &d, const LocalPageQuery &q, int page, int pageSize) {
    const Db::DataStamp stamp = d.dataStamp();
    std::optional<PageEnd> previous;
    // The count of the same list on the same data, from any page of it.
    std::optional<qint64> knownTotal;
    {
        std::lock_guard lock(pageEndsLock);
        for (const PageEnd &end : pageEnds()) {
            if (end.stamp == stamp && end.query == q && end.page == page - 1 && end.pageSize == pageSize)
                previous = end;
            if (end.stamp == stamp && end.query == q)
                knownTotal = end.total;
        }
    }
    LocalPage result;
    if (previous) {
        result.total = previous->total;
        result.rows = rowsAfter(d, q, *previous, pageSize);
    } else {
        result.total = knownTotal ? *knownTotal
                                  : d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM %1 WHERE %2").arg(q.table, q.condition), q.args)
                                        .toLongLong();
        QVariantList args = q.args;
        args << pageSize << qint64(pageSize) * (page - 1);
        result.rows = d.query(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q.table, q.condition) + orderBy(q) +
                                  QStringLiteral(" LIMIT ? OFFSET ?"),
                              args);
    }
    if (result.rows.size() < pageSize)
        return result; // the list ends here: no next page to continue
    PageEnd end;
    end.stamp = stamp;
    end.query = q;
    end.page = page;
    end.pageSize = pageSize;
    end.total = result.total;
    const Row &last = result.rows.list().last();
    end.lastId = last.integer(QStringLiteral("id")).value_or(0);
    const std::optional<QVariant> key = keyOfRow(last, q.sortKey);
    end.lastKey = key ? *key : d.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(q.sortKey, q.table), {end.lastId});
    // A key stored as text that is not valid UTF-8 (another program wrote the file) comes back
    // with its bad bytes replaced, and bound again it names another place in the order: the
    // next page would repeat or skip rows. Such a list is not continued from its key; its next
    // page is read by its offset.
    if (end.lastKey.typeId() == QMetaType::QString &&
        d.scalar(QStringLiteral("SELECT %1 = ? FROM %2 WHERE id = ?").arg(q.sortKey, q.table), {end.lastKey, end.lastId})
                .toLongLong() != 1)
        return result;
    std::lock_guard lock(pageEndsLock);
    std::deque<PageEnd> &ends = pageEnds();
    std::erase_if(ends, [&q, &stamp](const PageEnd &e) { return e.query == q || e.stamp.connection != stamp.connection; });
    ends.push_back(std::move(end));
    if (ends.size() > kRememberedLists)
        ends.pop_front();
    return result;
}
