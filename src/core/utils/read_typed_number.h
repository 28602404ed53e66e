#pragma once

#include "utils/json_utils.h"

#include <QString>

#include <optional>

// A number the user typed: the text without leading and trailing blanks, read with the C
// locale (a "." decimal point, no group separators, an exponent allowed) and finite. " 5 " ->
// 5; "1,5", "nan", "inf", "1e999", "" and blanks -> none. What a Chinese input method types
// reads as the ASCII it stands for (asciiNumberText): "１２" -> 12, "０。５" -> 0.5.
std::optional<double> readTypedNumber(const QString &text);

// `text` with the full-width forms of digits, signs, point, comma and exponent letter, and the
// ideographic full stop "。" (a Chinese input method's "." key), replaced by their ASCII forms;
// every other character as it is.
QString asciiNumberText(const QString &text);

// Quantities, prices and amounts are stored as doubles and shown to 15 significant digits
// (money to the cent), so a number past these limits would be saved and shown as another
// number than the one typed: 99999999999999999999999 comes back as ...991611392.
constexpr double kLargestTypedNumber = kLargestBookNumber;
constexpr int kMostTypedDigits = 15;

// Why a typed number cannot be kept as typed: "数值不能超过1000000000000" when its magnitude is
// above kLargestTypedNumber, "数值不能小于0.000000000001（0 除外）" when it is nonzero and below
// kSmallestBookNumber in magnitude (no list could read it back), "有效数字不能超过15位" when the text carries more significant digits
// than kMostTypedDigits (leading zeros and trailing fraction zeros not counted). None when it
// fits, and none for a text that is no number (the field's own check says so).
std::optional<QString> typedNumberLimitError(const QString &text);

// The same bound for a figure worked out from typed numbers (a total of quantity times unit
// price): "金额不能超过1000000000000" above kLargestTypedNumber.
std::optional<QString> computedAmountLimitError(double amount);
