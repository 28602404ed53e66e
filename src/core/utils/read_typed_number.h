#pragma once

#include <QString>

#include <optional>

// A number the user typed: the text without leading and trailing blanks, read with the C
// locale (a "." decimal point, no group separators, an exponent allowed) and finite. " 5 " ->
// 5; "1,5", "nan", "inf", "1e999", "" and blanks -> none.
std::optional<double> readTypedNumber(const QString &text);
