#include "export/csv_reader.h"
#include "export/csv_writer.h"

#include <QtTest>

class TstCsvWriter : public QObject {
    Q_OBJECT
private slots:
    void fieldQuoting_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << QStringLiteral("尿素") << QStringLiteral("尿素");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("comma") << QStringLiteral("a,b") << QStringLiteral("\"a,b\"");
        QTest::newRow("quote") << QStringLiteral("5\"寸") << QStringLiteral("\"5\"\"寸\"");
        QTest::newRow("carriage return") << QStringLiteral("a\rb") << QStringLiteral("\"a\rb\"");
        QTest::newRow("line feed") << QStringLiteral("a\nb") << QStringLiteral("\"a\nb\"");
        // Leading signs and blanks are written as they stand: amounts begin with a sign.
        QTest::newRow("sign kept") << QStringLiteral("-30.50") << QStringLiteral("-30.50");
        QTest::newRow("formula sign kept") << QStringLiteral("=1+1") << QStringLiteral("=1+1");
        QTest::newRow("blanks kept") << QStringLiteral(" a ") << QStringLiteral(" a ");
    }
    void fieldQuoting() {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(CsvWriter::quoteField(field), written);
    }

    void linesAndEnds() {
        QCOMPARE(CsvWriter::write({}), QString());
        QCOMPARE(CsvWriter::write({{}}), QString());
        QCOMPARE(CsvWriter::write({{QStringLiteral("a")}}), QStringLiteral("a"));
        QCOMPARE(CsvWriter::write({{QStringLiteral("a"), QStringLiteral("b")}, {}, {QStringLiteral("c")}}),
                 QStringLiteral("a,b\r\n\r\nc")); // no line end after the last line
        QCOMPARE(CsvWriter::writeLine({QString(), QString()}), QStringLiteral(","));
    }

    void readerReadsItBack() {
        const QList<QStringList> lines{
            {QStringLiteral("备注"), QStringLiteral("他说\"好\""), QStringLiteral("1,200")},
            {QStringLiteral("两行\r\n文字"), QString(), QStringLiteral("x\ny")},
            {QStringLiteral("+120.00"), QStringLiteral("优惠金额")},
        };
        const QList<CsvRecord> records = CsvReader::readRecords(CsvWriter::write(lines));
        QCOMPARE(records.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(records.at(i).cells, lines.at(i));
    }
};

QTEST_GUILESS_MAIN(TstCsvWriter)
#include "tst_csv_writer.moc"
