#pragma once

// Reading every record of a paged list: page 1, then the following pages up to the page's
// "total_pages", or, without a page count, until every row of "total" or a short page has come.
// Counts, totals, searches, statements and exports are built on every record, never on the
// first page only.

#include "models/api_error.h"
#include "models/api_response.h"

#include <QList>
#include <QSet>

#include <QCoroTask>
#include <QCoroTimer>

#include <algorithm>
#include <chrono>
#include <concepts>
#include <deque>
#include <exception>
#include <optional>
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

// The records of `all` from position `from` on, in a list of their own. `all.items.mid(0)`
// would share the whole list, and the read's next page would then copy every record in it.
template <typename T>
QList<T> recordsSince(const AllRecords<T> &all, qsizetype from) {
    return QList<T>(all.items.cbegin() + from, all.items.cend());
}

// The failure of a whole read that ended with `read` distinct records of the `total` the server
// stated: "数据读取不完整：共 1234 条记录，只读取到 250 条", code "INCOMPLETE_READ". What was read
// is no list to count, back up or export.
ApiError incompleteReadError(qsizetype read, qint64 total);

// The failure of a whole read whose page `page`, a full one before the end the pages named,
// brought no record that an earlier page had not: "数据读取不完整：第 2 页的记录都已在之前的页中
// 读到，无法确认已读取全部记录", code "INCOMPLETE_READ". A server that ignores "page" serves page
// 1 again and again; without a stated total nothing else would tell that the rest is missing.
ApiError repeatedPageError(int page);

// The most records one whole read takes: ten times the largest lists the application is built
// for. A server that states more, or goes on serving distinct records past it, is broken or
// hostile; reading on would fill the memory without end.
inline constexpr qint64 kMostRecordsPerRead = 1'000'000;

// The failure of a whole read that a server kept going past what it stated (more distinct
// records than the first page's total, with a page to spare for records added meanwhile) or
// past kMostRecordsPerRead: "服务器返回的记录多于其声明的总数（1234 条），已停止读取"; with
// no total stated (`stated` 0) "服务器返回的记录超过 1000000 条，已停止读取"; a stated total past
// the bound "服务器声明的记录数（…条）超出可读取的范围". Code "ENDLESS_READ"; nothing read is kept.
ApiError endlessReadError(qint64 stated);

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
// short page. A full page that brings no record not met before ends it too, and fails the read
// with `repeatedPageError` unless that page was the last the pages named: a server that ignores
// "page" neither keeps the read going nor passes its first page off as the whole list, stated
// total or not. A record whose id was met on an earlier page
// is kept once, at its first place (records may shift between pages while another user adds
// some). A failure of any page is rethrown as it stands and nothing is returned.
//
// A server may serve smaller pages than asked for and say so in "page_size" (a page that holds
// exactly that many): the read then counts its pages at that size. A read that ends (every
// page taken) with fewer distinct records than the "total" the last page stated fails with
// `incompleteReadError`: a server that ignores "page", stops early or loses a row on the way
// must not make a part of the books look like all of them.
//
// A read never goes on without end: a first page stating more than kMostRecordsPerRead records
// fails at once, and a read that gathers more distinct records than the first page stated (a
// page to spare) or than kMostRecordsPerRead fails with `endlessReadError` (a server stating
// a billion pages of fresh records would otherwise fill the memory).
//
// Once a page has named how many pages there are (its page count, else its total), the pages
// up to it are asked for up to kPagesInFlight at a time, so that a server's round trips
// overlap; they are still taken in page order, and one ends the read as it would alone. A page
// asked for beyond the one that ended the read is waited for and dropped, its failure too.
// Without a count, pages are asked for one after another.
//
// `onPage(all)` is called with what was read so far after each page taken, in page order (the
// last call holds every record); returning false ends the read there, with what it holds. It
// returns a bool or a QCoro::Task<bool>, which is awaited before the next page is taken (the
// pages in flight go on meanwhile): a screen shows a page's rows before it takes the next.
// Each page is taken on a turn of the event loop of its own, also when several have come.
//
// Pass the reader as a named local (g++ 12 trap with temporaries across co_await):
//   auto page = [this](int p) { return _repo.getSales(p, 1000); };
//   const auto all = co_await readAllPages(page, 1000);
inline constexpr int kPagesInFlight = 4;

namespace detail {
template <typename R>
inline constexpr bool isBoolTask = std::is_same_v<std::decay_t<R>, QCoro::Task<bool>>;
} // namespace detail

// A list shown as it comes in from a server: the large pages that read it soonest take a second
// or more each to come, and the first of them holds the first rows back as long. The read then
// asks for page 1 of `firstPageSize` records first (it comes at once) and reports it, and then
// reads the list from page 1 again in pages of `pageSize`, by the rules above: the records of
// the small page come once more and are kept once (by their id). A list the small page holds
// whole is read with that one request; a server that serves no more than the small page
// (its "page_size" says so) is read on from its page 2. `readPage(page, size)` reads page
// `page` of `size` records. With `firstPageSize` 0, or not below `pageSize`, it is the read
// above.
template <typename SizedReader, typename OnPage, typename IdOf = RecordId,
          typename T = typename detail::PageTaskItem<std::invoke_result_t<SizedReader &, int, int>>::type>
    requires std::is_invocable_r_v<bool, OnPage &, const AllRecords<T> &> ||
             detail::isBoolTask<std::invoke_result_t<OnPage &, const AllRecords<T> &>>
QCoro::Task<AllRecords<T>> readAllPagesShowingFirst(SizedReader readPage, int firstPageSize, int pageSize, OnPage onPage,
                                                    IdOf idOf = {}) {
    using Id = std::decay_t<std::invoke_result_t<IdOf &, const T &>>;
    using PageTask = std::invoke_result_t<SizedReader &, int, int>;
    AllRecords<T> all;
    QSet<Id> seen;
    const bool smallFirst = firstPageSize > 0 && firstPageSize < pageSize;
    // The page size the pages come in: the one asked for, or the server's smaller one.
    int size = smallFirst ? firstPageSize : pageSize;
    // Page 1 is being read again in large pages, after the small one.
    bool rereading = false;
    // What the first page said there is, the bound of the whole read (0: it said nothing).
    qint64 statedTotal = 0;
    bool pastStated = false;
    // The full page that brought nothing new before the end (0: none).
    int repeatedPage = 0;
    // Takes one page in, moving its items; false when it ends the read.
    auto take = [&](PaginatedResponse<T> &current, int page) {
        const qsizetype before = all.items.size();
        const qsizetype pageItems = current.items.size();
        if (before == 0 && current.total > pageItems) {
            // Room for the whole list at once, up to the most a read takes: growing a list of a
            // million records step by step moves every record again at each step, the last
            // step half a million of them in one go on the UI thread. A room this large is
            // address space only until records fill it (the allocator maps it untouched), so a
            // total stated beyond the records that come costs no memory.
            const qsizetype room = qsizetype(std::min<qint64>(current.total, kMostRecordsPerRead));
            all.items.reserve(room);
            seen.reserve(room);
        }
        for (T &item : current.items) {
            const Id id = idOf(item);
            if (seen.contains(id))
                continue;
            seen.insert(id);
            all.items.append(std::move(item));
        }
        all.total = current.total;
        if (page == 1 && current.pageSize > 0 && current.pageSize < size && pageItems == current.pageSize)
            size = current.pageSize;
        if (page == 1)
            statedTotal = std::max(current.total, 0);
        // A page to spare past the stated total: records another user adds meanwhile.
        const qint64 bound = statedTotal > 0 ? std::min(statedTotal + size, kMostRecordsPerRead) : kMostRecordsPerRead;
        if (all.items.size() > bound) {
            pastStated = true;
            return false;
        }
        if (pageItems < size)
            return false;
        const bool last = current.totalPages > 0 ? page >= current.totalPages
                                                 : current.total > 0 && qint64(page) * size >= current.total;
        if (all.items.size() == before) {
            // Page 1 read again after the small one brings nothing new from a server whose pages
            // are no larger than that: the read goes on from its page 2.
            if (page == 1 && rereading)
                return !last;
            if (!last)
                repeatedPage = page;
            return false;
        }
        return !last;
    };
    // The last page the latest page taken says there is; 0 when it says nothing.
    auto lastPageOf = [&size](const PaginatedResponse<T> &current) -> qint64 {
        if (current.totalPages > 0)
            return current.totalPages;
        return current.total > 0 ? (qint64(current.total) + size - 1) / size : 0;
    };
    // Whether what was read is all the server says there is.
    auto complete = [&all]() { return all.total <= 0 || all.items.size() >= all.total; };

    // Whether the progress lets the read go on.
    auto report = [&onPage, &all]() -> QCoro::Task<bool> {
        if constexpr (detail::isBoolTask<std::invoke_result_t<OnPage &, const AllRecords<T> &>>)
            co_return co_await onPage(std::as_const(all));
        else
            co_return onPage(std::as_const(all));
    };

    PaginatedResponse<T> first = co_await readPage(1, size);
    if (first.total > kMostRecordsPerRead)
        throw endlessReadError(first.total);
    const bool more = take(first, 1);
    if (pastStated)
        throw endlessReadError(statedTotal);
    const bool goOn = co_await report();
    if (!goOn)
        co_return all;
    if (!more) {
        if (!complete())
            throw incompleteReadError(all.items.size(), all.total);
        co_return all;
    }
    qint64 lastPage = lastPageOf(first);
    int next = 2;
    if (smallFirst && size == firstPageSize) {
        // The small page came as asked: the list is read from page 1 again in large pages, its
        // count known from the small page's total (a page count is of the small pages).
        rereading = true;
        size = pageSize;
        lastPage = first.total > 0 ? (qint64(first.total) + size - 1) / size : 0;
        next = 1;
    }
    std::deque<std::pair<int, PageTask>> inFlight;
    bool ended = false;
    bool stopped = false; // by the caller's progress
    std::exception_ptr failure;
    for (;;) {
        while (!ended && inFlight.size() < kPagesInFlight && (inFlight.empty() || next <= lastPage)) {
            inFlight.emplace_back(next, readPage(next, pageSize));
            ++next;
        }
        if (inFlight.empty())
            break;
        const int page = inFlight.front().first;
        PageTask task = std::move(inFlight.front().second);
        inFlight.pop_front();
        std::optional<PaginatedResponse<T>> current;
        try {
            current = co_await std::move(task);
        } catch (...) {
            if (!ended)
                failure = std::current_exception();
            ended = true;
        }
        if (ended)
            continue;
        const bool morePages = take(*current, page);
        lastPage = lastPageOf(*current);
        const bool reported = co_await report();
        stopped = !reported;
        if (!morePages || !reported)
            ended = true;
        else if (!inFlight.empty() && inFlight.front().second.isReady())
            // The next page is in already: it is taken on the next turn of the event loop, so
            // that input and painting run between pages rather than after all that have come.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (failure)
        std::rethrow_exception(failure);
    if (pastStated)
        throw endlessReadError(statedTotal);
    if (!stopped && !complete())
        throw incompleteReadError(all.items.size(), all.total);
    if (!stopped && repeatedPage > 0)
        throw repeatedPageError(repeatedPage);
    co_return all;
}

// See above: every page of `pageSize`, reported as it is taken.
template <typename Reader, typename OnPage, typename IdOf = RecordId,
          typename T = typename detail::PageTaskItem<std::invoke_result_t<Reader &, int>>::type>
    requires std::is_invocable_r_v<bool, OnPage &, const AllRecords<T> &> ||
             detail::isBoolTask<std::invoke_result_t<OnPage &, const AllRecords<T> &>>
QCoro::Task<AllRecords<T>> readAllPagesWithProgress(Reader readPage, int pageSize, OnPage onPage, IdOf idOf = {}) {
    auto sized = [readPage = std::move(readPage)](int page, int) mutable { return readPage(page); };
    co_return co_await readAllPagesShowingFirst(std::move(sized), 0, pageSize, std::move(onPage), std::move(idOf));
}

// The whole read without progress: see readAllPagesWithProgress.
template <typename Reader, typename IdOf = RecordId,
          typename T = typename detail::PageTaskItem<std::invoke_result_t<Reader &, int>>::type>
QCoro::Task<AllRecords<T>> readAllPages(Reader readPage, int pageSize, IdOf idOf = {}) {
    auto noProgress = [](const AllRecords<T> &) { return true; };
    co_return co_await readAllPagesWithProgress(std::move(readPage), pageSize, noProgress, std::move(idOf));
}
