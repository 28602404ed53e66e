/*
 * Sends requests through the given ApiService with an empty reader, leaving the answer's data as
 * raw JSON for the caller to check and read. It holds no state.
 */
#include "repositories/server_envelope.h"

namespace ServerEnvelope {

QCoro::Task<ApiResponse<Json>> get(ApiService &api, QString path) {
    const FromJson<Json> raw;
    const ApiService::Options options;
    co_return co_await api.get<Json>(path, raw, options);
}

QCoro::Task<ApiResponse<Json>> post(ApiService &api, QString path, Json body,
                                    std::optional<std::chrono::milliseconds> timeout) {
    const FromJson<Json> raw;
    ApiService::Options options;
    options.body = std::move(body);
    options.timeout = timeout;
    co_return co_await api.post<Json>(path, raw, options);
}

QCoro::Task<ApiResponse<Json>> put(ApiService &api, QString path, Json body) {
    const FromJson<Json> raw;
    co_return co_await api.put<Json>(path, body, raw);
}

QCoro::Task<ApiResponse<Json>> del(ApiService &api, QString path, std::optional<Json> body) {
    const FromJson<Json> raw;
    co_return co_await api.del<Json>(path, raw, body);
}

Json requireObject(ApiResponse<Json> response) {
    // Runs before the shape check, so a refusal keeps its own error instead of being reported as a
    // malformed answer.
    Json data = requireData(std::move(response));
    if (!data.is_object()) {
        // The exception below is given no detail, so this log line records which check failed.
        qInfo().noquote() << QStringLiteral("服务器的回答格式不对: 数据不是 JSON 对象");
        throw ApiError::malformedAnswer();
    }
    return data;
}

} // namespace ServerEnvelope
