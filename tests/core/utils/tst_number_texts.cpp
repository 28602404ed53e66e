// Quantities written from the value rounded to 15 significant digits without exponent, sums of
// quantities exact for the decimals entered, and numbers typed by the user read with the C locale,
// finite only.
#include "utils/format_quantity.h"
#include "utils/read_typed_number.h"

#include <QtTest>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

using OptDouble = std::optional<double>;
// Lets a data column hold an optional number, so that a row can expect "no value" as well as a
// figure.
Q_DECLARE_METATYPE(OptDouble)

// The double a typed decimal gives: units × 10^-places, read from its text.
double valueOf(std::int64_t units, int places) {
    // 1250 units at 3 places become the text "1250e-3", which from_chars turns into the double
    // nearest to 1.25, whatever the locale. The text is built from integers and is well formed, so
    // the result code is not looked at.
    const QByteArray text = QByteArray::number(qlonglong(units)) + "e-" + QByteArray::number(places);
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

// Thousandths as a decimal text without trailing zeros: 1500 -> "1.5", -20 -> "-0.02".
QString exactText(std::int64_t thousandths) {
    // The sign is set aside first, because division and remainder of a negative number truncate
    // toward zero: -20 / 1000 is 0 and would lose the minus.
    const std::int64_t magnitude = thousandths < 0 ? -thousandths : thousandths;
    QString text = QString::number(qlonglong(magnitude / 1000));
    // Padded to three digits so that the places hold: 20 becomes "020" and then "02", where an
    // unpadded "20" would end as ".2".
    QString fraction = QStringLiteral("%1").arg(qlonglong(magnitude % 1000), 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // For whole numbers the loop above chops "000" down to nothing, and then no point is written
    // either.
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return (thousandths < 0 ? QStringLiteral("-") : QString()) + text;
}

// Several slots bear the name of the function they test. Inside the class that name means the
// slot, so the calls need the leading "::".
class TstNumberTexts : public QObject {
    Q_OBJECT
private slots:
    void formatQuantity_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("1 - 0.9") << 1 - 0.9 << "0.1";
        QTest::newRow("whole") << 3.0 << "3";
        QTest::newRow("2.50") << 2.50 << "2.5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("negative") << -12.25 << "-12.25";
        QTest::newRow("1e16") << 1e16 << "10000000000000000";
        QTest::newRow("1e21") << 1e21 << "1000000000000000000000";
        // Fifteen significant digits are kept and the other places are filled with zeros:
        // 123456789012345678 becomes 123456789012346000.
        QTest::newRow("large, 15 digits kept") << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("rounds up a carry") << 0.9999999999999999 << "1";
        QTest::newRow("9.9999999999999995") << 9.9999999999999995 << "10";
        QTest::newRow("small") << 1e-7 << "0.0000001";
        QTest::newRow("small with digits") << -0.000123456 << "-0.000123456";
        // Added in a loop so that the value is what binary addition really gives,
        // 0.9999999999999999, and not a constant already rounded to 1.
        QTest::newRow("sum of many tenths") << [] { double s = 0; for (int i = 0; i < 10; ++i) s += 0.1; return s; }() << "1";
        QTest::newRow("15 significant digits") << 1234.56789012345 << "1234.56789012345";
        QTest::newRow("16th digit rounded") << 1234.5678901234567 << "1234.56789012346";
        // Shown to the smallest typed figure, 10^-12: below it lies what binary sums leave.
        QTest::newRow("past the twelfth decimal") << 0.1234567890123456 << "0.123456789012";
        // Fifteen significant digits alone would keep the final 1; the limit of twelve decimals
        // removes it.
        QTest::newRow("a stock with a residue") << 0.100000000000001 << "0.1";
        QTest::newRow("a sum holding a residue") << 0.2 - 1e-13 << "0.2";
        // What a server's binary sums leave reads as the figure it stands for.
        QTest::newRow("a server's residue") << 0.1 + 0.2 - 0.3 << "0";
        // The binary result is about -2.8e-17. It rounds to zero and must lose its minus as well.
        QTest::newRow("a negative residue") << 0.3 - 0.1 - 0.2 << "0";
        QTest::newRow("below half the smallest typed figure") << 4.9e-13 << "0";
        QTest::newRow("the smallest typed figure") << 1e-12 << "0.000000000001";
        // The whole part takes 13 of the 15 digits, which leaves two decimals, so the 0.001 is not
        // shown.
        QTest::newRow("a sum past the typed bound") << 1e12 + 0.001 << "1000000000000";
        QTest::newRow("5e-324") << 5e-324 << "0";
    }
    void formatQuantity() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(::formatQuantity(value), text);
    }

    // A signed quantity never shows "-0": a sale of nothing is "+0".
    void formatSignedQuantity() {
        // The flag decides the sign and the value gives the magnitude, so -2.5 with the flag set
        // shows one minus, not two. A zero takes the plus text even with the flag set, and an
        // empty plus text leaves a bare "0".
        const struct {
            double value;
            bool negative;
            QString plus;
            QString text;
        } cases[] = {
            {3, true, QStringLiteral("+"), QStringLiteral("-3")},
            {-2.5, true, QStringLiteral("+"), QStringLiteral("-2.5")},
            {2.5, false, QStringLiteral("+"), QStringLiteral("+2.5")},
            {0, true, QStringLiteral("+"), QStringLiteral("+0")},
            {-0.0, true, QStringLiteral("+"), QStringLiteral("+0")},
            {0, false, QStringLiteral("+"), QStringLiteral("+0")},
            {0, true, QString(), QStringLiteral("0")},
            {7, false, QString(), QStringLiteral("7")},
        };
        for (const auto &c : cases)
            QCOMPARE(::formatSignedQuantity(c.value, c.negative, c.plus), c.text);
    }

    // A sum keeps the digits its terms carry and drops the residue of binary addition below
    // them, so a net of nothing is 0 and not 5.55e-17.
    void quantitySum_data() {
        // Each row gives the sum as a number and as text, since the two may differ: 1e16 + 2 is
        // held exactly as a double, but its text is limited to 15 digits and ends in zeros.
        QTest::addColumn<QList<double>>("terms");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<double>{} << 0.0 << "0";
        QTest::newRow("0.1 + 0.2 - 0.3") << QList<double>{0.1, 0.2, -0.3} << 0.0 << "0";
        QTest::newRow("0.3 - 0.1 - 0.2") << QList<double>{0.3, -0.1, -0.2} << 0.0 << "0";
        QTest::newRow("0.1 + 0.2") << QList<double>{0.1, 0.2} << 0.3 << "0.3";
        QTest::newRow("small terms keep their digits") << QList<double>{3e-9, 1e-9} << 4e-9 << "0.000000004";
        QTest::newRow("small net of small terms") << QList<double>{1e-9, 2e-9, -3e-9} << 0.0 << "0";
        QTest::newRow("a real small remainder stays") << QList<double>{1e-6, 1e-6, -1.5e-6} << 5e-7 << "0.0000005";
        QTest::newRow("large and small") << QList<double>{100000.5, 0.25, -100000.75} << 0.0 << "0";
        // Doubles near 123456789 are about 1.5e-8 apart, so plain subtraction could leave wrong
        // digits after 0.123456. The sum has to give the six decimals of its finest term.
        QTest::newRow("15 digits of the largest term") << QList<double>{123456789.123456, -123456789.0} << 0.123456 << "0.123456";
        QTest::newRow("beyond 1e15, still exact") << QList<double>{1e16, 2.0} << 10000000000000002.0 << "10000000000000000";
        QTest::newRow("100 x 0.1") << QList<double>(100, 0.1) << 10.0 << "10";
        // The parentheses make the inner "<<" append -100 to the list. Without them it would be
        // streamed into the row as the next column.
        QTest::newRow("1000 x 0.1 - 100") << (QList<double>(1000, 0.1) << -100.0) << 0.0 << "0";
        QTest::newRow("100 x 0.1 - 10 + 0.1") << (QList<double>(100, 0.1) << -10.0 << 0.1) << 0.1 << "0.1";
        QTest::newRow("one decimal stays one decimal") << QList<double>{781.3, 0.1, 0.2, 0.1} << 781.7 << "781.7";
        QTest::newRow("mixed places") << QList<double>{0.005, 1.25, -0.3} << 0.955 << "0.955";
        // The expected text comes from the formatter itself, so this row pins the value of the sum
        // and not how it is written.
        QTest::newRow("1e-30 alone") << QList<double>{1e-30} << 1e-30 << ::formatQuantity(1e-30);
        // Past 64-bit units of the finest place: binary addition rounded to the terms' places.
        QTest::newRow("fallback keeps the places") << QList<double>{1e-30, 1e12, 0.1, 0.2, -0.3} << 1e12 << "1000000000000";
        // 1e300 is far past the 64-bit range of about 9.2e18 even in whole units, so this sum
        // cannot be kept as an integer count.
        QTest::newRow("fallback, large") << QList<double>{1e300, 1e300, -1e300} << 1e300 << ::formatQuantity(1e300);
        QTest::newRow("a nonzero net") << QList<double>{5.0, -5.5} << -0.5 << "-0.5";
    }
    void quantitySum() {
        QFETCH(QList<double>, terms);
        QFETCH(double, value);
        QFETCH(QString, text);
        QuantitySum sum;
        for (double t : terms)
            sum += t;
        QCOMPARE(sum.value(), value);
        // A zero sum must not be -0.0, which QCOMPARE takes as equal to 0.0. The sign bit may be
        // set just where a negative sum is expected.
        QVERIFY(!std::signbit(sum.value()) || value < 0);
        QCOMPARE(::formatQuantity(sum.value()), text);
    }

    // A net of two totals: the two sums' terms count alike.
    void quantitySumNet() {
        QuantitySum in, out;
        in += 0.1;
        in += 0.2;
        out += 0.3;
        QCOMPARE(in.value(), 0.3);
        // A copy, so the subtraction leaves the first total as it was. Plain doubles would give
        // 0.1 + 0.2 - 0.3 = 5.55e-17 here.
        QuantitySum net = in;
        net -= out;
        QCOMPARE(net.value(), 0.0);
        // Adding the same total back must return to 0.3, so the net still carries its terms after
        // its value has been read.
        net += out;
        QCOMPARE(net.value(), 0.3);
    }

    // Sums of many random quantities with one to three decimals, each as the double its typed
    // text gives, against the same sum added in whole thousandths: the nearest double to the
    // exact sum every time, and its text never longer than the exact decimal.
    void quantitySumMatchesIntegerReference() {
        // The fixed seed gives the same lists in every run, so a failure can be repeated.
        QRandomGenerator random(20240501);
        // Differences are counted and the first five kept, so that a failure shows a pattern and
        // not one case alone.
        int differences = 0;
        QStringList firstDifferences;
        for (int list = 0; list < 5000; ++list) {
            const int count = 1 + int(random.bounded(300));
            QuantitySum sum, sold, bought;
            // The reference stays exact: 300 terms of at most 149999.9 make fewer than 4.5e10
            // thousandths, far inside 64 bits.
            std::int64_t thousandths = 0, soldThousandths = 0;
            for (int i = 0; i < count; ++i) {
                const int places = 1 + int(random.bounded(3));
                // Brings units of any number of places to thousandths: 15 units at one place are
                // 1.5, and 15 × 100 = 1500.
                const std::int64_t scale = places == 1 ? 100 : places == 2 ? 10 : 1;
                // The units run from -500000 to 1499999, so about a quarter of the terms are
                // negative and both totals below get filled.
                const std::int64_t units = std::int64_t(random.bounded(2000000)) - 500000; // up to ±2000 at 3 places
                const double term = valueOf(units, places);
                sum += term;
                thousandths += units * scale;
                // A second reading of the same terms: bought minus sold, netted at the end.
                if (units < 0) {
                    // Sold quantities are summed as positive magnitudes, so the net further down
                    // has to subtract them; a zero term goes to the bought side.
                    sold += -term;
                    soldThousandths += -units * scale;
                } else {
                    bought += term;
                }
            }
            QuantitySum net = bought;
            net -= sold;
            const double expected = valueOf(thousandths, 3);
            const QString text = exactText(thousandths);
            // Compared with == because QCOMPARE allows doubles a small relative difference, while
            // this test asks for the very same double. The text can be required exactly too, since
            // sums of this size have at most 11 digits.
            const bool same = sum.value() == expected && net.value() == expected && ::formatQuantity(sum.value()) == text &&
                              sold.value() == valueOf(soldThousandths, 3);
            if (!same) {
                ++differences;
                if (firstDifferences.size() < 5)
                    firstDifferences << text + QStringLiteral(" != ") + ::formatQuantity(sum.value());
            }
        }
        QVERIFY2(differences == 0, qPrintable(firstDifferences.join(QStringLiteral("; "))));
    }

    // A typed number past what a double holds as typed, by size or by digits; both sides of
    // each bound.
    void typedNumberLimit_data() {
        // An empty error text in a row means that the number is accepted; the test turns it into
        // an empty optional.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString tooLarge = QStringLiteral("数值不能超过1000000000000");
        const QString tooManyDigits = QStringLiteral("有效数字不能超过15位");
        QTest::newRow("the bound") << "1000000000000" << "";
        QTest::newRow("the negative bound") << "-1000000000000" << "";
        // This number has exactly 15 digits, so it breaks the size bound alone. The next row
        // breaks both rules, and the size error is the one reported.
        QTest::newRow("just past") << "1000000000000.01" << tooLarge;
        QTest::newRow("far past") << "99999999999999999999999" << tooLarge;
        QTest::newRow("past as an exponent") << "1e13" << tooLarge;
        QTest::newRow("15 digits") << "999999999999.999" << "";
        QTest::newRow("16 digits") << "99999999999.99999" << tooManyDigits;
        // Zeros in front and at the end do not count, which leaves a single significant digit.
        QTest::newRow("leading and trailing zeros") << "000.100000000000000000" << "";
        QTest::newRow("16 digits after zeros") << "0.0001234567890123456" << tooManyDigits;
        QTest::newRow("zeros holding places") << "100000000000" << "";
        // Text that is no number gets no limit error; refusing it is left to readTypedNumber,
        // which gives no value for such text.
        QTest::newRow("not a number") << "abc" << "";
        // Below the smallest figure of the books no list could read it back.
        const QString tooSmall = QStringLiteral("数值不能小于0.000000000001（0 除外）");
        QTest::newRow("the smallest") << "0.000000000001" << "";
        QTest::newRow("the negative smallest") << "-1e-12" << "";
        QTest::newRow("just below") << "0.0000000000001" << tooSmall;
        // The lower bound goes by magnitude, so it holds for negative numbers too, and zero is
        // exempt from it.
        QTest::newRow("just below, negative") << "-9.9e-13" << tooSmall;
        QTest::newRow("zero") << "0" << "";
    }
    void typedNumberLimit() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(typedNumberLimitError(text), error.isEmpty() ? std::optional<QString>() : std::optional<QString>(error));
    }

    void formatQuantityIgnoresTheLocale() {
        // A default-constructed QLocale is a copy of the current default, so it has to be taken
        // before setDefault.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        const QString text = ::formatQuantity(1234.5);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the German locale set for the tests that follow.
        QLocale::setDefault(saved);
        QCOMPARE(text, QStringLiteral("1234.5"));
    }

    void readTypedNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptDouble>("value");
        QTest::newRow("blanks around") << " 5 " << OptDouble(5);
        QTest::newRow("decimal") << "2.5" << OptDouble(2.5);
        QTest::newRow("negative") << "-0.75" << OptDouble(-0.75);
        QTest::newRow("exponent") << "1e3" << OptDouble(1000);
        QTest::newRow("tab and newline") << "\t12\n" << OptDouble(12);
        // A comma is refused, not interpreted: "1,5" might mean 1.5 and "1,000" might mean 1 or
        // 1000, so neither gives a value.
        QTest::newRow("decimal comma") << "1,5" << OptDouble();
        QTest::newRow("group separator") << "1,000" << OptDouble();
        QTest::newRow("nan") << "nan" << OptDouble();
        QTest::newRow("NaN") << "NaN" << OptDouble();
        QTest::newRow("inf") << "inf" << OptDouble();
        QTest::newRow("-inf") << "-inf" << OptDouble();
        // Too large for a double, so it would become infinity and is refused like a typed "inf".
        QTest::newRow("overflow") << "1e999" << OptDouble();
        QTest::newRow("empty") << "" << OptDouble();
        QTest::newRow("blanks") << "   " << OptDouble();
        QTest::newRow("letters after") << "5kg" << OptDouble();
        // As a Chinese input method types them.
        QTest::newRow("full-width digits") << "１２" << OptDouble(12);
        QTest::newRow("full-width point") << "０．５" << OptDouble(0.5);
        // The ideographic full stop stands for the decimal point, and the widths may be mixed
        // within one number, as in the next row. The full-width comma is refused like the plain
        // one.
        QTest::newRow("ideographic full stop") << "０。５" << OptDouble(0.5);
        QTest::newRow("mixed widths") << "1２。5" << OptDouble(12.5);
        QTest::newRow("full-width minus") << "－３" << OptDouble(-3);
        QTest::newRow("ideographic space around") << "\u3000８\u3000" << OptDouble(8);
        QTest::newRow("full-width comma") << "１，５" << OptDouble();
        QTest::newRow("two full stops") << "1。2。3" << OptDouble();
        QTest::newRow("other wide letters") << "５ｋｇ" << OptDouble();
        // Blanks are dropped at the ends but not inside, so this does not become 12.
        QTest::newRow("two numbers") << "1 2" << OptDouble();
    }
    void readTypedNumber() {
        QFETCH(QString, text);
        QFETCH(OptDouble, value);
        QCOMPARE(::readTypedNumber(text), value);
    }

    void readTypedNumberIgnoresTheLocale() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        // A German locale would read "1,5" as one and a half. The result must stay the same as
        // under the C locale: no value for the comma, 1.5 for the point.
        const OptDouble comma = ::readTypedNumber(QStringLiteral("1,5"));
        const OptDouble point = ::readTypedNumber(QStringLiteral("1.5"));
        QLocale::setDefault(saved);
        QCOMPARE(comma, OptDouble());
        QCOMPARE(point, OptDouble(1.5));
    }
};

// The guiless main starts a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TstNumberTexts)
#include "tst_number_texts.moc"
