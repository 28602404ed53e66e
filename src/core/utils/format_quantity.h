#pragma once

#include <QString>

// The text of a quantity (stock, amounts of goods, sums of them): the value rounded to 15
// significant digits, written in plain decimal form with no exponent and no trailing zeros,
// so sums of reals show as people expect: 0.1 + 0.2 -> "0.3", 2.50 -> "2.5", 1e16 ->
// "10000000000000000", -0.0 -> "0". Not for money (MoneyUtils) and not for texts a screen
// defines in another form. Non-finite values give "NaN", "Infinity" or "-Infinity".
QString formatQuantity(double value);

// The value that formatQuantity writes: rounded to 15 significant digits. Quantities are
// compared through it, so a sum such as 10.1 + 0.2 (10.299999999999999) equals a typed 10.3.
// Non-finite values come back unchanged.
double roundQuantity(double value);
