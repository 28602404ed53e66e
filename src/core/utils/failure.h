#pragma once

#include "models/api_error.h"

#include <QString>

#include <QCoroTask>

// Runs `task` under an operation's failure text: an ApiError passes unchanged, any other
// failure becomes ApiError(failureText, "UNKNOWN_ERROR").
template <typename T>
QCoro::Task<T> withFailureText(QCoro::Task<T> task, QString failureText) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            co_return co_await std::move(task);
    } catch (const ApiError &) {
        throw;
    } catch (const std::exception &) {
        throw ApiError::unknown(failureText);
    }
}
