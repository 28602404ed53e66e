#pragma once

#include "models/api_error.h"

#include <QString>

#include <QCoroTask>

#include <exception>

// The console form of a failure that is about to be replaced by an operation's failure text:
// its message, with what could carry somebody's data left out (a JSON parse error names the
// text it stopped at, which may be part of a token).
QString failureCause(const std::exception &cause);

// The ApiError(failureText, "UNKNOWN_ERROR") that stands for a failure that is not an
// ApiError. The cause is printed on the console ("<failure text>: <cause>"): without it nobody
// could tell a locked file from a broken row. The user reads it after the failure text
// ("<failure text>：<cause>") when it is in the user's words; a library's English is left out.
// A failure that is the database file's own (a DatabaseError with a user's text: read-only,
// locked, damaged, not a database ...) becomes ApiError::localDatabase(that text) instead: the
// user must learn what is wrong with the file, which no retry of the operation mends.
ApiError replaceFailure(const QString &failureText, const std::exception &cause);

// The text form of a failure, as it is shown after a fixed prefix ("恢复失败: " + it): an
// ApiError as its message (`ApiError::toString()`, nothing of the code's, whoever raised it), a
// database file's own problem as its user's text, and any other failure as its own text.
QString failureTextForm(const std::exception &failure);

// The message of a failure as shown after a fixed prefix ("加载数据失败: " + it): an ApiError's
// message, any other failure in its text form.
QString failureMessage(const std::exception &failure);

// Runs `task` under an operation's failure text: an ApiError passes unchanged, any other
// failure becomes `replaceFailure(failureText, it)`. A server's malformed answer is named with
// the operation it failed ("获取客户列表失败：服务器的回答格式不对").
template <typename T>
QCoro::Task<T> withFailureText(QCoro::Task<T> task, QString failureText) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            co_return co_await std::move(task);
    } catch (const ApiError &e) {
        if (e.isMalformedAnswer() && !e.message.startsWith(failureText))
            throw ApiError(failureText + QStringLiteral("：") + e.message, e.errorCode, e.statusCode, e.details);
        throw;
    } catch (const std::exception &e) {
        throw replaceFailure(failureText, e);
    }
}
