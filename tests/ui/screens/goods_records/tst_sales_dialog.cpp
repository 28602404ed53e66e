// The sale dialog driven as its user drives it: adding and editing, the supplier filter and
// the product picker, the checks on "保存", the calculator, the date picker and the result, and
// a save run by the dialog, which stays open with what was typed until the save went through;
// the dialog opened by the sales list, adding and editing a sale on a business server.
#include "goods_dialog_driver.h"
#include "record_list_driver.h"
#include "screens/goods_records/sales_dialog.h"
#include "services/app_style_service.h"
#include "styling/app_theme_applier.h"
#include "tab_walk.h"
#include "test_support.h"
#include "type_text.h"

#include <QtTest>

#include <QCoroSignal>

#include <memory>

namespace {

// The clock open() hands to the dialog, so "today" is 2024-06-15 in whatever year the suite runs.
// The sale built below is dated 2024-03-05, a different day, so a test can tell a stored date from
// today's date standing in for it.
const QDateTime kNow(QDate(2024, 6, 15), QTime(9, 30));
// A name that holds markup. Shown as rich text it would lose its tags and turn bold, so
// comparisons with this constant also prove that names are shown literally.
const QString kUrea = QStringLiteral("<b>尿素</b>");

// The tests lean on this mix. Supplier 3 has one product, supplier 4 has two with different units,
// and 复合肥 has no supplier and a fractional stock. Each call builds a new list, so a test can
// change a stock by index (list[2] is 磷肥) without touching the others.
QList<Product> products() {
    return {product(1, kUrea, 12, ProductUnit::bag, 3), product(2, QStringLiteral("复合肥"), 12.5, ProductUnit::jin),
            product(3, QStringLiteral("磷肥"), 5, ProductUnit::bag, 4), product(4, QStringLiteral("钾肥"), 5, ProductUnit::bottle, 4)};
}

// Builds the stored sale that opens the dialog for editing. The customer defaults to 5, whom the
// fixture lists as 张三. Passing std::nullopt gives a sale without a customer, and 0 or an unlisted
// id gives one whose customer is gone. A sale has no unit price of its own here: the dialog works
// it out from total and quantity.
Sale sale(const QString &productName, double quantity, std::optional<double> total,
          std::optional<qint64> customerId = 5) {
    Sale s;
    s.id = 40;
    s.productName = productName;
    s.quantity = quantity;
    s.totalSalePrice = total;
    s.customerId = customerId;
    s.saleDate = QStringLiteral("2024-03-05");
    return s;
}

// The answer of a save the test gives when it chooses.
class SaveAnswer : public QObject {
    Q_OBJECT
signals:
    // The bool becomes the value of the co_await in the save coroutine. An emission before the
    // coroutine waits for it would be lost, so a test must press "保存" first and emit afterwards.
    void given(bool saved);
};

} // namespace

// Most cases build the dialog directly through open(), which gives a fixed clock and access to
// result(). The cases about cancelling and saving go through showSalesDialog() instead, because
// what they check is the awaited answer. The last two start from the sales list and follow the
// sale into storage and back.
class TstSalesDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around every test function, and once per row for the
    // data-driven ones, so each row gets a new environment and window.
    void init();
    void cleanup();

    void addingStartsEmpty();
    void editingPrefillsAndFreesItsOwnStock();
    void prefillKeepsTheStoredTotal();
    void prefillWithoutQuantityKeepsTheTotal();
    void stockComparedAsQuantitiesAreWritten();
    void supplierFilterAndProductPicker();
    void calculator();
    void warningsAboutWhatIsGone_data();
    void warningsAboutWhatIsGone();
    void namesShowAsWritten();
    void badInputKeepsTheDialogOpen_data();
    void badInputKeepsTheDialogOpen();
    void resultHasTheSixKeysInOrder();
    void noteIsLimitedByVisualLength();
    void cancelEscapeAndOutsidePressGiveNothing_data();
    void cancelEscapeAndOutsidePressGiveNothing();
    void saveRunsWhileTheDialogStaysOpen();
    void datePicker();
    void storedDateReadAsItsDay_data();
    void storedDateReadAsItsDay();
    void heldFiguresAndDatesCarriedOnANoteOnlyEdit_data();
    void heldFiguresAndDatesCarriedOnANoteOnlyEdit();
    void changedFiguresAndDatesFollowTheTypedRule();
    void tabOrder();
    // Qt Test matches rows to a case by name: savedThroughItsList_data() is called before
    // savedThroughItsList(), however far apart the two are declared. The storage modes arrive as
    // rows, so the body runs once per mode.
    void savedThroughItsList_data() { addStorageModes(); }
    void heldRecordKeptByANoteOnlyEditThroughItsList_data() { addStorageModes(); }
    void heldRecordKeptByANoteOnlyEditThroughItsList();
    void savedThroughItsList();

private:
    SalesDialog *open(std::optional<Sale> edited = std::nullopt, QList<Product> list = products());

    // Declared before _window on purpose of lifetime: members are destroyed in reverse order, so
    // the window goes before the environment it was shown in. cleanup() keeps the same order by
    // dropping the window alone.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
};

// The style service is a singleton that outlives a single test, so it is reset before the window
// is shown. Otherwise a style set by one case would carry over into the next.
void TstSalesDialog::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
    _window = showHostWindow();
}

void TstSalesDialog::cleanup() { _window.reset(); }

// Without a sale the dialog adds, with one it edits. The sale and the product list are moved in,
// so a test that wants a special stock or date must set it before calling this.
SalesDialog *TstSalesDialog::open(std::optional<Sale> edited, QList<Product> list) {
    auto *dialog = new SalesDialog(_window.get(), std::move(list), fixtureCustomers(), fixtureSuppliers(), std::move(edited),
                                   clockAt(kNow));
    // Qt deletes such a dialog with deleteLater() once it closes, not at once. Tests that read the
    // result or the errors after a successful save therefore do so directly, before anything
    // returns to the event loop.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->showOverWindow();
    return dialog;
}

void TstSalesDialog::addingStartsEmpty() {
    GoodsDialogDriver d(open());
    QCOMPARE(d.title(), QStringLiteral("添加销售"));
    QCOMPARE(d.date(), QStringLiteral("2024-06-15"));
    QCOMPARE(d.total(), QStringLiteral("¥ 0.00"));
    QCOMPARE(d.child<QLabel>("totalCaption")->text(), QStringLiteral("总售价:"));
    QCOMPARE(d.supplierFilter()->currentText(), QStringLiteral("全部供应商"));
    // Three entries: "全部供应商" and the two suppliers of the fixture.
    QCOMPARE(d.supplierFilter()->count(), 3);
    // The labels carry the stock as a plain number, 12 and not 12.0, followed by the product's own
    // unit. The picks further down use these exact texts, so a change of the label format breaks
    // them all.
    QCOMPARE(d.entries(d.productPicker()), (QStringList{kUrea + QStringLiteral(" (12 袋)"), QStringLiteral("复合肥 (12.5 斤)"),
                                                          QStringLiteral("磷肥 (5 袋)"), QStringLiteral("钾肥 (5 瓶)")}));
    QCOMPARE(d.entries(d.customerPicker()), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
    QCOMPARE(d.quantityUnit(), QStringLiteral("单位:"));
    QCOMPARE(d.unitPriceUnit(), QStringLiteral("元 / 单位"));
    QCOMPARE(d.quantity()->text(), QString());
    QCOMPARE(d.unitPrice()->text(), QString());
    QCOMPARE(d.warning("missingProductWarning"), QString());
    QCOMPARE(d.warning("missingCustomerWarning"), QString());
    // The entry's stock and unit can be searched as well as the name.
    SearchableDropdownDialog *search = d.openPicker(d.productPicker());
    // "12.5" occurs in no product name, just in the stock part of one label, so a search over
    // names alone would find nothing here.
    QTest::keyClicks(search->findChild<QLineEdit *>(QStringLiteral("searchInput")), QStringLiteral("12.5"));
    QCOMPARE(shownLabels(search), QStringList{QStringLiteral("复合肥 (12.5 斤)")});
    search->reject();
}

void TstSalesDialog::editingPrefillsAndFreesItsOwnStock() {
    QList<Product> list = products();
    list[2].stock = 5; // 磷肥, supplier 4
    // The unit price is worked out backwards from the stored figures: 100 / 5 = 20. The supplier
    // filter follows from the product, whose supplier 4 is 丰收化肥.
    GoodsDialogDriver d(open(sale(QStringLiteral("磷肥"), 5, 100), list));
    QCOMPARE(d.title(), QStringLiteral("编辑销售"));
    QCOMPARE(d.quantity()->text(), QStringLiteral("5.0"));
    QCOMPARE(d.unitPrice()->text(), QStringLiteral("20"));
    QCOMPARE(d.total(), QStringLiteral("¥ 100.00"));
    QCOMPARE(d.productPicker()->displayedLabel(), QStringLiteral("磷肥 (5 袋)"));
    QCOMPARE(d.customerPicker()->displayedLabel(), QStringLiteral("张三"));
    QCOMPARE(d.supplierFilter()->currentText(), QStringLiteral("丰收化肥"));
    QCOMPARE(d.quantityUnit(), QStringLiteral("单位: 袋"));
    QCOMPARE(d.unitPriceUnit(), QStringLiteral("元 / 袋"));
    QCOMPARE(d.date(), QStringLiteral("2024-03-05"));

    // Available: the stock 5 plus the 5 the sale already took.
    d.type(d.quantity(), QStringLiteral("10.5"));
    d.save();
    QCOMPARE(d.quantity()->errorText(), QStringLiteral("库存不足"));
    d.type(d.quantity(), QStringLiteral("10"));
    d.save();
    QCOMPARE(d.quantity()->errorText(), QString());
    // QStringList(4) is a list of four empty strings, not a list holding the text "4": no field
    // has a message.
    QCOMPARE(d.errors(), QStringList(4));
}

void TstSalesDialog::prefillKeepsTheStoredTotal() {
    // 100 / 3 has no exact decimal form, so the field shows six decimals. The total shown beside
    // it comes from the stored sale, not from multiplying the rounded price back.
    GoodsDialogDriver d(open(sale(QStringLiteral("磷肥"), 3, 100)));
    QCOMPARE(d.unitPrice()->text(), QStringLiteral("33.333333"));
    QCOMPARE(d.total(), QStringLiteral("¥ 100.00"));
    // Retyped: 33.333333 x 3 = 99.999999, rounded to the cent.
    d.type(d.quantity(), QStringLiteral("3"));
    QCOMPARE(d.total(), QStringLiteral("¥ 100.00"));
    // 33.333333 x 2 = 66.666666, shown as 66.67. From the first retyped text on, the total follows
    // the two fields and no longer the stored 100.
    d.type(d.quantity(), QStringLiteral("2"));
    QCOMPARE(d.total(), QStringLiteral("¥ 66.67"));
    // Invalid texts still give a total until "保存" refuses them.
    d.type(d.unitPrice(), QStringLiteral("-1"));
    QCOMPARE(d.total(), QStringLiteral("¥ -2.00"));
    // A text that is no number counts as 0 in the running total, so the previous amount does not
    // linger beside it.
    d.type(d.unitPrice(), QStringLiteral("abc"));
    QCOMPARE(d.total(), QStringLiteral("¥ 0.00"));
}

void TstSalesDialog::prefillWithoutQuantityKeepsTheTotal() {
    // Nothing to divide by: no unit price, and still the stored total.
    GoodsDialogDriver d(open(sale(QStringLiteral("磷肥"), 0, 50)));
    QCOMPARE(d.quantity()->text(), QStringLiteral("0.0"));
    QCOMPARE(d.unitPrice()->text(), QString());
    QCOMPARE(d.total(), QStringLiteral("¥ 50.00"));
    // The opposite gap: there is a quantity but no stored total. The price stays empty instead of
    // reading 0, as a price of 0 would be a valid entry.
    GoodsDialogDriver noTotal(open(sale(QStringLiteral("磷肥"), 4, std::nullopt)));
    QCOMPARE(noTotal.unitPrice()->text(), QString());
    QCOMPARE(noTotal.total(), QStringLiteral("¥ 0.00"));
}

void TstSalesDialog::stockComparedAsQuantitiesAreWritten() {
    QList<Product> list = products();
    // As doubles, 10.1 + 0.2 gives 10.299999999999999, which is less than 10.3. A bare comparison
    // would refuse a sale of exactly the stock that is there, so the check has to compare the
    // figures as they are written, 10.3 against 10.3.
    list[2].stock = 10.1;
    SalesDialog *dialog = open(sale(QStringLiteral("磷肥"), 0.2, 2), list);
    GoodsDialogDriver d(dialog);
    // availableStock() itself returns the raw sum, unrounded. The tolerance lies in the comparison
    // made on saving.
    QCOMPARE(dialog->availableStock(), 10.1 + 0.2);
    d.type(d.quantity(), QStringLiteral("10.3"));
    d.save();
    QCOMPARE(d.quantity()->errorText(), QString());
    QVERIFY(dialog->result());
}

void TstSalesDialog::supplierFilterAndProductPicker() {
    QList<Product> list = products();
    list[2].stock = 5;
    list[3].stock = 5;
    GoodsDialogDriver d(open(sale(QStringLiteral("磷肥"), 5, 100), list));
    // Switching the edited sale to another product: its own 5 no longer count.
    d.pick(d.productPicker(), QStringLiteral("钾肥 (5 瓶)"));
    QCOMPARE(d.supplierFilter()->currentText(), QStringLiteral("丰收化肥"));
    QCOMPARE(d.quantityUnit(), QStringLiteral("单位: 瓶"));
    d.type(d.quantity(), QStringLiteral("10"));
    d.save();
    QCOMPARE(d.quantity()->errorText(), QStringLiteral("库存不足"));
    // The unit price of 20, worked out from the old product's sale, survives the switch: 10 x 20 =
    // 200. A refused save does not alter it either.
    QCOMPARE(d.total(), QStringLiteral("¥ 200.00"));

    // A supplier that is not the product's empties the picker; products without a supplier
    // are offered only under "全部供应商".
    d.chooseSupplier(QStringLiteral("绿丰农资"));
    QCOMPARE(d.productPicker()->displayedLabel(), QString());
    QCOMPARE(d.entries(d.productPicker()), QStringList{kUrea + QStringLiteral(" (12 袋)")});
    QCOMPARE(d.quantityUnit(), QStringLiteral("单位:"));
    // Losing the product clears the unit but not the figures, so the total still reads 10 x 20.
    QCOMPARE(d.total(), QStringLiteral("¥ 200.00"));
    d.save();
    QCOMPARE(d.productPicker()->errorText(), QStringLiteral("请选择产品"));
    // With no product there is no stock rule.
    QCOMPARE(d.quantity()->errorText(), QString());

    // A product chosen under a supplier leaves the filter as it is.
    d.pick(d.productPicker(), kUrea + QStringLiteral(" (12 袋)"));
    QCOMPARE(d.supplierFilter()->currentText(), QStringLiteral("绿丰农资"));
    // "全部供应商" keeps the product.
    d.chooseSupplier(QStringLiteral("全部供应商"));
    QCOMPARE(d.productPicker()->displayedLabel(), kUrea + QStringLiteral(" (12 袋)"));
    QCOMPARE(d.entries(d.productPicker()).size(), 4);
    // A product without supplier, chosen under "全部供应商", leaves the filter there.
    d.pick(d.productPicker(), QStringLiteral("复合肥 (12.5 斤)"));
    QCOMPARE(d.supplierFilter()->currentText(), QStringLiteral("全部供应商"));
    // ... and is dropped by any supplier.
    d.chooseSupplier(QStringLiteral("丰收化肥"));
    QCOMPARE(d.productPicker()->displayedLabel(), QString());
    QCOMPARE(d.entries(d.productPicker()), (QStringList{QStringLiteral("磷肥 (5 袋)"), QStringLiteral("钾肥 (5 瓶)")}));
    // Choosing the product's own supplier keeps it.
    d.pick(d.productPicker(), QStringLiteral("磷肥 (5 袋)"));
    d.chooseSupplier(QStringLiteral("丰收化肥"));
    QCOMPARE(d.productPicker()->displayedLabel(), QStringLiteral("磷肥 (5 袋)"));
    QCOMPARE(d.total(), QStringLiteral("¥ 200.00"));
}

void TstSalesDialog::calculator() {
    GoodsDialogDriver d(open());
    d.pick(d.productPicker(), kUrea + QStringLiteral(" (12 袋)"));
    // An empty, then a zero quantity: a warning and nothing to fill in.
    for (const QString &quantity : {QString(), QStringLiteral("0")}) {
        // The calculator takes its quantity from the form, so each round has to type it before
        // opening. Both texts leave nothing to divide the total by.
        d.type(d.quantity(), quantity);
        UnitPriceCalculatorDialog *calculator = d.openCalculator();
        QVERIFY(calculator->findChild<QWidget *>(QStringLiteral("calculatorWarning"))->isVisible());
        QCOMPARE(calculator->findChild<QLabel *>(QStringLiteral("calculatorWarningText"))->text(),
                 QStringLiteral("请先在主表单中输入有效的数量"));
        QTest::keyClicks(calculator->totalInput(), QStringLiteral("10"));
        // In this state the result and the button exist but are hidden, so findChild() has to
        // return them. With a valid quantity the warning is not even created, which is why the
        // check further down looks for a null pointer instead.
        QVERIFY(!calculator->findChild<QWidget *>(QStringLiteral("calculatorResult"))->isVisible());
        QVERIFY(!calculator->findChild<QPushButton *>(QStringLiteral("fillPriceButton"))->isVisible());
        QTest::mouseClick(calculator->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY(!shownTopLevel<UnitPriceCalculatorDialog>());
    }

    d.type(d.quantity(), QStringLiteral("4"));
    UnitPriceCalculatorDialog *calculator = d.openCalculator();
    QCOMPARE(calculator->totalInput()->text(), QString());
    QVERIFY(!calculator->findChild<QWidget *>(QStringLiteral("calculatorWarning")));
    // The minus sign has no effect on the price: 10 / 4 = 2.5, with the unit 袋 of the chosen
    // product.
    QTest::keyClicks(calculator->totalInput(), QStringLiteral("-10"));
    auto *result = calculator->findChild<QLabel *>(QStringLiteral("calculatorResultText"));
    QCOMPARE(result->text(), QStringLiteral("计算单价: 2.5 元/袋"));
    // "关闭" changes nothing.
    QTest::mouseClick(calculator->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(!shownTopLevel<UnitPriceCalculatorDialog>());
    QCOMPARE(d.unitPrice()->text(), QString());
    QCOMPARE(d.total(), QStringLiteral("¥ 0.00"));

    // Empty again at the next opening; the price follows the typing.
    calculator = d.openCalculator();
    QCOMPARE(calculator->totalInput()->text(), QString());
    QTest::keyClicks(calculator->totalInput(), QStringLiteral("10"));
    result = calculator->findChild<QLabel *>(QStringLiteral("calculatorResultText"));
    QCOMPARE(result->text(), QStringLiteral("计算单价: 2.5 元/袋"));
    auto *fill = calculator->findChild<QPushButton *>(QStringLiteral("fillPriceButton"));
    QCOMPARE(fill->text(), QStringLiteral("填入单价"));
    QTest::mouseClick(fill, Qt::LeftButton);
    // The price and the closing of the calculator may arrive through the event loop, hence the
    // waiting comparison. Filling in counts like typing: the total follows at once, 4 x 2.5 = 10.
    QTRY_COMPARE(d.unitPrice()->text(), QStringLiteral("2.5"));
    QCOMPARE(d.total(), QStringLiteral("¥ 10.00"));
    QVERIFY(!shownTopLevel<UnitPriceCalculatorDialog>());

    // Without a product the unit reads "单位".
    d.chooseSupplier(QStringLiteral("丰收化肥"));
    calculator = d.openCalculator();
    QTest::keyClicks(calculator->totalInput(), QStringLiteral("100"));
    QCOMPARE(calculator->findChild<QLabel *>(QStringLiteral("calculatorResultText"))->text(),
             QStringLiteral("计算单价: 25 元/单位"));
    // Escape closes it alone.
    QTest::keyClick(calculator->totalInput(), Qt::Key_Escape);
    QTRY_VERIFY(!shownTopLevel<UnitPriceCalculatorDialog>());
    QVERIFY(shownTopLevel<SalesDialog>());
    QCOMPARE(d.unitPrice()->text(), QStringLiteral("2.5"));
}

// In each row at least the product or the customer is missing. The body relies on that: its first
// save has to fail, or the dialog would close before the new picks are made.
void TstSalesDialog::warningsAboutWhatIsGone_data() {
    QTest::addColumn<QString>("productName");
    QTest::addColumn<std::optional<qint64>>("customerId");
    QTest::addColumn<QString>("productWarning");
    QTest::addColumn<QString>("customerWarning");
    // Customer 0 and customer 7 are both gone, but the message names an id just for 7. No customer
    // at all is a third state: there is no warning, since nothing was lost, yet a customer is
    // still required.
    QTest::newRow("deleted customer") << QStringLiteral("磷肥") << std::optional<qint64>(0) << QString()
                                      << QStringLiteral("原客户已被删除，请重新选择客户");
    QTest::newRow("unlisted customer") << QStringLiteral("磷肥") << std::optional<qint64>(7) << QString()
                                       << QStringLiteral("原客户(ID: 7)已被删除，请重新选择客户");
    QTest::newRow("no customer") << QStringLiteral("磷肥") << std::optional<qint64>() << QString() << QString();
    QTest::newRow("missing product") << QStringLiteral("草甘膦") << std::optional<qint64>(5)
                                     << QStringLiteral("原产品\"草甘膦\"已不存在，请重新选择产品") << QString();
}

void TstSalesDialog::warningsAboutWhatIsGone() {
    QFETCH(QString, productName);
    QFETCH(std::optional<qint64>, customerId);
    QFETCH(QString, productWarning);
    QFETCH(QString, customerWarning);
    GoodsDialogDriver d(open(sale(productName, 5, 100, customerId)));
    QCOMPARE(d.warning("missingProductWarning"), productWarning);
    QCOMPARE(d.warning("missingCustomerWarning"), customerWarning);
    QCOMPARE(d.productPicker()->displayedLabel().isEmpty(), !productWarning.isEmpty());
    // The picker is empty for two reasons: the customer is gone, which gives a warning, or the
    // sale had none, which gives no warning. Both end in the same "请选择客户" on saving.
    QCOMPARE(d.customerPicker()->displayedLabel().isEmpty(), !customerWarning.isEmpty() || !customerId);
    // Nothing can be saved until they are chosen; choosing clears each warning.
    d.save();
    QCOMPARE(d.productPicker()->errorText(), productWarning.isEmpty() ? QString() : QStringLiteral("请选择产品"));
    QCOMPARE(d.customerPicker()->errorText(),
             customerWarning.isEmpty() && customerId ? QString() : QStringLiteral("请选择客户"));
    // The quantity is still 5 and 钾肥 has a stock of 5. The sale's own 5 belong to another product
    // and do not count here, so the later save passes exactly at the limit.
    d.pick(d.productPicker(), QStringLiteral("钾肥 (5 瓶)"));
    d.pick(d.customerPicker(), QStringLiteral("李四"));
    QCOMPARE(d.warning("missingProductWarning"), QString());
    QCOMPARE(d.warning("missingCustomerWarning"), QString());
    // A pick that answers a message takes it away at once.
    QCOMPARE(d.productPicker()->errorText(), QString());
    QCOMPARE(d.customerPicker()->errorText(), QString());
    d.save();
    QCOMPARE(d.errors(), QStringList(4));
}

void TstSalesDialog::namesShowAsWritten() {
    // The sale keeps its product by name. With the first product removed from the list the name
    // matches nothing, so the name in the warning can come from the sale alone.
    Sale gone = sale(kUrea, 5, 100);
    QList<Product> list = products();
    list.removeFirst();
    GoodsDialogDriver d(open(gone, list));
    auto *warning = d.child<QWidget>("missingProductWarning")->findChild<QLabel *>(QStringLiteral("warningText"));
    QCOMPARE(warning->text(), QStringLiteral("原产品\"<b>尿素</b>\"已不存在，请重新选择产品"));
    // The text alone proves too little: text() returns the tags even when a label renders them.
    // QLabel's default format guesses, and would show this name in bold, so the format has to be
    // pinned as well.
    QCOMPARE(warning->textFormat(), Qt::PlainText);

    GoodsDialogDriver added(open(std::nullopt));
    added.pick(added.productPicker(), kUrea + QStringLiteral(" (12 袋)"));
    auto *shown = added.productPicker()->findChild<QLabel *>(QStringLiteral("selectedLabel"));
    QCOMPARE(shown->property("fullText").toString(), kUrea + QStringLiteral(" (12 袋)"));
    QCOMPARE(shown->textFormat(), Qt::PlainText);
    QCOMPARE(added.supplierFilter()->currentText(), QStringLiteral("绿丰农资"));
}

// The columns are QString, and Qt Test turns the plain literals into QString on its own. An empty
// error means the field is accepted: a price of 0 passes while a quantity of 0 does not.
void TstSalesDialog::badInputKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantityError");
    QTest::addColumn<QString>("priceError");
    QTest::newRow("empty") << "" << "" << "请输入数量" << "请输入单价";
    QTest::newRow("letters") << "abc" << "x" << "请输入有效数字" << "请输入有效数字";
    QTest::newRow("zero") << "0" << "0" << "数量必须大于0" << "";
    QTest::newRow("negative") << "-1" << "-1" << "数量必须大于0" << "单价不能为负数";
    QTest::newRow("nan") << "nan" << "nan" << "请输入有效数字" << "请输入有效数字";
    QTest::newRow("inf") << "inf" << "inf" << "请输入有效数字" << "请输入有效数字";
    QTest::newRow("overflow") << "1e999" << "1e999" << "请输入有效数字" << "请输入有效数字";
    QTest::newRow("comma") << "1,5" << "2,5" << "请输入有效数字" << "请输入有效数字";
    // The stock of the chosen product is 12, so 12.5 is a sound number that fails at the stock
    // check. Its price and both texts of the next row have blanks around them, which are ignored
    // when the number is read.
    QTest::newRow("above the stock") << "12.5" << " 5 " << "库存不足" << "";
    QTest::newRow("blanks around") << " 5 " << " 5 " << "" << "";
}

void TstSalesDialog::badInputKeepsTheDialogOpen() {
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, quantityError);
    QFETCH(QString, priceError);
    SalesDialog *dialog = open();
    GoodsDialogDriver d(dialog);
    d.pick(d.productPicker(), kUrea + QStringLiteral(" (12 袋)"));
    d.type(d.quantity(), quantity);
    d.type(d.unitPrice(), price);
    d.note()->setText(QStringLiteral("备注文字"));
    // Taken before the save and compared after it, as the amount differs from row to row.
    const QString total = d.total();
    d.save();
    QCOMPARE(d.quantity()->errorText(), quantityError);
    QCOMPARE(d.unitPrice()->errorText(), priceError);
    // The customer is missing in every row: the dialog stays open with every entry kept.
    QCOMPARE(d.customerPicker()->errorText(), QStringLiteral("请选择客户"));
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->result());
    // The fields keep the raw text, blanks included: " 5 " is not rewritten as 5 by a save that
    // fails.
    QCOMPARE(d.quantity()->text(), quantity);
    QCOMPARE(d.unitPrice()->text(), price);
    QCOMPARE(d.productPicker()->displayedLabel(), kUrea + QStringLiteral(" (12 袋)"));
    QCOMPARE(d.note()->text(), QStringLiteral("备注文字"));
    QCOMPARE(d.total(), total);
    // A failing field shows its message and a red border.
    QCOMPARE(d.quantity()->lineEdit()->property("invalid").toBool(), !quantityError.isEmpty());
    // Nothing is checked while typing.
    d.type(d.quantity(), QStringLiteral("zz"));
    QCOMPARE(d.quantity()->errorText(), quantityError);
}

void TstSalesDialog::resultHasTheSixKeysInOrder() {
    SalesDialog *dialog = open();
    GoodsDialogDriver d(dialog);
    QPointer guard(dialog);
    d.pick(d.productPicker(), QStringLiteral("复合肥 (12.5 斤)"));
    d.pick(d.customerPicker(), QStringLiteral("李四"));
    // The whole stock of 12.5 may be sold.
    d.type(d.quantity(), QStringLiteral("12.5"));
    d.type(d.unitPrice(), QStringLiteral("0"));
    QCOMPARE(d.total(), QStringLiteral("¥ 0.00"));
    // The blanks are ignored in the running total too: 12.5 x 3 = 37.5.
    d.type(d.unitPrice(), QStringLiteral(" 3 "));
    QCOMPARE(d.total(), QStringLiteral("¥ 37.50"));
    d.save();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result().has_value(), true);
    // Comparing the JSON as text rather than as an object pins the order of the keys and the form
    // of the numbers. Customer 6 is 李四 from the fixture. An empty note is written as an empty
    // string, not left out.
    QCOMPARE(d.resultText(), QStringLiteral(R"({"productName":"复合肥","quantity":12.5,"customerId":6,)"
                                            R"("saleDate":"2024-06-15","totalSalePrice":37.5,"note":""})"));
}

void TstSalesDialog::noteIsLimitedByVisualLength() {
    SalesDialog *dialog = open(sale(QStringLiteral("磷肥"), 2, 7.5));
    GoodsDialogDriver d(dialog);
    // The limit counts width, not characters: a Chinese character takes two places and a Latin
    // letter one, so 200 places hold 100 of the former or 200 of the latter. In both halves the
    // one character too many is dropped. QTest::keyClicks() converts its text to Latin-1, so the
    // Chinese text goes through typeText().
    typeText(d.note()->editor(), QString(101, QChar(0x80A5)));
    QCOMPARE(d.note()->text(), QString(100, QChar(0x80A5)));
    d.note()->setText(QString());
    QTest::keyClicks(d.note()->editor(), QString(201, QLatin1Char('a')));
    QCOMPARE(d.note()->text(), QString(200, QLatin1Char('a')));
    d.save();
    // The quantity and price were not touched, so the stored 2 and 7.5 come back. The quantity is
    // written as 2.0 because it stays a floating-point number in the JSON.
    QCOMPARE(d.resultText(), QStringLiteral(R"({"productName":"磷肥","quantity":2.0,"customerId":5,)"
                                            R"("saleDate":"2024-03-05","totalSalePrice":7.5,"note":")") +
                                 QString(200, QLatin1Char('a')) + QStringLiteral("\"}"));
}

void TstSalesDialog::cancelEscapeAndOutsidePressGiveNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("press outside") << "outside";
}

void TstSalesDialog::cancelEscapeAndOutsidePressGiveNothing() {
    QFETCH(QString, how);
    // A QCoro task starts running as soon as it is called, up to its first suspension. The dialog
    // is therefore already on the screen in the next line, and the task is awaited once it has
    // been closed.
    auto task = showSalesDialog(_window.get(), products(), fixtureCustomers(), fixtureSuppliers(), sale(QStringLiteral("磷肥"), 5, 100));
    auto *dialog = shownTopLevel<SalesDialog>();
    QVERIFY(dialog);
    GoodsDialogDriver d(dialog);
    // Both figures are changed to valid ones first, so an empty answer shows that edits are thrown
    // away, not merely that nothing had changed.
    d.type(d.quantity(), QStringLiteral("1"));
    d.type(d.unitPrice(), QStringLiteral("1"));
    if (how == QLatin1String("cancel"))
        QTest::mouseClick(d.child<QPushButton>("cancelButton"), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(d.quantity()->lineEdit(), Qt::Key_Escape);
    else
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    // An empty optional is the sign for "nothing to save", whichever way the dialog was left.
    const std::optional<Json> result = await(std::move(task));
    QVERIFY(!result);
}

// "保存" runs the screen's save: meanwhile the button reads "保存中..." and the dialog cannot be
// closed; a failed save leaves it open with every entry as typed; one that went through closes
// it with the result.
void TstSalesDialog::saveRunsWhileTheDialogStaysOpen() {
    SaveAnswer answer;
    QList<Json> saved;
    // The coroutine records what it was given, then waits for the signal, so the test decides when
    // and how a save ends. It uses answer and saved by reference after the call has returned. Both
    // are declared before the task and so outlive it.
    const RecordSave save = [&answer, &saved](Json result) -> QCoro::Task<bool> {
        saved << result;
        const bool ok = co_await qCoro(&answer, &SaveAnswer::given);
        co_return ok;
    };
    auto task = showSalesDialog(_window.get(), products(), fixtureCustomers(), fixtureSuppliers(),
                                sale(QStringLiteral("磷肥"), 5, 100), save);
    auto *dialog = shownTopLevel<SalesDialog>();
    QVERIFY(dialog);
    GoodsDialogDriver d(dialog);
    d.type(d.quantity(), QStringLiteral("2"));
    auto *saveButton = d.child<QPushButton>("saveButton");
    d.save();
    // The save runs up to its co_await inside the click, so the record is there at once and the
    // coroutine is already listening when the test emits its answer.
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saveButton->text(), QStringLiteral("保存中..."));
    QVERIFY(!saveButton->isEnabled());
    QVERIFY(!d.child<QPushButton>("cancelButton")->isEnabled());
    // Escape closes the dialog at other times, as the test of cancelling shows. While a save is
    // running it must do nothing, or the answer would come back to a dialog that is gone.
    QTest::keyClick(d.quantity()->lineEdit(), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());

    emit answer.given(false);
    QTRY_COMPARE(saveButton->text(), QStringLiteral("保存"));
    QVERIFY(dialog->isVisible());
    QVERIFY(saveButton->isEnabled());
    QCOMPARE(d.quantity()->text(), QStringLiteral("2"));
    // A failed save does not end the task: the caller goes on waiting until a save goes through or
    // the user gives up.
    QVERIFY(!task.isReady());

    d.save();
    QCOMPARE(saved.size(), 2);
    // Nothing was retyped in between, so the second attempt sends the same record as the first.
    QCOMPARE(saved.last(), saved.first());
    emit answer.given(true);
    const std::optional<Json> result = await(std::move(task));
    QVERIFY(result);
    QCOMPARE(*result, saved.last());
}

void TstSalesDialog::datePicker() {
    GoodsDialogDriver d(open(sale(QStringLiteral("磷肥"), 5, 100)));
    DatePickerDialog *picker = d.openDatePicker();
    QCalendarWidget *calendar = picker->calendar();
    QCOMPARE(calendar->selectedDate(), QDate(2024, 3, 5));
    QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
    QCOMPARE(calendar->maximumDate(), QDate(2101, 1, 1));
    // Cancelling changes nothing.
    calendar->setSelectedDate(QDate(2024, 3, 9));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QTRY_VERIFY(!shownTopLevel<DatePickerDialog>());
    QCOMPARE(d.date(), QStringLiteral("2024-03-05"));
    // A picked day becomes the date.
    picker = d.openDatePicker();
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2024, 3, 5));
    picker->calendar()->setSelectedDate(QDate(2024, 3, 9));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    QTRY_COMPARE(d.date(), QStringLiteral("2024-03-09"));
    d.save();
    QVERIFY(d.resultText().contains(QStringLiteral(R"("saleDate":"2024-03-09")")));
}

void TstSalesDialog::storedDateReadAsItsDay_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("shown");
    // The column holds JSON source, quotes included, so that a stored text and a bare null can be
    // told apart.
    QTest::addColumn<QString>("carried"); // the result's saleDate, as JSON
    QTest::newRow("date") << std::optional<QString>(QStringLiteral("2024-03-05")) << "2024-03-05" << "\"2024-03-05\"";
    // The field shows the day, but the result carries the stored text with its time. Without a
    // change of date, saving must not cut the record down to a day.
    QTest::newRow("date and time") << std::optional<QString>(QStringLiteral("2024-03-05T14:07:09.120")) << "2024-03-05"
                                   << "\"2024-03-05T14:07:09.120\"";
    // Never today's date as if it were the record's.
    QTest::newRow("unreadable") << std::optional<QString>(QStringLiteral("三月五日")) << "三月五日" << "\"三月五日\"";
    QTest::newRow("none") << std::optional<QString>() << "日期未知" << "null";
}

void TstSalesDialog::storedDateReadAsItsDay() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, shown);
    QFETCH(QString, carried);
    Sale edited = sale(QStringLiteral("磷肥"), 5, 100);
    edited.saleDate = stored;
    GoodsDialogDriver d(open(edited));
    QCOMPARE(d.date(), shown);
    d.save();
    // The comma in the pattern closes the value, so a date with something appended would not
    // match. It depends on saleDate not being the last key of the result.
    QVERIFY2(d.resultText().contains(QStringLiteral("\"saleDate\":%1,").arg(carried)), qPrintable(d.resultText()));
}

// The shown texts are rounded or empty, so a result rebuilt from them would differ from the stored
// one. For the first row it would be 0.3 instead of 0.30000000000000004, and for the total
// 1.0000000000000002 it would be 1 x 1 = 1.
void TstSalesDialog::heldFiguresAndDatesCarriedOnANoteOnlyEdit_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<std::optional<double>>("total");
    QTest::addColumn<std::optional<QString>>("date");
    QTest::addColumn<double>("stock"); // of the sale's product in the list
    QTest::addColumn<QString>("shownQuantity");
    QTest::addColumn<QString>("shownPrice");
    QTest::addColumn<QString>("shownDate");
    using Total = std::optional<double>;
    using Date = std::optional<QString>;
    QTest::newRow("server's 17-digit quantity") << 0.30000000000000004 << Total(0.9) << Date("2024-03-05") << 5.0
                                                << "0.3" << "3" << "2024-03-05";
    // A date text that names no real day, such as February 30 or hour 25, is shown whole. One that
    // can be read is cut to its day, whatever time and zone follow it.
    QTest::newRow("quantity 0, no day") << 0.0 << Total(100) << Date("2024-02-30") << 5.0 << "0.0" << "" << "2024-02-30";
    QTest::newRow("quantity -0, no date") << -0.0 << Total(0) << Date() << 5.0 << "0.0" << "" << "日期未知";
    QTest::newRow("negative total, hour 25") << 5.0 << Total(-100) << Date("2024-03-31T25:00:00") << 5.0 << "5.0"
                                             << "-20" << "2024-03-31T25:00:00";
    QTest::newRow("17-digit total, time and zone") << 1.0 << Total(999999999999.99) << Date("2024-03-05T14:07:09.120+08:00")
                                                   << 5.0 << "1.0" << "999999999999.99" << "2024-03-05";
    QTest::newRow("total 1.0000000000000002") << 1.0 << Total(1.0000000000000002) << Date("2024-03-05") << 5.0 << "1.0"
                                              << "1" << "2024-03-05";
    // With a stock of -10 the sale's own 5 bring the available amount to -5, so a quantity of 5
    // would be refused if it were checked. An empty date text is treated like a missing one.
    QTest::newRow("above the listed stock, no total") << 5.0 << Total() << Date("") << -10.0 << "5.0" << "" << "日期未知";
}

// A sale another writer left: the dialog shows its figures as the lists do and its odd date as
// stored, and a note-only save hands back every other field exactly as stored, unchecked.
void TstSalesDialog::heldFiguresAndDatesCarriedOnANoteOnlyEdit() {
    QFETCH(double, quantity);
    QFETCH(std::optional<double>, total);
    QFETCH(std::optional<QString>, date);
    QFETCH(double, stock);
    Sale edited = sale(QStringLiteral("磷肥"), quantity, total);
    edited.saleDate = date;
    QList<Product> list = products();
    list[2].stock = stock;
    GoodsDialogDriver d(open(edited, list));
    QTEST(d.quantity()->text(), "shownQuantity");
    QTEST(d.unitPrice()->text(), "shownPrice");
    QTEST(d.date(), "shownDate");
    // The clock's day must not stand in for a date that is missing or cannot be read.
    QVERIFY(d.date() != QStringLiteral("2024-06-15"));

    d.note()->setText(QStringLiteral("补记"));
    d.save();
    QCOMPARE(d.errors(), QStringList(4));
    QVERIFY2(d.dialog()->result(), "the note-only save was refused");
    const Json &result = *d.dialog()->result();
    QCOMPARE(result.size(), std::size_t(6));
    QCOMPARE(JsonUtils::optString(result, {"productName"}), std::optional<QString>(QStringLiteral("磷肥")));
    // Compared with the value passed in and not with the shown text, since the two differ for
    // several rows.
    QVERIFY2(sameHeldFigure(result["quantity"], quantity), result["quantity"].dump().c_str());
    QCOMPARE(JsonUtils::optInt(result, {"customerId"}), std::optional<qint64>(5));
    // An empty stored date comes back as null, the one case where the stored text is not returned
    // as it was. The key itself must still be there, which the contains() check below pins.
    const bool dated = date && !date->isEmpty();
    QCOMPARE(JsonUtils::optString(result, {"saleDate"}), dated ? date : std::nullopt);
    QVERIFY(result.contains("saleDate"));
    QVERIFY2(sameHeldFigure(result["totalSalePrice"], total), result["totalSalePrice"].dump().c_str());
    QCOMPARE(JsonUtils::optString(result, {"note"}), std::optional<QString>(QStringLiteral("补记")));
}

// What the user changes follows the typed rule: a held quantity of 0 is refused once the unit
// price is typed (the total is worked out of both), and over an odd date any picked day, today's
// too, is the date.
void TstSalesDialog::changedFiguresAndDatesFollowTheTypedRule() {
    Sale edited = sale(QStringLiteral("磷肥"), 0, 100);
    edited.saleDate = QStringLiteral("2024-02-30");
    GoodsDialogDriver d(open(edited));
    // The prefilled price was empty, as 100 cannot be divided by 0. Typing one makes the total
    // depend on the quantity as well, so the held 0 is now checked and refused although nobody
    // touched it.
    d.type(d.unitPrice(), QStringLiteral("5"));
    d.save();
    QCOMPARE(d.quantity()->errorText(), QStringLiteral("数量必须大于0"));
    QVERIFY(!d.dialog()->result());
    // Back to the prefilled texts: the stored figures again, and no message left standing.
    d.type(d.unitPrice(), QString());
    DatePickerDialog *picker = d.openDatePicker();
    // February 30 gives the calendar no day to start from, so it opens on the clock's day.
    // Confirming without choosing another still counts as a pick and replaces the odd date.
    QCOMPARE(picker->calendar()->selectedDate(), QDate(2024, 6, 15));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
    QTRY_COMPARE(d.date(), QStringLiteral("2024-06-15"));
    d.save();
    QCOMPARE(d.quantity()->errorText(), QString());
    QVERIFY(d.dialog()->result());
    // The two rules apply separately: the date is the picked one, while the figures are still the
    // stored ones.
    QCOMPARE(d.resultText(), QStringLiteral(R"({"productName":"磷肥","quantity":0.0,"customerId":5,)"
                                            R"("saleDate":"2024-06-15","totalSalePrice":100.0,"note":""})"));
}

void TstSalesDialog::tabOrder() {
    AppThemeApplier::apply(AppStyleService::instance().getCurrentTheme());
    SalesDialog *dialog = open(sale(QStringLiteral("磷肥"), 5, 100));
    dialog->activateWindow();
    // Qt gives keyboard focus to widgets of the active window, and activation may take a moment,
    // so the walk must wait for it.
    QTRY_VERIFY(dialog->isActiveWindow());
    GoodsDialogDriver d(dialog);
    const TabWalk walk = walkTabChain(d.supplierFilter());
    // The stops are the object names in the order Tab reaches them, so renaming a control or
    // moving it in the layout shows up here. "textInput" is the editor of the note.
    QCOMPARE(walk.stops, (QStringList{"supplierFilter", "productPicker", "customerPicker", "quantityField",
                                      "unitPriceField", "calculatorButton", "dateField", "textInput", "saveButton",
                                      "cancelButton"}));
    QCOMPARE(walk.unmarked, QStringList());
}

// The dialog the sales list opens, typed into and saved, adds the sale and then edits it through
// the list's repository, with the ids the server hands out: this case follows the suite's server.
void TstSalesDialog::savedThroughItsList() {
    QFETCH(StorageMode, mode);
    DualModeWorkspace ws(mode);
    ws.addProduct(QStringLiteral("尿素"), 10, QStringLiteral("袋"));
    const qint64 zhang = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    ListScreenHost host;
    host.pushNamed(QStringLiteral("/sales"));
    host.waitLoaded();
    // Created after the first loading has ended, so the count starts at 0: the adding brings it to
    // 1 and the edit to 2. Waiting for these counts keeps the cards from being read before the
    // list has loaded again.
    QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);

    host.clickTool("addButton");
    GoodsDialogDriver added(waitForTopLevel<SalesDialog>());
    QCOMPARE(added.title(), QStringLiteral("添加销售"));
    added.pick(added.productPicker(), QStringLiteral("尿素 (10 袋)"));
    added.pick(added.customerPicker(), QStringLiteral("张三"));
    added.type(added.quantity(), QStringLiteral("4"));
    added.type(added.unitPrice(), QStringLiteral("12.5"));
    added.save();
    QTRY_COMPARE(host.snack(), QStringLiteral("销售记录添加成功"));
    host.waitLoadings(loadings, 1);
    QCOMPARE(ws.records(QStringLiteral("sales")), QStringList{QStringLiteral("尿素/%1").arg(zhang)});
    // The sale took 4 of the 10 in stock.
    QCOMPARE(ws.stockOf(QStringLiteral("尿素")), std::optional<double>(6));
    QCOMPARE(host.shownCount(), 1);
    // Read from the list, because the storage chooses the id and it differs between modes.
    const qint64 id = host.shownIds().first();
    QCOMPARE(host.card(id).mid(2), (QStringList{"客户: 张三", "数量: 4 袋", "总售价: 50.00"}));

    // The edit dialog opens on the sale as the server keeps it; its stock counts the sale's own.
    host.clickCardButton(id, QStringLiteral("edit"));
    GoodsDialogDriver edited(waitForTopLevel<SalesDialog>());
    QCOMPARE(edited.title(), QStringLiteral("编辑销售"));
    QCOMPARE(edited.quantity()->text(), QStringLiteral("4.0"));
    QCOMPARE(edited.total(), QStringLiteral("¥ 50.00"));
    QCOMPARE(edited.customerPicker()->displayedLabel(), QStringLiteral("张三"));
    // Available are the 6 left plus the sale's own 4, so 10 is just allowed and takes the stock to
    // 0. The price is worked out of the stored sale as 50 / 4 = 12.5, which gives the 125.00
    // checked below.
    edited.type(edited.quantity(), QStringLiteral("10"));
    edited.save();
    QTRY_COMPARE(host.snack(), QStringLiteral("销售记录更新成功"));
    host.waitLoadings(loadings, 2);
    // One text further on than in the check above, so the customer line is skipped and the two
    // figures remain.
    QCOMPARE(host.card(id).mid(3), (QStringList{"数量: 10 袋", "总售价: 125.00"}));
    QCOMPARE(ws.stockOf(QStringLiteral("尿素")), std::optional<double>(0));
    QCOMPARE(ws.record(QStringLiteral("sales"), id)["quantity"].get<double>(), 10.0);
}

// A sale another writer left with held figures and a date that names no day, changed in its
// note only through the list: the stored row keeps every other field byte for byte.
void TstSalesDialog::heldRecordKeptByANoteOnlyEditThroughItsList() {
    QFETCH(StorageMode, mode);
    DualModeWorkspace ws(mode);
    FAKE_SERVER_ONLY(ws, "writes a record past every rule straight into its store");
    ws.addProduct(QStringLiteral("尿素"), 10, QStringLiteral("袋"));
    const qint64 zhang = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    // The product and the customer both exist, so the dialog has no reason to ask for either. What
    // is odd about the record lies in its quantity, its date and its large total.
    const qint64 id = ws.insertRecord(QStringLiteral("sales"),
                                      Json{{"id", 900},
                                           {"productName", "尿素"},
                                           {"quantity", 0.30000000000000004},
                                           {"customerId", zhang},
                                           {"saleDate", "2024-02-30"},
                                           {"totalSalePrice", 999999999999.99},
                                           {"note", "旧备注"}});
    // Read back from the store instead of reusing the literal above, so both sides of the
    // comparison below have passed through the same storage.
    const Json before = ws.record(QStringLiteral("sales"), id);
    ListScreenHost host;
    host.pushNamed(QStringLiteral("/sales"));
    host.waitLoaded();
    QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);

    host.clickCardButton(id, QStringLiteral("edit"));
    GoodsDialogDriver edited(waitForTopLevel<SalesDialog>());
    // The field shows the rounded 0.3. The comparison at the end proves that this text did not
    // find its way into the row.
    QCOMPARE(edited.quantity()->text(), QStringLiteral("0.3"));
    QCOMPARE(edited.date(), QStringLiteral("2024-02-30"));
    edited.note()->setText(QStringLiteral("新备注"));
    edited.save();
    QTRY_COMPARE(host.snack(), QStringLiteral("销售记录更新成功"));
    host.waitLoadings(loadings, 1);
    const Json after = ws.record(QStringLiteral("sales"), id);
    QCOMPARE(JsonUtils::optString(after, {"note"}), std::optional<QString>(QStringLiteral("新备注")));
    // The values are compared as dumped text, which would also reveal a number that kept its value
    // but changed its form, such as 10 turned into 10.0. A key missing from a row reads as null.
    for (const char *key : {"productName", "quantity", "customerId", "saleDate", "totalSalePrice"})
        QVERIFY2(after.value(key, Json()).dump() == before.value(key, Json()).dump(),
                 qPrintable(QStringLiteral("%1: %2 -> %3")
                                .arg(QLatin1String(key), QString::fromStdString(before.value(key, Json()).dump()),
                                     QString::fromStdString(after.value(key, Json()).dump()))));
}

// The macro supplies main() with an application object and runs the private slots in the order
// they are declared. The include after it is needed because classes with Q_OBJECT are defined in
// this source file and not in a header.
QTEST_MAIN(TstSalesDialog)
#include "tst_sales_dialog.moc"
