// The help manual's outline and link rules: headings and their anchors, which section a link
// leads to, strict percent-decoding, the section being read and the outline's centring.
#include "help/help_toc.h"

#include <QtTest>

using HelpToc::TocItem;

// Feeds literal markdown, links and pixel positions to the HelpToc functions and compares the
// results with exact values. Qt Test runs the private slots in the order they are declared, and a
// slot whose name ends in _data supplies the rows for its namesake. The slots share no state, so
// each can run alone. Outlines come from parseToc, and findSection is tested on its output, so a
// change in how anchors are built can fail both tests.
class TstHelpToc : public QObject {
    Q_OBJECT

    static QStringList titles(const QList<TocItem> &items) {
        QStringList out;
        for (const TocItem &i : items)
            out << i.title;
        return out;
    }
    static QStringList anchors(const QList<TocItem> &items) {
        QStringList out;
        for (const TocItem &i : items)
            out << i.anchor;
        return out;
    }

private slots:
    void parseToc_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("anchors");
        QTest::addColumn<QList<int>>("levels");
        // Anchors are numbered across the whole document, not per level: the level 1 heading takes
        // the bare anchor, and the two level 2 headings get -1 and -2.
        QTest::newRow("repeats") << "# 安装\n## 安装\n## 安装" << QStringList{"安装", "安装", "安装"}
                                 << QStringList{"安装", "安装-1", "安装-2"} << QList<int>{1, 2, 2};
        QTest::newRow("bold") << "## **重要** 说明" << QStringList{"重要 说明"} << QStringList{"重要-说明"} << QList<int>{2};
        // Full-width punctuation vanishes from the anchor without leaving a hyphen, and Latin
        // letters become lower case. The title keeps both.
        QTest::newRow("punctuation") << "### 第1步：安装（Windows）" << QStringList{"第1步：安装（Windows）"}
                                     << QStringList{"第1步安装windows"} << QList<int>{3};
        // Levels run from 1 to 4 and the hashes need a space after them, so the first two lines
        // yield nothing. Two leading spaces are tolerated.
        QTest::newRow("five hashes, no space, indented")
            << "##### x\n#x\n  ## y\n#### z" << QStringList{"y", "z"} << QStringList{"y", "z"} << QList<int>{2, 4};
        // Fences get no special treatment: a heading line within one still enters the outline.
        QTest::newRow("inside a code fence") << "```\n# x\n```" << QStringList{"x"} << QStringList{"x"} << QList<int>{1};
        // A link is cut out together with its label, yet the heading stays as an item with an
        // empty title. A heading with no text at all, as in the next row, yields no item.
        QTest::newRow("only a link") << "# [看这里](https://x)" << QStringList{""} << QStringList{""} << QList<int>{1};
        QTest::newRow("empty heading") << "# \n#   \nText" << QStringList{} << QStringList{} << QList<int>{};
        // Cutting the link leaves the spaces on both sides, and each becomes a hyphen, hence the
        // double one.
        QTest::newRow("link in a title") << "## 见 [附录](#a) 部分" << QStringList{"见  部分"} << QStringList{"见--部分"}
                                         << QList<int>{2};
    }
    void parseToc() {
        QFETCH(QString, markdown);
        const QList<TocItem> items = HelpToc::parseToc(markdown);
        QTEST(titles(items), "titles");
        QTEST(anchors(items), "anchors");
        QList<int> levels;
        for (int i = 0; i < items.size(); ++i) {
            levels << items[i].level;
            // The index is the item's position in the outline.
            QCOMPARE(items[i].index, i);
        }
        QTEST(levels, "levels");
    }

    void lineIndexes() {
        const QList<TocItem> items = HelpToc::parseToc(QStringLiteral("前言\n\n# A\ntext\n## B"));
        QCOMPARE(items.size(), qsizetype(2));
        QCOMPARE(items[0].lineIndex, 2);
        QCOMPARE(items[1].lineIndex, 4);
    }

    // Which heading a link leads to.
    void findSection_data() {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("index"); // -1: none
        const QString three = QStringLiteral("## 安装\n## 安装\n## 安装");
        QTest::newRow("first of same level") << three << "安装" << 0;
        QTest::newRow("second by anchor") << three << "安装-1" << 1;
        // The second heading's generated anchor and the third's title both fit the target. The
        // smaller level wins over the earlier place, so the result is 2.
        QTest::newRow("titled 安装-1 of smaller level")
            << "## 安装\n## 安装\n# 安装-1" << "安装-1" << 2;
        QTest::newRow("titled 安装-1 of the same level: the earlier")
            << "## 安装\n## 安装\n## 安装-1" << "安装-1" << 1;
        QTest::newRow("decoded and normalised") << "# Getting Started" << "Getting Started" << 0;
        QTest::newRow("no such anchor") << three << "卸载" << -1;
    }
    void findSection() {
        QFETCH(QString, markdown);
        QFETCH(QString, target);
        QFETCH(int, index);
        const std::optional<int> found = HelpToc::findSection(HelpToc::parseToc(markdown), target);
        // Indexes start at 0, so -1 can stand for an empty result.
        QCOMPARE(found.value_or(-1), index);
    }

    void percentDecode() {
        QCOMPARE(HelpToc::percentDecode(QStringLiteral("Getting%20Started")), std::optional<QString>(QStringLiteral("Getting Started")));
        QCOMPARE(HelpToc::percentDecode(QStringLiteral("%E5%AE%89%E8%A3%85")), std::optional<QString>(QStringLiteral("安装")));
        QCOMPARE(HelpToc::percentDecode(QStringLiteral("安装")), std::optional<QString>(QStringLiteral("安装")));
        // A broken escape makes the whole result empty; it is not passed through as literal text.
        QCOMPARE(HelpToc::percentDecode(QStringLiteral("%zz")), std::nullopt);
        QCOMPARE(HelpToc::percentDecode(QStringLiteral("a%4")), std::nullopt);
        QCOMPARE(HelpToc::percentDecode(QStringLiteral("%FF%FE")), std::nullopt); // not UTF-8
    }

    void currentSection() {
        using Tops = QList<std::optional<int>>;
        // The tops are measured against a line at 100, inclusive: 100 counts as reached and 101
        // does not. A heading without a position is passed over, and an empty list gives 0.
        QCOMPARE(HelpToc::currentSection(Tops{150, 400}), 0);            // the first still below the line
        QCOMPARE(HelpToc::currentSection(Tops{-300, 20, 100, 101}), 2); // the last at most 100
        QCOMPARE(HelpToc::currentSection(Tops{-300, std::nullopt, 300}), 0);
        QCOMPARE(HelpToc::currentSection(Tops{}), 0);
    }

    void centredOffset() {
        // The row's top at 480, less half the view (200), plus half a row (24), gives 304. Row 1
        // would give -128 and row 40 would give 1744, so those are held to 0 and 1500.
        QCOMPARE(HelpToc::centredOffset(10, 48, 400, 2000), 10 * 48 - 200 + 24);
        QCOMPARE(HelpToc::centredOffset(1, 48, 400, 2000), 0);     // clamped at the top
        QCOMPARE(HelpToc::centredOffset(40, 48, 400, 1500), 1500); // clamped at the end
    }
};

QTEST_GUILESS_MAIN(TstHelpToc)
#include "tst_help_toc.moc"
