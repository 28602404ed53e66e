#pragma once

// The one bound on a figure of the books (amount, discount, quantity, stock, total), whether it
// comes in a server's answer or from a row of the local file: finite, at most
// kLargestBookNumber in magnitude, and zero or at least kSmallestBookNumber in magnitude.
// Anything else (an infinity, 1e300, 5e-324) is no figure anybody entered, and shown it would
// read "¥ Infinity" or 301 digits: the read that meets it fails (JsonRangeError).

#include "utils/json_utils.h"

#include <cmath>
#include <string>

inline bool isBookNumber(double value) {
    const double magnitude = std::abs(value);
    return std::isfinite(value) && magnitude <= kLargestBookNumber && (magnitude == 0 || magnitude >= kSmallestBookNumber);
}

// `value` when it is a figure of the books; otherwise throws JsonRangeError naming `field`,
// after `where` ("本地数据中" for the local file).
inline double requireBookNumber(double value, const std::string &field, const std::string &where = {}) {
    if (!isBookNumber(value))
        throw JsonRangeError(where + "字段 " + field + " 的数值超出范围");
    return value;
}

// The change amounts of an audit entry's "changes" ({"amount": {"old": 10, "new": 25, "delta": 15}}):
// each "delta" that is a number must be a figure of the books, or the entry is unreadable.
inline void requireChangeAmounts(const Json &changes, const std::string &where = {}) {
    if (!changes.is_object())
        return;
    for (const auto &[field, change] : changes.items()) {
        if (!change.is_object())
            continue;
        const auto delta = change.find("delta");
        if (delta != change.end() && delta->is_number())
            requireBookNumber(delta->get<double>(), field + ".delta", where);
    }
}
