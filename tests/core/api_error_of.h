#pragma once

// The ApiError a server call fails with; the test ends when the call succeeds instead.

#include "test_support.h"

#include "models/api_error.h"

#include <QtGlobal>

inline ApiError errorOf(QCoro::Task<ApiResponse<Json>> &&task) {
    try {
        await(std::move(task));
    } catch (const ApiError &e) {
        return e;
    }
    qFatal("expected an ApiError");
}
