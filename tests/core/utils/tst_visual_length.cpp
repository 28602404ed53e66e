/*
 * Checks how many columns a text takes, how an edit is cut to a column limit, and which dropdown
 * labels a typed query keeps. A slot ending in `_data` fills a table, and Qt Test runs the slot of
 * the same name once per row, where QFETCH reads the columns by name. The formatter rows rest on
 * the widths fixed by the first table, so a change to the counting shows up in both. The slots
 * share no state and can run alone.
 */
#include "utils/dropdown_filter.h"
#include "utils/text/visual_length_formatter.h"

#include <QtTest>

class TstVisualLength : public QObject {
    Q_OBJECT
private slots:
    void visualLength_data();
    void visualLength();
    void formatter_data();
    void formatter();
    void formatterPassesFittingEditUnchanged();
    void dropdownFilter_data();
    void dropdownFilter();
};

void TstVisualLength::visualLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("latin") << QStringLiteral("abc") << 3;
    QTest::newRow("han") << QStringLiteral("张三") << 4;
    QTest::newRow("full-width parenthesis") << QStringLiteral("\uFF08") << 2;
    QTest::newRow("ideographic full stop") << QStringLiteral("\u3002") << 2;
    QTest::newRow("ideographic blank") << QStringLiteral("\u3000") << 2;
    QTest::newRow("katakana") << QStringLiteral("\u30A2") << 2;
    QTest::newRow("extension A") << QStringLiteral("\u3400") << 2;
    QTest::newRow("end of unified block") << QStringLiteral("\u9FFF") << 2;
    QTest::newRow("half-width katakana") << QStringLiteral("\uFF71") << 2;
    // The wide range has to stop before U+FFF0. This row and the U+9FFF row pin the edges, where
    // an off-by-one would show.
    QTest::newRow("just past full-width forms") << QStringLiteral("\uFFF0") << 1;
    // Two UTF-16 units that form one character count once, as one column, although the text's
    // size() is 2.
    QTest::newRow("emoji (surrogate pair)") << QString::fromUcs4(U"\U0001F600") << 1;
    QTest::newRow("extension B (surrogate pair)") << QString::fromUcs4(U"\U00020000") << 1;
    // Counting goes by code point, not by what is seen as one letter: "e" gives 1 and the accent
    // gives 1.
    QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 2;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 1;
    // A is 1, 店 is 2, each full-width parenthesis is 2 and the digit is 1: 1 + 2 + 2 + 1 + 2 = 8.
    QTest::newRow("mixed") << QStringLiteral("A店（1）") << 8;
}

void TstVisualLength::visualLength() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QCOMPARE(getVisualLength(text), length);
}

void TstVisualLength::formatter_data() {
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("shown");
    QTest::newRow("wide char cut whole") << 4 << QStringLiteral("张三李") << QStringLiteral("张三");
    QTest::newRow("exactly fits") << 4 << QStringLiteral("ab张") << QStringLiteral("ab张");
    // "abc" takes 3 columns and 张 would bring it to 5. A wide character is kept whole or not at
    // all, so the fourth column stays empty.
    QTest::newRow("one column over") << 4 << QStringLiteral("abc张") << QStringLiteral("abc");
    QTest::newRow("maximum 0") << 0 << QStringLiteral("a") << QString();
    QTest::newRow("paste keeps fitting beginning") << 5 << QStringLiteral("12345678") << QStringLiteral("12345");
    // Three columns against a limit of 2, so "b" goes. What is kept is 2 columns but 3 UTF-16
    // units, so cutting by size() would break the pair.
    QTest::newRow("emoji never split") << 2 << QString::fromUcs4(U"a\U0001F600b") << QString::fromUcs4(U"a\U0001F600");
    QTest::newRow("combining mark counted apart") << 1 << QStringLiteral("e\u0301") << QStringLiteral("e");
}

void TstVisualLength::formatter() {
    QFETCH(int, maximum);
    QFETCH(QString, edit);
    QFETCH(QString, shown);
    const VisualLengthFormatter formatter(maximum);
    const TextEditingValue old = TextEditingValue::collapsedAtEnd(QStringLiteral("x"));
    // The caret was placed at the start by the edit; a cut moves it to the end of what is kept.
    const TextEditingValue result = formatter.formatEditUpdate(old, TextEditingValue{edit, 0, 0, 0, 1});
    QCOMPARE(result.text, shown);
    // Caret positions are UTF-16 offsets, hence size() and not the column count: 3 for the emoji
    // row. Rows that fit skip these checks, because their caret is not moved.
    if (shown != edit) {
        QCOMPARE(result.selectionBase, shown.size());
        QCOMPARE(result.selectionExtent, shown.size());
        QCOMPARE(result.composingStart, -1);
    }
}

void TstVisualLength::formatterPassesFittingEditUnchanged() {
    const VisualLengthFormatter formatter(4);
    // Exactly 4 columns, the limit itself. The selection and composing numbers differ from those a
    // cut would leave, so the comparison also catches a formatter that resets them needlessly.
    const TextEditingValue proposed{QStringLiteral("张三"), 1, 2, 0, 2};
    QCOMPARE(formatter.formatEditUpdate({}, proposed), proposed);
}

void TstVisualLength::dropdownFilter_data() {
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("kept");
    // The expected lists hold positions in this list, so adding or moving a label changes the rows
    // below.
    const QStringList labels{QStringLiteral("xabcx"), QStringLiteral("a bc"), QStringLiteral("复合肥"),
                             QStringLiteral("ABC"), QStringLiteral("尿素")};
    QTest::newRow("empty query keeps all") << labels << QString() << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("only blanks keeps all") << labels << QStringLiteral("   ") << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("trimmed, case ignored") << labels << QStringLiteral("  ABC ") << QList<int>{0, 3};
    // Blanks are trimmed only at the ends of the query. The inner one must match, which rules out
    // "xabcx" and "ABC".
    QTest::newRow("inner blank literal") << labels << QStringLiteral("a b") << QList<int>{1};
    QTest::newRow("chinese substring") << labels << QStringLiteral("合") << QList<int>{2};
    QTest::newRow("no pinyin matching") << labels << QStringLiteral("fhf") << QList<int>{};
}

void TstVisualLength::dropdownFilter() {
    QFETCH(QStringList, labels);
    QFETCH(QString, query);
    QFETCH(QList<int>, kept);
    QCOMPARE(filterDropdownLabels(labels, query), kept);
}

QTEST_GUILESS_MAIN(TstVisualLength)
#include "tst_visual_length.moc"
