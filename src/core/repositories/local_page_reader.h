#pragma once

// One page of a local list, in the order "<sort key> DESC, id DESC".
//
// A whole list is read page after page (readAllPages). With LIMIT/OFFSET alone, SQLite walks
// every skipped row again for each page, and a COUNT is taken for each page too, so reading a
// list costs the square of its length. The reader therefore remembers, per connection, where
// the pages of recent lists ended and what their count was; when a later page of the same list
// is asked for and the data has not changed since (`Db::DataStamp`), that page continues after
// the remembered row through the paging index (keyset paging) and the count is reused. Pages
// of a whole read may reach the worker out of turn (several are in flight): a page whose
// predecessor has not been read yet reads the pages in between along with its own, and keeps
// them for their own jobs. The rows are always exactly those LIMIT/OFFSET would give. A first
// page, a jump far beyond the pages read, or any change in between takes the plain
// LIMIT/OFFSET; its COUNT is taken again only when the data changed since the count of that
// list was last taken (a list opened again shows at once).
//
// The sort key is an expression of the table's paging index (DatabaseSchema::pagingIndexes);
// it may be NULL for some rows, which SQLite sorts last in descending order.
//
// A page comes as `Rows` (`read`) or, for the large lists of records, as records made straight
// from the statement as it is stepped (`readRecords`): a whole read of a million sales then
// makes no Row and no QVariant per value on the way. Both take the same path; pages kept ahead
// are handed only to a read of the same form.

#include "database/db.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <algorithm>
#include <functional>
#include <memory>
#include <typeindex>

// A list limited to a condition: identifiers from fixed texts in code, values bound.
struct LocalPageQuery {
    QString table;
    QString sortKey;     // "COALESCE(saleDate, created_at)"
    QString condition;   // "userId = ? AND workspaceId = ? AND incomeDate >= ?"
    QVariantList args;   // the condition's values
    bool operator==(const LocalPageQuery &) const = default;
};

struct LocalPage {
    qint64 total = 0;
    Rows rows;
};

template <typename T>
struct LocalRecordPage {
    qint64 total = 0;
    QList<T> items;
};

// The rows of consecutive pages as one form of read keeps them, filled row by row.
class LocalPageRows {
public:
    virtual ~LocalPageRows() = default;
    // Room for `count` rows, asked for before the statement is stepped.
    virtual void reserve(qsizetype count) = 0;
    virtual void add(const Db::Cursor &row) = 0;
    virtual qsizetype size() const = 0;
    // The rows from `from` on, at most `count` of them, moved out into rows of the same form.
    virtual std::unique_ptr<LocalPageRows> take(qsizetype from, qsizetype count) = 0;
};

// Records made by `convert` as the rows are stepped.
template <typename T>
class LocalRecordRows final : public LocalPageRows {
public:
    explicit LocalRecordRows(std::function<T(const Db::Cursor &)> convert) : _convert(std::move(convert)) {}
    // A list grown record by record moves every record again at each step, into memory touched
    // for the first time: for pages of large records most of the page's time went there.
    void reserve(qsizetype count) override { items.reserve(count); }
    void add(const Db::Cursor &row) override { items.append(_convert(row)); }
    qsizetype size() const override { return items.size(); }
    std::unique_ptr<LocalPageRows> take(qsizetype from, qsizetype count) override {
        auto part = std::make_unique<LocalRecordRows<T>>(_convert);
        from = std::min(from, items.size());
        count = std::min(count, items.size() - from);
        if (from == 0 && count == items.size()) {
            part->items = std::move(items);
            items.clear();
        } else {
            part->items.reserve(count);
            for (qsizetype i = from; i < from + count; ++i)
                part->items.append(std::move(items[i]));
        }
        return part;
    }
    QList<T> items;

private:
    std::function<T(const Db::Cursor &)> _convert;
};

class LocalPageReader {
public:
    // Page `page` (from 1) of `pageSize` rows, inside a database job.
    static LocalPage read(Db &d, const LocalPageQuery &query, int page, int pageSize);

    // The same page made into records by `convert` as its rows are stepped. Pages kept ahead
    // go only to a read with a converter of the same type (`convert.target_type()`), which
    // for the repositories' readers (a lambda of their own per record type) is the same
    // conversion.
    template <typename T>
    static LocalRecordPage<T> readRecords(Db &d, const LocalPageQuery &query, int page, int pageSize,
                                          std::function<T(const Db::Cursor &)> convert) {
        const std::type_index form(convert.target_type());
        auto fresh = [&convert]() -> std::unique_ptr<LocalPageRows> { return std::make_unique<LocalRecordRows<T>>(convert); };
        Read read = _read(d, query, page, pageSize, form, fresh);
        LocalRecordPage<T> result;
        result.total = read.total;
        result.items = std::move(static_cast<LocalRecordRows<T> &>(*read.rows).items);
        return result;
    }

private:
    struct Read {
        qint64 total = 0;
        std::unique_ptr<LocalPageRows> rows;
    };
    // The shared path: `form` tells the forms of reads apart, `fresh` makes empty rows of it.
    static Read _read(Db &d, const LocalPageQuery &query, int page, int pageSize, std::type_index form,
                      const std::function<std::unique_ptr<LocalPageRows>()> &fresh);
};
