// The comparison report under the run button (summary, sections opened on demand, tiles as
// list rows) and the entry dialog a tile opens.
#include "books/field_translator.h"
#include "fake_open_file_dialog.h"
#include "feedback/snack_bar.h"
#include "screens/data_compare/compare_report_view.h"
#include "screens/data_compare/data_compare_screen.h"
#include "screens/data_compare/entry_detail_dialog.h"
#include "screens/data_compare/report_entry_list.h"
#include "stub_routes.h"
#include "test_support.h"
#include "widgets/busy_button.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QToolButton>
#include <QtTest>

namespace {
// Builds one entry of a report. A null side or an empty change list leaves its key out altogether,
// so the view meets missing keys, not nulls. An empty object is not null: the entry "空" keeps
// "right": {}.
Json entry(const char *type, const char *key, Json left, Json right, Json changes = Json::array()) {
    Json e = Json::object();
    e["type"] = type;
    e["key"] = key;
    if (!left.is_null())
        e["left"] = std::move(left);
    if (!right.is_null())
        e["right"] = std::move(right);
    if (!changes.empty())
        e["fieldChanges"] = std::move(changes);
    return e;
}

// A report as the engine writes it, with a few gaps the view must bear: the summary without
// "unchanged", the products table without "unchanged".
Json goldenReport() {
    // The numbers fit together: 400 left records less 350 removed leave the 50 unchanged, and the
    // 350 removed are the 300 entries listed below plus the 50 in omittedEntries.
    Json sales = Json{{"table", "sales"}, {"tableLabel", "销售"}, {"leftCount", 400}, {"rightCount", 50}, {"added", 0},
                      {"removed", 350}, {"modified", 0}, {"unchanged", 50}, {"omittedEntries", 50}};
    sales["entries"] = Json::array();
    // All 300 entries share one key and differ only in 数量, so the row count of 300 also shows that
    // equal keys are not merged into one row.
    for (int i = 0; i < 300; ++i)
        sales["entries"].push_back(entry("removed", "2024-01-01|尿素", Json{{"产品", "尿素"}, {"数量", i}}, nullptr));
    // No entries at all: this section is the one that must say "无差异" where the others hold a list.
    Json products = Json{{"table", "products"}, {"tableLabel", "产品"}, {"leftCount", 1}, {"rightCount", 1}, {"added", 0},
                         {"removed", 0}, {"modified", 0}, {"omittedEntries", 0}, {"entries", Json::array()}};
    Json customers = Json{{"table", "customers"}, {"tableLabel", "客户"}, {"leftCount", 2}, {"rightCount", 2}, {"added", 1},
                          {"removed", 0}, {"modified", 1}, {"unchanged", 0}, {"omittedEntries", 0}};
    // The tests address these entries by row, so their order matters: 0 added, 1 modified with
    // changes, 2 modified without changes, 3 a type the view has no wording of its own for, 4
    // added with an empty record. New entries belong at the end.
    customers["entries"] = Json::array({
        entry("added", "张三", nullptr, Json{{"名称", "张三"}, {"备注", "老客户"}}),
        entry("modified", "李四", Json{{"名称", "李四"}, {"数量", 2}, {"备注", "x"}}, Json{{"名称", "李四"}, {"数量", 3}, {"电话", "1"}},
              Json::array({Json{{"field", "数量"}, {"left", 2}, {"right", 3}}, Json{{"field", "备注"}, {"left", "x"}, {"right", ""}},
                           Json{{"field", "等级"}, {"left", "A"}, {"right", "B"}}})),
        entry("modified", "王五", Json{{"名称", "王五"}}, Json{{"名称", "王五"}, {"productName", "化肥"}}),
        entry("moved", "赵六", Json{{"名称", "甲"}}, Json{{"名称", "乙"}}),
        entry("added", "空", nullptr, Json::object()),
    });
    // The summary counts 2 modified while the tables' own counts add up to 1 (0 + 0 + 1). The chip
    // is expected to read 2, which shows that it takes the summary's figure and does not add up
    // the tables.
    return Json{{"leftLabel", "门市（本地）"}, {"rightLabel", "backup.json"}, {"generatedAt", "2024-05-01T13:45:12.500"},
                {"summary", Json{{"added", 1}, {"removed", 350}, {"modified", 2}}},
                {"tables", Json::array({sales, products, customers})}};
}

QString labelText(QWidget *parent, const char *name) {
    auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Reads the display texts of one column from the model, top to bottom, so rows scrolled out of
// sight are included.
QStringList column(QTableView *table, int c) {
    QStringList out;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        out << table->model()->index(r, c).data().toString();
    return out;
}
} // namespace

// Each test starts with a fresh window holding an empty view, hands it a report through setReport,
// then works as a user would: open() clicks a section's head, tap() clicks a tile and returns its
// dialog, closeDialogs() clears the way for the next tap. What the view shows is read back through
// object names and model roles, so renaming a widget breaks these tests.
class TstCompareReportView : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;
    // Owned by _window as its child. The pointer is stale between cleanup() and the next init().
    CompareReportView *_view = nullptr;

    // All sections carry the same object name, so they are told apart by their "table" property.
    // Gives null for a table the report does not have.
    QWidget *section(const QString &table) {
        for (QWidget *w : _view->findChildren<QWidget *>("tableSection"))
            if (w->property("table").toString() == table)
                return w;
        return nullptr;
    }
    // Clicks the section's title, which toggles it: a second call on the same table closes it
    // again but still finds the list, since its widgets are kept. Gives null for a section that
    // has no list, as "products" has none.
    QListView *open(const QString &table) {
        QWidget *s = section(table);
        s->findChild<QToolButton *>("sectionHeader")->click();
        return s->findChild<QListView *>("entryList");
    }
    // Clicks the middle of a tile and gives the entry dialog, or null when none is visible. The
    // search takes the first dialog under the window, so an earlier one has to be gone before the
    // next tap, or it could be found in place of the new one.
    EntryDetailDialog *tap(QListView *list, int row) {
        // visualRect is in viewport coordinates; without scrolling, a row further down would give
        // a point outside the viewport and the click would miss it.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
        auto *dialog = _window->findChild<EntryDetailDialog *>();
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }
    // Deletes at once instead of closing, because a closed dialog that is still a child of the
    // window would be found by the next tap.
    void closeDialogs() {
        for (EntryDetailDialog *d : _window->findChildren<EntryDetailDialog *>())
            delete d;
    }

private slots:
    // QtTest calls this before each test. The wait for exposure matters because clicks and grabs
    // need a window that is really laid out on the screen.
    void init() {
        _window = std::make_unique<QWidget>();
        _window->resize(900, 800);
        auto *layout = new QVBoxLayout(_window.get());
        _view = new CompareReportView(_window.get());
        layout->addWidget(_view);
        // The stretch takes the spare height, so a view with collapsed sections stays at the top
        // instead of being pulled to the window's full 800 pixels.
        layout->addStretch(1);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }
    // Runs after each test, a failed one included. Dialogs go with the window, and the display
    // mode is reset because it is static and would otherwise carry over from theEntryDialog into
    // later tests.
    void cleanup() {
        _window.reset();
        FieldTranslator::setDisplayMode(FieldDisplayMode::original);
        OpenFileDialog::resetForTests();
    }

    void summaryAndCollapsedSections() {
        // Until it has a report the view hides itself, which leaves no empty box on the screen.
        QVERIFY(_view->isHidden());
        _view->setReport(goldenReport());
        QVERIFY(_view->isVisible());
        QCOMPARE(labelText(_view, "summaryTitle"), QStringLiteral("对比完成"));
        QCOMPARE(labelText(_view, "summaryLine"), QStringLiteral("门市（本地）   <=>   backup.json"));
        QCOMPARE(labelText(_view, "addedChip"), QStringLiteral("新增 1"));
        QCOMPARE(labelText(_view, "removedChip"), QStringLiteral("删除 350"));
        QCOMPARE(labelText(_view, "modifiedChip"), QStringLiteral("修改 2"));
        // The summary has no "unchanged" key, and a missing count reads as 0.
        QCOMPARE(labelText(_view, "unchangedChip"), QStringLiteral("相同 0"));
        QCOMPARE(_view->findChildren<QWidget *>("tableSection").size(), 3);
        // Collapsed, and nothing of their contents made yet.
        for (QWidget *content : _view->findChildren<QWidget *>("sectionContent"))
            QVERIFY(content->isHidden());
        // A list exists only after its section is first opened, so a large report costs nothing
        // for sections nobody looks at.
        QVERIFY(_view->findChildren<QListView *>().isEmpty());
        QWidget *products = section("products");
        QCOMPARE(products->findChild<QToolButton *>("sectionHeader")->text(), QStringLiteral("产品"));
        QStringList tags;
        for (const char *tag : {"leftTag", "rightTag", "addedTag", "removedTag", "modifiedTag", "unchangedTag"})
            tags << labelText(products, tag);
        QCOMPARE(tags, QStringList({"左 1", "右 1", "新增 0", "删除 0", "修改 0", "相同 0"}));

        // Opening works here too, but there is no list to return; the content is the
        // "noDifferences" label checked next.
        QVERIFY(!open("products"));
        QCOMPARE(labelText(products, "noDifferences"), QStringLiteral("无差异"));
        QListView *sales = open("sales");
        QCOMPARE(labelText(section("sales"), "omittedNotice"), QStringLiteral("仅展示前 300 条差异，另有 50 条未展示。"));
        QCOMPARE(sales->model()->rowCount(), 300);
        // Checks the model against the rules of QAbstractItemModel and reports a breach as a test
        // failure, for as long as it lives.
        QAbstractItemModelTester tester(sales->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Closing and opening again keeps the same list.
        section("sales")->findChild<QToolButton *>("sectionHeader")->click();
        QVERIFY(section("sales")->findChild<QWidget *>("sectionContent")->isHidden());
        // The same pointer means the content was only hidden and shown, not built anew.
        QCOMPARE(open("sales"), sales);
    }

    // From the keyboard and a press anywhere on a section's head: the title takes the focus and
    // shows it, Space opens the section, a press in the gap before the chevron closes it, the
    // list takes the focus on its first tile (ringed) and Enter opens that entry's details.
    void sectionsAndEntriesWithoutAMouse() {
        _view->setReport(goldenReport());
        // Keyboard focus takes effect only in the active window, so without this setFocus and the
        // focus pictures below would show nothing.
        QApplication::setActiveWindow(_window.get());
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        QWidget *customers = section("customers");
        QTRY_VERIFY(customers->isVisible()); // shown by the layout, on the next turn of the loop
        auto *header = customers->findChild<QToolButton *>("sectionHeader");
        QVERIFY(header->focusPolicy() & Qt::TabFocus);
        // Styles draw a focus frame only when the window says that focus moved by keyboard. The
        // attribute is set before the first picture, so the two pictures differ by the focus
        // alone.
        _window->setAttribute(Qt::WA_KeyboardFocusChange);
        const QImage plain = header->grab().toImage();
        header->setFocus(Qt::TabFocusReason);
        QVERIFY(header->grab().toImage() != plain);
        QTest::keyClick(header, Qt::Key_Space);
        auto *content = customers->findChild<QWidget *>("sectionContent");
        QVERIFY(content->isVisible());
        // The gap between the title and its chevron.
        QWidget *head = customers->findChild<QWidget *>("sectionHead");
        // Halfway between the title's right edge and the head's right edge: with a title ending at
        // 200 in a head 800 wide, x is 200 + 600 / 2 = 500.
        const QPoint gap(header->geometry().right() + (head->width() - header->geometry().right()) / 2, head->height() / 2);
        // Makes sure the point hits neither the title nor the chevron, since both are tool buttons
        // and would make this a test of a button, not of the head.
        QVERIFY(!head->childAt(gap) || !qobject_cast<QToolButton *>(head->childAt(gap)));
        QTest::mouseClick(head, Qt::LeftButton, {}, gap);
        QVERIFY(content->isHidden());
        QTest::keyClick(header, Qt::Key_Space);
        auto *list = customers->findChild<QListView *>("entryList");
        QTRY_VERIFY(list->isVisible());
        const QImage unfocused = list->viewport()->grab().toImage();
        list->setFocus(Qt::TabFocusReason);
        // Taking the focus picks row 0 as the current one, so the ring and the arrow keys have a
        // place to start from.
        QCOMPARE(list->currentIndex().row(), 0);
        QVERIFY(list->viewport()->grab().toImage() != unfocused);
        QTest::keyClick(list, Qt::Key_Down);
        // Down has moved from row 0 to row 1, so Enter opens the details of "李四".
        QTest::keyClick(list, Qt::Key_Return);
        auto *dialog = _window->findChild<EntryDetailDialog *>();
        QTRY_VERIFY(dialog && dialog->isVisible());
        closeDialogs();
    }

    void tilesShowTheirLines() {
        _view->setReport(goldenReport());
        QListView *list = open("customers");
        const QAbstractItemModel *m = list->model();
        // Reads the text lines below a tile's heading, which the model gives under a role of its
        // own.
        const auto lines = [m](int r) { return m->index(r, 0).data(ReportEntryModel::linesRole).toStringList(); };
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("+ 新增  张三"));
        QCOMPARE(lines(0), QStringList{QStringLiteral("{\"名称\":\"张三\",\"备注\":\"老客户\"}")});
        QCOMPARE(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFD, 0xE7));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("~ 修改  李四"));
        // With field changes a tile has one line for each, as "field: left → right"; the empty
        // string on the right of 备注 is written "(空)" so that the line does not end in nothing.
        QCOMPARE(lines(1), (QStringList{"数量: 2 → 3", "备注: x → (空)", "等级: A → B"}));
        // A modified entry without changes falls back to its record as JSON, and it is the right
        // one: only that has productName.
        QCOMPARE(lines(2), QStringList{QStringLiteral("{\"名称\":\"王五\",\"productName\":\"化肥\"}")});
        // An unlisted type such as "moved" gets a blank in place of the + - ~ sign, the word "变更"
        // and the grey background.
        QCOMPARE(m->index(3, 0).data().toString(), QStringLiteral("  变更  赵六"));
        QCOMPARE(m->index(3, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF5, 0xF5, 0xF5));
        QCOMPARE(open("sales")->model()->index(0, 0).data().toString(), QStringLiteral("- 删除  2024-01-01|尿素"));
        // This second open() closes the section again; the model still answers, as the list is
        // only hidden.
        QCOMPARE(open("sales")->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xEB, 0xEE));
    }

    void theEntryDialog() {
        _view->setReport(goldenReport());
        QListView *list = open("customers");

        // Row 4 has a right record without fields, so there is nothing to tabulate and the dialog
        // says "无数据".
        EntryDetailDialog *added = tap(list, 4);
        QVERIFY(added);
        QCOMPARE(labelText(added, "typeBadge"), QStringLiteral("新增"));
        QCOMPARE(labelText(added, "noData"), QStringLiteral("无数据"));
        closeDialogs();

        EntryDetailDialog *modified = tap(list, 1);
        QVERIFY(modified);
        auto *changes = modified->findChild<QTableView *>("changesTable");
        QCOMPARE(column(changes, 0), (QStringList{"数量", "备注", "等级"}));
        QCOMPARE(column(changes, 1), (QStringList{"2", "x", "A"}));
        QCOMPARE(column(changes, 2), (QStringList{"3", "(空)", "B"}));
        auto *full = modified->findChild<QTableView *>("fullTable");
        QCOMPARE(full->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("门市（本地）"));
        QCOMPARE(full->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("backup.json"));
        // The left's fields, then the right's own; a change of a field in neither record is not a row.
        QCOMPARE(column(full, 0), (QStringList{"名称", "数量", "备注", "电话"}));
        // 电话 exists only on the right, so the left cell reads "(空)", the same text as for an empty
        // value. The right cell of 备注 below does so for the opposite reason.
        QCOMPARE(column(full, 1), (QStringList{"李四", "2", "x", "(空)"}));
        QCOMPARE(column(full, 2), (QStringList{"李四", "3", "(空)", "1"}));
        // Only rows whose field is in the change list are coloured: 名称 is equal on both sides and
        // has no background, 数量 went from 2 to 3 and has one.
        QVERIFY(!full->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
        QCOMPARE(full->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xE3, 0xF2, 0xFD));
        closeDialogs();

        // Without changes: only the full table, nothing marked; field names follow the display mode.
        FieldTranslator::setDisplayMode(FieldDisplayMode::chineseOnly);
        // Tapped after the switch of display mode, so the new dialog builds its field names in
        // Chinese: productName becomes 产品名称, and 名称 stays as it is.
        EntryDetailDialog *plain = tap(list, 2);
        QVERIFY(!plain->findChild<QTableView *>("changesTable"));
        QVERIFY(!plain->findChild<QLabel *>("changesHeading"));
        auto *plainFull = plain->findChild<QTableView *>("fullTable");
        QCOMPARE(column(plainFull, 0), (QStringList{"名称", "产品名称"}));
        for (int r = 0; r < plainFull->model()->rowCount(); ++r)
            QVERIFY(!plainFull->model()->index(r, 0).data(Qt::BackgroundRole).isValid());
        closeDialogs();

        EntryDetailDialog *other = tap(list, 3);
        QCOMPARE(labelText(other, "typeBadge"), QStringLiteral("变更"));
        QCOMPARE(EntryDetailDialog::typeColour("moved"), QColor(0x9E, 0x9E, 0x9E));
        // A type other than "modified" gets one record table instead of a comparison. With both
        // sides present it shows the right one, 乙 and not 甲.
        QCOMPARE(column(other->findChild<QTableView *>("recordTable"), 1), QStringList{"乙"});
        closeDialogs();

        EntryDetailDialog *removed = tap(open("sales"), 0);
        // The replacement turns the list into 产品, 数量, the fields of the left record, which is the
        // only one a removed entry has.
        QCOMPARE(column(removed->findChild<QTableView *>("recordTable"), 0), (QStringList{"名称", "数量"}).replaceInStrings("名称", "产品"));
        QCOMPARE(labelText(removed, "entryKey"), QStringLiteral("2024-01-01|尿素"));
        // Esc closes it.
        QTest::keyClick(removed, Qt::Key_Escape);
        // The pointer is still used after the key press, so Esc must hide the dialog without
        // destroying it on the spot.
        QVERIFY(!removed->isVisible());
    }

    void labelsDefaultAndALongKeyIsCut() {
        Json report = goldenReport();
        report.erase("leftLabel");
        // A label that is not a string counts as missing, so the number 5 gives the default "右侧"
        // just as the erased left label gives "左侧".
        report["rightLabel"] = 5;
        // Table 2 is customers and entry 1 is "李四", the row tapped below.
        report["tables"][2]["entries"][1]["key"] = std::string(300, 'k');
        _view->setReport(report);
        EntryDetailDialog *dialog = tap(open("customers"), 1);
        auto *full = dialog->findChild<QTableView *>("fullTable");
        QCOMPARE(full->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("左侧"));
        QCOMPARE(full->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("右侧"));
        const QString key = labelText(dialog, "entryKey");
        // U+2026 is the ellipsis: the 300 letters are cut, not wrapped or left to widen the
        // dialog.
        QVERIFY(key.endsWith(QChar(0x2026)));
        auto *close = dialog->findChild<QToolButton *>("closeButton");
        QVERIFY(close->isVisible());
        QVERIFY(dialog->rect().contains(close->geometry()));
        // At most nine tenths of the window's width and, below, eight tenths of its height: 810 by
        // 640 for 900 by 800, with one pixel allowed for rounding.
        QVERIFY(dialog->width() <= int(_window->width() * 0.9) + 1);
        QVERIFY(dialog->height() <= int(_window->height() * 0.8) + 1);
        close->click();
        QVERIFY(!dialog->isVisible());
    }

    void tenThousandDifferencesOpenWithoutAStall() {
        TestEnvironment env;
        SnackBar::setDurationScaleForTests(100.0);
        StubShell shell;
        // All 10500 records stand on the left and none on the right, so each of them is a
        // difference of type "removed".
        Json many = Json::array();
        for (int i = 0; i < 10500; ++i)
            many.push_back(Json{{"productName", "尿素"}, {"quantity", i + 1}, {"saleDate", "2024-01-01"}});
        const Json left = Json{{"data", Json{{"sales", many}}}};
        const Json right = Json{{"data", Json{{"sales", Json::array()}}}};
        auto files = FakeOpenFileDialog::install();
        // The answers are in the order of the loop below, which picks the left file first and then
        // the right one.
        files->answers = {PickedFile{"left.json", JsonUtils::dumpUtf8(left), std::nullopt},
                        PickedFile{"right.json", JsonUtils::dumpUtf8(right), std::nullopt}};
        auto *screen = new DataCompareScreen();
        shell.navigator->push(screen);
        QTRY_VERIFY(!screen->isLoadingWorkspaces());
        for (const char *side : {"leftSourceCard", "rightSourceCard"}) {
            auto *card = screen->findChild<QWidget *>(side);
            QTest::mouseClick(card->findChild<QPushButton *>("jsonTypeButton"), Qt::LeftButton);
            QTest::mouseClick(card->findChild<QPushButton *>("jsonPickerButton"), Qt::LeftButton);
            // The file is read after the click returns. Waiting for its name keeps the two picks
            // apart and makes sure both are in before the run.
            QTRY_VERIFY(card->findChild<QLabel *>("jsonLabel")->text().endsWith(".json"));
        }
        QTest::mouseClick(screen->findChild<BusyButton *>("runButton"), Qt::LeftButton);
        // The comparison itself may take up to 30 seconds; the stall limit applies only to opening
        // the section afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(screen->report().has_value(), 30000);
        auto *view = screen->findChild<CompareReportView *>("reportView");
        QWidget *sales = nullptr;
        for (QWidget *w : view->findChildren<QWidget *>("tableSection"))
            if (w->property("table").toString() == "sales")
                sales = w;
        QElapsedTimer timer;
        timer.start();
        sales->findChild<QToolButton *>("sectionHeader")->click();
        // One turn of the event loop inside the measured time, so the layout and painting that the
        // click has queued count as well.
        QCoreApplication::processEvents();
        QVERIFY2(timer.elapsed() < kNoStallMs, qPrintable(QString::number(timer.elapsed())));
        auto *list = sales->findChild<QListView *>("entryList");
        QCOMPARE(list->model()->rowCount(), 300);
        // 10500 differences less the 300 listed leave 10200.
        QCOMPARE(labelText(sales, "omittedNotice"), QStringLiteral("仅展示前 300 条差异，另有 10200 条未展示。"));
        // The tiles are rows of the view, not widgets.
        QVERIFY(list->findChildren<QLabel *>().isEmpty());
        SnackBar::setDurationScaleForTests(1.0);
    }
};

QTEST_MAIN(TstCompareReportView)
#include "tst_compare_report_view.moc"
