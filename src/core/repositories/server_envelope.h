#pragma once

#include "models/api_response.h"
#include "services/api_service.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

// Requests that hand back the server's envelope with its "data" untouched, so that the caller
// reads the data inside its own failure text (a reader passed to ApiService would fail with
// ApiService's generic text instead). Each builds its request options as named locals.
namespace ServerEnvelope {

QCoro::Task<ApiResponse<Json>> get(ApiService &api, QString path);
// `timeout`: the limit of each attempt, when the request needs another than the client's.
QCoro::Task<ApiResponse<Json>> post(ApiService &api, QString path, Json body,
                                    std::optional<std::chrono::milliseconds> timeout = std::nullopt);
QCoro::Task<ApiResponse<Json>> put(ApiService &api, QString path, Json body);
// DELETE with the body when one is given, else without a body.
QCoro::Task<ApiResponse<Json>> del(ApiService &api, QString path, std::optional<Json> body);

// The elements of a JSON list of a server's answer, each read by `fromJson` (which fails on a
// non-object), in order. Data that is not a list, or an element of the wrong shape, is a
// malformed answer (`ApiError::malformedAnswer`).
template <typename T>
QList<T> readList(const Json &data, T (*fromJson)(const Json &)) {
    return readServerData([&] {
        if (!data.is_array())
            throw JsonTypeError("数据不是列表");
        QList<T> list;
        list.reserve(qsizetype(data.size()));
        for (const Json &item : data)
            list.append(fromJson(item));
        return list;
    });
}

// The data of a successful envelope as a JSON object; an envelope that refuses raises its own
// message and code, a success without data or with data of another kind is a malformed answer.
Json requireObject(ApiResponse<Json> response);

} // namespace ServerEnvelope
