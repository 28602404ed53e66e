// Every kind of record entered from the keyboard alone: the keys go wherever the focus is, as a
// user's do, through the pickers' search dialogs, the number fields and "保存".
#include "goods_dialog_driver.h"
#include "money_dialog_driver.h"
#include "screens/goods_records/purchase_dialog.h"
#include "screens/goods_records/returns_dialog.h"
#include "screens/goods_records/sales_dialog.h"
#include "screens/money_records/income_dialog.h"
#include "screens/money_records/remittance_dialog.h"
#include "services/app_style_service.h"
#include "tab_walk.h"
#include "test_support.h"
#include "type_text.h"
#include "widget_events.h"

#include <QtTest>

#include <memory>

namespace {

// Plays lists of keyboard steps against the five record dialogs and compares the record each one
// returns after saving. A row names the dialog and its steps; the runner builds that dialog, sends
// each key to whichever widget has the focus at that moment, and reads the result once the dialog
// has been accepted. The picker's search dialogs are driven the same way, because they take the
// focus while open. The clock is fixed here, which is why the expected dates read 2024-06-15.
const QDateTime kNow(QDate(2024, 6, 15), QTime(9, 30));

// The order counts: the steps choose a product by how often Down is pressed, so a row put in front
// would change which one is picked.
QList<Product> products() {
    return {product(1, QStringLiteral("尿素"), 12, ProductUnit::bag, 3),
            product(2, QStringLiteral("磷肥"), 5, ProductUnit::bag, 4)};
}
// With a single employee, one Down in the income row can only land on id 11.
QList<Employee> employees() { return {party(11, QStringLiteral("王五"))}; }

// The widget the keyboard reaches now.
QWidget *focused() { return QApplication::focusWidget(); }

} // namespace

class TstKeyboardEntry : public QObject {
    Q_OBJECT
private slots:
    void init() {
        _env = std::make_unique<TestEnvironment>();
        AppStyleService::resetForTests();
        _window = showHostWindow();
    }
    void cleanup() {
        _window.reset();
        // A row that fails halfway leaves its dialog open, perhaps with a search dialog above it.
        // Either could hold the focus and receive the next row's keys.
        deleteOpenDialogs();
    }

    // Steps: "tab:NAME" presses Tab until NAME has the focus, "key:NAME" presses a key,
    // "type:TEXT" types.
    void entersWithoutTheMouse_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("result");
        // The product is chosen with the arrows and the customer by typing part of the name into
        // the search. The total is worked out by the dialog: 2 × 3.5 = 7.0.
        QTest::newRow("sale") << "sale"
                              << QStringList{"tab:productPicker", "key:Space", "key:Down", "key:Return",
                                             "tab:customerPicker", "key:Return", "key:Tab", "key:Tab", "type:李", "key:Return",
                                             "tab:quantityField", "type:2", "tab:unitPriceField", "type:3.5",
                                             "tab:saveButton", "key:Space"}
                              << R"({"productName":"尿素","quantity":2.0,"customerId":6,"saleDate":"2024-06-15","totalSalePrice":7.0,"note":""})";
        // The first Down opens the picker and the next two move to the second product, "磷肥"; for
        // the customer one move fewer gives the first. Saving is tried with Return here and with
        // Space in the sale.
        QTest::newRow("return") << "return"
                                << QStringList{"tab:productPicker", "key:Down", "key:Down", "key:Down", "key:Return",
                                               "tab:customerPicker", "key:Down", "key:Down", "key:Return",
                                               "tab:quantityField", "type:1", "tab:unitPriceField", "type:8",
                                               "tab:saveButton", "key:Return"}
                                << R"({"productName":"磷肥","quantity":1.0,"customerId":5,"returnDate":"2024-06-15","totalReturnPrice":8.0,"note":""})";
        // The minus sign is typed like any other character, and a negative quantity carries into
        // the total: -2 × 10 = -20.0.
        QTest::newRow("purchase") << "purchase"
                                  << QStringList{"tab:supplierPicker", "key:Down", "key:Down", "key:Return",
                                                 "tab:productPicker", "key:Return", "key:Tab", "key:Space",
                                                 "tab:quantityField", "type:-2", "tab:unitPriceField", "type:10",
                                                 "tab:saveButton", "key:Space"}
                                  << R"({"productName":"尿素","quantity":-2.0,"supplierId":3,"purchaseDate":"2024-06-15","totalPurchasePrice":-20.0,"note":""})";
        // The expected text is a piece from the middle of the JSON, so fields outside it are not
        // compared. The discount is never touched and must come out as 0.0. The employee is picked
        // by Down alone, without opening a search dialog.
        QTest::newRow("income") << "income"
                                << QStringList{"tab:partyPicker", "key:Space", "key:Tab", "key:Tab", "type:张", "key:Return",
                                               "tab:amountField", "type:100", "tab:employeePicker", "key:Down",
                                               "tab:saveButton", "key:Space"}
                                << "customerId\":5,\"amount\":100.0,\"discount\":0.0,\"employeeId\":11";
        QTest::newRow("remittance") << "remittance"
                                    << QStringList{"tab:partyPicker", "key:Down", "key:Down", "key:Down", "key:Return",
                                                   "tab:amountField", "type:300", "tab:saveButton", "key:Return"}
                                    << "supplierId\":4,\"amount\":300.0,";
    }
    void entersWithoutTheMouse() {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        QFETCH(QString, result);
        OverlayDialog *dialog = nullptr;
        // The two dialog families have different drivers, so the way to read the result is kept in
        // a function and the steps need only the common base. It is called after the dialog has
        // finished, so the dialog object must still exist then.
        std::function<QString()> resultText;
        if (kind == "sale" || kind == "return" || kind == "purchase") {
            GoodsDialog *goods = nullptr;
            if (kind == "sale")
                goods = new SalesDialog(_window.get(), products(), fixtureCustomers(), fixtureSuppliers(), std::nullopt,
                                        clockAt(kNow));
            else if (kind == "return")
                goods = new ReturnsDialog(_window.get(), products(), fixtureCustomers(), fixtureSuppliers(),
                                          std::nullopt, clockAt(kNow));
            else
                goods = new PurchaseDialog(_window.get(), products(), fixtureSuppliers(), std::nullopt, clockAt(kNow));
            resultText = [goods] { return GoodsDialogDriver(goods).resultText(); };
            dialog = goods;
        } else {
            MoneyDialog *money = nullptr;
            if (kind == "income")
                money = new IncomeDialog(_window.get(), fixtureCustomers(), employees(), std::nullopt, clockAt(kNow));
            else
                money = new RemittanceDialog(_window.get(), fixtureSuppliers(), employees(), std::nullopt, clockAt(kNow));
            resultText = [money] { return MoneyDialogDriver(money).resultText(); };
            dialog = money;
        }
        // Attached before the dialog is shown, so that no finish can be missed.
        QSignalSpy finished(dialog, &QDialog::finished);
        dialog->showOverWindow();
        // The focus arrives through the event loop, and a key sent before that would have no
        // widget to go to.
        QTRY_VERIFY(focused());

        for (const QString &step : steps) {
            // Takes everything after the first colon, so a typed text may contain colons itself.
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step.startsWith("tab:")) {
                // Looks before pressing, so a control that already has the focus costs no key. The
                // limit of 20 ends the search when the name is never reached, and the next check
                // then reports where the focus stood.
                for (int i = 0; i < 20 && stopName(focused()) != arg; ++i)
                    QTest::keyClick(focused(), Qt::Key_Tab);
                QVERIFY2(stopName(focused()) == arg, qPrintable(step + " / " + stopName(focused())));
            } else if (step.startsWith("type:")) {
                // Key by key through typeText, because the searches for "李" and "张" are not ASCII.
                typeText(focused(), arg);
            } else {
                // Any name other than Space, Return and Tab is pressed as Down.
                const Qt::Key key = arg == "Space" ? Qt::Key_Space : arg == "Return" ? Qt::Key_Return
                                  : arg == "Tab"   ? Qt::Key_Tab
                                                   : Qt::Key_Down;
                QTest::keyClick(focused(), key);
            }
            // A picker's search dialog opens and closes on the event loop.
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(finished.count(), 1);
        // Finishing alone is not enough, since a cancelled dialog finishes too.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        const QString text = resultText();
        QVERIFY2(text.contains(result), qPrintable(text));
    }

private:
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
};

QTEST_MAIN(TstKeyboardEntry)
#include "tst_keyboard_entry.moc"
