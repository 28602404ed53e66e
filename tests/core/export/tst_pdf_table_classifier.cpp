/*
 * Checks how CSV report text is split into cells and then sorted into the parts of a PDF table.
 * The first tests give CsvReader single lines and whole texts, with quotes, line breaks and a
 * quote left open. The later ones pass report text to PdfTableClassifier::classify and compare the
 * info lines, header, rows and summary of the returned model. The order of lines matters
 * throughout: what a line becomes depends on whether a header or a summary line came before it.
 */
#include "export/csv_reader.h"
#include "export/pdf_table_model.h"

#include <QtTest>

using Kind = PdfSummaryItem::Kind;

namespace {

// A purchase report as the report screens write it.
const QString purchaseReport = QStringLiteral(
    "采购统计 - 用户: 张三\n"
    "导出时间: 2024-03-05 14:07:09\n"
    "筛选产品: 尿素\n"
    "\n"
    "日期,类型,产品,数量,单位,供应商,总进价,备注\n"
    "2024-03-05,采购,尿素,10,袋,绿丰农资,\"1,200.00\",首批\n"
    "2024-03-06,采购,尿素,5,袋,绿丰农资,600.00,\n"
    "\n"
    "总计,,,,,,\n"
    "记录数,2\n");

// Reads the literals as UTF-8 explicitly, so the Chinese text of an expected row compares equal
// whatever the system's locale.
QStringList cells(std::initializer_list<const char *> texts) {
    QStringList list;
    for (const char *t : texts)
        list.append(QString::fromUtf8(t));
    return list;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TstPdfTableClassifier : public QObject {
    Q_OBJECT
private slots:
    void parseLine_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        // A line has one cell more than it has commas outside quotes, so even an empty line gives
        // a list of one, never an empty list.
        QTest::newRow("empty line is one empty cell") << "" << QStringList{""};
        QTest::newRow("no comma is one cell") << "销售统计" << QStringList{"销售统计"};
        QTest::newRow("cells trimmed") << "  a , b ,c  " << QStringList{"a", "b", "c"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("quoted comma") << "x,\"1,200\",y" << QStringList{"x", "1,200", "y"};
        // Without the C++ escapes the first cell ends in three quotes: the first two stand for one
        // quote in the text and the third closes the cell.
        QTest::newRow("doubled quote is one quote") << "\"说 \"\"好\"\"\",b" << QStringList{"说 \"好\"", "b"};
        QTest::newRow("empty quoted cell") << "\"\",b" << QStringList{"", "b"};
        QTest::newRow("line break inside quotes kept") << "a,\"第一行\n第二行\",c"
                                                        << QStringList{"a", "第一行\n第二行", "c"};
    }
    void parseLine() {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        QCOMPARE(CsvReader::parseLine(line), expected);
    }

    // A quote that closes may span lines, but one that never closes must not swallow the rest of
    // the file: the record then ends at its own line break, and "c,d" and "e,f" are still read as
    // records.
    void readRecordsKeepsQuotedLineBreaksAndRecoversFromAnOpenQuote() {
        const auto quoted = CsvReader::readRecords(QStringLiteral("日期,备注\r\n2024-03-05,\"两行\r\n备注\"\r\n"));
        QCOMPARE(quoted.size(), 3); // the last one is the empty text after the final line end
        QCOMPARE(quoted.at(1).cells, (QStringList{"2024-03-05", "两行\r\n备注"}));
        QCOMPARE(quoted.at(0).line, QStringLiteral("日期,备注"));

        const auto open = CsvReader::readRecords(QStringLiteral("a,\"b\nc,d\ne,f"));
        QCOMPARE(open.size(), 3);
        QCOMPARE(open.at(0).cells, (QStringList{"a", "b"}));
        QCOMPARE(open.at(1).cells, (QStringList{"c", "d"}));
        QCOMPARE(open.at(2).cells, (QStringList{"e", "f"}));
    }

    void purchaseReportExample() {
        const PdfTableModel model = PdfTableClassifier::classify(purchaseReport, QStringLiteral("采购统计"));
        QCOMPARE(model.title, QStringLiteral("采购统计"));
        QCOMPARE(model.infoLines, (QStringList{"采购统计 - 用户: 张三", "导出时间: 2024-03-05 14:07:09", "筛选产品: 尿素"}));
        QCOMPARE(model.header, cells({"日期", "类型", "产品", "数量", "单位", "供应商", "总进价", "备注"}));
        QCOMPARE(model.rows.size(), 2);
        // The comma in "1,200.00" is quoted, so the line has eight cells and the amount stays
        // under its own column.
        QCOMPARE(model.rows.at(0), cells({"2024-03-05", "采购", "尿素", "10", "袋", "绿丰农资", "1,200.00", "首批"}));
        QCOMPARE(model.rows.at(1).size(), 8);
        // The line ends in a comma, so the missing remark is an empty eighth cell.
        QCOMPARE(model.rows.at(1).last(), QString());
        QVERIFY(model.hasTable());

        // "总计" with 7 cells under an 8-cell header is a label and an empty value, not a total table.
        QCOMPARE(model.summary.size(), 2);
        QCOMPARE(model.summary.at(0).kind, Kind::Pair);
        // Six commas make seven cells, and the pair keeps them all, including the empty ones.
        QCOMPARE(model.summary.at(0).cells.size(), 7);
        QCOMPARE(model.summary.at(0).cells.mid(0, 2), (QStringList{"总计", ""}));
        QCOMPARE(model.summary.at(1).kind, Kind::Pair);
        QCOMPARE(model.summary.at(1).cells, (QStringList{"记录数", "2"}));
    }

    // Compares whole models, so a carriage return left at the end of any cell or line would show
    // as a difference.
    void crlfGivesTheSameModelAsLf() {
        QString crlf = purchaseReport;
        crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        QCOMPARE(PdfTableClassifier::classify(crlf, QStringLiteral("t")),
                 PdfTableClassifier::classify(purchaseReport, QStringLiteral("t")));
    }

    // Rows are fitted at the right end: ten cells lose 9 and 10, five gain three empty ones, so
    // each row has a cell for every header column.
    void rowsAreCutOrPaddedToTheHeader() {
        const PdfTableModel model = PdfTableClassifier::classify(
            QStringLiteral("日期,类型,产品,数量,单位,供应商,总进价,备注\n"
                           "1,2,3,4,5,6,7,8,9,10\n"
                           "1,2,3,4,5\n"),
            QStringLiteral("t"));
        QCOMPARE(model.rows.size(), 2);
        QCOMPARE(model.rows.at(0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
        QCOMPARE(model.rows.at(1), (QStringList{"1", "2", "3", "4", "5", "", "", ""}));
    }

    void headerDetection_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<int>("rows");
        QTest::newRow("a line with a colon is never the header")
            << "日期: 2024-03-05,销售\n日期,类型,金额\n2024-03-05,销售,100" << QStringList{"日期", "类型", "金额"} << 1;
        // Both lines lack known column names, so only the count decides: two cells are passed
        // over, three are taken.
        QTest::newRow("two unknown cells are not a header, three are")
            << "甲,乙\n甲,乙,丙\n1,2,3" << QStringList{"甲", "乙", "丙"} << 1;
        QTest::newRow("three cells naming a report are not a header")
            << "报告,甲,乙\n名称,值,单位\nx,1,kg" << QStringList{"名称", "值", "单位"} << 1;
        QTest::newRow("no header: no table") << "采购统计 - 用户: 张三\n1,2\n" << QStringList{} << 0;
        // Two cells are enough here because they are known column names, unlike the two unknown
        // cells above.
        QTest::newRow("one-cell lines after the header are dropped")
            << "产品,数量\n尿素,10\n孤立的一行\n磷肥,5" << QStringList{"产品", "数量"} << 2;
    }
    void headerDetection() {
        QFETCH(QString, text);
        QFETCH(QStringList, header);
        QFETCH(int, rows);
        const PdfTableModel model = PdfTableClassifier::classify(text, QStringLiteral("t"));
        QCOMPARE(model.header, header);
        QCOMPARE(model.rows.size(), rows);
        // Lines that are skipped or dropped must not turn up in the summary instead.
        QVERIFY(model.summary.isEmpty());
    }

    void infoLinesOnlyBeforeTheHeader() {
        const PdfTableModel model = PdfTableClassifier::classify(
            QStringLiteral("客户: 李四\n无标记的一行\n产品,数量\n用户: 王五\n尿素,1"), QStringLiteral("t"));
        // The unmarked line before the header is dropped, and so is the user line after it, which
        // has a single cell and is neither info nor row.
        QCOMPARE(model.infoLines, QStringList{"客户: 李四"});
        QCOMPARE(model.rows, (QList<QStringList>{{"尿素", "1"}}));
    }

    void summaryLines() {
        const PdfTableModel model = PdfTableClassifier::classify(
            QStringLiteral("产品,数量,金额\n"
                           "尿素,10,100\n"
                           "总计,10,20\n"
                           "磷肥,5,50\n"
                           "汇总统计\n"
                           "\"总计（含税, 元）\"\n"
                           "一个单元格的行被丢弃\n"
                           "合计金额,120,多余\n"),
            QStringLiteral("t"));
        QCOMPARE(model.rows.size(), 1); // rows after the first summary line stay in the summary
        QCOMPARE(model.summary.size(), 5);
        // Three cells under a three-cell header: the total lines up with the columns, so it is a
        // total row.
        QCOMPARE(model.summary.at(0).kind, Kind::TotalRow);
        QCOMPARE(model.summary.at(0).cells, (QStringList{"总计", "10", "20"}));
        QCOMPARE(model.summary.at(1).kind, Kind::Pair);
        // As wide as the header, but it comes after a summary line and does not start with the
        // total label, so it is a pair.
        QCOMPARE(model.summary.at(1).cells.first(), QStringLiteral("磷肥"));
        QCOMPARE(model.summary.at(2).kind, Kind::Text);
        QCOMPARE(model.summary.at(2).line, QStringLiteral("汇总统计"));
        QCOMPARE(model.summary.at(3).kind, Kind::Text); // one cell, shown as the line stands
        QCOMPARE(model.summary.at(3).line, QStringLiteral("\"总计（含税, 元）\""));
        // Width alone makes no total row: this line also has three cells. The one-cell line before
        // it carries no summary word and is dropped, which leaves five entries from six lines.
        QCOMPARE(model.summary.at(4).kind, Kind::Pair);
    }

    // A summary line is recognised without a header, but there are no columns for a total to line
    // up with, so it stays a pair.
    void summaryBeforeAnyHeaderHasNoTotalTable() {
        const PdfTableModel model = PdfTableClassifier::classify(QStringLiteral("总计,1\n"), QStringLiteral("t"));
        QVERIFY(model.header.isEmpty());
        QCOMPARE(model.summary.size(), 1);
        QCOMPARE(model.summary.at(0).kind, Kind::Pair);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstPdfTableClassifier)
#include "tst_pdf_table_classifier.moc"
