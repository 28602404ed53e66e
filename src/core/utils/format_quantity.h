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

// A sum of quantities, rounded to the digits its terms carry. Each term holds 15 significant
// digits, so a total is good to 15 digits of the largest term added, and anything below that
// is the residue of binary addition: 0.1 + 0.2 - 0.3 leaves 5.55e-17, which must show as 0 and
// must not turn a zero quantity into a divisor. The terms add up plainly; value() rounds once.
class QuantitySum {
public:
    QuantitySum &operator+=(double quantity);
    QuantitySum &operator-=(double quantity);
    // The other sum's terms count as terms of this one (a net of two totals).
    QuantitySum &operator+=(const QuantitySum &other);
    QuantitySum &operator-=(const QuantitySum &other);
    // The sum rounded to 15 significant digits of the largest term; 0 without terms, never -0.
    double value() const;

private:
    double _sum = 0;
    double _scale = 0; // the largest magnitude added
};
