#pragma once

#include "utils/json_utils.h"

#include <QList>
#include <QString>

#include <functional>
#include <type_traits>
#include <optional>

// Converts the "data" of an envelope (or one item of a page) into a model.
template <typename T>
using FromJson = std::function<T(const Json &)>;

// The envelope in which every answer of the business server comes.
template <typename T = Json>
struct ApiResponse {
    bool success = false;
    QString message;
    std::optional<T> data;
    std::optional<QString> errorCode;
    std::optional<Json> details;

    // Reads the five keys; "data" goes through `fromJsonT` when present and not null, otherwise
    // it is taken raw (only possible when T is Json). Wrong types throw JsonTypeError.
    static ApiResponse fromJson(const Json &json, const FromJson<T> &fromJsonT = {}) { return readEnvelope(json, fromJsonT); }
    // The same from an envelope given up by its owner: raw data is moved out, not copied (the
    // data of a large answer would otherwise be copied once more on the UI thread).
    static ApiResponse fromJson(Json &&json, const FromJson<T> &fromJsonT = {}) { return readEnvelope(json, fromJsonT); }

    // `J` is Json (the envelope may be emptied) or const Json.
    template <typename J>
    static ApiResponse readEnvelope(J &json, const FromJson<T> &fromJsonT) {
        if (!json.is_object())
            throw JsonTypeError("响应不是 JSON 对象");
        ApiResponse r;
        r.success = JsonUtils::optBool(json, {"success"}).value_or(false);
        r.message = JsonUtils::optString(json, {"message"}).value_or(QString());
        if (const Json *d = JsonUtils::find(json, {"data"})) {
            if (fromJsonT)
                r.data = fromJsonT(*d);
            else if constexpr (std::is_same_v<T, Json> && !std::is_const_v<J>)
                r.data = std::move(*const_cast<Json *>(d));
            else if constexpr (std::is_same_v<T, Json>)
                r.data = *d;
            else
                throw JsonTypeError("缺少数据转换函数");
        }
        r.errorCode = JsonUtils::optString(json, {"error_code"});
        if (const Json *det = JsonUtils::find(json, {"details"})) {
            if (!det->is_object())
                throw JsonTypeError("字段 details 的类型不是 object");
            r.details = *det;
        }
        return r;
    }

    Json toJson(const std::function<Json(const T &)> &toJsonT = {}) const {
        Json out = Json::object();
        out["success"] = success;
        out["message"] = JsonUtils::toStd(message);
        if (!data)
            out["data"] = nullptr;
        else if (toJsonT)
            out["data"] = toJsonT(*data);
        else if constexpr (std::is_same_v<T, Json>)
            out["data"] = *data;
        if (errorCode)
            out["error_code"] = JsonUtils::toStd(*errorCode);
        if (details)
            out["details"] = *details;
        return out;
    }
};

// How many pages of `pageSize` hold `total` records: ceil(total / pageSize), 0 when there are
// none.
inline int pageCount(qint64 total, int pageSize) {
    return total <= 0 || pageSize <= 0 ? 0 : int((total + pageSize - 1) / pageSize);
}

// One page of records of a list endpoint.
template <typename T>
struct PaginatedResponse {
    QList<T> items;
    int total = 0;
    int page = 1;
    int pageSize = 20;
    int totalPages = 0;

    static PaginatedResponse fromJson(const Json &json, const FromJson<T> &fromJsonT) {
        if (!json.is_object())
            throw JsonTypeError("分页数据不是 JSON 对象");
        PaginatedResponse p;
        // A page without its list is no page: taken as empty, it would show empty books.
        const Json *items = JsonUtils::find(json, {"items"});
        if (!items)
            throw JsonTypeError("分页数据缺少 items");
        if (!items->is_array())
            throw JsonTypeError("字段 items 的类型不是 list");
        p.items.reserve(qsizetype(items->size()));
        for (const Json &item : *items) {
            if (!item.is_object())
                throw JsonTypeError("items 的元素不是 JSON 对象");
            p.items.append(fromJsonT(item));
        }
        p.total = JsonUtils::optInt32(json, {"total"}).value_or(0);
        p.page = JsonUtils::optInt32(json, {"page"}).value_or(1);
        p.pageSize = JsonUtils::optInt32(json, {"page_size"}).value_or(20);
        // The list endpoints name the page count either way.
        p.totalPages = JsonUtils::optInt32(json, {"total_pages", "totalPages"}).value_or(0);
        return p;
    }
};

#include "models/api_error.h"

#include <QDebug>

// Where a caller needs a successful answer: an envelope with "success" false raises an
// ApiError with its message and code (no status). One that says nothing at all (no
// "success", no message, no code: an empty body, "{}") is no refusal the user could read, but
// a malformed answer.
template <typename T>
void requireSuccess(const ApiResponse<T> &response) {
    if (response.success)
        return;
    if (response.message.isEmpty() && !response.errorCode)
        throw ApiError::malformedAnswer();
    throw ApiError(response.message, response.errorCode);
}

// The same, for reads that also need the data: a success without its "data" (missing or
// null) is a malformed answer, never a record or a list, and its "message" ("ok") no failure
// text.
template <typename T>
T requireData(ApiResponse<T> response) {
    requireSuccess(response);
    if (!response.data)
        throw ApiError::malformedAnswer();
    return std::move(*response.data);
}

// What `read()` gives, for the data of a server's answer: a member of the wrong type or
// missing (JsonTypeError, which every model reader throws) is the server's malformed answer,
// with the reason on the console. The one way a server's data is read into records.
template <typename F>
auto readServerData(F &&read) -> std::invoke_result_t<F &> {
    try {
        return read();
    } catch (const JsonRangeError &e) {
        qInfo().noquote() << QStringLiteral("服务器的回答中") + QString::fromUtf8(e.what());
        throw ApiError::numberOutOfRange(QString::fromUtf8(e.what()));
    } catch (const JsonTypeError &e) {
        qInfo().noquote() << QStringLiteral("服务器的回答格式不对: ") + QString::fromUtf8(e.what());
        throw ApiError::malformedAnswer();
    }
}

// The data of a successful server answer read by `fromJson` (requireData, then readServerData):
// the one way an answer's data becomes a record or a list.
template <typename F>
auto readAnswerData(ApiResponse<Json> response, F &&fromJson) -> std::invoke_result_t<F &, const Json &> {
    const Json data = requireData(std::move(response));
    return readServerData([&] { return std::invoke(fromJson, data); });
}

// The same for the answer of a write: one that cannot be read (a malformed answer) leaves the
// write's outcome unknown (`ApiError::unreadableWriteAnswer`), never a failure the user would
// retry into a second record. A refusal stays a refusal.
template <typename F>
auto readWriteAnswerData(ApiResponse<Json> response, F &&fromJson) -> std::invoke_result_t<F &, const Json &> {
    try {
        return readAnswerData(std::move(response), std::forward<F>(fromJson));
    } catch (const ApiError &e) {
        if (!e.isMalformedAnswer())
            throw;
        throw ApiError::unreadableWriteAnswer();
    }
}

// requireSuccess for the answer of a write, with the same rule.
template <typename T>
void requireWriteSuccess(const ApiResponse<T> &response) {
    try {
        requireSuccess(response);
    } catch (const ApiError &e) {
        if (!e.isMalformedAnswer())
            throw;
        throw ApiError::unreadableWriteAnswer();
    }
}
