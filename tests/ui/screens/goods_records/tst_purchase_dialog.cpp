// The purchase dialog: the supplier chosen first, the signed quantity and total, the calculator
// on absolute values, the field checks and the supplier consistency checks of a save; opened by
// the purchase list, adding a purchase and editing it into a return on a business server.
#include "goods_dialog_driver.h"
#include "product_fixture.h"
#include "record_list_driver.h"
#include "screens/goods_records/purchase_dialog.h"
#include "services/app_style_service.h"
#include "test_support.h"
#include "widgets/dialogs/error_dialog.h"

#include <QtTest>

#include <memory>

namespace {

// The dialog takes its clock from here, so the default day of a new purchase is 2024-06-15
// whenever the tests run.
const QDateTime kNow(QDate(2024, 6, 15), QTime(18, 45));

// 尿素 belongs to 绿丰农资 (3), 磷肥 to 丰收化肥 (4), 复合肥 to no supplier.
QList<Product> products() {
    return {product(1, QStringLiteral("尿素"), 3, ProductUnit::bag, 3), product(2, QStringLiteral("复合肥"), 12.5, ProductUnit::jin),
            product(3, QStringLiteral("磷肥"), 5, ProductUnit::bag, 4)};
}

// A purchase stores a total and no unit price, so the price the form shows is worked out: quantity
// 2 and total 30 give 15. A null total or supplier means that none was stored, which differs from
// 0.
Purchase purchased(const QString &name, double quantity, std::optional<double> total, std::optional<qint64> supplierId) {
    Purchase p;
    p.id = 8;
    p.productName = name;
    p.quantity = quantity;
    p.totalPurchasePrice = total;
    p.supplierId = supplierId;
    p.purchaseDate = QStringLiteral("2024-04-01");
    p.note = QStringLiteral("春耕备货");
    return p;
}

} // namespace

// Most cases build the dialog directly over a bare window through open() and drive it with
// GoodsDialogDriver; the list case goes through the real screen instead. Results are read from
// _dialog, which these cases don't own.
class TstPurchaseDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        AppStyleService::resetForTests();
        _window = showHostWindow();
    }
    // The window is the dialog's parent, so destroying it also destroys a dialog that a case left
    // open. The environment stays until after that.
    void cleanup() { _window.reset(); }

    void addingStartsEmpty() {
        GoodsDialogDriver d(open());
        QCOMPARE(d.title(), QStringLiteral("添加采购/退货"));
        QCOMPARE(supplierPicker(d)->displayedLabel(), QString());
        QCOMPARE(d.productPicker()->displayedLabel(), QString());
        QCOMPARE(d.entries(d.productPicker()),
                 (QStringList{QStringLiteral("尿素"), QStringLiteral("复合肥"), QStringLiteral("磷肥")}));
        QCOMPARE(d.entries(supplierPicker(d)), (QStringList{QStringLiteral("绿丰农资"), QStringLiteral("丰收化肥")}));
        QCOMPARE(d.total(), QStringLiteral("¥0.00"));
        QCOMPARE(d.child<QLabel>("totalCaption")->text(), QStringLiteral("总进价:"));
        QCOMPARE(d.child<QLabel>("signHintText")->text(), QStringLiteral("正数表示采购入库，负数表示采购退货"));
        QCOMPARE(d.date(), QStringLiteral("2024-06-15"));
        // A new purchase has no earlier supplier or product that could have gone missing, so both
        // warnings stay empty.
        QCOMPARE(d.warning("missingSupplierWarning"), QString());
        QCOMPARE(d.warning("missingProductWarning"), QString());
        QCOMPARE(d.unitPrice()->findChild<QLabel *>(QStringLiteral("fieldLabel"))->text(), QStringLiteral("进价"));
        // These two fields must be absent: the supplier is part of the purchase itself here and
        // not a filter on products, and a purchase has no customer.
        QVERIFY(!_dialog->findChild<QComboBox *>(QStringLiteral("supplierFilter")));
        QVERIFY(!_dialog->findChild<QWidget *>(QStringLiteral("customerPicker")));
    }

    void returnIsSignedInTotalAndResult() {
        GoodsDialogDriver d(open());
        d.pick(supplierPicker(d), QStringLiteral("绿丰农资"));
        d.pick(d.productPicker(), QStringLiteral("尿素"));
        // The sign lives in the quantity alone and the price stays positive: -3 times 40 gives
        // -120, with the minus in front of the currency sign.
        d.type(d.quantity(), QStringLiteral("-3"));
        d.type(d.unitPrice(), QStringLiteral("40"));
        QCOMPARE(d.total(), QStringLiteral("-¥120.00"));
        QCOMPARE(d.quantityUnit(), QStringLiteral("单位: 袋"));
        QCOMPARE(d.unitPriceUnit(), QStringLiteral("元 / 袋"));
        d.save();
        // Compared as text, so the key order and the number format count too. The untouched note
        // is handed over as an empty string, and the day comes from the fixed clock.
        QCOMPARE(d.resultText(), QStringLiteral(R"({"productName":"尿素","quantity":-3.0,"supplierId":3,)"
                                                R"("purchaseDate":"2024-06-15","totalPurchasePrice":-120.0,"note":""})"));
    }

    void badNumbersKeepTheDialogOpen_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantityError");
        QTest::addColumn<QString>("priceError");
        QTest::newRow("empty quantity") << "" << "40" << "请输入数量" << "";
        QTest::newRow("letters") << "abc" << "40" << "请输入有效数字" << "";
        QTest::newRow("zero quantity") << "0" << "40" << "数量不能为0" << "";
        // Qt's number parsing accepts "nan" and "inf" as doubles, so a check for a successful
        // parse would let them through. They are refused like letters.
        QTest::newRow("nan quantity") << "nan" << "40" << "请输入有效数字" << "";
        QTest::newRow("empty price") << "-1" << "" << "" << "请输入进价";
        QTest::newRow("negative price") << "2" << "-1" << "" << "进价不能为负数";
        QTest::newRow("nan price") << "2" << "nan" << "" << "请输入有效数字";
        QTest::newRow("inf price") << "2" << "inf" << "" << "请输入有效数字";
        // Free goods are allowed, so zero passes for the price although it is refused for the
        // quantity, where it would be neither a purchase nor a return.
        QTest::newRow("zero price accepted") << "2" << "0" << "" << "";
        QTest::newRow("quantity past the largest number") << "99999999999999" << "1" << "数值不能超过1000000000000" << "";
        QTest::newRow("price past the largest number") << "1" << "1e13" << "" << "数值不能超过1000000000000";
        // Each number is about 1e11 and within the limit by itself, but the product is about 1e22.
        // The error then appears under the price field.
        QTest::newRow("total past the largest number") << "99999999999" << "99999999999" << "" << "金额不能超过1000000000000";
        // 1000000 times 1000000 is exactly 1000000000000, so the limit itself is still accepted.
        QTest::newRow("total at the largest number") << "1000000" << "1000000" << "" << "";
    }
    void badNumbersKeepTheDialogOpen() {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, quantityError);
        QFETCH(QString, priceError);
        // Starts from a complete purchase with a matching supplier and product, so a refusal can
        // come from nothing but the two typed numbers.
        GoodsDialogDriver d(open(purchased(QStringLiteral("尿素"), 2, 30, 3)));
        d.type(d.quantity(), quantity);
        d.type(d.unitPrice(), price);
        d.save();
        QCOMPARE(d.quantity()->errorText(), quantityError);
        QCOMPARE(d.unitPrice()->errorText(), priceError);
        // The row's own expectations decide the outcome: with no error text in either column the
        // save must go through, otherwise there must be no result.
        const bool saved = quantityError.isEmpty() && priceError.isEmpty();
        QCOMPARE(bool(_dialog->result()), saved);
        if (!saved) {
            QVERIFY(_dialog->isVisible());
            // A refused save must not tidy up or reset anything, so even an entry such as "abc"
            // stays as typed for the user to correct.
            QCOMPARE(d.quantity()->text(), quantity);
            QCOMPARE(d.unitPrice()->text(), price);
            QCOMPARE(supplierPicker(d)->displayedLabel(), QStringLiteral("绿丰农资"));
            QCOMPARE(d.productPicker()->displayedLabel(), QStringLiteral("尿素"));
            QCOMPARE(d.note()->text(), QStringLiteral("春耕备货"));
        }
    }

    void supplierAndProductFollowEachOther() {
        GoodsDialogDriver d(open());
        // A product chosen first brings its supplier, whose products the picker then offers.
        d.pick(d.productPicker(), QStringLiteral("磷肥"));
        QCOMPARE(supplierPicker(d)->displayedLabel(), QStringLiteral("丰收化肥"));
        // The list shrinks from three products to the one of 丰收化肥. 复合肥 has no supplier and drops
        // out as well, so it can be picked only while the supplier is empty.
        QCOMPARE(d.entries(d.productPicker()), QStringList{QStringLiteral("磷肥")});
        // The product's own supplier keeps it; another one drops it.
        d.pick(supplierPicker(d), QStringLiteral("丰收化肥"));
        QCOMPARE(d.productPicker()->displayedLabel(), QStringLiteral("磷肥"));
        d.pick(supplierPicker(d), QStringLiteral("绿丰农资"));
        // 磷肥 belongs to the other supplier, so the choice is cleared and not kept as a pair that a
        // save would refuse.
        QCOMPARE(d.productPicker()->displayedLabel(), QString());
        QCOMPARE(d.entries(d.productPicker()), QStringList{QStringLiteral("尿素")});
        // A chosen supplier stays as it is on a product choice.
        d.pick(d.productPicker(), QStringLiteral("尿素"));
        QCOMPARE(supplierPicker(d)->displayedLabel(), QStringLiteral("绿丰农资"));
    }

    void productWithoutSupplierLeavesTheSupplierEmpty() {
        GoodsDialogDriver d(open());
        d.pick(d.productPicker(), QStringLiteral("复合肥"));
        QCOMPARE(supplierPicker(d)->displayedLabel(), QString());
        // Both numbers are filled in so that the supplier is the one thing missing.
        d.type(d.quantity(), QStringLiteral("5"));
        d.type(d.unitPrice(), QStringLiteral("2"));
        d.save();
        // The error goes to the supplier field although the product is the reason it stayed empty;
        // the product choice counts as valid in itself.
        QCOMPARE(supplierPicker(d)->errorText(), QStringLiteral("请选择供应商"));
        QCOMPARE(d.productPicker()->errorText(), QString());
        QVERIFY(!_dialog->result());
        QVERIFY(_dialog->isVisible());
    }

    void editingAReturnPrefillsAndCalculates() {
        GoodsDialogDriver d(open(purchased(QStringLiteral("尿素"), -4, -100, 3)));
        QCOMPARE(d.title(), QStringLiteral("编辑采购/退货"));
        QCOMPARE(d.quantity()->text(), QStringLiteral("-4.0"));
        // The price is the total divided by the quantity: -100 / -4 = 25. The two signs cancel, so
        // a return shows a positive price.
        QCOMPARE(d.unitPrice()->text(), QStringLiteral("25"));
        QCOMPARE(d.total(), QStringLiteral("-¥100.00"));
        QCOMPARE(supplierPicker(d)->displayedLabel(), QStringLiteral("绿丰农资"));
        QCOMPARE(d.date(), QStringLiteral("2024-04-01"));

        // Overwrites the price first, so that the 25 found at the end must come from the
        // calculator and not from the prefilled value.
        d.type(d.unitPrice(), QStringLiteral("1"));
        QCOMPARE(d.total(), QStringLiteral("-¥4.00"));
        UnitPriceCalculatorDialog *calculator = d.openCalculator();
        QCOMPARE(calculator->findChild<QLabel *>(QStringLiteral("calculatorExplanation"))->text(),
                 QStringLiteral("输入预计总价，根据已填数量自动计算进价"));
        // The total is typed without a sign and divided by the absolute quantity: 100 / 4 = 25.
        // With the signed -4 the result would be -25, which the price field refuses.
        QTest::keyClicks(calculator->totalInput(), QStringLiteral("100"));
        QCOMPARE(calculator->findChild<QLabel *>(QStringLiteral("calculatorResultText"))->text(),
                 QStringLiteral("计算进价: 25 元/袋"));
        auto *fill = calculator->findChild<QPushButton *>(QStringLiteral("fillPriceButton"));
        QCOMPARE(fill->text(), QStringLiteral("填入进价"));
        QTest::mouseClick(fill, Qt::LeftButton);
        QTRY_VERIFY(!shownTopLevel<UnitPriceCalculatorDialog>());
        QTRY_COMPARE(d.unitPrice()->text(), QStringLiteral("25"));
        // Filling in the price recalculates the total with the signed quantity, 25 times -4, so
        // the purchase is still a return.
        QCOMPARE(d.total(), QStringLiteral("-¥100.00"));
    }

    void supplierComesFromThePurchaseAlone() {
        // No supplier on the purchase: the field stays empty though the product has one.
        GoodsDialogDriver d(open(purchased(QStringLiteral("尿素"), 2, 30, std::nullopt)));
        // Filling in 绿丰农资 from the product would quietly change the stored purchase. That help
        // belongs to the moment a user picks a product, not to opening a record.
        QCOMPARE(supplierPicker(d)->displayedLabel(), QString());
        QCOMPARE(d.warning("missingSupplierWarning"), QString());
    }

    void missingSupplierAndProductWarnings_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<std::optional<qint64>>("supplierId");
        QTest::addColumn<QString>("supplierWarning");
        QTest::addColumn<QString>("productWarning");
        // A supplier id of 0 marks a supplier that was deleted. It identifies nobody, so the text
        // leaves the number out.
        QTest::newRow("deleted supplier") << "尿素" << std::optional<qint64>(0) << "原供应商已被删除，请重新选择供应商" << "";
        // Here the purchase still holds an id, but no supplier in the list has it, so the warning
        // names the number.
        QTest::newRow("unlisted supplier") << "尿素" << std::optional<qint64>(9)
                                           << "原供应商(ID: 9)已被删除，请重新选择供应商" << "";
        // Null means that no supplier was ever recorded, so there is nothing to report as deleted.
        QTest::newRow("no supplier") << "尿素" << std::optional<qint64>() << "" << "";
        // The purchase refers to its product by name, so a name missing from the list is enough to
        // count as a lost product.
        QTest::newRow("missing product") << "钾肥" << std::optional<qint64>(3) << ""
                                         << "原产品\"钾肥\"已不存在，请重新选择产品";
    }
    void missingSupplierAndProductWarnings() {
        QFETCH(QString, product);
        QFETCH(std::optional<qint64>, supplierId);
        QFETCH(QString, supplierWarning);
        QFETCH(QString, productWarning);
        GoodsDialogDriver d(open(purchased(product, 2, 30, supplierId)));
        QCOMPARE(d.warning("missingSupplierWarning"), supplierWarning);
        QCOMPARE(d.warning("missingProductWarning"), productWarning);
        if (!supplierWarning.isEmpty()) {
            QCOMPARE(supplierPicker(d)->displayedLabel(), QString());
            // A chosen supplier clears its warning.
            d.pick(supplierPicker(d), QStringLiteral("绿丰农资"));
            QCOMPARE(d.warning("missingSupplierWarning"), QString());
        }
    }

    void mismatchedPairIsRefusedInAnAlert_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("message");
        // The two messages tell apart a product with no supplier at all, which has to be given one
        // first, and a product of supplier 4 on a purchase stored with supplier 3.
        QTest::newRow("product without supplier") << "复合肥" << "该产品未分配供应商，请先为产品分配供应商，或选择其他产品。";
        QTest::newRow("product of another supplier") << "磷肥" << "所选产品与供应商不匹配，请重新选择正确的供应商或产品。";
    }
    void mismatchedPairIsRefusedInAnAlert() {
        QFETCH(QString, product);
        QFETCH(QString, message);
        // Stored with 绿丰农资, which the product no longer belongs to.
        GoodsDialogDriver d(open(purchased(product, 2, 30, 3)));
        QCOMPARE(supplierPicker(d)->displayedLabel(), QStringLiteral("绿丰农资"));
        QCOMPARE(d.productPicker()->displayedLabel(), product);
        // Both pickers are filled, so the field checks pass and the comparison of the pair is what
        // stops the save. No single field is at fault, hence an alert and not an error under a
        // field.
        d.save();
        ErrorDialog *alert = nullptr;
        // The pointer is set inside the polled condition, and the QVERIFY around it ends the case
        // before a null alert could be used.
        QVERIFY(QTest::qWaitFor([&] { return (alert = shownTopLevel<ErrorDialog>()) != nullptr; }, kPatientWaitMs));
        QCOMPARE(alert->windowTitle(), QStringLiteral("保存失败"));
        QCOMPARE(alert->findChild<QLabel *>(QStringLiteral("dialogContent"))->text(), message);
        QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_VERIFY(!shownTopLevel<ErrorDialog>());
        QVERIFY(_dialog->isVisible());
        QVERIFY(!_dialog->result());
        QCOMPARE(d.productPicker()->displayedLabel(), product);
        QCOMPARE(supplierPicker(d)->displayedLabel(), QStringLiteral("绿丰农资"));
        QCOMPARE(d.quantity()->text(), QStringLiteral("2.0"));
        QCOMPARE(d.note()->text(), QStringLiteral("春耕备货"));
    }

    void cancelGivesNothingEvenAfterEdits() {
        // Goes through the function that callers use and not through open(), because what matters
        // is the value its task delivers after a cancel.
        auto task = showPurchaseDialog(_window.get(), products(), fixtureSuppliers(), purchased(QStringLiteral("尿素"), 2, 30, 3));
        auto *dialog = shownTopLevel<PurchaseDialog>();
        QVERIFY(dialog);
        GoodsDialogDriver d(dialog);
        d.type(d.quantity(), QStringLiteral("-3"));
        QTest::mouseClick(d.child<QPushButton>("cancelButton"), Qt::LeftButton);
        // The task ends with an empty optional, so a caller can tell a cancel from a save even
        // though the quantity had been changed.
        QVERIFY(!await(std::move(task)));
    }

    // The dialog the purchase list opens, typed into and saved, adds the purchase and then edits
    // it into a return through the list's repository, with the ids the server hands out: this
    // case follows the suite's server.
    void savedThroughItsList_data() { addStorageModes(); }
    void savedThroughItsList() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 lvfeng = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
        // The product starts with 3 in stock, which the stock figures below build on.
        const qint64 urea = makeProduct(ws, QStringLiteral("尿素"), 3, QStringLiteral("袋"), lvfeng);
        // Reads the record anew at each call, so it gives the stock after the latest write.
        const auto stock = [&ws, urea] { return ws.record(QStringLiteral("products"), urea)["stock"].get<double>(); };
        ListScreenHost host;
        host.pushNamed(QStringLiteral("/purchases"));
        host.waitLoaded();
        // Created once the opening load is over, so it counts the reloads after writes alone: one
        // after the add, two after the edit.
        QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);

        host.clickTool("addButton");
        GoodsDialogDriver added(waitForTopLevel<PurchaseDialog>());
        QCOMPARE(added.title(), QStringLiteral("添加采购/退货"));
        added.pick(supplierPicker(added), QStringLiteral("绿丰农资"));
        added.pick(added.productPicker(), QStringLiteral("尿素"));
        added.type(added.quantity(), QStringLiteral("5"));
        added.type(added.unitPrice(), QStringLiteral("40"));
        added.save();
        QTRY_COMPARE(host.snack(), QStringLiteral("采购记录添加成功"));
        host.waitLoadings(loadings, 1);
        QCOMPARE(ws.records(QStringLiteral("purchases")), QStringList{QStringLiteral("尿素/%1").arg(lvfeng)});
        // 3 in stock plus 5 purchased.
        QCOMPARE(stock(), 8.0);
        QCOMPARE(host.shownCount(), 1);
        const qint64 id = host.shownIds().first();
        // Skips the first two texts of the card and compares the figures that follow them.
        QCOMPARE(host.card(id).mid(2), (QStringList{"供应商: 绿丰农资", "数量: 5 袋", "总进价: 200.00"}));

        host.clickCardButton(id, QStringLiteral("edit"));
        GoodsDialogDriver edited(waitForTopLevel<PurchaseDialog>());
        QCOMPARE(supplierPicker(edited)->displayedLabel(), QStringLiteral("绿丰农资"));
        QCOMPARE(edited.quantity()->text(), QStringLiteral("5.0"));
        edited.type(edited.quantity(), QStringLiteral("-2"));
        // The price was prefilled as 200 / 5 = 40, so the new quantity alone turns the total into
        // -2 times 40.
        QCOMPARE(edited.total(), QStringLiteral("-¥80.00"));
        edited.save();
        QTRY_COMPARE(host.snack(), QStringLiteral("采购记录更新成功"));
        host.waitLoadings(loadings, 2);
        QCOMPARE(host.card(id).mid(3), (QStringList{"数量: -2 袋", "总进价: -80.00"}));
        // The edit replaces the old quantity and doesn't add to it: 8 - 5 - 2 = 1. Applying -2 on
        // top of the earlier 5 would leave 6.
        QCOMPARE(stock(), 1.0);
    }

    // A save refused because another member changed the purchase meanwhile: the form opens over
    // the purchase as it is now, with the user's own changes (the note, the day) put back and
    // marked, and what the user left alone (the quantity B changed) as stored now.
    void refusedEntriesComeBackOverTheReloadedRecord() {
        // Three states are in play: the purchase as the user first saw it (10 for 400), what the
        // user entered, and what is stored now (8 for 320 with another note).
        Purchase reloaded = purchased(QStringLiteral("尿素"), 8, 320, 3);
        reloaded.note = QStringLiteral("B 改");
        const Purchase before = purchased(QStringLiteral("尿素"), 10, 400, 3);
        Json entered = Json::parse(R"({"productName":"尿素","quantity":10.0,"supplierId":3,"purchaseDate":"2024-04-02",)"
                                   R"("totalPurchasePrice":400.0,"note":"A 的备注"})");
        GoodsDialogDriver d(open(reloaded));
        // Comparing the entries with the earlier record shows what the user changed. The day and
        // the note differ and are put back; the quantity is 10 in both, so the stored 8 stands.
        _dialog->restoreEntries(GoodsEntries{entered, before.toRecord()});
        QCOMPARE(d.quantity()->text(), QStringLiteral("8.0"));
        QCOMPARE(d.total(), QStringLiteral("¥320.00"));
        QCOMPARE(d.note()->text(), QStringLiteral("A 的备注"));
        QCOMPARE(d.date(), QStringLiteral("2024-04-02"));
        QVERIFY(d.note()->editor()->property("restored").toBool());
        QVERIFY(d.child<QPushButton>("dateField")->property("restored").toBool());
        // An unmarked field tells the user that its value comes from the stored record.
        QVERIFY(!d.quantity()->lineEdit()->property("restored").toBool());
        QCOMPARE(d.warning("restoredEntriesWarning"),
                 QStringLiteral("已按其他人修改后的记录重新打开，您改过的内容已放回并标出，请核对后再保存"));
        d.save();
        // The total follows the current record, 8 at 40 each. Taking the user's old total of 400
        // would have paired it with a quantity it was not worked out for.
        QCOMPARE(d.resultText(), QStringLiteral(R"({"productName":"尿素","quantity":8.0,"supplierId":3,)"
                                                R"("purchaseDate":"2024-04-02","totalPurchasePrice":320.0,"note":"A 的备注"})"));
    }

    // A purchase another writer left: shown as the lists show it (the price unsigned), and a
    // note-only save hands back every other field exactly as stored, unchecked.
    void heldFiguresAndDatesCarriedOnANoteOnlyEdit_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<std::optional<double>>("total");
        QTest::addColumn<std::optional<QString>>("date");
        QTest::addColumn<QString>("shownQuantity");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("shownDate");
        using Total = std::optional<double>;
        using Date = std::optional<QString>;
        // The quantity is shown shortened to -0.3, and the price is -0.9 / -0.3 = 3. Hour 25
        // doesn't exist, so the date can't be read and is shown as stored.
        QTest::newRow("17-digit return quantity") << -0.30000000000000004 << Total(-0.9) << Date("2024-03-31T25:00:00")
                                                  << "-0.3" << "3" << "2024-03-31T25:00:00";
        // A quantity of 0 allows no division, so the price stays empty. 30 February is no real day
        // and is likewise shown as it stands.
        QTest::newRow("quantity 0, no day") << 0.0 << Total(30) << Date("2024-02-30") << "0.0" << "" << "2024-02-30";
        // Negative zero compares equal to zero but prints with a minus unless handled; the field
        // must show "0.0". A null date gets its own text.
        QTest::newRow("quantity -0, no date") << -0.0 << Total(0) << Date() << "0.0" << "" << "日期未知";
        // This date can be read, so the day alone is shown, while the time and zone must survive
        // in the saved record.
        QTest::newRow("17-digit total, time and zone") << 1.0 << Total(999999999999.99)
                                                       << Date("2024-03-05T14:07:09.120+08:00") << "1.0"
                                                       << "999999999999.99" << "2024-03-05";
        // A negative total on a positive quantity would give -15. The field shows 15, which is why
        // the total must not be recalculated from it on a note-only save.
        QTest::newRow("negative total") << 2.0 << Total(-30) << Date("2024-04-01") << "2.0" << "15" << "2024-04-01";
    }
    void heldFiguresAndDatesCarriedOnANoteOnlyEdit() {
        QFETCH(double, quantity);
        QFETCH(std::optional<double>, total);
        QFETCH(std::optional<QString>, date);
        Purchase stored = purchased(QStringLiteral("尿素"), quantity, total, 3);
        // Replaces the day that purchased() sets, since the rows need unreadable and missing dates
        // as well.
        stored.purchaseDate = date;
        GoodsDialogDriver d(open(stored));
        QTEST(d.quantity()->text(), "shownQuantity");
        QTEST(d.unitPrice()->text(), "shownPrice");
        QTEST(d.date(), "shownDate");
        d.checkNoteOnlySaveCarries(stored.toRecord(), Purchase::keys());
    }

private:
    PurchaseDialog *open(std::optional<Purchase> edited = std::nullopt) {
        _dialog = new PurchaseDialog(_window.get(), products(), fixtureSuppliers(), std::move(edited), clockAt(kNow));
        // Qt deletes the dialog some time after it closes, so _dialog must not be used once later
        // events have run. The result has to be read straight after the save.
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
        _dialog->showOverWindow();
        return _dialog;
    }
    // Finds the picker by its object name, because the supplier and the product picker may share a
    // type.
    static SearchableDropdownFormField *supplierPicker(const GoodsDialogDriver &d) {
        return d.child<SearchableDropdownFormField>("supplierPicker");
    }

    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    // Not owned, and not cleared when the dialog goes. It is valid from open() until the dialog
    // closes or the window is destroyed.
    PurchaseDialog *_dialog = nullptr;
};

QTEST_MAIN(TstPurchaseDialog)
#include "tst_purchase_dialog.moc"
