#pragma once

// Whether a value handed back by an edit form is the stored value as that form shows it: a form
// shows a stored date by its day and a stored amount by its cents, so a field the user did not
// touch comes back in another form ("2026-12-17" for "2026-12-17T02:55:23.534", 33.33 for
// 33.333). Such a field is no change, and an edit leaves it out rather than rewrite the stored
// value with the form's rendering of it.

#include <QString>

#include <optional>

namespace FormEcho {

// The same text, or a bare day ("yyyy-MM-dd") that is the stored date's day.
bool sameDate(const std::optional<QString> &sent, const std::optional<QString> &stored);
// The same amount in cents.
bool sameMoney(std::optional<double> sent, std::optional<double> stored);
// The same text once blanks around it are trimmed, an empty text standing for none.
bool sameTrimmedText(const std::optional<QString> &sent, const std::optional<QString> &stored);

} // namespace FormEcho
