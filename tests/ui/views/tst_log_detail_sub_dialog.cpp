// The detail of one audit entry as its user reads it: the information rows, the content of
// each operation, the change boxes and the cascade box; the entry of a real deletion as a
// business server or the local file keeps it.
#include "audit_entry_fixture.h"
#include "book_fixtures/current_record.h"
#include "dual_mode_workspace.h"
#include "goods_dialog_driver.h"
#include "repositories/audit_log_repository.h"
#include "repositories/products/product_repository.h"
#include "services/app_style_service.h"
#include "test_support.h"
#include "views/details/log_detail_sub_dialog.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <memory>

namespace {

// Opens the audit-entry detail dialog over a host window and compares its labels, found by object
// name, with the expected texts. Entries are built from JSON laid over a fixture; the last case
// reads its entry from a real deletion, once per storage mode. The `_data` slots supply rows to
// the case of the same name. `init` and `cleanup` run around each row, so every run has its own
// environment and window, and `open` places the dialog over that window.
Json parse(const char *text) { return parseJson(text); }

// Lays the given fields over a fixture entry with a fixed time, which `perOperation` expects in
// the second information row. An entry without operation_type is shown as an update, with the
// title 修改操作详情.
AuditLog logFrom(const Json &fields) { return auditEntry("sale", "2024-03-05 10:00:00", fields); }

// The callers compare the whole list, so a missing, an extra or a reordered label fails a case
// just as a wrong text does.
QStringList texts(QWidget *root, const char *name) { return labelTexts(root, name); }

QStringList infoLabels(QWidget *root) { return texts(root, "infoLabel"); }

} // namespace

// Qt Test finds the cases through the private slots, and a slot ending in `_data` is run as the
// row source of its partner, not as a case.
class TstLogDetailSubDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void perOperation_data();
    void perOperation();
    void changeBoxes();
    void cascadeSection_data();
    void cascadeSection();
    void optionsNameTheStatements();
    void entityTextsNameTheLogsKind();
    void longChangeListScrollsInside();
    void closesWithItsButtonAndOutside();
    // Supplies the rows that the case fetches as `mode`, so the same deletion is checked against
    // each way of keeping the data.
    void cascadeOfARealDeletion_data() { addStorageModes(); }
    void cascadeOfARealDeletion();

private:
    LogDetailSubDialog *open(const AuditLog &log, LogDetailOptions options = {});
    // Declared before `_window`, so that the window is destroyed first even where `cleanup` has
    // not run.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
};

// The environment comes first and the window last, so the style service is already reset when the
// first widget of the case is created.
void TstLogDetailSubDialog::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
    _window = showHostWindow();
}

void TstLogDetailSubDialog::cleanup() {
    _window.reset(); // the dialogs opened over it go with it
    _env.reset();
}

// The caller does not own the returned dialog: it goes with `_window` at the latest, so a pointer
// to it must not be kept beyond the case.
LogDetailSubDialog *TstLogDetailSubDialog::open(const AuditLog &log, LogDetailOptions options) {
    return LogDetailSubDialog::open(log, _window.get(), std::move(options));
}

// One row per operation and per presence of its data. An empty heading or statement means that the
// label must be absent, not that it is there with an empty text.
void TstLogDetailSubDialog::perOperation_data() {
    QTest::addColumn<Json>("fields");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("heading"); // empty: no content section
    QTest::addColumn<QString>("statement");
    const QStringList two = {"操作人", "操作时间"};
    QTest::newRow("create with data") << parse(R"j({"operation_type":"CREATE","new_data":{"a":1}})j") << "创建操作详情" << two
                                      << "创建数据" << "创建了新的记录";
    QTest::newRow("create without data") << parse(R"j({"operation_type":"CREATE"})j") << "创建操作详情" << two << "" << "";
    QTest::newRow("delete with data") << parse(R"j({"operation_type":"DELETE","old_data":{"a":1}})j") << "删除操作详情" << two
                                      << "删除数据" << "删除了该记录";
    QTest::newRow("delete without data") << parse(R"j({"operation_type":"DELETE"})j") << "删除操作详情" << two << "" << "";
    // A cover entry has its heading and statement even without data, unlike a create or delete
    // entry, which then shows the information rows alone.
    QTest::newRow("cover without data") << parse(R"j({"operation_type":"COVER"})j") << "覆盖操作详情" << two << "覆盖操作"
                                        << "通过备份恢复或数据导入操作覆盖";
    QTest::newRow("cover with data") << parse(R"j({"operation_type":"COVER","old_data":{"a":1},"new_data":{"b":2}})j")
                                     << "覆盖操作详情" << two << "覆盖操作" << "通过备份恢复或数据导入操作覆盖";
    // An empty changes object counts as no changes, so no heading is expected. The note carries
    // markup on purpose: the plain-text loop in the case checks that it is not rendered.
    QTest::newRow("update, empty changes, ip and note")
        << parse(R"j({"changes":{},"ip_address":"10.1.2.3","note":"<i>批量</i>"})j") << "修改操作详情"
        << QStringList{"操作人", "操作时间", "IP地址", "备注"} << "" << "";
    // The two optional fields differ when empty: an empty address still gets its row, an empty
    // note gets none.
    QTest::newRow("update, empty ip kept, empty note left out") << parse(R"j({"ip_address":"","note":""})j") << "修改操作详情"
                                                                << QStringList{"操作人", "操作时间", "IP地址"} << "" << "";
    // Changes bring a heading but no statement, because the change boxes take its place;
    // `changeBoxes` checks those.
    QTest::newRow("update with changes") << parse(R"j({"changes":{"amount":{"old":1,"new":2}}})j") << "修改操作详情" << two
                                         << "变更内容" << "";
}

void TstLogDetailSubDialog::perOperation() {
    QFETCH(Json, fields);
    QFETCH(QString, title);
    QFETCH(QStringList, rows);
    QFETCH(QString, heading);
    QFETCH(QString, statement);
    LogDetailSubDialog *dialog = open(logFrom(fields));
    QCOMPARE(texts(dialog, "dialogTitle"), QStringList{title});
    QCOMPARE(infoLabels(dialog), rows);
    // The user name contains bold tags, which have to arrive in the label as characters.
    QCOMPARE(texts(dialog, "infoValue").first(), QStringLiteral("<b>alice</b>"));
    QCOMPARE(texts(dialog, "infoValue").at(1), QStringLiteral("2024-03-05 10:00:00"));
    // The default format of a QLabel guesses rich text from the content, so a label left at the
    // default would render markup from an entry. The loop covers the labels of the whole dialog,
    // not just the values.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    // An empty column becomes an empty list, which matches only when no such label exists; a list
    // holding one empty string would ask for a label without text.
    QCOMPARE(texts(dialog, "contentHeading"), heading.isEmpty() ? QStringList() : QStringList{heading});
    QCOMPARE(texts(dialog, "contentText"), statement.isEmpty() ? QStringList() : QStringList{statement});
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("cascadeSection")));
}

// Four shapes of a change: both values, a null old value, a bare number instead of an old/new
// pair, and a pair without a new value. Each still gets a box.
void TstLogDetailSubDialog::changeBoxes() {
    // Keys in an order that is not alphabetical; the boxes keep it.
    LogDetailSubDialog *dialog = open(logFrom(parse(
        R"j({"changes":{"amount":{"old":100.0,"new":120.5},"note":{"old":null,"new":"x"},"quantity":7,"zeta":{"old":"a"}}})j")));
    QCOMPARE(dialog->findChildren<QWidget *>(QStringLiteral("changeBox")).size(), 4);
    // Known field names are translated; zeta has no translation and is shown as it stands.
    QCOMPARE(texts(dialog, "changeField"), (QStringList{"金额", "备注", "数量", "zeta"}));
    // A null, a missing side and the bare 7 of quantity all come out as a dash, and 100.0 loses
    // its empty decimals. The 7 is therefore shown on neither side.
    QCOMPARE(texts(dialog, "changeOld"), (QStringList{"100", "-", "-", "a"}));
    QCOMPARE(texts(dialog, "changeNew"), (QStringList{"120.5", "x", "-", "-"}));
    for (QLabel *old : dialog->findChildren<QLabel *>(QStringLiteral("changeOld")))
        QVERIFY(old->font().strikeOut());
    for (QLabel *now : dialog->findChildren<QLabel *>(QStringLiteral("changeNew")))
        QVERIFY(!now->font().strikeOut());
}

// The first three rows have nothing to list: no cascade_info, an empty one, and one that is a
// string instead of an object. They must give no box and no failure.
void TstLogDetailSubDialog::cascadeSection_data() {
    QTest::addColumn<Json>("oldData");
    QTest::addColumn<QString>("title"); // empty: no section
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no cascade_info") << parse(R"j({"name":"x"})j") << "" << QStringList();
    QTest::newRow("empty") << parse(R"j({"cascade_info":{}})j") << "" << QStringList();
    QTest::newRow("not a map") << parse(R"j({"cascade_info":"x"})j") << "" << QStringList();
    // Counts of zero get no line: of 2 purchases, 0 sales and 1 return, two lines remain.
    QTest::newRow("cascade delete")
        << parse(R"j({"cascade_info":{"operation":"product_cascade_delete","deleted_purchases":2,"deleted_sales":0,"deleted_returns":1}})j")
        << "级联删除" << QStringList{"删除 2 条采购记录", "删除 1 条退货记录"};
    // The two supplier texts share one line joined by an arrow, followed by the line for the
    // count.
    QTest::newRow("supplier sync, local writer")
        << parse(R"j({"cascade_info":{"operation":"product_supplier_sync","old_supplier":"供应商三 (ID: 3)","new_supplier":"供应商五 (ID: 5)","updated_purchases":4}})j")
        << "供应商同步" << QStringList{"「供应商三 (ID: 3)」→「供应商五 (ID: 5)」", "更新 4 条采购记录"};
    QTest::newRow("employee delete, local writer")
        << parse(R"j({"cascade_info":{"operation":"employee_delete_update_relations","affected_income":0,"affected_remittance":2}})j")
        << "员工删除关联更新" << QStringList{"2 条汇款记录"};
    // Here old_supplier stands alone, so it falls back to the form key: value. Its markup must
    // stay literal.
    QTest::newRow("not synced") << parse(R"j({"cascade_info":{"operation":"product_supplier_no_sync","old_supplier":"<b>甲</b>"}})j")
                                << "供应商变更（未同步）" << QStringList{"old_supplier: <b>甲</b>"};
    // The operation itself is not listed as a detail. With nothing else in the map the box shows
    // the general title and a text saying that there are no details.
    QTest::newRow("only operation") << parse(R"j({"cascade_info":{"operation":"x"}})j") << "级联操作" << QStringList{"无详细信息"};
}

void TstLogDetailSubDialog::cascadeSection() {
    QFETCH(Json, oldData);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    // An update without changes shows the information rows and the cascade box only.
    LogDetailSubDialog *dialog = open(logFrom(Json{{"old_data", oldData}}));
    QVERIFY(texts(dialog, "contentHeading").isEmpty());
    auto *section = dialog->findChild<QWidget *>(QStringLiteral("cascadeSection"));
    // Compares presence both ways: a box that appears for a row without a title fails as much as a
    // missing one.
    QCOMPARE(bool(section), !title.isEmpty());
    // Rows that expect no box end here; the lookups below need a section to search in.
    if (!section)
        return;
    QCOMPARE(texts(section, "cascadeTitle"), QStringList{title});
    QCOMPARE(texts(section, "cascadeLine"), lines);
}

void TstLogDetailSubDialog::optionsNameTheStatements() {
    LogDetailOptions options;
    options.createdText = QStringLiteral("创建了新的客户");
    options.deletedText = QStringLiteral("删除了该客户");
    // An empty new_data object still counts as data, so the statement appears; in `perOperation`
    // an entry without the field shows none.
    LogDetailSubDialog *created = open(logFrom(parse(R"j({"operation_type":"CREATE","new_data":{}})j")), options);
    QCOMPARE(texts(created, "contentText"), QStringList{"创建了新的客户"});
    // Closes the first dialog before the second opens, so the two do not lie over the window
    // together.
    created->reject();
    LogDetailSubDialog *deleted = open(logFrom(parse(R"j({"operation_type":"DELETE","old_data":{}})j")), options);
    QCOMPARE(texts(deleted, "contentText"), QStringList{"删除了该客户"});
}

// Here the statement is derived from the entity type of the log instead of being passed in:
// customer gives 客户, employee 员工 and product 产品, within the same sentence.
void TstLogDetailSubDialog::entityTextsNameTheLogsKind() {
    const QList<std::tuple<const char *, QString, QString>> cases = {
        {R"j({"operation_type":"CREATE","entity_type":"customer","new_data":{"name":"张三"}})j", "创建数据", "创建了新的客户记录"},
        {R"j({"operation_type":"DELETE","entity_type":"employee","old_data":{"name":"李四"}})j", "删除数据", "删除了该员工记录"},
        {R"j({"operation_type":"DELETE","entity_type":"product","old_data":{}})j", "删除数据", "删除了该产品记录"},
    };
    for (const auto &[json, heading, statement] : cases) {
        const AuditLog log = logFrom(parse(json));
        LogDetailSubDialog *dialog = open(log, LogDetailOptions::namingEntity(log.entity_type));
        QCOMPARE(texts(dialog, "contentHeading"), QStringList{heading});
        QCOMPARE(texts(dialog, "contentText"), QStringList{statement});
        dialog->reject();
    }
}

// Sixty boxes are far more than fit, so the dialog has to stop growing and let its content scroll.
void TstLogDetailSubDialog::longChangeListScrollsInside() {
    Json changes = Json::object();
    for (int i = 0; i < 60; ++i)
        changes["field" + std::to_string(i)] = {{"old", i}, {"new", i + 1}};
    LogDetailSubDialog *dialog = open(logFrom(Json{{"changes", changes}}));
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("contentScroll"));
    // The three checks belong together: the area stays within its cap, there is something to
    // scroll to, and the dialog around it stays below 620.
    QVERIFY(scroll->height() <= LogDetailSubDialog::maxContentHeight);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    QVERIFY(dialog->height() < 620);
    // The boxes beyond the visible part exist too, so the list is scrolled and not cut off.
    QCOMPARE(dialog->findChildren<QWidget *>(QStringLiteral("changeBox")).size(), 60);
}

void TstLogDetailSubDialog::closesWithItsButtonAndOutside() {
    // A QPointer turns null when its object is deleted, which lets the case tell a deleted dialog
    // from one that is only hidden.
    QPointer<LogDetailSubDialog> dialog = open(logFrom(Json::object()));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Deletion follows the close only after a while, hence the waiting form; the visibility above
    // is checked at once.
    QTRY_VERIFY(!dialog);
    dialog = open(logFrom(Json::object()));
    // The press goes to the host window near its corner, beside the dialog, and not to the dialog
    // itself.
    QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!dialog->isVisible());
}

// A product deleted through its repository with two purchases and a sale of it: the deletion's
// entry, read back through the audit-log repository as the workspace keeps it, shows what went
// with it. On a server this case follows the suite's server.
void TstLogDetailSubDialog::cascadeOfARealDeletion() {
    QFETCH(StorageMode, mode);
    DualModeWorkspace ws(mode);
    const qint64 id = ws.addProduct(QStringLiteral("尿素"), 10);
    ws.addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"));
    ws.addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"));
    ws.addRecord(QStringLiteral("sales"), QStringLiteral("尿素"));
    // The deletion takes the product as it is currently stored, so it is read back by its id
    // first. Each `await` finishes before the next step, so the log is read only after the
    // deletion is done.
    await(ProductRepository().deleteProduct(await(currentProduct(id)), std::nullopt));
    const QList<AuditLog> logs = await(AuditLogRepository().getLogsByEntity(id, QStringLiteral("product")));
    // Picks the entry by its operation and not by its position, so other entries about the same
    // product do not matter.
    const auto deletion = std::find_if(logs.cbegin(), logs.cend(),
                                       [](const AuditLog &log) { return log.operation_type == OperationType::delete_; });
    // Ends the case before the iterator is dereferenced below; the check on the section does the
    // same for a null pointer.
    QVERIFY(deletion != logs.cend());
    LogDetailSubDialog *dialog = open(*deletion);
    QCOMPARE(texts(dialog, "dialogTitle"), QStringList{"删除操作详情"});
    auto *section = dialog->findChild<QWidget *>(QStringLiteral("cascadeSection"));
    QVERIFY(section);
    QCOMPARE(texts(section, "cascadeTitle"), QStringList{"级联删除"});
    // No return was recorded for the product, so there is no line for returns, only the 2
    // purchases and the 1 sale.
    QCOMPARE(texts(section, "cascadeLine"), (QStringList{"删除 2 条采购记录", "删除 1 条销售记录"}));
}

QTEST_MAIN(TstLogDetailSubDialog)
#include "tst_log_detail_sub_dialog.moc"
