/*
 * Builds the JSON rows that the difference engine's tests compare, runs the engine on two data
 * sets and reads back parts of its report. A test puts rows made here into a left and a right data
 * set, passes both to `diff`, then picks one table with `tableOf` and checks it through `counts`
 * or `dumped`. The clock is fixed, so the report's time does not change between runs. The helpers
 * keep no state.
 */
#pragma once

// Small data sets for the difference engine's tests: rows in the data file's own keys, and the
// parts of a report the tests read.

#include "compare/workspace_diff.h"
#include "utils/json_utils.h"

#include <QDateTime>
#include <QString>

#include <chrono>

namespace diff_fixtures {

inline Json text(const QString &s) { return Json(JsonUtils::toStd(s)); }

inline Json party(qint64 id, const QString &name, const Json &note = nullptr) {
    // A brace list whose items are all pairs led by a string becomes a JSON object, not an array.
    // An item of another shape would turn the whole row into an array.
    return {{"id", id}, {"userId", 1}, {"name", text(name)}, {"note", note}, {"created_at", "2024-01-01T08:00:00.000"}};
}

// The id, owner and creation time are the same in each row built here, so two sales differ only in
// what the test passes. `customerId` is Json so that a test can give a number or null.
inline Json sale(const QString &product, const Json &customerId, const QString &date, double quantity, double total,
                 const QString &note = QString()) {
    return {{"id", 1},
            {"userId", 1},
            {"productName", text(product)},
            {"quantity", quantity},
            {"customerId", customerId},
            {"saleDate", text(date)},
            {"totalSalePrice", total},
            {"note", text(note)},
            {"created_at", "2024-05-01T08:00:00.000"}};
}

// Takes its arguments in the same order as `sale`, with a supplier in place of the customer.
inline Json purchase(const QString &product, const Json &supplierId, const QString &date, double quantity,
                     double total, const QString &note = QString()) {
    return {{"id", 1},
            {"userId", 1},
            {"productName", text(product)},
            {"quantity", quantity},
            {"purchaseDate", text(date)},
            {"supplierId", supplierId},
            {"totalPurchasePrice", total},
            {"note", text(note)},
            {"created_at", "2024-05-01T08:00:00.000"}};
}

// `stock` is Json, not a number, so a test can pass a whole number, a fraction or null and see how
// each is compared.
inline Json product(const QString &name, const Json &stock, const QString &unit = QStringLiteral("袋"),
                    const Json &supplierId = nullptr, const Json &description = nullptr) {
    return {{"id", 1},    {"userId", 1},         {"name", text(name)}, {"description", description}, {"stock", stock},
            {"unit", text(unit)}, {"supplierId", supplierId}, {"version", 1}};
}

// A fixed moment, so "generatedAt" is known.
inline std::chrono::system_clock::time_point fixedNow() {
    // Milliseconds since the Unix epoch: 2024-05-01 08:00:00.123 UTC. The 123 makes it visible
    // whether the report keeps milliseconds.
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1714550400123LL));
}
inline Clock fixedClock() {
    return [] { return fixedNow(); };
}

// The labels are Json as well, which lets a test pass null or a value that is not text.
inline Json diff(const Json &left, const Json &right, const Json &leftLabel = "左", const Json &rightLabel = "右") {
    return buildWorkspaceDiffReport(
        {{"leftData", left}, {"rightData", right}, {"leftLabel", leftLabel}, {"rightLabel", rightLabel}}, fixedClock());
}

// A copy of one table of a report (so it outlives a report that was a temporary).
inline Json tableOf(const Json &report, const char *name) {
    // `report` is const, so reading "tables" does not create the key: it has to be there already.
    for (const Json &t : report["tables"])
        if (t["table"] == name)
            return t;
    // Null when no table has that name. `counts` needs a real table, so a test that expects none
    // should check for null first.
    return Json();
}

// Counts of one table as "added/removed/modified/unchanged".
inline QString counts(const Json &table) {
    // One added row, none removed, two modified and five unchanged give "1/0/2/5".
    return QStringLiteral("%1/%2/%3/%4")
        .arg(table["added"].get<int>())
        .arg(table["removed"].get<int>())
        .arg(table["modified"].get<int>())
        .arg(table["unchanged"].get<int>());
}

inline QString dumped(const Json &value) { return JsonUtils::dump(value); }

} // namespace diff_fixtures
