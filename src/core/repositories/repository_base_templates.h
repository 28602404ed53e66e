#pragma once

// The bodies of RepositoryBase's member templates: the local page reads and the server forms.
// Included by the repositories' source files, never by a header, so that the files that only
// call a repository do not parse these coroutines and the page reader, the record search and
// the background work they need.

#include "repositories/local_page_reader.h"
#include "repositories/repository_base.h"
#include "repositories/server_record_find.h"
#include "utils/background_work.h"

// The envelope's data read by `fromJson`; raw when T is Json and no reader is given.
// A record of the wrong shape is a malformed answer (`readServerData`).
template <typename T>
T readData(ApiResponse<Json> response, const FromJson<T> &fromJson) {
    Json data = requireData(std::move(response));
    if constexpr (std::is_same_v<T, Json>) {
        if (!fromJson)
            return data;
    }
    return readServerData([&] { return fromJson(data); });
}

template <typename T>
QCoro::Task<PaginatedResponse<T>>
RepositoryBase::_localPage(LocalSignIn signIn, QString table, QString sortKey, int page, int pageSize,
                           std::function<T(const Row &)> fromRow, QString where, QVariantList whereArgs) {
    _checkPage(page, pageSize);
    // The rows become records on the database worker: a page of a large list read on the
    // UI thread would hold it for a frame or more.
    auto job = [signIn, table, sortKey, where, whereArgs, page, pageSize, fromRow = std::move(fromRow)](Db &d) {
        const LocalPageQuery query = _localPageQuery(d, signIn, table, sortKey, where, whereArgs);
        const LocalPage read = LocalPageReader::read(d, query, page, pageSize);
        QList<T> items;
        items.reserve(read.rows.size());
        for (const Row &row : read.rows)
            items.append(fromRow(row));
        return _localPageResponse<T>(std::move(items), read.total, page, pageSize);
    };
    co_return co_await _db.run(job);
}

template <typename T>
QCoro::Task<PaginatedResponse<T>>
RepositoryBase::_localRecordPage(LocalSignIn signIn, QString table, QString sortKey, int page, int pageSize,
                                 std::function<T(const Db::Cursor &)> fromRow, QString where, QVariantList whereArgs) {
    _checkPage(page, pageSize);
    auto job = [signIn, table, sortKey, where, whereArgs, page, pageSize, fromRow = std::move(fromRow)](Db &d) {
        const LocalPageQuery query = _localPageQuery(d, signIn, table, sortKey, where, whereArgs);
        LocalRecordPage<T> read = LocalPageReader::readRecords<T>(d, query, page, pageSize, fromRow);
        return _localPageResponse<T>(std::move(read.items), read.total, page, pageSize);
    };
    co_return co_await _db.run(job);
}

template <typename T>
PaginatedResponse<T> RepositoryBase::_localPageResponse(QList<T> items, qint64 total, int page, int pageSize) {
    PaginatedResponse<T> result;
    result.items = std::move(items);
    result.total = int(total);
    result.page = page;
    result.pageSize = pageSize;
    result.totalPages = pageCount(total, pageSize);
    return result;
}

template <typename T>
QCoro::Task<PaginatedResponse<T>>
RepositoryBase::_serverPage(QString collection, int page, int pageSize, FromJson<T> fromJson, QueryParams filters) {
    ApiService::Options options;
    options.query = {{QStringLiteral("page"), QString::number(page)}, {QStringLiteral("page_size"), QString::number(pageSize)}};
    options.query.append(filters);
    const QString path = QStringLiteral("/api/") + collection;
    options.workspaceId = _pinnedId();
    const FromJson<Json> raw;
    ApiResponse<Json> response = co_await _api.get<Json>(path, raw, options);
    Json data = requireData(std::move(response));
    // A page of thousands of records takes a frame or more to read into records, and as long
    // again to free: both happen off the UI thread (the reader is a pure function).
    const Json *items = data.is_object() ? JsonUtils::find(data, {"items"}) : nullptr;
    if (!items || !items->is_array() || items->size() <= kReadPageOnUiThreadUpTo)
        co_return readServerData([&] { return PaginatedResponse<T>::fromJson(data, fromJson); });
    co_return co_await runInBackground(std::move(data), [fromJson](const Json &page) {
        return readServerData([&] { return PaginatedResponse<T>::fromJson(page, fromJson); });
    });
}

template <typename T>
QCoro::Task<std::optional<T>> RepositoryBase::_serverFind(QString collection, ServerRecordSearch search,
                                                          FromJson<T> fromJson, PlaceOf<T> placeOf) {
    ServerPageRead<T> read = [this, collection, fromJson](int page, int pageSize, QueryParams filters) {
        return _serverPage<T>(collection, page, pageSize, fromJson, std::move(filters));
    };
    co_return co_await ServerRecordFind::find<T>(std::move(read), std::move(search), std::move(placeOf));
}

template <typename T>
QCoro::Task<std::optional<T>> RepositoryBase::_serverOpened(QString collection, ServerRecordSearch search,
                                                            FromJson<T> fromJson, PlaceOf<T> placeOf,
                                                            StaleEdit::Refusals refusals, EntityType entityType) {
    if (!search.listIndex)
        co_return co_await _serverFind<T>(std::move(collection), std::move(search), std::move(fromJson),
                                          std::move(placeOf));
    ServerPageRead<T> read = [this, collection, fromJson](int page, int pageSize, QueryParams filters) {
        return _serverPage<T>(collection, page, pageSize, fromJson, std::move(filters));
    };
    Located<T> located =
        co_await ServerRecordFind::locate<T>(std::move(read), search.id, *search.listIndex, search.place, placeOf);
    std::optional<T> record = std::move(located.record);
    if (record)
        co_return record;
    const bool deleted = co_await _serverLogShowsDeleted(search.id, entityType);
    if (deleted)
        throw refusals.gone();
    throw refusals.changed();
}

template <typename T>
QCoro::Task<std::optional<T>> RepositoryBase::_serverShownNow(QString collection, ServerRecordSearch search,
                                                              FromJson<T> fromJson, PlaceOf<T> placeOf,
                                                              EntityType entityType,
                                                              std::function<ServerRecordSearch(const T &)> searchOf) {
    if (!search.listIndex)
        co_return co_await _serverFind<T>(std::move(collection), std::move(search), std::move(fromJson),
                                          std::move(placeOf));
    ServerPageRead<T> read = [this, collection, fromJson](int page, int pageSize, QueryParams filters) {
        return _serverPage<T>(collection, page, pageSize, fromJson, std::move(filters));
    };
    Located<T> located =
        co_await ServerRecordFind::locate<T>(std::move(read), search.id, *search.listIndex, search.place, placeOf);
    if (located.record)
        co_return std::move(located.record);
    const LoggedNow logged = co_await _serverLoggedNow(search.id, entityType);
    if (logged.deleted)
        co_return std::optional<T>();
    // Changed since the list was read, most often to another day: the history's newest data
    // says where it stands now. It is only a guess at the place (another writer may log less);
    // the search still reads the list for the record itself.
    ServerRecordSearch moved = search;
    if (logged.data && logged.data->is_object()) {
        Json data = *logged.data;
        if (!data.contains("id"))
            data["id"] = search.id;
        try {
            const T now = fromJson(data);
            if (now.id == search.id)
                moved = searchOf(now);
        } catch (const std::exception &) {
            // Data the record reader does not take: the place the list showed stays the guess.
        }
    }
    moved.listIndex.reset();
    co_return co_await _serverFind<T>(std::move(collection), std::move(moved), std::move(fromJson), std::move(placeOf));
}

template <typename T>
QCoro::Task<T> RepositoryBase::_serverCheckedPut(QString path, Json body, FromJson<T> fromJson, T opened,
                                                 QCoro::Task<std::optional<T>> stored,
                                                 std::function<bool(const T &, const T &)> same,
                                                 StaleEdit::Refusals refusals) {
    const std::optional<T> current = co_await std::move(stored);
    if (!current)
        throw refusals.gone();
    if (!same(*current, opened))
        throw refusals.changed();
    auto put = _serverPut<T>(path, std::move(body), fromJson);
    co_return co_await _goneWhenNotFound(std::move(put), refusals);
}

template <typename T>
QCoro::Task<> RepositoryBase::_serverCheckedDelete(QString path, T shown, QCoro::Task<std::optional<T>> stored,
                                                   std::function<bool(const T &, const T &)> same,
                                                   StaleEdit::Refusals refusals) {
    const std::optional<T> current = co_await std::move(stored);
    if (!current)
        throw refusals.gone();
    if (!same(*current, shown))
        throw refusals.changedBeforeDelete();
    auto call = _serverDelete(path);
    co_await _goneWhenNotFound(std::move(call), refusals);
}

template <typename T>
QCoro::Task<T> RepositoryBase::_goneWhenNotFound(QCoro::Task<T> write, StaleEdit::Refusals refusals) {
    try {
        co_return co_await std::move(write);
    } catch (const ApiError &e) {
        if (refusals.isNotFound(e))
            throw refusals.gone();
        throw;
    }
}

template <typename T>
QCoro::Task<T> RepositoryBase::_serverGet(QString path, FromJson<T> fromJson) {
    ApiService::Options options;
    options.workspaceId = _pinnedId();
    const FromJson<Json> raw;
    const ApiResponse<Json> response = co_await _api.get<Json>(path, raw, options);
    co_return readData(response, fromJson);
}

template <typename T>
QCoro::Task<T> RepositoryBase::_serverPost(QString path, Json body, FromJson<T> fromJson) {
    ApiService::Options options;
    options.body = std::move(body);
    const FromJson<Json> raw;
    const ApiResponse<Json> response = co_await _api.post<Json>(path, raw, options);
    co_return readWriteAnswerData(response, [&fromJson](const Json &data) { return _readRecord(data, fromJson); });
}

template <typename T>
QCoro::Task<T> RepositoryBase::_serverPut(QString path, Json body, FromJson<T> fromJson) {
    const FromJson<Json> raw;
    const ApiResponse<Json> response = co_await _api.put<Json>(path, body, raw);
    co_return readWriteAnswerData(response, [&fromJson](const Json &data) { return _readRecord(data, fromJson); });
}

template <typename T>
T RepositoryBase::_readRecord(const Json &data, const FromJson<T> &fromJson) {
    if constexpr (std::is_same_v<T, Json>) {
        if (!fromJson)
            return data;
    }
    return fromJson(data);
}
