// Quantities written from the value rounded to 15 significant digits without exponent, and
// numbers typed by the user read with the C locale, finite only.
#include "utils/format_quantity.h"
#include "utils/read_typed_number.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>

using OptDouble = std::optional<double>;
Q_DECLARE_METATYPE(OptDouble)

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
        QTest::newRow("large, 15 digits kept") << 123456789012345678.0 << "123456789012346000";
        QTest::newRow("rounds up a carry") << 0.9999999999999999 << "1";
        QTest::newRow("9.9999999999999995") << 9.9999999999999995 << "10";
        QTest::newRow("small") << 1e-7 << "0.0000001";
        QTest::newRow("small with digits") << -0.000123456 << "-0.000123456";
        QTest::newRow("sum of many tenths") << [] { double s = 0; for (int i = 0; i < 10; ++i) s += 0.1; return s; }() << "1";
        QTest::newRow("15 significant digits") << 1234.56789012345 << "1234.56789012345";
        QTest::newRow("16th digit rounded") << 0.1234567890123456 << "0.123456789012346";
    }
    void formatQuantity() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(::formatQuantity(value), text);
    }

    void formatQuantityIgnoresTheLocale() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        const QString text = ::formatQuantity(1234.5);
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
        QTest::newRow("decimal comma") << "1,5" << OptDouble();
        QTest::newRow("group separator") << "1,000" << OptDouble();
        QTest::newRow("nan") << "nan" << OptDouble();
        QTest::newRow("NaN") << "NaN" << OptDouble();
        QTest::newRow("inf") << "inf" << OptDouble();
        QTest::newRow("-inf") << "-inf" << OptDouble();
        QTest::newRow("overflow") << "1e999" << OptDouble();
        QTest::newRow("empty") << "" << OptDouble();
        QTest::newRow("blanks") << "   " << OptDouble();
        QTest::newRow("letters after") << "5kg" << OptDouble();
        QTest::newRow("full-width digits") << "５" << OptDouble();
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
        const OptDouble comma = ::readTypedNumber(QStringLiteral("1,5"));
        const OptDouble point = ::readTypedNumber(QStringLiteral("1.5"));
        QLocale::setDefault(saved);
        QCOMPARE(comma, OptDouble());
        QCOMPARE(point, OptDouble(1.5));
    }
};

QTEST_GUILESS_MAIN(TstNumberTexts)
#include "tst_number_texts.moc"
