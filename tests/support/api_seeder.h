#pragma once

// Puts a test's data on a business server the way any client would: REST calls with the
// client's headers (version, platform, token, workspace), never a reach into the server's own
// state, so the same set-up serves the fake server and any other business server. Each call
// waits for its answer; a refusal throws, naming the request and the server's message.

#include "utils/json_utils.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

class ApiSeeder {
public:
    // A refusal: the status (0 without an answer) and the envelope's "error_code".
    struct Failure : std::runtime_error {
        Failure(const std::string &what, int status, QString code)
            : std::runtime_error(what), status(status), code(std::move(code)) {}
        int status;
        QString code;
    };
    struct Account {
        qint64 userId = 0;
        QString token;
    };

    ApiSeeder(QString baseUrl, QString token);
    // The X-Client-Version sent; none leaves the header out. This client's own by default.
    void setClientVersion(std::optional<QByteArray> version) { _version = std::move(version); }

    // Registers a new user and returns its id and token.
    static Account registerUser(const QString &baseUrl, const QString &username, const QString &password);

    // The envelope's "data" of a successful answer.
    Json get(const QString &pathAndQuery, std::optional<qint64> workspaceId = std::nullopt) const;
    Json post(const QString &path, const Json &body, std::optional<qint64> workspaceId = std::nullopt) const;
    Json put(const QString &path, const Json &body, std::optional<qint64> workspaceId = std::nullopt) const;
    void remove(const QString &path, std::optional<qint64> workspaceId = std::nullopt) const;
    // Any method, with the body's bytes sent as they stand (none: no body), for requests that
    // no well-behaved client makes.
    Json send(const QByteArray &method, const QString &path, const std::optional<QByteArray> &body,
              std::optional<qint64> workspaceId = std::nullopt) const;

private:
    static Json _send(const QString &baseUrl, const QString &token, const std::optional<QByteArray> &version,
                      const QByteArray &method, const QString &path, const std::optional<QByteArray> &body,
                      std::optional<qint64> workspaceId);

    QString _baseUrl;
    QString _token;
    std::optional<QByteArray> _version;
};
