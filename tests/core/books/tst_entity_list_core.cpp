// The searching, ordering and letter index shared by the master-data lists, as plain
// functions: the filter pass, the party-list order, the letters, the
// choice of the top visible row and the sort menu's values.
#include "books/entity_list_core.h"

#include <QtTest>

namespace {

// The user id is the creator that the filter compares with. Note and both times are optional, and
// leaving them out gives a record with null values, a case the date order has to handle.
Party party(qint64 id, const QString &name, std::optional<QString> note = std::nullopt, qint64 userId = 1,
            std::optional<QString> created = std::nullopt, std::optional<QString> updated = std::nullopt) {
    Party p;
    p.id = id;
    p.userId = userId;
    p.name = name;
    p.note = std::move(note);
    p.created_at = std::move(created);
    p.updated_at = std::move(updated);
    return p;
}

// Reduces a list to its ids, so one comparison checks which rows came back and in what order.
QList<qint64> ids(const QList<Party> &rows) {
    QList<qint64> out;
    for (const Party &p : rows)
        out << p.id;
    return out;
}

// The rows differ in what can match: "abc" is in the name of 3 and in the note of 12, 客户 just in
// the note of 10. Row 12 alone has creator 7; the others have the default 1.
QList<Party> sample() {
    return {party(3, QStringLiteral("ABC Farm")), party(10, QStringLiteral("张三"), QStringLiteral("老客户")),
            party(12, QStringLiteral("李四"), QStringLiteral("Abc 合作社"), 7), party(20, QStringLiteral("阿宝"))};
}

} // namespace

// The test tables hold lists of these types, and Qt's meta-type system has to know the element
// type to store them in a column. The macro must stand outside any namespace and ahead of the
// first use.
Q_DECLARE_METATYPE(VisibleRow)
Q_DECLARE_METATYPE(Party)

class TstEntityListCore : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void filterGivesANewList();
    void order_data();
    void order();
    void dateOrderIsCompareDateString_data();
    void dateOrderIsCompareDateString();
    void keysAreComputedOncePerName();
    void manyNamesSortByTheirKeys();
    void keptOrderFiltersLikeSortingTheFilteredRows();
    void letterIndex_data();
    void letterIndex();
    void topVisibleRow_data();
    void topVisibleRow();
    void sortSelection_data();
    void sortSelection();
};

void TstEntityListCore::filter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("idMode");
    QTest::addColumn<qint64>("creator"); // 0: no creator filter
    QTest::addColumn<QList<qint64>>("shown");
    QTest::addColumn<bool>("active");
    // The sample in its own order. A filter that is not active must hand back this list unchanged.
    const QList<qint64> all{3, 10, 12, 20};
    QTest::newRow("blanks are no search") << "   " << false << qint64(0) << all << false;
    QTest::newRow("blanks in id mode") << "  " << true << qint64(0) << all << false;
    // Case is ignored, and one hit in either the name or the note is enough: row 3 matches by
    // name, row 12 by its note "Abc 合作社".
    QTest::newRow("name and note, any case") << "abc" << false << qint64(0) << QList<qint64>{3, 12} << true;
    // Search does not go through the pinyin used for sorting. 张三 sorts as "zhangsan" but is not
    // found by "zhang".
    QTest::newRow("no pinyin match") << "zhang" << false << qint64(0) << QList<qint64>{} << true;
    QTest::newRow("chinese substring") << "客户" << false << qint64(0) << QList<qint64>{10} << true;
    QTest::newRow("id") << "12" << true << qint64(0) << QList<qint64>{12} << true;
    QTest::newRow("id with blanks") << " 12 " << true << qint64(0) << QList<qint64>{12} << true;
    // Ids are compared as decimal numbers, so the leading zero is dropped and "010" finds 10, not
    // the octal 8.
    QTest::newRow("id 010 is ten") << "010" << true << qint64(0) << QList<qint64>{10} << true;
    // Text that is not a whole number finds nothing in id mode and still counts as an active
    // filter. Falling back to the full list would look like a match on all rows.
    QTest::newRow("id 12a") << "12a" << true << qint64(0) << QList<qint64>{} << true;
    QTest::newRow("id 1.5") << "1.5" << true << qint64(0) << QList<qint64>{} << true;
    // The id and the creator must both fit: 12 was made by user 7, so the next case, with creator
    // 1, is empty.
    QTest::newRow("id with its creator") << "12" << true << qint64(7) << QList<qint64>{12} << true;
    QTest::newRow("id with another creator") << "12" << true << qint64(1) << QList<qint64>{} << true;
    QTest::newRow("creator alone") << "" << false << qint64(1) << QList<qint64>{3, 10, 20} << true;
}

void TstEntityListCore::filter() {
    QFETCH(QString, text);
    QFETCH(bool, idMode);
    QFETCH(qint64, creator);
    QFETCH(QList<qint64>, shown);
    QFETCH(bool, active);
    const QList<Party> all = sample();
    // The search texts are made from the very list that is filtered below and handed over beside
    // it.
    const EntitySearchTexts texts = EntitySearchTexts::of(all, partySearchTexts);
    // The table's 0 becomes "no creator" here; passing 0 on as an id would filter for a user 0.
    const EntityFilter filter{text, idMode, creator ? std::optional<qint64>(creator) : std::nullopt};
    QCOMPARE(ids(filterEntities(all, texts, filter)), shown);
    QCOMPARE(filter.isActive(), active);
}

void TstEntityListCore::filterGivesANewList() {
    const QList<Party> all = sample();
    // An empty filter returns all rows, the case where handing out the source itself would be most
    // tempting. The change to the result must not reach the source list.
    QList<Party> shown = filterEntities(all, EntitySearchTexts::of(all, partySearchTexts), EntityFilter{});
    shown[0].name = QStringLiteral("changed");
    QCOMPARE(all.first().name, QStringLiteral("ABC Farm"));
}

void TstEntityListCore::order_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QList<Party>>("rows");
    QTest::addColumn<QList<qint64>>("order");
    // Created: row 1 is newest, row 4 older, row 2 null and row 3 unreadable. In the updated
    // column row 3 is the null one, so the two orders differ and a mix-up of the fields would
    // show.
    const QList<Party> dated{party(1, "a", {}, 1, QStringLiteral("2024-03-05T10:00:00"), QStringLiteral("2024-01-01")),
                             party(2, "b", {}, 1, std::nullopt, QStringLiteral("2024-05-01")),
                             party(3, "c", {}, 1, QStringLiteral("not a date"), std::nullopt),
                             party(4, "d", {}, 1, QStringLiteral("2023-12-31"), QStringLiteral("2024-02-01"))};
    // Null and unreadable times count as the epoch: first ascending, last descending.
    QTest::newRow("created asc") << "created_asc" << dated << QList<qint64>{2, 3, 4, 1};
    // Rows 2 and 3 tie at the epoch and stay 2, 3 in both directions: turning the order round does
    // not turn round tied dates.
    QTest::newRow("created desc") << "created_desc" << dated << QList<qint64>{1, 4, 2, 3};
    QTest::newRow("updated asc") << "updated_asc" << dated << QList<qint64>{3, 1, 4, 2};
    const QList<Party> numbered{party(9, "x"), party(10, "y"), party(100, "z")};
    // Compared as text, "10" and "100" would come before "9".
    QTest::newRow("id asc numeric") << "id_asc" << numbered << QList<qint64>{9, 10, 100};
    QTest::newRow("id desc numeric") << "id_desc" << numbered << QList<qint64>{100, 10, 9};
    // 张三 and 章三 share the key "zhangsan"; their own code units decide (张 U+5F20 < 章 U+7AE0).
    const QList<Party> named{party(1, QStringLiteral("章三")), party(2, QStringLiteral("李四")),
                             party(3, QStringLiteral("张三")), party(4, QStringLiteral("Apple")),
                             party(5, QStringLiteral("apple"))};
    // "Apple" and "apple" also share a key, and A (U+0041) comes before a (U+0061), so row 4
    // precedes row 5.
    QTest::newRow("name asc, ties by code units") << "name_asc" << named << QList<qint64>{4, 5, 2, 3, 1};
    // Unlike tied dates, tied names do turn round, because the name itself decides the tie. The
    // result is the exact reverse of the ascending one.
    QTest::newRow("name desc, ties reversed") << "name_desc" << named << QList<qint64>{1, 3, 2, 5, 4};
    // Code units of the keys, not a locale: "äpfel" (U+00E4) sorts after "zebra".
    const QList<Party> latin{party(1, QStringLiteral("Zebra")), party(2, QStringLiteral("Äpfel")),
                             party(3, QStringLiteral("banana"))};
    QTest::newRow("no locale collation") << "name_asc" << latin << QList<qint64>{3, 1, 2};
}

void TstEntityListCore::order() {
    QFETCH(QString, value);
    QFETCH(QList<Party>, rows);
    QFETCH(QList<qint64>, order);
    const std::optional<EntitySortSelection> sort = parseEntitySortSelection(value);
    // Stops the test if the value cannot be parsed, since the next lines read through the
    // optional.
    QVERIFY(sort);
    EntitySortKeys keys;
    sortEntities(rows, sort->field, sort->ascending, keys);
    QCOMPARE(ids(rows), order);
}

void TstEntityListCore::dateOrderIsCompareDateString_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Each text is paired with each, itself included, which gives 8 × 8 = 64 rows. Null and empty
    // are separate entries because a party can hold either no time or an empty one.
    const QStringList texts{QString(), "", "junk", "2024-03-05", "2024-03-05T10:00:00", "2024-03-05T10:00:00.120",
                            "1969-12-31T23:59:59Z", "2024-03-05T10:00:00+08:00"};
    for (const QString &a : texts)
        for (const QString &b : texts)
            QTest::newRow(qPrintable(QStringLiteral("%1 | %2").arg(a.isNull() ? "null" : a, b.isNull() ? "null" : b)))
                << a << b;
}

void TstEntityListCore::dateOrderIsCompareDateString() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    // A null string becomes a missing time, while "" stays a present but empty one, so both ways
    // of having no date go through the comparison.
    const auto optional = [](const QString &t) { return t.isNull() ? std::nullopt : std::optional<QString>(t); };
    EntitySortKeys keys;
    for (const bool ascending : {true, false}) {
        const int expected = EntitySort::compareDateString(a, b, ascending);
        // The two parties differ in id and name on purpose. Where the dates are equal the result
        // must be 0, so a tie broken by either of those would fail here.
        const int got = compareEntities(party(1, "a", {}, 1, optional(a)), party(2, "b", {}, 1, optional(b)),
                                        QStringLiteral("created"), ascending, keys);
        // Just the sign has to agree; the size of the returned number is left free.
        QCOMPARE(got < 0, expected < 0);
        QCOMPARE(got > 0, expected > 0);
    }
}

void TstEntityListCore::keysAreComputedOncePerName() {
    QList<Party> rows;
    for (int i = 0; i < 300; ++i)
        rows << party(i, i % 2 ? QStringLiteral("张三") : QStringLiteral("李四"));
    // One key store serves all three calls. A sort of 300 rows asks for keys many times, but with
    // two distinct names the store must end with two entries. The count is read before the direct
    // look-ups below, so those cannot affect it.
    EntitySortKeys keys;
    sortEntities(rows, QStringLiteral("name"), true, keys);
    buildLetterIndex(rows, QStringLiteral("name"), keys);
    sortEntities(rows, QStringLiteral("name"), false, keys);
    QCOMPARE(keys.cachedNames(), qsizetype(2));
    QCOMPARE(keys.pinyinKey(QStringLiteral("张三")), QStringLiteral("zhangsan"));
    QCOMPARE(keys.indexLetter(QStringLiteral("张三")), QStringLiteral("Z"));
}

// Enough distinct names for the key cache to grow while a sort reads it.
void TstEntityListCore::manyNamesSortByTheirKeys() {
    QList<Party> rows;
    // Twenty characters: i picks the first, i / 20 the second, and i itself is added at the end,
    // so no name repeats. For i = 21 this gives 李李21.
    const QString pool = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    for (int i = 0; i < 2000; ++i)
        rows << party(i, pool.at(i % pool.size()) + QString(pool.at((i / pool.size()) % pool.size())) + QString::number(i));
    // Copied before the sort below, so both lists start from the same order.
    QList<Party> expected = rows;
    // The reference order builds both keys anew in each comparison and never touches the store. A
    // difference from the sorted rows would therefore point at keys read wrongly while the store
    // grows. Equal keys fall back to the names' code units.
    std::stable_sort(expected.begin(), expected.end(), [](const Party &a, const Party &b) {
        const QString ka = EntitySort::buildPinyinSortKey(a.name), kb = EntitySort::buildPinyinSortKey(b.name);
        return ka != kb ? ka < kb : a.name < b.name;
    });
    EntitySortKeys keys;
    sortEntities(rows, QStringLiteral("name"), true, keys);
    QCOMPARE(ids(rows), ids(expected));
}

void TstEntityListCore::keptOrderFiltersLikeSortingTheFilteredRows() {
    // Ids run down from 100 while names, dates and creators repeat, so there are many ties whose
    // order has to hold. For i = 4 the row is id 96, "张4", no note, creator 1, created 2024-01-05.
    QList<Party> rows;
    for (int i = 0; i < 60; ++i)
        rows << party(100 - i, i % 3 ? QStringLiteral("张%1").arg(i % 7) : QStringLiteral("Li %1").arg(i % 5),
                      i % 2 ? std::optional<QString>(QStringLiteral("note %1").arg(i)) : std::nullopt, 1 + i % 2,
                      QStringLiteral("2024-01-%1").arg(1 + i % 9, 2, 10, QChar('0')));
    EntitySortKeys keys;
    // The same object goes through all the menu's orders in turn. The expected list is sorted from
    // load order each time, so setOrder() must not let tied rows keep the places an earlier order
    // gave them.
    SortedEntities<Party> sorted(partySearchTexts);
    sorted.setRecords(rows, QStringLiteral("name"), true, keys);
    const EntitySearchTexts loadOrder = EntitySearchTexts::of(rows, partySearchTexts);
    for (const auto &[value, label] : entitySortMenuEntries()) {
        // Read without a check, which needs each menu value to parse; sortSelection() covers that.
        const EntitySortSelection sort = *parseEntitySortSelection(value);
        sorted.setOrder(sort.field, sort.ascending, keys);
        // No filter, a name search, and a note search with a creator. "note 1" is a substring
        // match, so it also finds notes 11, 13, 15, 17 and 19.
        for (const EntityFilter &filter : {EntityFilter{}, EntityFilter{QStringLiteral("张")},
                                           EntityFilter{QStringLiteral("note 1"), false, 2}}) {
            // Filters first and sorts afterwards, the opposite of what SortedEntities does with
            // its kept order. Both ways must give the same rows in the same places.
            QList<Party> expected = filterEntities(rows, loadOrder, filter);
            sortEntities(expected, sort.field, sort.ascending, keys);
            QCOMPARE(ids(sorted.filtered(filter)), ids(expected));
        }
    }
}

void TstEntityListCore::letterIndex_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("rowNames");
    QTest::addColumn<QStringList>("letters");
    QTest::addColumn<QList<int>>("firstRows");
    QTest::addColumn<QString>("current"); // "" for none
    // Sorted ascending the rows are blank, 3号店, 阿宝, Apple, 李四, 张三, ü店. Their letters are #, #, A,
    // A, L, Z, #, so the first rows are 0, 2, 4 and 5.
    const QStringList mixed{QStringLiteral("张三"), QStringLiteral("3号店"), QStringLiteral("Apple"),
                            QStringLiteral("李四"), QStringLiteral("阿宝"), QStringLiteral("ü店"),
                            QStringLiteral("  ")};
    // Keys: "3haodian" < "abao" < "apple" < "lisi" < "zhangsan" < "ü…"; the blank name's key
    // "  " comes first. "#" rows stand at both ends; the index keeps "#" once, at its first row.
    QTest::newRow("name asc") << "name_asc" << mixed << QStringList{"#", "A", "L", "Z"} << QList<int>{0, 2, 4, 5}
                              << "#";
    // Here ü店 is at the top and gives "#" its row 0, and the digit and blank names at the end add
    // nothing. Apple now stands before 阿宝, so A begins at row 3.
    QTest::newRow("name desc") << "name_desc" << mixed << QStringList{"#", "Z", "L", "A"} << QList<int>{0, 1, 2, 3}
                               << "#";
    // Without any "#" row the current letter is that of the first row, Z for "Zoo".
    QTest::newRow("lettered desc") << "name_desc" << QStringList{"Apple", "Zoo", "mango"}
                                   << QStringList{"Z", "M", "A"} << QList<int>{0, 1, 2} << "Z";
    // Letters make sense just for the name order; for another field the index is empty and has no
    // current letter.
    QTest::newRow("other sort has none") << "id_asc" << mixed << QStringList{} << QList<int>{} << "";
    QTest::newRow("no rows") << "name_asc" << QStringList{} << QStringList{} << QList<int>{} << "";
}

void TstEntityListCore::letterIndex() {
    QFETCH(QString, value);
    QFETCH(QStringList, rowNames);
    QFETCH(QStringList, letters);
    QFETCH(QList<int>, firstRows);
    QFETCH(QString, current);
    QList<Party> rows;
    for (const QString &name : rowNames)
        rows << party(rows.size() + 1, name);
    const EntitySortSelection sort = *parseEntitySortSelection(value);
    EntitySortKeys keys;
    // Must come before the index is built, because the row numbers in the index refer to the list
    // in its sorted order.
    sortEntities(rows, sort.field, sort.ascending, keys);
    const LetterIndex index = buildLetterIndex(rows, sort.field, keys);
    QCOMPARE(index.letters, letters);
    QList<int> first;
    for (const QString &letter : index.letters)
        first << index.firstIndex.value(letter);
    QCOMPARE(first, firstRows);
    // Equal sizes rule out a row number stored for a letter that is not in the list.
    QCOMPARE(index.firstIndex.size(), index.letters.size());
    QCOMPARE(index.currentLetter.value_or(QString()), current);
}

void TstEntityListCore::topVisibleRow_data() {
    QTest::addColumn<QList<VisibleRow>>("rows");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("chosen"); // -1: none
    QTest::newRow("nothing reported") << QList<VisibleRow>{} << 10 << -1;
    // Each entry is index, leading edge, trailing edge, with 0 at the top of the view. Row 0 ends
    // exactly at 0 and so shows nothing; row 1 starts there and is chosen.
    QTest::newRow("rows above the top ignored")
        << QList<VisibleRow>{{0, -0.3, 0.0}, {1, 0.0, 0.2}, {2, 0.2, 0.4}} << 10 << 1;
    // The reports come unsorted. Row 3 still shows a strip but begins above the top, so row 4 at
    // 0.05 wins over it and over row 5 at 0.25.
    QTest::newRow("first starting in view")
        << QList<VisibleRow>{{5, 0.25, 0.5}, {4, 0.05, 0.25}, {3, -0.1, 0.05}} << 10 << 4;
    // With no row starting in view, the one that reaches across the top is taken.
    QTest::newRow("row covers the top") << QList<VisibleRow>{{7, -0.5, 1.2}} << 10 << 7;
    // Both rows reach across the top; the smaller leading edge, -0.6, decides for row 7.
    QTest::newRow("covering rows by leading edge")
        << QList<VisibleRow>{{8, -0.2, 1.5}, {7, -0.6, 0.3}} << 10 << 7;
    QTest::newRow("equal leading edges by index")
        << QList<VisibleRow>{{6, 0.1, 0.3}, {2, 0.1, 0.3}} << 10 << 2;
    QTest::newRow("all above the top") << QList<VisibleRow>{{0, -0.5, -0.1}} << 10 << -1;
    // Valid indexes for ten rows are 0 to 9, so a report left from a longer list is dropped.
    QTest::newRow("index past the list") << QList<VisibleRow>{{10, 0.0, 0.2}} << 10 << -1;
    QTest::newRow("negative index") << QList<VisibleRow>{{-1, 0.0, 0.2}} << 10 << -1;
}

void TstEntityListCore::topVisibleRow() {
    QFETCH(QList<VisibleRow>, rows);
    QFETCH(int, rowCount);
    QFETCH(int, chosen);
    // -1 stands for "no choice", as in the table; it cannot be a real row.
    QCOMPARE(chooseTopVisibleRow(rows, rowCount).value_or(-1), chosen);
}

void TstEntityListCore::sortSelection_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("applies");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ascending");
    QTest::newRow("created desc") << "created_desc" << true << "created" << false;
    QTest::newRow("name asc") << "name_asc" << true << "name" << true;
    // A value needs exactly two parts. Where it does not apply, the field and direction columns
    // are fillers that sortSelection() never reads.
    QTest::newRow("one part") << "name" << false << "" << false;
    QTest::newRow("three parts") << "a_b_c" << false << "" << false;
    // Every menu entry reads back as itself.
    for (const auto &[entry, label] : entitySortMenuEntries()) {
        // The expected parts come from splitting the menu value itself, so a new menu entry is
        // tested without a change here.
        const QStringList parts = entry.split('_');
        QTest::newRow(qPrintable(label)) << entry << true << parts[0] << (parts[1] == "asc");
    }
}

void TstEntityListCore::sortSelection() {
    QFETCH(QString, value);
    QFETCH(bool, applies);
    QFETCH(QString, field);
    QFETCH(bool, ascending);
    const std::optional<EntitySortSelection> sort = parseEntitySortSelection(value);
    QCOMPARE(sort.has_value(), applies);
    if (sort) {
        QCOMPARE(sort->field, field);
        QCOMPARE(sort->ascending, ascending);
        // Writing the parsed parts back must give the same text, so a stored choice survives a
        // round trip.
        QCOMPARE(entitySortValue(sort->field, sort->ascending), value);
    }
}

QTEST_GUILESS_MAIN(TstEntityListCore)
#include "tst_entity_list_core.moc"
