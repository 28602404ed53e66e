// The return dialog: the goods dialog with names-only entries, no stock rule, the red total
// box and the return's own result keys; opened by the returns list, adding and editing a return
// on a business server.
#include "goods_dialog_driver.h"
#include "record_list_driver.h"
#include "screens/goods_records/returns_dialog.h"
#include "services/app_style_service.h"
#include "test_support.h"

#include <QtTest>

#include <memory>

namespace {

// Drives a real ReturnsDialog through GoodsDialogDriver and checks what it shows, which entries it
// refuses and what a save hands back. Most cases call open(), with no record to add a return or
// with returned() to edit one, and it keeps the shown dialog in _dialog for direct checks. The
// other two await showReturnsDialog or start from the returns list. init() makes a new environment
// and window before each case and each data row. The fixed clock makes the date of a new return
// predictable: 2024-06-15.
const QDateTime kNow(QDate(2024, 6, 15), QTime(18, 45));

// The cases lean on these differences: 尿素 and 磷肥 come under different suppliers, 复合肥 is given
// none, and its 12.5 is the figure the picker's search must not find.
QList<Product> products() {
    return {product(1, QStringLiteral("尿素"), 3, ProductUnit::bag, 3), product(2, QStringLiteral("复合肥"), 12.5, ProductUnit::jin),
            product(3, QStringLiteral("磷肥"), 5, ProductUnit::bag, 4)};
}

// No unit price is set here, so the dialog has to work it out from quantity and total.
Return returned(double quantity, std::optional<double> total) {
    Return r;
    r.id = 8;
    r.productName = QStringLiteral("尿素");
    r.quantity = quantity;
    r.totalReturnPrice = total;
    r.customerId = 6;
    r.returnDate = QStringLiteral("2024-04-01");
    r.note = QStringLiteral("包装破损");
    return r;
}

} // namespace

class TstReturnsDialog : public QObject {
    Q_OBJECT
private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        AppStyleService::resetForTests();
        _window = showHostWindow();
    }
    void cleanup() { _window.reset(); }

    void addingShowsTheReturnTexts() {
        GoodsDialogDriver d(open());
        QCOMPARE(d.title(), QStringLiteral("添加退货"));
        QCOMPARE(d.child<QLabel>("totalCaption")->text(), QStringLiteral("总退款:"));
        QCOMPARE(d.total(), QStringLiteral("¥ 0.00"));
        QCOMPARE(d.child<QWidget>("totalBox")->property("tone").toString(), QStringLiteral("red"));
        QCOMPARE(d.date(), QStringLiteral("2024-06-15"));
        // labelWithText gives nullptr when no visible label has the text, and the list of found
        // labels never holds nullptr, so a missing caption fails here.
        QVERIFY(_dialog->findChildren<QLabel *>().contains(labelWithText(QStringLiteral("退货日期"))));
        QCOMPARE(d.entries(d.productPicker()),
                 (QStringList{QStringLiteral("尿素"), QStringLiteral("复合肥"), QStringLiteral("磷肥")}));
        // The search matches names only.
        SearchableDropdownDialog *search = d.openPicker(d.productPicker());
        QTest::keyClicks(search->findChild<QLineEdit *>(QStringLiteral("searchInput")), QStringLiteral("12.5"));
        QCOMPARE(shownLabels(search), QStringList());
        search->reject();
    }

    void quantityHasNoStockRule_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("error");
        QTest::newRow("above the stock") << "100" << "";
        QTest::newRow("zero") << "0" << "数量必须大于0";
        QTest::newRow("negative") << "-2" << "数量必须大于0";
        QTest::newRow("empty") << "" << "请输入数量";
        QTest::newRow("nan") << "nan" << "请输入有效数字";
    }
    void quantityHasNoStockRule() {
        QFETCH(QString, quantity);
        QFETCH(QString, error);
        GoodsDialogDriver d(open(returned(2, 30)));
        d.type(d.quantity(), quantity);
        d.save();
        QCOMPARE(d.quantity()->errorText(), error);
        // An error and a result exclude each other: of the rows, only 100 gives a result. The
        // dialog can still be read after saving because WA_DeleteOnClose deletes through
        // deleteLater, not at once.
        QCOMPARE(bool(_dialog->result()), error.isEmpty());
    }

    void editingPrefills() {
        GoodsDialogDriver d(open(returned(2, 30)));
        QCOMPARE(d.title(), QStringLiteral("编辑退货"));
        QCOMPARE(d.quantity()->text(), QStringLiteral("2.0"));
        // 30 / 2 = 15, shown without decimals, while the quantity keeps one.
        QCOMPARE(d.unitPrice()->text(), QStringLiteral("15"));
        QCOMPARE(d.total(), QStringLiteral("¥ 30.00"));
        QCOMPARE(d.productPicker()->displayedLabel(), QStringLiteral("尿素"));
        QCOMPARE(d.customerPicker()->displayedLabel(), QStringLiteral("李四"));
        // The return itself names no supplier; the filter shows that of its product.
        QCOMPARE(d.supplierFilter()->currentText(), QStringLiteral("绿丰农资"));
        QCOMPARE(d.note()->text(), QStringLiteral("包装破损"));
        QCOMPARE(d.date(), QStringLiteral("2024-04-01"));
    }

    void anotherSupplierEmptiesThePicker() {
        GoodsDialogDriver d(open(returned(2, 30)));
        d.chooseSupplier(QStringLiteral("丰收化肥"));
        QCOMPARE(d.productPicker()->displayedLabel(), QString());
        QCOMPARE(d.entries(d.productPicker()), QStringList{QStringLiteral("磷肥")});
        // The total comes from quantity and price, 2 × 15, so it outlives the emptied picker.
        QCOMPARE(d.total(), QStringLiteral("¥ 30.00"));
        d.save();
        QCOMPARE(d.productPicker()->errorText(), QStringLiteral("请选择产品"));
        QVERIFY(_dialog->isVisible());
    }

    void resultCarriesTheReturnKeys() {
        GoodsDialogDriver d(open(returned(2, 30)));
        d.type(d.unitPrice(), QStringLiteral("16"));
        QCOMPARE(d.total(), QStringLiteral("¥ 32.00"));
        d.save();
        // The text is compared whole, so key order and number form count: 2 × 16 gives 32.0, and
        // the record's id 8 is not among the keys.
        QCOMPARE(d.resultText(), QStringLiteral(R"({"productName":"尿素","quantity":2.0,"customerId":6,)"
                                                R"("returnDate":"2024-04-01","totalReturnPrice":32.0,"note":"包装破损"})"));
        QVERIFY(!d.resultText().contains(QStringLiteral("sale")));
    }

    void cancelGivesNothingEvenAfterEdits() {
        // This goes through the function a caller awaits and does not touch _dialog, so the dialog
        // is looked up among the top-level windows. The task is kept until after the cancel, then
        // awaited for its empty result.
        auto task = showReturnsDialog(_window.get(), products(), fixtureCustomers(), fixtureSuppliers(), returned(2, 30));
        auto *dialog = shownTopLevel<ReturnsDialog>();
        QVERIFY(dialog);
        GoodsDialogDriver d(dialog);
        d.type(d.quantity(), QStringLiteral("3"));
        QTest::mouseClick(d.child<QPushButton>("cancelButton"), Qt::LeftButton);
        QVERIFY(!await(std::move(task)));
    }

    // The dialog the returns list opens, typed into and saved, adds the return and then edits it
    // through the list's repository, with the ids the server hands out: this case follows the
    // suite's server.
    void savedThroughItsList_data() { addStorageModes(); }
    void savedThroughItsList() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        ws.addProduct(QStringLiteral("尿素"), 3, QStringLiteral("袋"));
        const qint64 li = ws.addParty(QStringLiteral("customers"), QStringLiteral("李四"));
        ListScreenHost host;
        host.pushNamed(QStringLiteral("/returns"));
        host.waitLoaded();
        // The spy starts after the first loading, so the counts below are running totals: 1 after
        // the add, 2 after the edit.
        QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);

        host.clickTool("addButton");
        GoodsDialogDriver added(waitForTopLevel<ReturnsDialog>());
        QCOMPARE(added.title(), QStringLiteral("添加退货"));
        added.pick(added.productPicker(), QStringLiteral("尿素"));
        added.pick(added.customerPicker(), QStringLiteral("李四"));
        added.type(added.quantity(), QStringLiteral("4"));
        added.type(added.unitPrice(), QStringLiteral("9.375"));
        added.save();
        QTRY_COMPARE(host.snack(), QStringLiteral("退货记录添加成功"));
        host.waitLoadings(loadings, 1);
        QCOMPARE(ws.records(QStringLiteral("returns")), QStringList{QStringLiteral("尿素/%1").arg(li)});
        // A return adds to the stock: 3 + 4 = 7. The edit below replaces the 4 by 2, which leaves
        // 3 + 2 = 5.
        QCOMPARE(ws.stockOf(QStringLiteral("尿素")), std::optional<double>(7));
        QCOMPARE(host.shownCount(), 1);
        const qint64 id = host.shownIds().first();
        QCOMPARE(host.card(id).mid(2), (QStringList{"客户: 李四", "数量: 4 袋", "总退款: 37.50"}));

        host.clickCardButton(id, QStringLiteral("edit"));
        GoodsDialogDriver edited(waitForTopLevel<ReturnsDialog>());
        QCOMPARE(edited.customerPicker()->displayedLabel(), QStringLiteral("李四"));
        QCOMPARE(edited.total(), QStringLiteral("¥ 37.50"));
        edited.type(edited.quantity(), QStringLiteral("2"));
        edited.save();
        QTRY_COMPARE(host.snack(), QStringLiteral("退货记录更新成功"));
        host.waitLoadings(loadings, 2);
        // The price is not typed again: 37.50 / 4 gives back 9.375, and 2 × 9.375 = 18.75.
        QCOMPARE(host.card(id).mid(3), (QStringList{"数量: 2 袋", "总退款: 18.75"}));
        QCOMPARE(ws.stockOf(QStringLiteral("尿素")), std::optional<double>(5));
    }

    // A return another writer left: shown as the lists show it, and a note-only save hands
    // back every other field exactly as stored, unchecked.
    void heldFiguresAndDatesCarriedOnANoteOnlyEdit_data() {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<std::optional<double>>("total");
        QTest::addColumn<std::optional<QString>>("date");
        QTest::addColumn<QString>("shownQuantity");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("shownDate");
        using Total = std::optional<double>;
        using Date = std::optional<QString>;
        // 0.9 divided by this quantity falls just short of 3 and is shown as 3. February has no
        // 30th, so the date's text is shown as it stands.
        QTest::newRow("17-digit quantity, no day") << 0.30000000000000004 << Total(0.9) << Date("2024-02-30") << "0.3"
                                                   << "3" << "2024-02-30";
        // A total cannot be divided by a quantity of 0, so the price field stays empty.
        QTest::newRow("quantity 0, no date") << 0.0 << Total(-50) << Date() << "0.0" << "" << "日期未知";
        // The sign of -0 is not shown, and a date with a time is cut to its day.
        QTest::newRow("quantity -0, time and zone") << -0.0 << Total() << Date("2024-03-05T14:07:09.120+08:00") << "0.0"
                                                    << "" << "2024-03-05";
        // Divided by 1, the total is the price, and all its digits must show. Hour 25 makes the
        // date unreadable, so its text is shown whole.
        QTest::newRow("negative 17-digit total") << 1.0 << Total(-999999999999.99) << Date("2024-03-31T25:00:00") << "1.0"
                                                 << "-999999999999.99" << "2024-03-31T25:00:00";
    }
    void heldFiguresAndDatesCarriedOnANoteOnlyEdit() {
        QFETCH(double, quantity);
        QFETCH(std::optional<double>, total);
        QFETCH(std::optional<QString>, date);
        Return stored = returned(quantity, total);
        stored.returnDate = date;
        GoodsDialogDriver d(open(stored));
        // QTEST fetches the expected value from the named column itself, so these three columns
        // have no QFETCH.
        QTEST(d.quantity()->text(), "shownQuantity");
        QTEST(d.unitPrice()->text(), "shownPrice");
        QTEST(d.date(), "shownDate");
        d.checkNoteOnlySaveCarries(stored.toRecord(), Return::keys());
    }

private:
    // Without a record the dialog adds, with one it edits. It deletes itself when closed, so after
    // a closing step _dialog may be used only until the event loop runs again.
    ReturnsDialog *open(std::optional<Return> edited = std::nullopt) {
        _dialog = new ReturnsDialog(_window.get(), products(), fixtureCustomers(), fixtureSuppliers(), std::move(edited), clockAt(kNow));
        _dialog->setAttribute(Qt::WA_DeleteOnClose);
        _dialog->showOverWindow();
        return _dialog;
    }
    QLabel *labelWithText(const QString &text) const {
        for (QLabel *label : _dialog->findChildren<QLabel *>())
            if (label->text() == text && label->isVisible())
                return label;
        return nullptr;
    }

    // Declared ahead of _window, so that it is destroyed after it.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    ReturnsDialog *_dialog = nullptr;
};

QTEST_MAIN(TstReturnsDialog)
#include "tst_returns_dialog.moc"
