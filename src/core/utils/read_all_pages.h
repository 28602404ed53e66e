#pragma once

// Reading every record of a paged list: page 1, then the following pages up to the page's
// "total_pages", or, without a page count, until every row of "total" or a short page has come.
// Counts, totals, searches, statements and exports are built on every record, never on the
// first page only.

#include "models/api_response.h"

#include <QList>
#include <QSet>

#include <QCoroTask>

#include <concepts>
#include <type_traits>
#include <utility>

// The page size a screen asks for when it reads a whole list: large pages keep the number of
// requests small, and readAllPages still follows with the next pages of a longer list.
inline constexpr int kFullReadPageSize = 10000;

// The page size whole-list reads use: kFullReadPageSize, unless a `FullReadPageSize` is alive.
int fullReadPageSize();

// Sets the page size of whole-list reads while it lives. Reading past the first page behaves
// the same with pages of 100 as with pages of 10,000, and tests that show it then need a
// hundred records instead of ten thousand.
class FullReadPageSize {
public:
    explicit FullReadPageSize(int size);
    ~FullReadPageSize();
    FullReadPageSize(const FullReadPageSize &) = delete;
    FullReadPageSize &operator=(const FullReadPageSize &) = delete;

private:
    int _previous;
};

// Every record of a list, and the total the last page read reported.
template <typename T>
struct AllRecords {
    QList<T> items;
    int total = 0;
};

// The id a record is known by: its `id` member. Pass another callable to readAllPages for
// records that carry their id elsewhere.
struct RecordId {
    template <typename T>
    auto operator()(const T &record) const {
        return record.id;
    }
};

namespace detail {
template <typename Task>
struct PageTaskItem;
template <typename T>
struct PageTaskItem<QCoro::Task<PaginatedResponse<T>>> {
    using type = T;
};
} // namespace detail

// Reads page 1 with `readPage(1)`, then page 2, 3, ... while the last page read was full
// (`pageSize` items) and lies before that page's "total_pages"; an empty or short page ends
// the read. A page count that is missing or 0 says nothing (a server that leaves it out would
// otherwise cut every list, and every file written from it, after its first page): the pages
// then go on until the pages read hold "total" rows, or, without a total either, until a
// short page. A full page that brings no record not met before also ends it, so that a server
// that ignores "page" cannot keep the read going. A record whose id was met on an earlier page
// is kept once, at its first place (records may shift between pages while another user adds
// some). A failure of any page is rethrown as it stands and nothing is returned.
//
// Pass the reader as a named local (g++ 12 trap with temporaries across co_await):
//   auto page = [this](int p) { return _repo.getSales(p, 1000); };
//   const auto all = co_await readAllPages(page, 1000);
template <typename Reader, typename IdOf = RecordId,
          typename T = typename detail::PageTaskItem<std::invoke_result_t<Reader &, int>>::type>
QCoro::Task<AllRecords<T>> readAllPages(Reader readPage, int pageSize, IdOf idOf = {}) {
    using Id = std::decay_t<std::invoke_result_t<IdOf &, const T &>>;
    AllRecords<T> all;
    QSet<Id> seen;
    for (int page = 1;; ++page) {
        const PaginatedResponse<T> current = co_await readPage(page);
        const qsizetype before = all.items.size();
        for (const T &item : current.items) {
            const Id id = idOf(item);
            if (seen.contains(id))
                continue;
            seen.insert(id);
            all.items.append(item);
        }
        all.total = current.total;
        if (current.items.size() < pageSize || all.items.size() == before)
            break;
        if (current.totalPages > 0 ? page >= current.totalPages
                                   : current.total > 0 && qint64(page) * pageSize >= current.total)
            break;
    }
    co_return all;
}
