#pragma once

// The record as stored now, of a server collection that offers no read of one record (sales,
// purchases, returns, income, remittances), looked for right before an edit (stale_edit.h).
//
// Reading the whole list for it would cost every save in a large workspace a read of every
// record, so the search narrows first and reads the whole list only when the narrow read does
// not meet the record:
// - where the list takes a day filter (income), the records of the opened record's day;
// - otherwise the newest-first list (by the date, or the creation time where there is none,
//   then by id, both descending) is bisected with small pages towards where the record stood
//   when its form was opened. Most edits are of recent records: page 1 holds them.
// The narrow read is only a guess at where the record stands: it compares date texts and
// trusts the server's order. A record it does not meet (its day changed meanwhile, a server
// that orders or filters otherwise, a record deleted) is looked for through the whole list, so
// the answer is always that of a whole read: the stored record, or none.
//
// An edit opened from a list knows more: where the list showed the record. `locate` reads the
// page of that place (and one beside it when records before it came or went) and, unlike
// `find`, takes a record missing from where it should stand for one that is no longer the one
// the form shows, with no whole read: an edit in a list of 100,000 costs one or two reads, a
// refused one too. It trusts the server's newest-first order by date text, then id, as the
// lists are read everywhere.

#include "models/api_response.h"
#include "repositories/server_record_search.h"
#include "utils/read_all_pages.h"

#include <QCoroTask>
#include <QString>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace ServerRecordFind {

// The page size of the whole read, and of the narrow reads.
inline constexpr int kWholeReadPageSize = 1000;
inline constexpr int kNarrowPageSize = 50;
// The page size of `locate`: a record stays on the page the list showed it on, or the next
// one, until this many records were written or deleted before it.
inline constexpr int kSpotPageSize = 100;

// Reads pages of `pageSize` with `filters` until the record turns up; none when the whole list
// was read without it. The pages are read by the one page reader (readAllPages), so a list it
// cannot read whole (a server that ignores "page", pages short of the stated total) fails
// instead of telling a record that is there as deleted.
template <typename T>
QCoro::Task<std::optional<T>> scan(ServerPageRead<T> read, qint64 id, int pageSize, QueryParams filters) {
    auto readPage = [read, pageSize, filters](int page) { return read(page, pageSize, filters); };
    qsizetype looked = 0;
    std::optional<T> found;
    auto onPage = [&looked, &found, id](const AllRecords<T> &all) {
        for (; looked < all.items.size(); ++looked) {
            if (all.items[looked].id == id) {
                found = all.items[looked];
                return false;
            }
        }
        return true;
    };
    co_await readAllPagesWithProgress(readPage, pageSize, onPage);
    co_return found;
}

// Bisects the pages of the unfiltered list towards `target`: page 1 first, then the middle of
// the pages that may still hold it. None when a page that should hold it does not.
template <typename T>
QCoro::Task<std::optional<T>> bisect(ServerPageRead<T> read, qint64 id, ListPlace target, PlaceOf<T> placeOf) {
    int low = 1;
    int high = 1; // known once page 1 is read
    for (bool first = true; low <= high; first = false) {
        const int page = first ? 1 : low + (high - low) / 2;
        const PaginatedResponse<T> got = co_await read(page, kNarrowPageSize, {});
        for (const T &item : got.items)
            if (item.id == id)
                co_return std::optional<T>(item);
        if (first)
            high = got.totalPages;
        if (got.items.isEmpty()) {
            high = page - 1;
            continue;
        }
        const std::optional<ListPlace> head = placeOf(got.items.first());
        const std::optional<ListPlace> tail = placeOf(got.items.last());
        if (!head || !tail)
            break;
        if (target.comesBefore(*head))
            high = page - 1;
        else if (tail->comesBefore(target))
            low = page + 1;
        else
            break; // where it would stand, and not there
    }
    co_return std::optional<T>();
}

// The record where the list showed it, for an edit that must go out only over that record:
// the page of `kSpotPageSize` that held its index is read first; when the record is not on it,
// the record's place tells which way it moved (records written or deleted before it since the
// list was read shift it by a few places) and the page beside it is read; only a record moved
// further is looked for by bisecting the pages left. A page that should hold the record by
// its place and does not ends the search: the record was changed (its day, say) or deleted,
// and either way is not the one the form shows. The ordinary edit costs one read, two at most.
template <typename T>
QCoro::Task<Located<T>> locate(ServerPageRead<T> read, qint64 id, qint64 listIndex, std::optional<ListPlace> target,
                               PlaceOf<T> placeOf) {
    const int size = kSpotPageSize;
    int low = 1;
    int high = std::numeric_limits<int>::max(); // known once a page is read
    int page = int(std::max<qint64>(0, listIndex) / size) + 1;
    for (int reads = 0; low <= high; ++reads) {
        const PaginatedResponse<T> got = co_await read(page, size, {});
        for (const T &item : got.items)
            if (item.id == id)
                co_return Located<T>{std::optional<T>(item)};
        high = std::min(high, std::max(got.totalPages, 0));
        int direction = 0; // -1: an earlier page, +1: a later one
        if (got.items.isEmpty()) {
            direction = -1; // past the end: records were deleted before it
        } else {
            const std::optional<ListPlace> head = placeOf(got.items.first());
            const std::optional<ListPlace> tail = placeOf(got.items.last());
            if (!target || !head || !tail)
                break; // no order to follow: not where it was
            if (target->comesBefore(*head))
                direction = -1;
            else if (tail->comesBefore(*target))
                direction = 1;
            else
                break; // where it would stand, and not there
        }
        if (direction < 0)
            high = std::min(high, page - 1);
        else
            low = page + 1;
        if (low > high)
            break;
        // The page beside first, then halves of what is left.
        page = reads == 0 ? std::clamp(page + direction, low, high) : low + (high - low) / 2;
    }
    co_return Located<T>{};
}

// The record of `search`, read as the top of this file says.
template <typename T>
QCoro::Task<std::optional<T>> find(ServerPageRead<T> read, ServerRecordSearch search, PlaceOf<T> placeOf) {
    std::optional<T> found;
    if (!search.dayFilters.isEmpty())
        found = co_await scan<T>(read, search.id, kNarrowPageSize, search.dayFilters);
    else if (search.place)
        found = co_await bisect<T>(read, search.id, *search.place, placeOf);
    if (found)
        co_return found;
    co_return co_await scan<T>(read, search.id, kWholeReadPageSize, {});
}

} // namespace ServerRecordFind
