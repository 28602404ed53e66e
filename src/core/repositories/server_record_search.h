#pragma once

// What a search for a record on a server list knows and what it gives: the record's place in
// the newest-first list and the search's inputs. The search itself is in server_record_find.h;
// these types are apart from it so that the repositories' headers can name them without
// carrying the search's code into every file that uses a repository.

#include "models/api_response.h"
#include "services/api_service.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// Where a record stands in a newest-first list.
struct ListPlace {
    QString sortDate; // its date, or its creation time when it has no date
    qint64 id = 0;

    // None when the record has neither a date nor a creation time.
    static std::optional<ListPlace> of(qint64 id, const std::optional<QString> &date, const std::optional<QString> &createdAt);
    // Whether this place comes before `other` in the list: a later sort date, or the same one and
    // a higher id.
    bool comesBefore(const ListPlace &other) const;
};

template <typename T>
using ServerPageRead = std::function<QCoro::Task<PaginatedResponse<T>>(int page, int pageSize, QueryParams filters)>;
template <typename T>
using PlaceOf = std::function<std::optional<ListPlace>(const T &)>;

// What the search knows of the record: its id, where it stood, and the filters that keep its
// day where the list has them.
struct ServerRecordSearch {
    qint64 id = 0;
    std::optional<ListPlace> place; // none: no bisection
    QueryParams dayFilters;         // empty: the list takes no day filter
    // Where the list the record was opened from showed it: its index from 0 in the whole
    // newest-first list as loaded. None: not known (see ServerRecordFind::locate).
    std::optional<qint64> listIndex;
};

// What `locate` met: the record, or no record where it stood.
template <typename T>
struct Located {
    std::optional<T> record; // none: not where the list showed it (changed or deleted)
};
