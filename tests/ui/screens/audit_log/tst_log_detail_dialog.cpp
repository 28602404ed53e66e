// The audit-log detail dialog as its user reads it: the sections of each operation, the
// information rows, the tables, and the cascade view's lines and drawing; an entry as a
// business server or the local file keeps it after a real edit.
#include "audit/audit_detail_text.h"
#include "audit_entry_fixture.h"
#include "books/field_translator.h"
#include "dual_mode_workspace.h"
#include "feedback/dialog_waiter.h"
#include "goods_dialog_driver.h"
#include "repositories/audit_log_repository.h"
#include "repositories/parties/customer_repository.h"
#include "screens/audit_log/cascade_info_view.h"
#include "screens/audit_log/log_detail_dialog.h"
#include "services/app_style_service.h"
#include "styling/material_colors.h"
#include "test_support.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace CascadeInfo;

namespace {

Json parse(const char *text) { return parseJson(text); }

// The fixture supplies what a test leaves out: a product entry made at 08:30 in the +08:00 zone,
// which infoRows expects to read as 00:30:00. Without an operation_type in the fields the entry
// counts as an update, and several data rows rely on that.
AuditLog logFrom(const Json &fields) { return auditEntry("product", "2024-05-01T08:30:00+08:00", fields); }

QStringList texts(QWidget *root, const char *name) { return labelTexts(root, name); }

// Reads the display text through the model, not the screen, so rows that are scrolled out of sight
// are included. The table must exist, since a null pointer is not caught here.
QStringList cells(QTableView *table, int column) {
    QStringList out;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        out << table->model()->index(row, column).data().toString();
    return out;
}

// The lines as "style: text", the count lines with their mark.
QStringList described(const QList<Line> &lines) {
    // Indexed by the numeric value of Style, so the names must stand in the order of that enum. A
    // style added there without a name here would read past the end of the array.
    static const char *styles[] = {"lead", "plain", "count", "total", "note", "divider"};
    QStringList out;
    for (const Line &line : lines) {
        QString text = QString::fromLatin1(styles[int(line.style)]);
        // Only count lines carry a mark: Mark::remove gives "count-: ", and every other mark gives
        // "count+: ".
        if (line.style == Style::count)
            text += line.mark == Mark::remove ? QStringLiteral("-") : QStringLiteral("+");
        // A divider has no text to compare, so it appears as the bare word "divider".
        if (line.style != Style::divider)
            text += QStringLiteral(": ") + line.text;
        out << text;
    }
    return out;
}

// The kind is derived from the record itself, the same way cascadeLines derives it for the title,
// so the lines and the title are tested for one and the same kind.
QList<Line> linesOf(const Json &info) { return content(info, AuditDetailText::cascadeKind(info)); }

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data, and runs init and
// cleanup around every data row. Each row therefore gets its own environment and host window.
class TstLogDetailDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sectionsByOperation_data();
    void sectionsByOperation();
    void infoRows_data();
    void infoRows();
    void dataTableFollowsDisplayMode();
    void changesTableTextsAndColours();
    void cascadeLines_data();
    void cascadeLines();
    void cascadeLineColours();
    void cascadeSectionDrawn();
    void cascadeSectionAbsent_data();
    void cascadeSectionAbsent();
    void badInputOpensAndCloses();
    void sizeAndScrolling();
    // Supplies the "mode" column that entryOfARealEdit fetches, so the test runs once for each
    // storage mode added.
    void entryOfARealEdit_data() { addStorageModes(); }
    void entryOfARealEdit();

private:
    // Needs the host window made by init. The dialog is deleted some time after it closes, so a
    // test that goes on past the closing holds the result in a QPointer and not in a plain
    // pointer.
    LogDetailDialog *open(const AuditLog &log) { return LogDetailDialog::open(log, _window.get()); }
    // Declared before the window because members are destroyed in reverse order: the window goes
    // first and the environment outlives it, the same order cleanup keeps.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
};

void TstLogDetailDialog::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
    // The display mode is static state shared by all tests, and the expected field names depend on
    // it, so each run starts from the untranslated names.
    FieldTranslator::setDisplayMode(FieldDisplayMode::original);
    _window = showHostWindow();
}

// Runs even when a failed check has returned early from the test, so a mode set halfway through
// does not reach the next one.
void TstLogDetailDialog::cleanup() {
    FieldTranslator::setDisplayMode(FieldDisplayMode::original);
    _window.reset();
    _env.reset();
}

void TstLogDetailDialog::sectionsByOperation_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("sections");
    // Carries old data, new data and changes together, so what a row shows is decided by its
    // operation alone: "create" lists only the new data although the other two are present.
    const Json both = parse(R"j({"old_data":{"a":1},"new_data":{"a":2},"changes":{"a":{"old":1,"new":2}}})j");
    // Works on a copy of the shared record, so rows do not affect one another. A null name leaves
    // entity_name out altogether, which is not the same as an empty name.
    const auto with = [&](const char *type, const char *name) {
        Json fields = both;
        fields["operation_type"] = type;
        if (name)
            fields["entity_name"] = name;
        return fields;
    };
    QTest::newRow("create") << with("CREATE", nullptr) << "创建" << QStringList{"修改后数据"};
    QTest::newRow("delete") << with("DELETE", nullptr) << "删除" << QStringList{"修改前数据"};
    QTest::newRow("update") << with("UPDATE", nullptr) << "修改" << QStringList{"变更详情", "修改前数据", "修改后数据"};
    // With an empty changes record the title for changes disappears as well, and only the two data
    // sections remain.
    QTest::newRow("update, empty changes")
        << parse(R"j({"old_data":{"a":1},"new_data":{"a":2},"changes":{}})j") << "修改" << QStringList{"修改前数据", "修改后数据"};
    // Old data that is empty and new data that is absent are treated alike: neither gets a
    // section.
    QTest::newRow("update, no data") << parse(R"j({"old_data":{},"changes":{"a":{"old":1,"new":2}}})j") << "修改"
                                     << QStringList{"变更详情"};
    // For COVER the entity name picks the wording, restore or import. The changes in the shared
    // record are not shown for this operation.
    QTest::newRow("cover restore") << with("COVER", "备份恢复") << "覆盖" << QStringList{"恢复前数据", "恢复后数据"};
    QTest::newRow("cover import") << with("COVER", "数据导入") << "覆盖" << QStringList{"导入前数据", "导入后数据"};
    // Without a name the import wording is the fallback.
    QTest::newRow("cover unnamed") << with("COVER", nullptr) << "覆盖" << QStringList{"导入前数据", "导入后数据"};
    // Here cascade_info is the only key of the old data. That is enough for the old-data title to
    // appear, though the table below it leaves the key out and has no rows.
    QTest::newRow("only cascade in old data")
        << parse(R"j({"operation_type":"DELETE","old_data":{"cascade_info":{"operation":"product_cascade_delete"}}})j")
        << "删除" << QStringList{"修改前数据"};
}

void TstLogDetailDialog::sectionsByOperation() {
    QFETCH(Json, fields);
    QFETCH(QString, tag);
    QFETCH(QStringList, sections);
    LogDetailDialog *dialog = open(logFrom(fields));
    QCOMPARE(texts(dialog, "operationTag"), QStringList{tag});
    QCOMPARE(texts(dialog, "entityType"), QStringList{"产品"});
    QCOMPARE(texts(dialog, "sectionTitle"), sections);
    // The table of changes must exist exactly when its title does. The pointer is turned into a
    // bool so that both sides of QCOMPARE have the same type.
    QCOMPARE(bool(dialog->findChild<QTableView *>(QStringLiteral("changesTable"))), sections.contains("变更详情"));
    // Stored text may hold markup such as <b>. With Qt's automatic format a label could render it,
    // so every label has to be set to plain text.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    // currentDataTag returns a C string, and wrapping the literal in a QByteArray compares the
    // characters and not the addresses.
    const bool cascade = QTest::currentDataTag() == QByteArray("only cascade in old data");
    QCOMPARE(bool(dialog->findChild<QWidget *>(QStringLiteral("cascadeSection"))), cascade);
    if (cascade) {
        // The cascade section stands above the old-data title, whose table is empty.
        auto *section = dialog->findChild<QWidget *>(QStringLiteral("cascadeSection"));
        auto *title = dialog->findChildren<QLabel *>(QStringLiteral("sectionTitle")).first();
        // y() is measured from the parent widget, so this comparison means something only while
        // the section and the title are children of the same parent.
        QVERIFY(section->y() < title->y());
        QCOMPARE(dialog->findChild<QTableView *>(QStringLiteral("oldDataTable"))->model()->rowCount(), 0);
    }
}

void TstLogDetailDialog::infoRows_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");
    // The fixture's 08:30 at +08:00, eight hours earlier: 00:30 on the same day.
    const QString time = "2024-05-01 00:30:00";
    // A missing name still gets its row, filled with 未知, whereas a missing id, address, device or
    // note gets no row.
    QTest::newRow("local entry, no name")
        << Json::object() << QStringList{"操作时间", "操作人", "实体名称"} << QStringList{time, "<b>alice</b>", "未知"};
    // Zero and empty are not the same as missing: id 0 shows "0" and an empty address keeps a row
    // with no text, but an empty note drops its row. In the name the minus moves ahead of the
    // sign, from ¥-12.5 to -¥12.5.
    QTest::newRow("id 0, empty ip, empty note, yen rewrite")
        << parse(R"j({"entity_id":0,"entity_name":"客户A (金额: ¥-12.5)","ip_address":"","note":""})j")
        << QStringList{"操作时间", "操作人", "实体名称", "实体ID", "IP地址"}
        << QStringList{time, "<b>alice</b>", "客户A (金额: -¥12.5)", "0", ""};
    // In "¥-.5" no digit follows the minus, so the name stays as it is. The markup in the device
    // and note must come out as literal text.
    QTest::newRow("server entry with all rows")
        << parse(R"j({"entity_id":12,"entity_name":"¥-.5","ip_address":"10.0.0.8","device_info":"<i>Windows</i>","note":"<b>批量</b>"})j")
        << QStringList{"操作时间", "操作人", "实体名称", "实体ID", "IP地址", "设备信息", "备注"}
        << QStringList{time, "<b>alice</b>", "¥-.5", "12", "10.0.0.8", "<i>Windows</i>", "<b>批量</b>"};
}

void TstLogDetailDialog::infoRows() {
    QFETCH(Json, fields);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);
    LogDetailDialog *dialog = open(logFrom(fields));
    QCOMPARE(texts(dialog, "infoLabel"), labels);
    QCOMPARE(texts(dialog, "infoValue"), values);
    // The labels stand in one column of a fixed width.
    for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("infoLabel")))
        QCOMPARE(label->width(), dialog->findChild<QLabel *>(QStringLiteral("infoLabel"))->width());
}

void TstLogDetailDialog::dataTableFollowsDisplayMode() {
    // Picked so that each key tests one rule: import_counts has no translation and keeps its name
    // in every mode, and cascade_info must not become a row. The created_at value has no zone, so
    // its hour stays 08:30 and only the "T" and the milliseconds go.
    const AuditLog log = logFrom(parse(
        R"j({"operation_type":"COVER","entity_name":"数据导入","old_data":{"productName":"尿素","import_counts":{"sales":2},"cascade_info":{"operation":"x"},"saleDate":"2024-05-01"},"new_data":{"created_at":"2024-05-01T08:30:00.123"}})j"));
    for (const auto &[mode, names] :
         {std::pair{FieldDisplayMode::original, QStringList{"productName", "import_counts", "saleDate"}},
          std::pair{FieldDisplayMode::chineseOnly, QStringList{"产品名称", "import_counts", "销售日期"}},
          std::pair{FieldDisplayMode::chineseWithEnglish,
                    QStringList{"产品名称（productName）", "import_counts", "销售日期（saleDate）"}}}) {
        // Set before the dialog opens, because the names are checked on a dialog built under this
        // mode.
        FieldTranslator::setDisplayMode(mode);
        QPointer<LogDetailDialog> dialog = open(log);
        auto *oldTable = dialog->findChild<QTableView *>(QStringLiteral("oldDataTable"));
        QCOMPARE(cells(oldTable, 0), names);
        // A nested record is written out in one cell without quotes: {"sales":2} becomes {sales:
        // 2}.
        QCOMPARE(cells(oldTable, 1), (QStringList{"尿素", "{sales: 2}", "2024-05-01"}));
        QCOMPARE(oldTable->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold(), true);
        auto *newTable = dialog->findChild<QTableView *>(QStringLiteral("newDataTable"));
        QCOMPARE(cells(newTable, 1), QStringList{"2024-05-01 08:30:00"});
        QVERIFY(oldTable->horizontalHeader()->isHidden());
        dialog->reject();
        // Deletion happens later, in the event loop. Waiting for the QPointer to become null keeps
        // this round's dialog from lingering into the next.
        QTRY_VERIFY(!dialog);
    }
}

void TstLogDetailDialog::changesTableTextsAndColours() {
    FieldTranslator::setDisplayMode(FieldDisplayMode::chineseOnly);
    // Five rows for five cases of the last column: a rise, a fall, a zero, a fraction, and a text
    // change without any delta. The colour checks below address them by row number, so their order
    // matters.
    LogDetailDialog *dialog = open(logFrom(parse(
        R"j({"changes":{"stock":{"old":10,"new":15,"delta":5},"price":{"old":10,"new":7,"delta":-3},"amount":{"old":1,"new":1,"delta":0},"quantity":{"old":1.0,"new":3.5,"delta":2.5},"remark":{"old":"a","new":"2024-02-30 10:00:00"}}})j")));
    auto *table = dialog->findChild<QTableView *>(QStringLiteral("changesTable"));
    QVERIFY(table);
    QVERIFY(table->horizontalHeader()->isVisible());
    // Checks the model's own consistency, such as its indexes and counts, and reports a breach as
    // a failure of this test.
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList header;
    for (int c = 0; c < 4; ++c)
        header << table->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(header, (QStringList{"字段", "旧值", "新值", "变化"}));
    // The old quantity is stored as 1.0 and keeps its decimal, while the whole number 1 in the row
    // above shows none.
    QCOMPARE(cells(table, 1), (QStringList{"10", "10", "1", "1.0", "a"}));
    // February 2024 has 29 days, so the 30th runs over by one and is shown as 1 March with the
    // time unchanged.
    QCOMPARE(cells(table, 2), (QStringList{"15", "7", "1", "3.5", "2024-03-01 10:00:00"}));
    // A positive delta gets a plus sign, a negative one keeps its minus, zero has no sign, and a
    // missing delta shows "-".
    QCOMPARE(cells(table, 3), (QStringList{"+5", "-3", "0", "+2.5", "-"}));
    const auto colour = [&](int row, int role) { return table->model()->index(row, 3).data(role).value<QColor>(); };
    QCOMPARE(colour(0, Qt::ForegroundRole), MaterialColors::green.shade(700));
    QCOMPARE(colour(0, Qt::BackgroundRole), MaterialColors::green.shade(50));
    QCOMPARE(colour(1, Qt::ForegroundRole), MaterialColors::red.shade(700));
    QCOMPARE(colour(1, Qt::BackgroundRole), MaterialColors::red.shade(50));
    // Zero takes the red text of a fall but no background. The row without a delta has neither
    // colour, so the view's defaults apply.
    QCOMPARE(colour(2, Qt::ForegroundRole), MaterialColors::red.shade(700));
    QVERIFY(!table->model()->index(2, 3).data(Qt::BackgroundRole).isValid());
    QVERIFY(!table->model()->index(4, 3).data(Qt::ForegroundRole).isValid());
    QVERIFY(!table->model()->index(4, 3).data(Qt::BackgroundRole).isValid());
    // Columns share the width 2 : 2 : 2 : 1, and the table shows every row without scrolling.
    QVERIFY(qAbs(table->columnWidth(0) - 2 * table->columnWidth(3)) <= 2);
    // Row 4 is the last one, so its top plus its height is the bottom of the content, which has to
    // fit inside the viewport.
    QVERIFY(table->viewport()->height() >= table->rowViewportPosition(4) + table->rowHeight(4));
}

void TstLogDetailDialog::cascadeLines_data() {
    QTest::addColumn<Json>("info");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    // The sales count is 0 and gets no line, and this kind does not show its note.
    QTest::newRow("cascade delete")
        << parse(R"j({"operation":"product_cascade_delete","deleted_purchases":2,"deleted_sales":0,"deleted_returns":1,"total_deleted":3,"note":"n"})j")
        << "产品级联删除"
        << QStringList{"lead: 删除产品的同时级联删除了以下记录：", "count-: 采购记录：2 条", "count-: 退货记录：1 条", "total: 共删除 3 条记录"};
    // Unlike the counts of a cascade delete, the single count of a supplier sync is shown even
    // when it is 0.
    QTest::newRow("supplier sync with 0")
        << parse(R"j({"operation":"product_supplier_sync","updated_purchases":0,"old_supplier":"甲 (ID: 3)","new_supplier":"乙 (ID: 5)"})j")
        << "供应商同步更新" << QStringList{"lead: 供应商从「甲 (ID: 3)」改为「乙 (ID: 5)」", "count+: 同步更新的采购记录：0 条"};
    // When old_supplier and new_supplier are missing, the keys ending in _name are used. A missing
    // count reads as 0.
    QTest::newRow("supplier sync, names only, count missing")
        << parse(R"j({"operation":"product_supplier_sync","old_supplier_name":"甲","new_supplier_name":"乙"})j")
        << "供应商同步更新" << QStringList{"lead: 供应商从「甲」改为「乙」", "count+: 同步更新的采购记录：0 条"};
    // Zero skipped purchases selects a different sentence and not "0 条".
    QTest::newRow("no sync, 0 skipped")
        << parse(R"j({"operation":"product_supplier_no_sync","skipped_purchases":0,"old_supplier":"甲","new_supplier":"乙","note":"用户选择不同步"})j")
        << "供应商变更 - 未同步"
        << QStringList{"lead: 供应商从「甲」改为「乙」", "plain: 无关联的采购记录需要同步", "note: 用户选择不同步"};
    // A missing supplier name is written as the word null, and the line stays.
    QTest::newRow("no sync, 4 skipped, no names")
        << parse(R"j({"operation":"product_supplier_no_sync","skipped_purchases":4})j") << "供应商变更 - 未同步"
        << QStringList{"lead: 供应商从「null」改为「null」", "plain: 有 4 条采购记录关联到原供应商，用户选择不同步"};
    // A count below zero is left out just like a zero, so -2 returns give no line. Each nested
    // record adds a divider and its own lead, the sync before the no-sync, and a nested no-sync
    // with 0 skipped says nothing about a number.
    QTest::newRow("name sync, both nested")
        << parse(R"j({"operation":"product_name_sync","old_product_name":"尿素","new_product_name":"复合肥","affected_purchases":1,"affected_sales":0,"affected_returns":-2,"total_affected":1,
              "supplier_sync":{"operation":"product_supplier_sync","updated_purchases":3,"old_supplier":"甲","new_supplier":"乙"},
              "supplier_no_sync":{"operation":"product_supplier_no_sync","skipped_purchases":0,"old_supplier":"丙","new_supplier":"丁","note":"备注"}})j")
        << "产品名称同步更新"
        << QStringList{"lead: 产品名称从「尿素」改为「复合肥」", "plain: 同步更新了以下关联记录：", "count+: 采购记录：1 条",
                       "total: 共更新 1 条记录", "divider", "lead: 同时同步了供应商信息：", "plain: 供应商从「甲」改为「乙」",
                       "count+: 同步更新的采购记录：3 条", "divider", "lead: 供应商变更但未同步采购记录：",
                       "plain: 供应商从「丙」改为「丁」", "note: 备注"};
    // A nested value that is not a record is ignored, divider included. The nested no-sync is
    // recognised by its key alone, as it has no operation of its own.
    QTest::newRow("name sync, nested no-sync with skipped, no names")
        << parse(R"j({"operation":"product_name_sync","supplier_no_sync":{"skipped_purchases":2},"supplier_sync":"x"})j")
        << "产品名称同步更新"
        << QStringList{"lead: 产品名称从「null」改为「null」", "plain: 同步更新了以下关联记录：", "total: 共更新 0 条记录", "divider",
                       "lead: 供应商变更但未同步采购记录：", "plain: 供应商从「null」改为「null」",
                       "plain: 有 2 条采购记录未同步（用户选择不修改）"};
    // The total is read from the record and not added up: the lines show 2 and 1, yet without
    // total_affected the last line says 0.
    QTest::newRow("customer, no total, no note")
        << parse(R"j({"operation":"customer_delete_update_relations","affected_sales":2,"affected_returns":0,"affected_income":1})j")
        << "客户删除 - 关联记录更新"
        << QStringList{"lead: 删除客户后，以下关联记录的客户ID已设为0（未知客户）：", "count+: 销售记录：2 条", "count+: 进账记录：1 条",
                       "total: 共更新 0 条记录"};
    QTest::newRow("supplier with note")
        << parse(R"j({"operation":"supplier_delete_update_relations","affected_purchases":1,"affected_products":2,"affected_remittance":3,"total_affected":6,"note":"已处理"})j")
        << "供应商删除 - 关联记录更新"
        << QStringList{"lead: 删除供应商后，以下关联记录已更新：", "count+: 采购记录（设为未知供应商）：1 条",
                       "count+: 产品记录（设为未分配供应商）：2 条", "count+: 汇款记录（设为未知供应商）：3 条",
                       "total: 共更新 6 条记录", "note: 已处理"};
    // Remittances are found under affected_remittances here and under affected_remittance in the
    // supplier row above, so both spellings have to be read.
    QTest::newRow("employee, remittances under the plural key")
        << parse(R"j({"operation":"employee_delete_update_relations","affected_income":0,"affected_remittances":2,"total_affected":2})j")
        << "员工删除 - 关联记录更新"
        << QStringList{"lead: 删除员工后，以下关联记录的员工ID已设为0（未知员工）：", "count+: 汇款记录：2 条", "total: 共更新 2 条记录"};
    // An unknown kind falls back to listing its keys and values. The operation key itself is left
    // out.
    QTest::newRow("unknown kind") << parse(R"j({"operation":"x","a":1,"b":"c"})j") << "级联操作信息"
                                  << QStringList{"plain: a: 1", "plain: b: c"};
    // The keys keep the order of the record, b before a, and are not sorted.
    QTest::newRow("no operation") << parse(R"j({"b":[1,2],"a":null})j") << "级联操作信息"
                                  << QStringList{"plain: b: [1, 2]", "plain: a: null"};
}

void TstLogDetailDialog::cascadeLines() {
    QFETCH(Json, info);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    QCOMPARE(CascadeInfo::title(AuditDetailText::cascadeKind(info)), title);
    // Compares the complete list, so an extra line, a missing one or a changed order fails as
    // surely as a wrong text.
    QCOMPARE(described(linesOf(info)), lines);
}

void TstLogDetailDialog::cascadeLineColours() {
    const auto colours = [](const char *text) {
        QList<QColor> out;
        for (const Line &line : linesOf(parse(text)))
            out << line.colour;
        return out;
    };
    using MaterialColors::blue;
    using MaterialColors::grey;
    using MaterialColors::orange;
    using MaterialColors::red;
    // One colour for each line in order: lead, count, total. Deletions are drawn in the red
    // family, with the darker shade on the total.
    QCOMPARE(colours(R"j({"operation":"product_cascade_delete","deleted_sales":1,"total_deleted":1})j"),
             (QList<QColor>{grey.shade(800), red.primary(), red.shade(700)}));
    QCOMPARE(colours(R"j({"operation":"product_name_sync","affected_sales":1})j"),
             (QList<QColor>{grey.shade(800), grey.shade(600), blue.primary(), blue.shade(700)}));
    // With no counts in the record the total still follows the lead, and it has the orange of the
    // kinds that update relations.
    QCOMPARE(colours(R"j({"operation":"customer_delete_update_relations","note":"n"})j"),
             (QList<QColor>{grey.shade(800), orange.shade(700), grey.shade(500)}));
    // The item holds the bare number. The unit 条 belongs to the drawn value, as
    // cascadeSectionDrawn checks with "2 条".
    QCOMPARE(affectedItem("采购记录", Json(2), true).count, QStringLiteral("2"));
}

void TstLogDetailDialog::cascadeSectionDrawn() {
    LogDetailDialog *dialog = open(logFrom(parse(
        R"j({"operation_type":"UPDATE","old_data":{"cascade_info":{"operation":"product_name_sync","old_product_name":"<b>尿素</b>","new_product_name":"复合肥","affected_purchases":2,"total_affected":2,
            "supplier_no_sync":{"skipped_purchases":1,"note":"用户选择不修改"}}}})j")));
    auto *section = dialog->findChild<QWidget *>(QStringLiteral("cascadeSection"));
    QVERIFY(section);
    QCOMPARE(texts(section, "cascadeTitle"), QStringList{"产品名称同步更新"});
    // Count lines and dividers are drawn as widgets with other object names, so they are missing
    // from this list although they stand between these lines on screen.
    QCOMPARE(texts(section, "cascadeLine"),
             (QStringList{"产品名称从「<b>尿素</b>」改为「复合肥」", "同步更新了以下关联记录：", "共更新 2 条记录",
                          "供应商变更但未同步采购记录：", "供应商从「null」改为「null」", "有 1 条采购记录未同步（用户选择不修改）",
                          "用户选择不修改"}));
    QCOMPARE(texts(section, "countLabel"), QStringList{"采购记录："});
    QCOMPARE(texts(section, "countValue"), QStringList{"2 条"});
    QVERIFY(section->findChild<QLabel *>(QStringLiteral("countValue"))->styleSheet().contains("font-weight: 700"));
    QCOMPARE(section->findChildren<QFrame *>(QStringLiteral("divider")).size(), 1);
    const QList<QLabel *> lines = section->findChildren<QLabel *>(QStringLiteral("cascadeLine"));
    // The labels come in the order in which they were added: the nested note is last, and the
    // total is at index 2 because the count before it is not a cascadeLine.
    QVERIFY(lines.last()->styleSheet().contains("italic"));
    QVERIFY(lines.at(2)->styleSheet().contains("font-weight: 700"));
    for (QLabel *label : section->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

// Three ways of having no cascade record. An empty one counts as none, so it must not leave a
// section with only a title.
void TstLogDetailDialog::cascadeSectionAbsent_data() {
    QTest::addColumn<Json>("fields");
    QTest::newRow("no old data") << parse(R"j({"operation_type":"DELETE"})j");
    QTest::newRow("no cascade_info") << parse(R"j({"operation_type":"DELETE","old_data":{"a":1}})j");
    QTest::newRow("empty record") << parse(R"j({"operation_type":"DELETE","old_data":{"cascade_info":{}}})j");
}

void TstLogDetailDialog::cascadeSectionAbsent() {
    QFETCH(Json, fields);
    LogDetailDialog *dialog = open(logFrom(fields));
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("cascadeSection")));
    QVERIFY(texts(dialog, "cascadeTitle").isEmpty());
}

void TstLogDetailDialog::badInputOpensAndCloses() {
    // Odd shapes: counts as texts, a nested record that is a list, changes that are no records,
    // data values of every kind; the dialog opens, shows what it can and closes.
    const AuditLog log = logFrom(parse(
        R"j({"operation_type":"UPDATE","old_data":{"cascade_info":{"operation":"product_cascade_delete","deleted_purchases":"2","total_deleted":null},"v":[{"a":{}}]},
            "new_data":{"x":null,"y":false,"time":"备注-说明: 这不是一个时间文本哦哦哦"},"changes":{"a":5,"b":{"delta":"x"}}})j"));
    QPointer<LogDetailDialog> dialog = open(log);
    // A count stored as the text "2" is not taken as a number, so the purchases get no line. A
    // null total reads as 0.
    QCOMPARE(texts(dialog, "cascadeLine"), (QStringList{"删除产品的同时级联删除了以下记录：", "共删除 0 条记录"}));
    auto *newTable = dialog->findChild<QTableView *>(QStringLiteral("newDataTable"));
    // The long text holds a dash and a colon as a time would, and must still come through
    // unchanged.
    QCOMPARE(cells(newTable, 1), (QStringList{"null", "false", "备注-说明: 这不是一个时间文本哦哦哦"}));
    auto *changes = dialog->findChild<QTableView *>(QStringLiteral("changesTable"));
    // A change that is the bare number 5 has no delta and shows "-". A delta that is a text is
    // shown as it stands.
    QCOMPARE(cells(changes, 3), (QStringList{"-", "x"}));
    // The close button ends it, and DialogWaiter sees it finish.
    bool finished = false;
    // The coroutine starts at once and runs to its co_await, so it is already waiting when the
    // click comes. It takes its values as parameters and not as captures, because the lambda
    // object is gone after this statement while the coroutine lives on. The flag must outlive it,
    // which the wait below ensures.
    [](LogDetailDialog *d, bool &done) -> QCoro::Task<> {
        co_await DialogWaiter::finished(d);
        done = true;
    }(dialog, finished);
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(finished);
    QTRY_VERIFY(!dialog);
    // A press outside closes it too.
    dialog = open(log);
    QVERIFY(dialog->dismissOnOutsidePress());
    // A point near the corner of the host window, away from the dialog, so the press lands outside
    // it.
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    // The dialog is hidden as soon as the press is handled, while its deletion follows later in
    // the event loop.
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY(!dialog);
}

void TstLogDetailDialog::sizeAndScrolling() {
    Json data = Json::object();
    for (int i = 0; i < 80; ++i)
        data["field" + std::to_string(i)] = i;
    // Eighty rows are more than the 800 pixels allowed below can show, which forces the content to
    // scroll.
    LogDetailDialog *dialog = open(logFrom(Json{{"operation_type", "CREATE"}, {"new_data", data}}));
    QCOMPARE(dialog->width(), 900);
    QVERIFY(dialog->height() <= 800);
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("contentScroll"));
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    auto *header = dialog->findChild<QWidget *>(QStringLiteral("detailHeader"));
    // The header must be outside the scroll area, or it would move away with the rows.
    QVERIFY(!scroll->isAncestorOf(header));
    QCOMPARE(dialog->findChild<QTableView *>(QStringLiteral("newDataTable"))->model()->rowCount(), 80);
    // A small entry takes only the height it needs.
    dialog->reject();
    LogDetailDialog *small = open(logFrom(Json{{"operation_type", "CREATE"}, {"new_data", {{"a", 1}}}}));
    QVERIFY(small->height() < 500);
}

// A customer made and renamed through its repository: the update's entry, read back through the
// audit-log repository as the workspace keeps it, shows its change. On a server this case
// follows the suite's server.
void TstLogDetailDialog::entryOfARealEdit() {
    QFETCH(StorageMode, mode);
    // Declared before the repository and the entries, so it is destroyed after them.
    DualModeWorkspace ws(mode);
    CustomerRepository customers;
    const Customer made = await(customers.createCustomer({QStringLiteral("张三"), QStringLiteral("老客户")}));
    // Only the name differs. The note is passed again unchanged, so that the last check can prove
    // an untouched field is not listed as a change.
    await(customers.updateCustomer(made, {QStringLiteral("张三丰"), QStringLiteral("老客户")}));
    const QList<AuditLog> logs = await(AuditLogRepository().getLogsByEntity(made.id, QStringLiteral("customer")));
    // The customer's log may also hold the entry of its creation, so the update is found by its
    // type and not by its position.
    const auto update = std::find_if(logs.cbegin(), logs.cend(),
                                     [](const AuditLog &log) { return log.operation_type == OperationType::update; });
    // Must come before the iterator is used, since without an update it points past the end.
    QVERIFY(update != logs.cend());
    LogDetailDialog *dialog = open(*update);
    QCOMPARE(texts(dialog, "operationTag"), QStringList{"修改"});
    QCOMPARE(texts(dialog, "entityType"), QStringList{"客户"});
    QVERIFY(texts(dialog, "sectionTitle").contains(QStringLiteral("变更详情")));
    auto *changes = dialog->findChild<QTableView *>(QStringLiteral("changesTable"));
    QVERIFY(changes);
    // init has set the original display mode, so the field appears under its stored key "name" and
    // not in translation.
    const int row = int(cells(changes, 0).indexOf(QStringLiteral("name")));
    // On failure the message lists the fields that the table did show.
    QVERIFY2(row >= 0, qPrintable(cells(changes, 0).join(QLatin1Char(','))));
    QCOMPARE(changes->model()->index(row, 1).data().toString(), QStringLiteral("张三"));
    QCOMPARE(changes->model()->index(row, 2).data().toString(), QStringLiteral("张三丰"));
    QVERIFY(!cells(changes, 0).contains(QStringLiteral("note")));
    dialog->reject();
}

// Builds the main function with an application object for the widgets. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstLogDetailDialog)
#include "tst_log_detail_dialog.moc"
