#include "repositories/local_page_reader.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Where a full page of a list ended.
struct PageEnd {
    QVariant lastKey; // null: the page ended among the rows without a sort key
    qint64 lastId = 0;
};

// One list read in pages of one size on one state of the data in one form (Rows or records of
// one kind): its count, where its full pages ended, and the pages read before their own turn
// came (see `_read`).
struct ListRead {
    Db::DataStamp stamp;
    LocalPageQuery query;
    int pageSize = 0;
    std::type_index form = typeid(void);
    qint64 total = 0;
    std::map<int, PageEnd> ends;
    std::map<int, std::unique_ptr<LocalPageRows>> ahead;
};

// A page's last row as the reader met it: its id and its sort key when the key could be taken
// from its own columns (std::nullopt: ask for it).
struct LastRow {
    qint64 id = 0;
    std::optional<QVariant> key;
};

// Rows kept as Rows, for `read`.
class PlainPageRows final : public LocalPageRows {
public:
    void reserve(qsizetype count) override { _rows.reserve(count); }
    void add(const Db::Cursor &row) override {
        _columns = row.sharedColumns();
        _rows.append(row.row());
    }
    qsizetype size() const override { return _rows.size(); }
    std::unique_ptr<LocalPageRows> take(qsizetype from, qsizetype count) override {
        auto part = std::make_unique<PlainPageRows>();
        part->_columns = _columns;
        part->_rows = _rows.mid(std::min(from, _rows.size()), count);
        return part;
    }
    Rows rows() const { return Rows(_columns ? *_columns : QStringList(), _rows); }

private:
    std::shared_ptr<const QStringList> _columns;
    QList<Row> _rows;
};

// A few lists are read at once at most (a screen and its side panels); the oldest is dropped.
constexpr std::size_t kRememberedLists = 8;
// How far before the page asked for a remembered end may lie for the pages between to be read
// with it. Whole reads have a few pages in flight (readAllPages) and their jobs may reach the
// worker out of turn; a page asked for far beyond the last one read is a jump, read by offset.
constexpr int kReadAheadPages = 8;

std::mutex listReadsLock;
std::deque<ListRead> &listReads() {
    static std::deque<ListRead> lists;
    return lists;
}

QString orderBy(const LocalPageQuery &q) { return QStringLiteral(" ORDER BY %1 DESC, id DESC").arg(q.sortKey); }

// The rows after `end`: first the rest of the last key's rows, then those with a smaller key,
// then, once the keyed rows are used up, the rows without a key. The last key's rest is asked
// for apart ("key = ? AND id < ?"), so the index is entered at the last row read: one range
// over key and id together enters it at the top of the key and walks every row of that key
// read before, page after page, and a list whose rows share a date (a day's sales, customers
// brought in at once) would again cost the square of its length.
// `count` rows at most, each handed to `each`; `rows` are what has been read so far.
void rowsAfter(Db &d, const LocalPageQuery &q, const PageEnd &end, qsizetype count, const LocalPageRows &rows,
               const std::function<void(const Db::Cursor &)> &each) {
    const QString select = QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q.table, q.condition);
    const qsizetype before = rows.size();
    QVariantList args = q.args;
    if (end.lastKey.isNull()) {
        args << end.lastId << count;
        d.forEachRow(select + QStringLiteral(" AND %1 IS NULL AND id < ?").arg(q.sortKey) + orderBy(q) + QStringLiteral(" LIMIT ?"),
                     args, each);
        return;
    }
    args << end.lastKey << end.lastId << count;
    // One key: the order is the ids' (ordered by the key too, SQLite sorts what the index gives).
    d.forEachRow(select + QStringLiteral(" AND %1 = ? AND id < ? ORDER BY id DESC LIMIT ?").arg(q.sortKey), args, each);
    if (rows.size() - before < count) {
        QVariantList smaller = q.args;
        smaller << end.lastKey << count - (rows.size() - before);
        d.forEachRow(select + QStringLiteral(" AND %1 < ?").arg(q.sortKey) + orderBy(q) + QStringLiteral(" LIMIT ?"), smaller,
                     each);
    }
    if (rows.size() - before == count)
        return;
    QVariantList rest = q.args;
    rest << count - (rows.size() - before);
    d.forEachRow(select + QStringLiteral(" AND %1 IS NULL").arg(q.sortKey) + orderBy(q) + QStringLiteral(" LIMIT ?"), rest, each);
}

// The columns whose first non-NULL value is the sort key of a row read with "SELECT *", when
// the key is a column or a COALESCE of columns (the value SQLite's COALESCE gives); std::nullopt
// for any other key, which is then asked for. Looked up once per statement.
std::optional<QList<qsizetype>> keyColumns(const Db::Cursor &row, const QString &sortKey) {
    QStringView key(sortKey);
    const QStringView coalesce(u"COALESCE(");
    if (key.startsWith(coalesce) && key.endsWith(u')'))
        key = key.sliced(coalesce.size(), key.size() - coalesce.size() - 1);
    const auto isName = [](QStringView name) {
        return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
                   return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
               });
    };
    QList<qsizetype> columns;
    for (QStringView name : key.tokenize(u',')) {
        name = name.trimmed();
        const qsizetype index = isName(name) ? row.indexOf(name) : -1;
        if (index < 0)
            return std::nullopt;
        columns << index;
    }
    return columns;
}

// The last row of a page, as the statement is stepped: its id and its key's value.
LastRow lastRowOf(const Db::Cursor &row, const std::optional<QList<qsizetype>> &keyColumns) {
    LastRow last;
    last.id = row.integerAt(row.columnIndex(u"id")).value_or(0);
    if (!keyColumns)
        return last;
    last.key = QVariant();
    for (qsizetype column : *keyColumns) {
        QVariant value = row.valueAt(column);
        if (!value.isNull()) {
            last.key = std::move(value);
            break;
        }
    }
    return last;
}

// Where the page ending with `last` ended, or nothing when its key cannot be bound again.
std::optional<PageEnd> endOf(Db &d, const LocalPageQuery &q, const LastRow &last) {
    PageEnd end;
    end.lastId = last.id;
    const std::optional<QVariant> &key = last.key;
    end.lastKey = key ? *key : d.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(q.sortKey, q.table), {end.lastId});
    // A key stored as text that is not valid UTF-8 (another program wrote the file) comes back
    // with its bad bytes replaced, and bound again it names another place in the order: the
    // next page would repeat or skip rows. Such a list is not continued from this key; its
    // next page is read by its offset.
    if (end.lastKey.typeId() == QMetaType::QString &&
        d.scalar(QStringLiteral("SELECT %1 = ? FROM %2 WHERE id = ?").arg(q.sortKey, q.table), {end.lastKey, end.lastId})
                .toLongLong() != 1)
        return std::nullopt;
    return end;
}

} // namespace

// A page whose predecessor's end is known continues after it by key. A page whose
// predecessor has not been read yet, but an earlier page's end is known, reads the pages in
// between along with its own, by key in one go, and keeps them for their own jobs: the pages
// of a whole read reach the worker in any order, and each is still read once, by key. Only a
// first page, a jump far beyond the pages read, a list whose data changed since, or an end
// whose key cannot be bound again is read by its offset.
LocalPageReader::Read LocalPageReader::_read(Db &d, const LocalPageQuery &q, int page, int pageSize, std::type_index form,
                                             const std::function<std::unique_ptr<LocalPageRows>()> &fresh) {
    const Db::DataStamp stamp = d.dataStamp();
    const auto sameList = [&](const ListRead &l) {
        return l.stamp == stamp && l.query == q && l.pageSize == pageSize && l.form == form;
    };
    Read result;
    std::optional<std::pair<int, PageEnd>> from;
    // The count of the same list on the same data, from a read in any page size or form.
    std::optional<qint64> knownTotal;
    {
        std::lock_guard lock(listReadsLock);
        std::deque<ListRead> &lists = listReads();
        // Lists read on other data can serve no later read (the stamp only moves on).
        std::erase_if(lists, [&stamp](const ListRead &l) { return !(l.stamp == stamp); });
        for (ListRead &l : lists) {
            if (l.query == q)
                knownTotal = l.total;
            if (!sameList(l))
                continue;
            if (const auto ahead = l.ahead.find(page); ahead != l.ahead.end()) {
                result.total = l.total;
                result.rows = std::move(ahead->second);
                l.ahead.erase(ahead);
                return result; // its end was kept when it was read
            }
            if (page > 1) {
                auto before = l.ends.lower_bound(page);
                if (before != l.ends.begin() && page - std::prev(before)->first <= kReadAheadPages + 1)
                    from = *std::prev(before);
            }
        }
    }
    // The pages read here, from `first` on: all but the last are kept for their own jobs. The
    // rows are handed over as the statements are stepped; the last row of each full page is
    // noted on the way (its id and key), to continue from.
    int first = page;
    std::unique_ptr<LocalPageRows> rows = fresh();
    std::vector<LastRow> lastRows;
    std::shared_ptr<const QStringList> statement; // whose key columns `keyAt` holds
    std::optional<QList<qsizetype>> keyAt;
    const auto each = [&](const Db::Cursor &row) {
        rows->add(row);
        if (rows->size() % pageSize != 0)
            return;
        if (row.sharedColumns() != statement) {
            statement = row.sharedColumns();
            keyAt = keyColumns(row, q.sortKey);
        }
        lastRows.push_back(lastRowOf(row, keyAt));
    };
    if (from) {
        first = from->first + 1;
        result.total = *knownTotal;
        const qsizetype count = qsizetype(page - from->first) * pageSize;
        rows->reserve(std::min<qsizetype>(count, std::max<qint64>(0, result.total - qint64(from->first) * pageSize)));
        rowsAfter(d, q, from->second, count, *rows, each);
    } else {
        result.total = knownTotal ? *knownTotal
                                  : d.scalar(QStringLiteral("SELECT COUNT(*) as count FROM %1 WHERE %2").arg(q.table, q.condition), q.args)
                                        .toLongLong();
        rows->reserve(qsizetype(std::clamp<qint64>(result.total - qint64(pageSize) * (page - 1), 0, pageSize)));
        QVariantList args = q.args;
        args << pageSize << qint64(pageSize) * (page - 1);
        d.forEachRow(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(q.table, q.condition) + orderBy(q) +
                         QStringLiteral(" LIMIT ? OFFSET ?"),
                     args, each);
    }
    std::map<int, PageEnd> ends;
    std::map<int, std::unique_ptr<LocalPageRows>> ahead;
    // Counted wide: the last page number an int holds must not wrap the loop.
    for (qint64 wide = first; wide <= page; ++wide) {
        const int p = int(wide);
        const qsizetype index = qsizetype(p - first);
        std::unique_ptr<LocalPageRows> pageRows = rows->take(index * pageSize, pageSize);
        if (pageRows->size() == pageSize) {
            // A short page ends the list: there is no next page to continue.
            if (const std::optional<PageEnd> end = endOf(d, q, lastRows.at(std::size_t(index))))
                ends.emplace(p, *end);
        }
        if (p < page)
            ahead.emplace(p, std::move(pageRows));
        else
            result.rows = std::move(pageRows);
    }
    std::lock_guard lock(listReadsLock);
    std::deque<ListRead> &lists = listReads();
    auto list = std::find_if(lists.begin(), lists.end(), sameList);
    // A list read from its first page again starts afresh: what an earlier read of it kept
    // ahead would otherwise wait for jobs that never come.
    if (list != lists.end() && page == 1) {
        lists.erase(list);
        list = lists.end();
    }
    if (list == lists.end()) {
        ListRead started;
        started.stamp = stamp;
        started.query = q;
        started.pageSize = pageSize;
        started.form = form;
        lists.push_back(std::move(started));
        list = std::prev(lists.end());
        if (lists.size() > kRememberedLists) {
            lists.pop_front();
            list = std::prev(lists.end());
        }
    }
    list->total = result.total;
    list->ends.merge(ends);
    list->ahead.merge(ahead);
    return result;
}

LocalPage LocalPageReader::read(Db &d, const LocalPageQuery &q, int page, int pageSize) {
    auto fresh = []() -> std::unique_ptr<LocalPageRows> { return std::make_unique<PlainPageRows>(); };
    Read read = _read(d, q, page, pageSize, typeid(PlainPageRows), fresh);
    LocalPage result;
    result.total = read.total;
    result.rows = static_cast<const PlainPageRows &>(*read.rows).rows();
    return result;
}
