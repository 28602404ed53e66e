/*
 * Pins down the CSV text that exports produce and shows that the reader undoes it. Cells go
 * through CsvWriter to become quoted fields and joined lines; that text is then either marked for
 * spreadsheets, turned into file bytes, or parsed again by CsvReader. Tables of input and expected
 * text drive the quoting and spreadsheet tests, while the others build their text in place. The
 * tests share no state, so they can run in any order.
 */
#include "export/csv_reader.h"
#include "export/csv_writer.h"
#include "export/export_files.h"

#include <QtTest>

class TstCsvWriter : public QObject {
    Q_OBJECT
private slots:
    // Quotes appear only around a field holding a comma, a quote, a carriage return or a line
    // feed, and an inner quote is doubled: 5"寸 is written as "5""寸". Blanks at the ends don't call
    // for quotes.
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
        // One record without cells writes the same empty text as no records, so the two can't be
        // told apart afterwards.
        QCOMPARE(CsvWriter::write({{}}), QString());
        QCOMPARE(CsvWriter::write({{QStringLiteral("a")}}), QStringLiteral("a"));
        // The empty record in the middle keeps its place as an empty line, which is why two line
        // ends stand between b and c.
        QCOMPARE(CsvWriter::write({{QStringLiteral("a"), QStringLiteral("b")}, {}, {QStringLiteral("c")}}),
                 QStringLiteral("a,b\r\n\r\nc")); // no line end after the last line
        // Two empty cells still need their separator, or the cell count would be lost.
        QCOMPARE(CsvWriter::writeLine({QString(), QString()}), QStringLiteral(","));
    }

    // In the file a spreadsheet opens, a text that would start a formula gets a leading "'",
    // inside its quotes when it has them; numbers and every other text stay as they are. The
    // cell is checked at the start of a line and between others.
    void spreadsheetSafeCells_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("inFile");
        QTest::newRow("equals") << QStringLiteral("=1+1") << QStringLiteral("'=1+1");
        // The mark follows the opening quote because that quote is CSV syntax; put before it, the
        // mark would leave the field unquoted and its commas would split the cell.
        QTest::newRow("hyperlink, quoted") << QStringLiteral("=HYPERLINK(\"http://x\",\"点我\")")
                                           << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"点我\"\")\"");
        QTest::newRow("command") << QStringLiteral("=cmd|' /C calc'!A0") << QStringLiteral("'=cmd|' /C calc'!A0");
        QTest::newRow("plus") << QStringLiteral("+1+2") << QStringLiteral("'+1+2");
        QTest::newRow("minus") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
        QTest::newRow("at") << QStringLiteral("@SUM(A1:A2)") << QStringLiteral("'@SUM(A1:A2)");
        QTest::newRow("tab") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
        QTest::newRow("carriage return, quoted") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
        // A sign with no digits after it isn't a number, so it is marked like a formula.
        QTest::newRow("a lone sign") << QStringLiteral("-") << QStringLiteral("'-");
        QTest::newRow("negative number") << QStringLiteral("-450.00") << QStringLiteral("-450.00");
        QTest::newRow("signed number") << QStringLiteral("+120") << QStringLiteral("+120");
        // A sign followed by a currency symbol and an amount still counts as a number, as do the
        // grouped digits in the next row.
        QTest::newRow("negative money") << QStringLiteral("-¥ 35.00") << QStringLiteral("-¥ 35.00");
        QTest::newRow("thousands, quoted") << QStringLiteral("-1,200.50") << QStringLiteral("\"-1,200.50\"");
        QTest::newRow("plain number") << QStringLiteral("450") << QStringLiteral("450");
        QTest::newRow("sign inside") << QStringLiteral("a=b") << QStringLiteral("a=b");
        // Only the very first character decides: a blank before the equals sign leaves the cell
        // unchanged.
        QTest::newRow("blank first") << QStringLiteral(" =1") << QStringLiteral(" =1");
        QTest::newRow("already text") << QStringLiteral("'=1") << QStringLiteral("'=1");
        QTest::newRow("chinese") << QStringLiteral("尿素") << QStringLiteral("尿素");
        QTest::newRow("empty") << QString() << QString();
    }
    void spreadsheetSafeCells() {
        QFETCH(QString, field);
        QFETCH(QString, inFile);
        // The function takes finished CSV text, not cells, so it has to find the cell starts
        // itself. For =1+1 the middle line goes in as a,=1+1,b and must come out as a,'=1+1,b. The
        // last line has no line end, which covers a cell closed by the end of the text.
        const QString text = CsvWriter::write({{field}, {QStringLiteral("a"), field, QStringLiteral("b")}, {field}});
        QCOMPARE(CsvWriter::spreadsheetSafe(text),
                 inFile + QStringLiteral("\r\na,") + inFile + QStringLiteral(",b\r\n") + inFile);
    }

    // The file of a CSV export: the UTF-8 byte-order mark, then the text, which reads back whole.
    void fileBytesBeginWithTheByteOrderMark() {
        const QString text = CsvWriter::write(
            {{QStringLiteral("销售统计 - 用户: 张三")}, {QStringLiteral("日期"), QStringLiteral("金额")},
             {QStringLiteral("2024-03-05"), QStringLiteral("-450.00")}, {QStringLiteral("总计"), QStringLiteral("1,200")}});
        const QByteArray bytes = ExportFiles::csvFileBytes(text);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3), text.toUtf8());
        // fromUtf8 drops a leading byte-order mark, so the whole array is compared here, without
        // the mid(3) used above.
        QCOMPARE(QString::fromUtf8(bytes), text);
        // Read back from text still carrying the mark (a decoder that keeps it), the cells are the same.
        const QList<CsvRecord> records = CsvReader::readRecords(QChar(0xFEFF) + text);
        // The mark must not stick to the first cell or to the raw line kept beside it. The comma
        // in 1,200 is inside quotes, so the last record has two cells and not three.
        QCOMPARE(records.size(), 4);
        QCOMPARE(records.first().cells, QStringList{"销售统计 - 用户: 张三"});
        QCOMPARE(records.first().line, QStringLiteral("销售统计 - 用户: 张三"));
        QCOMPARE(records.last().cells, (QStringList{"总计", "1,200"}));
    }

    void readerReadsItBack() {
        // These cells hold what could break a record apart: doubled quotes, commas, an empty cell,
        // and both kinds of line end inside quotes. The text spans more physical lines than it has
        // records.
        const QList<QStringList> lines{
            {QStringLiteral("备注"), QStringLiteral("他说\"好\""), QStringLiteral("1,200")},
            {QStringLiteral("两行\r\n文字"), QString(), QStringLiteral("x\ny")},
            {QStringLiteral("+120.00"), QStringLiteral("优惠金额")},
        };
        const QList<CsvRecord> records = CsvReader::readRecords(CsvWriter::write(lines));
        // The count is compared first because a failed QCOMPARE leaves the test, which keeps the
        // loop from indexing past the records read.
        QCOMPARE(records.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(records.at(i).cells, lines.at(i));
    }
};

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TstCsvWriter)
#include "tst_csv_writer.moc"
