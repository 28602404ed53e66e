// The product dialog filled in as its user does: the stock check over a table of texts, the
// name's trimming and length, the prefill of an edit (the stock's decimal point, a supplier
// that was deleted), the choice of a supplier and the order of the result's keys; opened by the
// product list, adding and editing a product on a business server.
#include "dual_mode_workspace.h"
#include "goods_dialog_driver.h"
#include "list_screen_fixture.h"
#include "screen_dialogs.h"
#include "screens/products/product_dialog.h"
#include "screens/products/product_screen.h"
#include "services/app_style_service.h"
#include "test_support.h"
#include "type_text.h"
#include "views/parties/positioned_list_view.h"
#include "views/parties/product_card_delegate.h"
#include "views/parties/product_list_model.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/fields/validated_line_field.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

QList<Supplier> suppliers() { return fixtureSuppliers(); } // 3 绿丰农资, 4 丰收化肥

// Builds the product an edit starts from, with no checks, so a test can hand the dialog a negative
// stock or a supplier that is not in the list. The id 21 comes back in resultKeysAndCancel, and
// ProductUnit::bag is the "袋" that editPrefill expects.
Product product(double stock, std::optional<qint64> supplierId, std::optional<QString> description = std::nullopt) {
    Product p;
    p.id = 21;
    p.userId = 1;
    p.name = QStringLiteral("尿素");
    p.stock = stock;
    p.unit = ProductUnit::bag;
    p.supplierId = supplierId;
    p.description = std::move(description);
    p.version = 4;
    return p;
}

// Returns the keys in the order the object iterates them. The comparisons are order-sensitive:
// "name" before "description" is not alphabetical, so they hold only while Json keeps insertion
// order.
QStringList keysOf(const Json &map) {
    QStringList keys;
    for (const auto &[key, _] : map.items())
        keys << QString::fromStdString(key);
    return keys;
}

// setCurrentIndex alone does not emit activated, which Qt reserves for a user's choice. The signal
// is emitted by hand so that code listening for a real choice, such as the hiding of the
// deleted-supplier warning, runs too.
void choose(QComboBox *box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace

class TstProductDialog : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well as each test, so the style service and the host window are
    // fresh for every dialog.
    void init() {
        AppStyleService::resetForTests();
        _window = showHostWindow();
    }
    void cleanup() { _window.reset(); }

    void stockCheck_data();
    void stockCheck();
    void nameAndDescription();
    void editPrefill_data();
    void editPrefill();
    void missingSupplier();
    void resultKeysAndCancel();
    void heldStockCarriedOnADescriptionOnlyEdit_data();
    void heldStockCarriedOnADescriptionOnlyEdit();
    void savedThroughItsList_data() { addStorageModes(); }
    void savedThroughItsList();

private:
    // Shows the dialog without waiting for its end, so a test can fill it in and read it directly.
    // WA_DeleteOnClose makes the dialog free itself once closed: callers hold a plain pointer,
    // must not delete it, and must not use it after the closing reject().
    ProductDialog *open(std::optional<Product> edited = std::nullopt) {
        auto *dialog = new ProductDialog(_window.get(), std::move(edited), suppliers());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->showOverWindow();
        return dialog;
    }
    std::unique_ptr<QWidget> _window;
};

// Each row pairs a typed text with the exact error it must give.
void TstProductDialog::stockCheck_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::newRow("empty") << "" << "请输入库存";
    QTest::newRow("blanks") << "   " << "请输入库存";
    QTest::newRow("letters") << "abc" << "请输入有效数字";
    QTest::newRow("negative") << "-1" << "库存不能为负数";
    QTest::newRow("zero") << "0" << "";
    // The blanks around the number are trimmed before it is read, so " 2.5 " is accepted as 2.5.
    QTest::newRow("decimal") << " 2.5 " << "";
    QTest::newRow("nan") << "nan" << "请输入有效数字";
    QTest::newRow("inf") << "inf" << "请输入有效数字";
    QTest::newRow("infinity") << "infinity" << "请输入有效数字";
    // Beyond the range of a double (about 1.8e308), so there is no finite value to store.
    QTest::newRow("too large") << "1e400" << "请输入有效数字";
    QTest::newRow("group separator") << "1,000" << "请输入有效数字";
    // A stock the books would store as another number is refused; the bound itself is kept.
    QTest::newRow("at the largest number") << "1000000000000" << "";
    // This text also has 23 significant digits, yet the bound's message is expected: the size is
    // judged before the digit count.
    QTest::newRow("past the largest number") << "99999999999999999999999" << "数值不能超过1000000000000";
    // The leading zero does not count: 1234567890123456 is 16 digits, one more than allowed, while
    // the bound 1000000000000 has 13 and passes.
    QTest::newRow("16 significant digits") << "0.1234567890123456" << "有效数字不能超过15位";
}

// Presses the real save button with a valid name in place, so the stock is the one field that can
// hold the save back.
void TstProductDialog::stockCheck() {
    QFETCH(QString, typed);
    QFETCH(QString, message);
    ProductDialog *dialog = open();
    dialog->nameField()->setText(QStringLiteral("尿素"));
    dialog->stockField()->setText(typed);
    QTest::mouseClick(dialog->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
    if (message.isEmpty()) {
        QVERIFY(dialog->result());
        // The expected number is computed from the typed text itself, trimmed, so the accepted
        // rows need no column of their own.
        QCOMPARE((*dialog->result())["stock"].get<double>(), typed.trimmed().toDouble());
        return;
    }
    // A refusal leaves no result and keeps the dialog open with the text as typed, blanks
    // included: the row "   " must still read as three blanks, not as an empty field.
    QVERIFY(!dialog->result());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->stockField()->errorText(), message);
    QCOMPARE(dialog->stockField()->text(), typed);
    dialog->reject();
}

// Calls save() directly: it returns the result, or nothing when a check refuses. The stock is made
// valid first so that the name alone decides.
void TstProductDialog::nameAndDescription() {
    ProductDialog *dialog = open();
    QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("添加产品"));
    dialog->stockField()->setText(QStringLiteral("1"));
    dialog->nameField()->setText(QStringLiteral("   "));
    QVERIFY(!dialog->save());
    QCOMPARE(dialog->nameField()->errorText(), QStringLiteral("请输入产品名称"));
    // At most 15 ideographs: the formatter cuts what is typed beyond them.
    dialog->nameField()->setText(QString());
    // Typed rather than set, because the cut under test acts on input. The field was emptied just
    // before, otherwise the three blanks would take up part of the length: 16 characters go in and
    // 15 stay.
    typeText(dialog->nameField()->lineEdit(), QString(16, QChar(u'肥')));
    QCOMPARE(dialog->nameField()->text(), QString(15, QChar(u'肥')));
    dialog->nameField()->setText(QStringLiteral(" 化肥 "));
    const std::optional<Json> result = dialog->save();
    QVERIFY(result);
    QCOMPARE(JsonUtils::optString(*result, {"name"}).value_or(QString()), QStringLiteral("化肥"));
    QCOMPARE(JsonUtils::optString(*result, {"description"}).value_or(QStringLiteral("<none>")), QString());
    // No unit was chosen, so this is the one a new product starts with.
    QCOMPARE(JsonUtils::optString(*result, {"unit"}).value_or(QString()), QStringLiteral("斤"));
    QVERIFY((*result)["supplierId"].is_null());
    dialog->reject();
}

// A whole stock keeps one decimal when shown: 12 reads "12.0", and zero reads "0.0" rather than an
// empty field.
void TstProductDialog::editPrefill_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("shown");
    QTest::newRow("whole") << 12.0 << "12.0";
    QTest::newRow("half") << 2.5 << "2.5";
    QTest::newRow("zero") << 0.0 << "0.0";
}

void TstProductDialog::editPrefill() {
    QFETCH(double, stock);
    QFETCH(QString, shown);
    ProductDialog *dialog = open(product(stock, 4, QStringLiteral("高氮")));
    QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("编辑产品"));
    QCOMPARE(dialog->stockField()->text(), shown);
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("尿素"));
    QCOMPARE(dialog->descriptionField()->text(), QStringLiteral("高氮"));
    QCOMPARE(dialog->unitBox()->currentText(), QStringLiteral("袋"));
    // Only the id 4 was given to the dialog; the name comes from looking it up in the supplier
    // list.
    QCOMPARE(dialog->supplierBox()->currentText(), QStringLiteral("丰收化肥"));
    QVERIFY(!dialog->deletedSupplierWarning()->isVisible());
    dialog->reject();
}

// The product points to supplier 7, which the list (ids 3 and 4) does not hold. The dialog must
// say so and select nothing, rather than quietly fall on the first entry.
void TstProductDialog::missingSupplier() {
    ProductDialog *dialog = open(product(5, 7));
    QCOMPARE(dialog->deletedSupplierWarning()->text(), QStringLiteral("原供应商(ID: 7)已被删除，请重新选择供应商"));
    QVERIFY(dialog->deletedSupplierWarning()->isVisible());
    // With no current index a combo box shows its placeholder text, which is why the next check
    // reads the placeholder and not currentText().
    QCOMPARE(dialog->supplierBox()->currentIndex(), -1);
    QCOMPARE(dialog->supplierBox()->placeholderText(), QStringLiteral("未分配供应商"));
    // Saved unchanged: no supplier.
    std::optional<Json> result = dialog->save();
    QVERIFY(result && (*result)["supplierId"].is_null());
    // Any choice answers the warning; a supplier comes back as an integer id.
    choose(dialog->supplierBox(), 0);
    QVERIFY(!dialog->deletedSupplierWarning()->isVisible());
    // Found by its text, so the test does not depend on where the supplier stands in the box.
    choose(dialog->supplierBox(), dialog->supplierBox()->findText(QStringLiteral("绿丰农资")));
    result = dialog->save();
    // The type is checked before the value because get<qint64>() would also convert 3.0 to 3 and
    // hide a result that carries a floating-point id.
    QVERIFY(result && (*result)["supplierId"].is_number_integer());
    QCOMPARE((*result)["supplierId"].get<qint64>(), 3);
    dialog->reject();
}

void TstProductDialog::resultKeysAndCancel() {
    ProductDialog *adding = open();
    adding->nameField()->setText(QStringLiteral("尿素"));
    adding->stockField()->setText(QStringLiteral("5"));
    QCOMPARE(keysOf(*adding->save()), (QStringList{"name", "description", "stock", "unit", "supplierId"}));
    adding->reject();

    ProductDialog *editing = open(product(5, std::nullopt));
    const std::optional<Json> result = editing->save();
    // An edit gives the same five keys in the same order with the id appended; an add has no "id"
    // key at all.
    QCOMPARE(keysOf(*result), (QStringList{"name", "description", "stock", "unit", "supplierId", "id"}));
    QCOMPARE((*result)["id"].get<qint64>(), 21);
    QVERIFY((*result)["supplierId"].is_null());
    editing->reject();

    // "取消" and a press outside give nothing.
    std::optional<Json> cancelled = Json::object();
    QPointer<QWidget> context = _window.get();
    // The task is kept and awaited after the click: awaiting it here would wait for a dialog that
    // nobody has cancelled yet.
    auto task = ProductDialog::showAndWait(context, std::nullopt, suppliers());
    ProductDialog *shown = nullptr;
    // The assignment sits inside the condition, so each retry looks for the dialog again until it
    // is on screen.
    QTRY_VERIFY((shown = shownTopLevel<ProductDialog>()) != nullptr);
    QTest::mouseClick(shown->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    cancelled = await(std::move(task));
    QVERIFY(!cancelled);
}

// The dialog the product list opens, typed into and saved, adds a product and then edits its
// stock and description through the list's repository, with the ids the server hands out: this
// case follows the suite's server.
void TstProductDialog::heldStockCarriedOnADescriptionOnlyEdit_data() {
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server's residue") << 5.55e-17 << "0.0";
    QTest::newRow("15 digits held as 17") << 999999999999.99 << "999999999999.99";
    // The field shows "0.3", which reads back as a different double, so a save that took the stock
    // from the text would change it. Typed in full, the held number would have too many digits for
    // the stock check.
    QTest::newRow("17-digit sum") << 0.30000000000000004 << "0.3";
    QTest::newRow("another client's negative") << -3.0 << "-3.0";
    QTest::newRow("-0") << -0.0 << "0.0";
}

// A stock another writer left shows as the lists show it, and a description-only save hands it
// back bit for bit, never refused in the name of a field the user did not touch; typed, the
// same field follows its check as before.
void TstProductDialog::heldStockCarriedOnADescriptionOnlyEdit() {
    QFETCH(double, stock);
    ProductDialog *dialog = open(product(stock, 3));
    // QTEST compares with this row's "shown" column, which is why that column is not fetched
    // above.
    QTEST(dialog->stockField()->text(), "shown");
    dialog->descriptionField()->setText(QStringLiteral("高氮"));
    const std::optional<Json> result = dialog->save();
    QCOMPARE(dialog->stockField()->errorText(), QString());
    QVERIFY2(result, "the description-only save was refused");
    // A plain == takes -0.0 and 0.0 for equal, so the comparison goes through a helper; on failure
    // the number in the result is printed.
    QVERIFY2(sameHeldFigure((*result)["stock"], stock), (*result)["stock"].dump().c_str());
    QCOMPARE((*result)["description"], Json("高氮"));
    QCOMPARE((*result)["name"], Json("尿素"));
    QCOMPARE((*result)["supplierId"], Json(3));

    // Once its text is changed the field is checked again, even in the row that holds -3.0: the
    // same number passes when held and is refused when typed.
    dialog->stockField()->setText(QStringLiteral("-3"));
    QVERIFY(!dialog->save());
    QCOMPARE(dialog->stockField()->errorText(), QStringLiteral("库存不能为负数"));
    dialog->reject();
}

void TstProductDialog::savedThroughItsList() {
    QFETCH(StorageMode, mode);
    DualModeWorkspace ws(mode);
    // Added before the screen loads, so that the supplier is there for the add dialog to offer.
    const qint64 lvfeng = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    ListScreenFixture<ProductScreen> list;
    list.init();
    ProductScreen *screen = list.show(new ProductScreen());
    list.waitLoaded(screen);

    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("addButton")), Qt::LeftButton);
    ProductDialog *added = waitForTopLevel<ProductDialog>();
    QVERIFY(added);
    typeText(added->nameField()->lineEdit(), QStringLiteral("尿素"));
    typeText(added->stockField()->lineEdit(), QStringLiteral("12.5"));
    choose(added->supplierBox(), added->supplierBox()->findText(QStringLiteral("绿丰农资")));
    QTest::mouseClick(added->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(snackText(list.window.get()), QStringLiteral("产品添加成功"));
    // Waits for load 2 here and load 3 after the edit: a save is followed by a reload, and
    // products() is read only after it.
    list.waitLoaded(screen, 2);
    QCOMPARE(screen->products().size(), 1);
    const qint64 id = screen->products().first().id;
    Json stored = ws.record(QStringLiteral("products"), id);
    QCOMPARE(stored["name"], Json("尿素"));
    QCOMPARE(stored["stock"].get<double>(), 12.5);
    QCOMPARE(stored["supplierId"].get<qint64>(), lvfeng);

    // The edit dialog opens on the product as the workspace keeps it.
    PositionedListView *view = screen->listView();
    const QModelIndex row = screen->model()->index(0);
    view->scrollTo(row);
    // The row's buttons belong to the delegate, not to child widgets, so the click goes to the
    // viewport at the rectangle the delegate reports. The row is scrolled into view first, as the
    // rectangle depends on its position.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      screen->delegate()->buttonRectIn(view, row, QStringLiteral("edit")).center());
    ProductDialog *edited = waitForTopLevel<ProductDialog>();
    QVERIFY(edited);
    QCOMPARE(edited->stockField()->text(), QStringLiteral("12.5"));
    QCOMPARE(edited->supplierBox()->currentText(), QStringLiteral("绿丰农资"));
    // The field already holds "12.5"; selecting it makes the typed "20" replace that text instead
    // of adding to it.
    edited->stockField()->lineEdit()->selectAll();
    typeText(edited->stockField()->lineEdit(), QStringLiteral("20"));
    typeText(edited->descriptionField()->editor(), QStringLiteral("高氮"));
    QTest::mouseClick(edited->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(snackText(list.window.get()), QStringLiteral("产品已更新"));
    list.waitLoaded(screen, 3);
    stored = ws.record(QStringLiteral("products"), id);
    QCOMPARE(stored["stock"].get<double>(), 20.0);
    QCOMPARE(stored["description"], Json("高氮"));
    QCOMPARE(screen->products().first().stock, 20.0);
    // Nothing is left for the callback to do: the workspace is a local object here, declared
    // before the fixture and so destroyed after it.
    list.cleanup([] {});
}

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included here
// at the end.
QTEST_MAIN(TstProductDialog)
#include "tst_product_dialog.moc"
