#pragma once

#include <QString>

#include <optional>

// A record id the user typed into a search field: the text without leading and trailing
// blanks, an optional sign, then decimal digits ("010" is ten) or "0x" / "0X" and hexadecimal
// digits; the value must fit a 64-bit integer. Anything else ("12a", "1.5", "12 34", "") is
// no id.
std::optional<qint64> readRecordId(const QString &text);
