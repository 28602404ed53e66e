#pragma once

// Money arithmetic and texts. Every amount the application sums, compares, shows or puts into
// an input field goes through here, so all screens agree to the cent and never show "-0.00".

#include <QString>

#include <optional>

class MoneyUtils {
public:
    // An amount may be an integer, a real number or absent (std::nullopt).
    using Amount = std::optional<double>;

    // The amount to the cent: the two-decimal text nearest to the exact stored double, a tie
    // going away from zero (0.125 -> 0.13, 2.675 -> 2.67, 1.005 -> 1.00), read back as a real.
    // Absent gives 0; a zero result is always positive 0.
    static double roundToMoney(Amount amount);
    // roundToMoney of a typed amount (a write's body); a value the typed rule refuses (1e-13,
    // 1e12 and a step) comes back unchanged, so the write refuses it by its field's rule
    // rather than store a rounded figure nobody typed.
    static double roundTypedMoney(double amount);
    // roundToMoney with exactly two decimals: "0.00" for absent, "12.00", never "-0.00".
    static QString formatMoneyValue(Amount amount);
    // "¥ " followed by formatMoneyValue: "¥ -3.50".
    static QString formatMoneyWithSymbol(Amount amount);
    // "¥" or "-¥" with no blank, then formatMoneyValue of the absolute amount: "-¥120.00",
    // "¥0.00" (an amount that rounds to 0 has no sign).
    static QString formatSignedMoney(Amount amount);
    // `prefix` (a sign and symbol a screen puts by the kind of the amount: "-¥", "-", "+¥", "¥ ")
    // then formatMoneyValue of the amount; a "-" in the prefix is left out when the amount
    // rounds to 0, so a zero never reads as negative: ("-¥", 0.004) -> "¥0.00".
    static QString formatWithPrefix(QString prefix, Amount amount);
    static bool isNegative(Amount amount);
    static bool isPositive(Amount amount);
    // Text for an input field: the value to six decimals, whole numbers without a decimal
    // point ("3", "0"), others without trailing zeros ("2.5", "0.3"). Never an exponent.
    static QString formatEditableNumber(double value);

private:
    // `value` written with `decimals` fraction digits, nearest to its exact value, ties away
    // from zero. Finite values only.
    static QString _fixedText(double value, int decimals);
    // `value` reduced to `decimals` fraction digits and read back; a zero result is +0.
    static double _roundTo(double value, int decimals);
};
