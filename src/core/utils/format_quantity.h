#pragma once

#include <QString>

#include <cstdint>
#include <initializer_list>

// The text of a quantity (stock, amounts of goods, sums of them): shownQuantity's value,
// written in plain decimal form with no exponent and no trailing zeros, so sums of reals show
// as people expect: 0.1 + 0.2 -> "0.3", 2.50 -> "2.5", 1e16 -> "10000000000000000", -0.0 -> "0",
// a server's residue 5.55e-17 -> "0". Not for money (MoneyUtils) and not for texts a screen
// defines in another form. Non-finite values give "NaN", "Infinity" or "-Infinity".
QString formatQuantity(double value);

// A held figure as every screen shows it: rounded to 15 significant digits and to the shown
// unit, 12 decimal places (the smallest figure a user can type, kSmallestBookNumber), never -0.
// A residue a server's binary sum left (0.1 + 0.2 - 0.3 = 5.55e-17, 0.100000000000001 - 0.1)
// reads as 0, alone or inside a sum, and a 17-digit value (0.30000000000000004) as the figure it
// stands for (0.3). Only for showing and prefilling: the stored value itself is never replaced
// by it unless the user changed that field. Non-finite values come back unchanged.
double shownQuantity(double value);

// A quantity written with the sign of the way it goes: `magnitude` (its sign ignored) after
// "-" when `negative` (a sale, a return), else after `plus` ("+" or nothing). A quantity that
// writes as "0" counts as not negative ("+0"): "-0" never shows. The one way a signed quantity
// is written.
QString formatSignedQuantity(double magnitude, bool negative, const QString &plus = QStringLiteral("+"));

// The value that formatQuantity writes: rounded to 15 significant digits. Quantities are
// compared through it, so a sum such as 10.1 + 0.2 (10.299999999999999) equals a typed 10.3.
// Non-finite values come back unchanged.
double roundQuantity(double value);

// The one way quantities are summed, subtracted and netted anywhere in the books (totals,
// net quantities, stock after a move): exact for the decimals the terms were entered with.
//
// Each term counts as its shortest decimal text, the text that reads back as the same double
// (0.1 is "0.1", not 0.1000000000000000055...), and the terms are added as whole numbers of the
// finest decimal place among them: 100 x 0.1 is exactly 10, 1000 x 0.1 - 100 is exactly 0, and a
// sum of one-decimal quantities never has a second decimal. value() is the double nearest to that
// exact decimal sum, so it compares equal to the same number typed by hand. Binary addition
// cannot give this: its error grows with the number of terms, and no fixed count of significant
// digits tells that error from a real small quantity.
//
// A sum beyond 64-bit whole numbers of its finest place (near 1e18 of them: 1e15 with three
// decimals, or terms such as 1e-30) falls back to binary addition rounded to the terms' most
// decimal places and to 15 significant digits of the largest term; typed quantities (at most
// 1e12 and 15 significant digits) stay far inside the exact range.
class QuantitySum {
public:
    QuantitySum &operator+=(double quantity);
    QuantitySum &operator-=(double quantity);
    // The other sum's terms count as terms of this one (a net of two totals).
    QuantitySum &operator+=(const QuantitySum &other);
    QuantitySum &operator-=(const QuantitySum &other);
    // The exact sum as the nearest double; 0 without terms, never -0. A non-finite term makes
    // the sum that non-finite value (or NaN).
    double value() const;

    // The value of a short sum or difference: of({stock, -quantity}).
    static double of(std::initializer_list<double> terms);

private:
    void _add(const QuantitySum &other, int sign);

    std::int64_t _units = 0; // the exact sum in units of 10^-_places, while _exact
    int _places = 0;         // the most decimal places among the terms
    bool _exact = true;
    double _sum = 0;   // the binary sum, kept for the fallback
    double _scale = 0; // the largest magnitude added
};
