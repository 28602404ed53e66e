#pragma once

// The held rule: what a figure of the books (amount, discount, quantity, stock, total) may be
// when it is read, whoever wrote it: a server's answer, a row of the local file, a data file.
//
// The books hold more than anybody types. A server that sums in binary floating point leaves
// residues (0.1 + 0.2 - 0.3 = 5.55e-17) and sums past the typed bound (a stock of 2e12 made
// of typed purchases); another client or an earlier version leaves 17-digit values, zero or
// negative quantities and negative totals. Every one of them is read, shown (rounded: see
// shownQuantity and MoneyUtils), carried unchanged, exported, backed up and restored. Only a
// value that no arithmetic of typed figures can make is refused: one that is not finite, or
// beyond kLargestHeldNumber in magnitude (shown, it would read "¥ Infinity" or 301 digits).
//
// What a user may type is the stricter typed rule (BookFieldRules, readTypedNumber), and it
// applies to the fields the user changed, never to what is held.

#include "utils/json_utils.h"

#include <cmath>
#include <string>

inline bool isHeldNumber(double value) { return std::isfinite(value) && std::abs(value) <= kLargestHeldNumber; }

// The magnitude part of the typed rule: finite, and zero or between kSmallestBookNumber and
// kLargestBookNumber. Only for what a user typed or changed (BookFieldRules holds the rest).
inline bool isTypedBookNumber(double value) {
    const double magnitude = std::abs(value);
    return std::isfinite(value) && magnitude <= kLargestBookNumber && (magnitude == 0 || magnitude >= kSmallestBookNumber);
}

// The words every door uses for a held figure it cannot read, after `where` ("本地数据中" for
// the local file, "服务器的回答中" for an answer).
inline std::string heldNumberProblem(const std::string &field, const std::string &where = {}) {
    return where + "字段 " + field + " 的数值超出范围";
}

// `value` when it can be held; otherwise throws JsonRangeError naming `field`, after `where`.
inline double requireHeldNumber(double value, const std::string &field, const std::string &where = {}) {
    if (!isHeldNumber(value))
        throw JsonRangeError(heldNumberProblem(field, where));
    return value;
}

// The change amounts of an audit entry's "changes" ({"amount": {"old": 10, "new": 25, "delta": 15}}):
// each "delta" that is a number must be a figure the books can hold, or the entry is unreadable.
inline void requireChangeAmounts(const Json &changes, const std::string &where = {}) {
    if (!changes.is_object())
        return;
    for (const auto &[field, change] : changes.items()) {
        if (!change.is_object())
            continue;
        const auto delta = change.find("delta");
        if (delta != change.end() && delta->is_number())
            requireHeldNumber(delta->get<double>(), field + ".delta", where);
    }
}
