#pragma once

#include "models/api_error.h"
#include "models/api_response.h"
#include "utils/json_utils.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

// Query parameters of a GET, in the order they are sent.
using QueryParams = QList<std::pair<QString, QString>>;

// The outcome of one HTTP exchange, before any mapping: either a status with its body, or a
// failure to get an answer.
struct HttpResult {
    bool answered = false;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    bool timedOut = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
};

// The one client of the business server: builds the address and the headers, sends with a
// time-out and one retry, and turns the answer into an ApiResponse or an ApiError.
class ApiService : public QObject {
    Q_OBJECT
public:
    struct Timeouts {
        std::chrono::milliseconds attempt{20000};
        std::chrono::milliseconds retryPause{500};
        std::chrono::milliseconds healthProbe{5000};
    };

    struct Options {
        QueryParams query;                    // get only
        std::optional<Json> body;             // post, put, delete
        bool includeAuth = true;              // post only
        std::optional<qint64> workspaceId;    // get and post
    };

    static ApiService &instance();
    // Drops the process-wide instance and makes a fresh one with the given time limits (tests).
    static void resetForTests(Timeouts timeouts);

    QString baseUrl() const { return _baseUrl; }
    // Drops one trailing "/" and makes the rest the base address. Nothing is validated.
    void setBaseUrl(const QString &url);

    // The stored sign-in token, kept in protected storage.
    std::optional<QString> getToken() const;
    void setToken(const QString &token);
    void clearToken();

    // "current_workspace_id" parsed in base 10; none when unset or not a number.
    std::optional<qint64> getWorkspaceId() const;

    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> get(QString path, FromJson<T> fromJsonT = {}, Options options = {}) {
        co_return _convert<T>(co_await _request("GET", path, options), fromJsonT, "GET 请求失败");
    }
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> post(QString path, FromJson<T> fromJsonT = {}, Options options = {}) {
        co_return _convert<T>(co_await _request("POST", path, options), fromJsonT, "POST 请求失败");
    }
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> put(QString path, Json body, FromJson<T> fromJsonT = {}) {
        Options options;
        options.body = std::move(body);
        co_return _convert<T>(co_await _request("PUT", path, options), fromJsonT, "PUT 请求失败");
    }
    template <typename T = Json>
    QCoro::Task<ApiResponse<T>> del(QString path, FromJson<T> fromJsonT = {}, std::optional<Json> body = {}) {
        Options options;
        options.body = std::move(body);
        co_return _convert<T>(co_await _request("DELETE", path, options), fromJsonT, "DELETE 请求失败");
    }

    // One plain GET through the shared HTTP client, without the client's headers and outside
    // the request loop: for health probes and downloads. Never throws.
    QCoro::Task<HttpResult> plainGet(QUrl url, std::chrono::milliseconds timeout);

    const Timeouts &timeouts() const { return _timeouts; }

    static QString platformName() { return QStringLiteral("windows"); }

private:
    explicit ApiService(Timeouts timeouts);

    // Sends the request through the request loop and hands back the decoded envelope object
    // (an empty object for an empty 2xx body). Throws ApiError; any other failure is turned
    // into `ApiError::unknown(failureText)`.
    QCoro::Task<Json> _request(QByteArray method, QString path, Options options);
    QCoro::Task<Json> _requestUnwrapped(QByteArray method, QString path, Options options);
    QList<std::pair<QByteArray, QByteArray>> _buildHeaders(bool includeAuth, std::optional<qint64> workspaceId) const;
    QCoro::Task<HttpResult> _sendOnce(QByteArray method, QUrl url, QList<std::pair<QByteArray, QByteArray>> headers,
                                      std::optional<QByteArray> body, std::chrono::milliseconds timeout);
    QCoro::Task<HttpResult> _executeRequest(QByteArray method, QUrl url, Options options);
    Json _handleResponse(const HttpResult &response) const;
    QNetworkAccessManager &_client();

    template <typename T>
    static ApiResponse<T> _convert(const Json &envelope, const FromJson<T> &fromJsonT, const char *failureText) {
        try {
            return ApiResponse<T>::fromJson(envelope, fromJsonT);
        } catch (const ApiError &) {
            throw;
        } catch (const std::exception &) {
            throw ApiError::unknown(QString::fromUtf8(failureText));
        }
    }

    QString _baseUrl;
    Timeouts _timeouts;
    QNetworkAccessManager *_nam = nullptr;
};
