/*
 * Builds and compares places in a newest-first list; an empty date counts as missing.
 */
#include "repositories/server_record_search.h"

std::optional<ListPlace> ListPlace::of(qint64 id, const std::optional<QString> &date, const std::optional<QString> &createdAt) {
    if (date && !date->isEmpty())
        return ListPlace{*date, id};
    if (createdAt && !createdAt->isEmpty())
        return ListPlace{*createdAt, id};
    return std::nullopt;
}

bool ListPlace::comesBefore(const ListPlace &other) const {
    // Compared as text: "2024-05-10" comes before "2024-05-09", and on equal dates id 7 comes
    // before id 5.
    if (sortDate != other.sortDate)
        return sortDate > other.sortDate;
    return id > other.id;
}
