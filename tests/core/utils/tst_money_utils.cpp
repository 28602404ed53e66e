/*
 * Pins how amounts are rounded to two decimals and how they are written, as plain values, with a
 * currency symbol, with a sign in front, or as numbers for editing. Each slot ending in _data
 * fills a table, and the slot of the same name runs once for each row, so column names and types
 * must agree between the two. The same boundary amounts return in the rounding, sign and text
 * tables, because the three have to agree: -0.004 is zero everywhere, while -0.005 is -0.01 and
 * negative. Rounding goes by the stored binary value, and an exact half goes away from zero.
 */
#include "utils/money_utils.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using Amount = MoneyUtils::Amount;
Q_DECLARE_METATYPE(Amount)

class TstMoneyUtils : public QObject {
    Q_OBJECT
private slots:
    void roundToMoney_data();
    void roundToMoney();
    void zeroIsNeverNegative_data();
    void zeroIsNeverNegative();
    void formatMoney_data();
    void formatMoney();
    void sign_data();
    void sign();
    void formatEditableNumber_data();
    void formatEditableNumber();
    void acceptsIntegers();
};

void TstMoneyUtils::roundToMoney_data() {
    QTest::addColumn<Amount>("amount");
    QTest::addColumn<double>("expected");
    QTest::newRow("null") << Amount() << 0.0;
    // 0.125 is exactly 1/8 in binary, so this is a true half; rounding halves to even would give
    // 0.12.
    QTest::newRow("0.125 tie away") << Amount(0.125) << 0.13;
    QTest::newRow("-0.125 tie away") << Amount(-0.125) << -0.13;
    QTest::newRow("0.375 tie") << Amount(0.375) << 0.38;
    QTest::newRow("-2.625 tie") << Amount(-2.625) << -2.63;
    // The nearest double to 2.675 is about 2.67499999999999982, which is below the half, so 2.67
    // is right. Multiplying by 100 before rounding could hide that difference.
    QTest::newRow("2.675 below") << Amount(2.675) << 2.67;
    // Stored as slightly more than 0.005, so it goes up, unlike 1.005 below, which is stored as
    // about 1.00499999999999989.
    QTest::newRow("0.005 above") << Amount(0.005) << 0.01;
    QTest::newRow("-0.005 above") << Amount(-0.005) << -0.01;
    QTest::newRow("1.005 below") << Amount(1.005) << 1.00;
    QTest::newRow("9.995 below") << Amount(9.995) << 9.99;
    QTest::newRow("99.875 tie carries") << Amount(99.875) << 99.88;
    QTest::newRow("0.999 carries") << Amount(0.999) << 1.0;
    QTest::newRow("0.1+0.2") << Amount(0.1 + 0.2) << 0.3;
    QTest::newRow("large") << Amount(123456789012.345) << 123456789012.35;
    // This is 2^40 - 0.125, which a double holds exactly, so it is a true half even at this size.
    QTest::newRow("large tie") << Amount(1099511627775.875) << 1099511627775.88;
    QTest::newRow("whole") << Amount(12.0) << 12.0;
}

void TstMoneyUtils::roundToMoney() {
    QFETCH(Amount, amount);
    QFETCH(double, expected);
    QCOMPARE(MoneyUtils::roundToMoney(amount), expected);
}

void TstMoneyUtils::zeroIsNeverNegative_data() {
    QTest::addColumn<double>("amount");
    QTest::newRow("-0.004") << -0.004;
    QTest::newRow("-0.0049999") << -0.0049999;
    QTest::newRow("-0.0") << -0.0;
    QTest::newRow("tiny") << -std::numeric_limits<double>::denorm_min();
    QTest::newRow("0.004") << 0.004;
}

void TstMoneyUtils::zeroIsNeverNegative() {
    QFETCH(double, amount);
    const double rounded = MoneyUtils::roundToMoney(amount);
    QCOMPARE(rounded, 0.0);
    // -0.0 compares equal to 0.0, so the comparison above would let it pass; the sign bit has to
    // be checked by itself.
    QVERIFY(!std::signbit(rounded));
    QCOMPARE(MoneyUtils::formatMoneyValue(amount), QStringLiteral("0.00"));
    QVERIFY(!MoneyUtils::isNegative(amount));
    QCOMPARE(MoneyUtils::formatSignedMoney(amount), QStringLiteral("¥0.00"));
    // A sign set by the kind of the amount (a return, a payment) is dropped for a zero.
    QCOMPARE(MoneyUtils::formatWithPrefix(QStringLiteral("-¥"), amount), QStringLiteral("¥0.00"));
    // A zero loses just the minus: the currency symbol stays when the prefix has one, and a plus,
    // as in the next line, is kept.
    QCOMPARE(MoneyUtils::formatWithPrefix(QStringLiteral("-"), amount), QStringLiteral("0.00"));
    QCOMPARE(MoneyUtils::formatWithPrefix(QStringLiteral("+¥"), amount), QStringLiteral("+¥0.00"));
    // The counterpart: 0.005 rounds to 0.01, which is no zero, so the minus of the prefix stays.
    QCOMPARE(MoneyUtils::formatWithPrefix(QStringLiteral("-¥"), 0.005), QStringLiteral("-¥0.01"));
}

// The two forms with a symbol place the minus differently: -3.5 is "¥ -3.50" with a space and the
// minus at the number, but "-¥3.50" with the minus first and no space.
void TstMoneyUtils::formatMoney_data() {
    QTest::addColumn<Amount>("amount");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("withSymbol");
    QTest::addColumn<QString>("signedText");
    QTest::newRow("null") << Amount() << "0.00" << "¥ 0.00" << "¥0.00";
    QTest::newRow("-0.001") << Amount(-0.001) << "0.00" << "¥ 0.00" << "¥0.00";
    QTest::newRow("12") << Amount(12) << "12.00" << "¥ 12.00" << "¥12.00";
    QTest::newRow("-3.5") << Amount(-3.5) << "-3.50" << "¥ -3.50" << "-¥3.50";
    QTest::newRow("0.125") << Amount(0.125) << "0.13" << "¥ 0.13" << "¥0.13";
    QTest::newRow("-0.125") << Amount(-0.125) << "-0.13" << "¥ -0.13" << "-¥0.13";
    QTest::newRow("2.675") << Amount(2.675) << "2.67" << "¥ 2.67" << "¥2.67";
    QTest::newRow("1.005") << Amount(1.005) << "1.00" << "¥ 1.00" << "¥1.00";
    QTest::newRow("-0.005") << Amount(-0.005) << "-0.01" << "¥ -0.01" << "-¥0.01";
    QTest::newRow("9.999") << Amount(9.999) << "10.00" << "¥ 10.00" << "¥10.00";
    // Large amounts are written out in full, without an exponent and without group separators.
    QTest::newRow("no exponent") << Amount(1e21) << "1000000000000000000000.00"
                                 << "¥ 1000000000000000000000.00" << "¥1000000000000000000000.00";
    QTest::newRow("-120") << Amount(-120) << "-120.00" << "¥ -120.00" << "-¥120.00";
    QTest::newRow("-0.004") << Amount(-0.004) << "0.00" << "¥ 0.00" << "¥0.00";
    QTest::newRow("million") << Amount(1000000) << "1000000.00" << "¥ 1000000.00" << "¥1000000.00";
}

void TstMoneyUtils::formatMoney() {
    QFETCH(Amount, amount);
    QFETCH(QString, value);
    QFETCH(QString, withSymbol);
    QFETCH(QString, signedText);
    QCOMPARE(MoneyUtils::formatMoneyValue(amount), value);
    QCOMPARE(MoneyUtils::formatMoneyWithSymbol(amount), withSymbol);
    QCOMPARE(MoneyUtils::formatSignedMoney(amount), signedText);
}

void TstMoneyUtils::sign_data() {
    QTest::addColumn<Amount>("amount");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<bool>("positive");
    QTest::newRow("null") << Amount() << false << false;
    QTest::newRow("-0.004") << Amount(-0.004) << false << false;
    QTest::newRow("0.004") << Amount(0.004) << false << false;
    QTest::newRow("-0.005") << Amount(-0.005) << true << false;
    QTest::newRow("0.005") << Amount(0.005) << false << true;
    QTest::newRow("-3") << Amount(-3) << true << false;
}

void TstMoneyUtils::sign() {
    QFETCH(Amount, amount);
    QFETCH(bool, negative);
    QFETCH(bool, positive);
    QCOMPARE(MoneyUtils::isNegative(amount), negative);
    QCOMPARE(MoneyUtils::isPositive(amount), positive);
}

void TstMoneyUtils::formatEditableNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3.0") << 3.0 << "3";
    QTest::newRow("-2") << -2.0 << "-2";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("-0.0") << -0.0 << "0";
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.3";
    QTest::newRow("2.5") << 2.5 << "2.5";
    QTest::newRow("1234567.1234567") << 1234567.1234567 << "1234567.123457";
    QTest::newRow("-0.0000004") << -0.0000004 << "0";
    // The nearest double to 0.0000005 lies just under the half of the sixth decimal, so it goes
    // down to 0.
    QTest::newRow("0.0000005 stored below") << 0.0000005 << "0";
    QTest::newRow("0.0000006 up") << 0.0000006 << "0.000001";
    // 1/128 is held exactly and is a true half at the sixth decimal: 0.0078125 becomes 0.007813,
    // and its negative goes away from zero as well.
    QTest::newRow("tie 1/128") << 0.0078125 << "0.007813";
    QTest::newRow("tie -1/128") << -0.0078125 << "-0.007813";
    QTest::newRow("rounds to whole") << 2.9999996 << "3";
    QTest::newRow("-12.34") << -12.34 << "-12.34";
    QTest::newRow("1e6") << 1e6 << "1000000";
    QTest::newRow("1e20") << 1e20 << "100000000000000000000";
    QTest::newRow("1e-7") << 1e-7 << "0";
    // A held figure whose six decimals would write its binary tail shows its 15 digits.
    QTest::newRow("999999999999.99") << 999999999999.99 << "999999999999.99";
    // Doubles of this size are about 0.00012 apart, so six decimals would write
    // 999999999999.989990.
    QTest::newRow("-999999999999.99") << -999999999999.99 << "-999999999999.99";
    // Twelve digits before the point leave three of the fifteen for the decimals.
    QTest::newRow("18 digits to 15") << 123456789012.1234567 << "123456789012.123";
    QTest::newRow("1.0000000000000002") << 1.0000000000000002 << "1";
}

void TstMoneyUtils::formatEditableNumber() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(MoneyUtils::formatEditableNumber(value), expected);
}

void TstMoneyUtils::acceptsIntegers() {
    const qint64 cents = 1999;
    // An integer is taken as whole units of money, not as hundredths, whatever the variable is
    // called: 1999 gives "1999.00".
    QCOMPARE(MoneyUtils::formatMoneyValue(cents), QStringLiteral("1999.00"));
    QCOMPARE(MoneyUtils::roundToMoney(7), 7.0);
    QVERIFY(MoneyUtils::isPositive(1));
}

QTEST_GUILESS_MAIN(TstMoneyUtils)
#include "tst_money_utils.moc"
