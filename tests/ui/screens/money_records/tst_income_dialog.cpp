// The income dialog on the shared money-dialog parts: its prefill, the linked amount, discount
// and price-before-discount fields, the refund mode, the save checks in their order with the
// cent rounding, the warnings about parties that are gone, and the result; opened by the income
// list, adding and editing an income on a business server.
#include "money_dialog_driver.h"
#include "record_list_driver.h"
#include "screens/money_records/income_dialog.h"
#include "services/app_style_service.h"
#include "test_support.h"
#include "widgets/dialogs/error_dialog.h"

#include <QtTest>

#include <memory>

namespace {

// The fixed moment handed to the dialog as its clock. Its day, 2024-06-15, comes back below as the
// default date of a new income and as the last day the picker offers, so changing it means
// changing those expectations too.
const QDateTime kNow(QDate(2024, 6, 15), QTime(18, 45));

// The ids 11 and 12 share no value with the customers the cases use (5 and 6), so an id looked up
// in the wrong list would not be found. In the handler box entry 0 stands for no handler, which
// puts 赵六 (12) at index 2.
QList<Employee> employees() { return {party(11, QStringLiteral("王五")), party(12, QStringLiteral("赵六"))}; }

// Builds the stored income that the editing cases open. The default customer 5 is 张三 in the
// fixture list, and the default date differs from the clock's day, so a prefill that fell back to
// today would show.
Income income(double amount, double discount, std::optional<qint64> customer = 5,
              std::optional<qint64> employee = std::nullopt, const QString &date = QStringLiteral("2024-04-01")) {
    Income i;
    i.id = 9;
    i.incomeDate = date;
    i.customerId = customer;
    i.amount = amount;
    i.discount = discount;
    i.employeeId = employee;
    // Differs from 现金, the method a new income starts with, so the prefill checks can tell a
    // stored method from the default.
    i.paymentMethod = PaymentMethod::wechat;
    i.note = QStringLiteral("旧备注");
    return i;
}

} // namespace

// The income dialog's own parts over the shared driver.
class IncomeDialogDriver : public MoneyDialogDriver {
public:
    // The base gets the same pointer for the shared parts, while this class keeps it under its own
    // type for the income fields. The driver does not own the dialog and must not outlive the
    // window that does.
    explicit IncomeDialogDriver(IncomeDialog *dialog) : MoneyDialogDriver(dialog), dialog(dialog) {}
    ValidatedLineField *discount() const { return dialog->discountField(); }
    ValidatedLineField *preDiscount() const { return dialog->preDiscountField(); }
    // Sets the three amount texts as the program does: no step runs.
    void setTexts(const QString &amountText, const QString &discountText, const QString &preText) const {
        // The tests need this way in because typing rewrites the linked fields: typing 100 as the
        // amount would fill the price at once, and a contradictory set such as 100, 0 and 80 could
        // not be laid out freely.
        amount()->setText(amountText);
        discount()->setText(discountText);
        preDiscount()->setText(preText);
    }
    IncomeDialog *dialog;
};

// Qt Test runs init() and cleanup() around each test function and each data row, so every row gets
// its own environment and host window. The cases reach the dialog through open() or, in the two
// list cases, through the income list's own buttons.
class TstIncomeDialog : public QObject {
    Q_OBJECT

    IncomeDialog *open(std::optional<Income> edited = std::nullopt, QList<Customer> customers = fixtureCustomers()) {
        // The window is passed as parent and owns the dialog, so a case may call open() twice and
        // nothing has to be deleted by hand. The member then points to the latest dialog, while
        // each driver keeps the one it was built with.
        _dialog = new IncomeDialog(_window.get(), std::move(customers), employees(), std::move(edited), clockAt(kNow));
        // Kept after closing, so its result can be read; the window takes it along.
        _dialog->showOverWindow();
        return _dialog;
    }

private slots:
    // The environment comes first because the style service and the window are set up inside it.
    // Resetting the style service keeps one case's settings from reaching the next.
    void init() {
        _env = std::make_unique<TestEnvironment>();
        AppStyleService::resetForTests();
        _window = showHostWindow();
    }
    // Destroying the window also destroys the dialogs opened over it, while the environment is
    // still alive. The dialog pointer is stale from here until the next open(), so it must not be
    // read in between.
    void cleanup() { _window.reset(); }

    // Opened without an income, the dialog is in its adding mode. The discount starts as the text
    // 0 while the amount and the price stay empty, which differs from a form that is blank
    // throughout.
    void addingStartsWithADiscountOfZero() {
        IncomeDialogDriver d(open());
        QCOMPARE(d.title(), QStringLiteral("添加进账记录"));
        QCOMPARE(d.amount()->text(), QString());
        QCOMPARE(d.discount()->text(), QStringLiteral("0"));
        QCOMPARE(d.preDiscount()->text(), QString());
        QCOMPARE(d.payment()->currentText(), QStringLiteral("现金"));
        // With no handler chosen the box shows its label 经办人, which is entry 0 and is saved as a
        // null employeeId.
        QCOMPARE(d.employee()->currentText(), QStringLiteral("经办人"));
        QCOMPARE(d.date(), QStringLiteral("2024-06-15"));
        QCOMPARE(d.child<QLabel>("signHintText")->text(), QStringLiteral("正数表示进账，负数表示退款"));
        QCOMPARE(d.warning("partyWarning"), QString());
        QCOMPARE(d.warning("employeeWarning"), QString());
        QCOMPARE(d.entries(d.party()), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        // Saving at once asks for the customer first.
        QCOMPARE(d.saveRefusal(), QStringLiteral("保存失败|请选择客户"));
    }

    // The price is the amount plus the discount. After a typed discount, a new amount keeps the
    // discount and moves the price: 90 + 10 = 100. After a typed price, a new amount keeps the
    // price and moves the discount: 120 - 110 = 10. The rows pin down which of the two fields
    // gives way.
    void linkedFields_data() {
        QTest::addColumn<QStringList>("steps"); // "field=text", fields a(mount), d(iscount), p(re-discount)
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("preDiscount");
        QTest::addColumn<bool>("discountError");
        QTest::addColumn<bool>("preDiscountError");
        QTest::newRow("amount fills the price") << QStringList{"a=100"} << "0" << "100" << false << false;
        QTest::newRow("then the discount") << QStringList{"a=100", "d=10"} << "10" << "110" << false << false;
        QTest::newRow("then the amount again") << QStringList{"a=100", "d=10", "a=90"} << "10" << "100" << false << false;
        QTest::newRow("price sets the discount") << QStringList{"a=100", "p=120"} << "20" << "120" << false << false;
        QTest::newRow("amount after the price") << QStringList{"a=100", "p=120", "a=110"} << "10" << "120" << false << false;
        // A typed price under the amount would need a negative discount, so the discount stays 0
        // and the price field carries the error instead.
        QTest::newRow("price below the amount") << QStringList{"a=100", "p=80"} << "0" << "80" << false << true;
        // The price 95 also lies under the amount 100, but it was worked out from the discount, so
        // the error belongs to the discount field alone.
        QTest::newRow("negative discount") << QStringList{"a=100", "d=-5"} << "-5" << "95" << true << false;
        // Typed key by key: 1 and 13 stay below the price, 130 passes it and leaves the discount.
        QTest::newRow("amount above the price") << QStringList{"a=100", "p=120", "a=130"} << "107" << "120" << false << true;
        // Text that is no number adds nothing to the sum, so the price becomes 0 + 5 = 5 and
        // neither linked field shows an error. The save checks are where such an amount is
        // refused.
        QTest::newRow("not a number counts 0") << QStringList{"a=abc", "d=5"} << "5" << "5" << false << false;
        // Starts from a discount already in error, to show that a negative amount removes the
        // error along with the values.
        QTest::newRow("refund clears both") << QStringList{"a=100", "d=-5", "a=-50"} << "0" << "" << false << false;
    }
    void linkedFields() {
        QFETCH(QStringList, steps);
        IncomeDialogDriver d(open());
        for (const QString &step : steps) {
            // The first letter of a step picks the field and mid(2) drops the letter and the
            // equals sign. Any letter other than a or d falls through to the price field, so a
            // mistyped step would go there unnoticed.
            ValidatedLineField *field = step.startsWith('a') ? d.amount() : step.startsWith('d') ? d.discount() : d.preDiscount();
            d.type(field, step.mid(2));
        }
        QTEST(d.discount()->text(), "discount");
        QTEST(d.preDiscount()->text(), "preDiscount");
        QTEST(d.dialog->discountError(), "discountError");
        QTEST(d.dialog->preDiscountError(), "preDiscountError");
        // QTEST compared these columns by name. They are fetched again here because the expected
        // error texts depend on them: a marked field must show its message and an unmarked one
        // must show none.
        QFETCH(bool, discountError);
        QFETCH(bool, preDiscountError);
        QCOMPARE(d.discount()->errorText(), discountError ? QStringLiteral("优惠金额不能为负数") : QString());
        QCOMPARE(d.preDiscount()->errorText(), preDiscountError ? QStringLiteral("应不小于实际进账金额") : QString());
    }

    // A discount of 15 is typed first, so the later 0 proves a reset rather than the starting
    // value. The refund line is checked on both sides of the sign change for the same reason.
    void refundModeSkipsTheDiscount() {
        IncomeDialogDriver d(open());
        d.pick(d.party(), QStringLiteral("张三"));
        d.type(d.amount(), QStringLiteral("100"));
        d.type(d.discount(), QStringLiteral("15"));
        QCOMPARE(d.dialog->refundLine(), QString());
        d.type(d.amount(), QStringLiteral("-50"));
        QCOMPARE(d.discount()->text(), QStringLiteral("0"));
        QCOMPARE(d.preDiscount()->text(), QString());
        QVERIFY(!d.discount()->isEnabled());
        QVERIFY(!d.preDiscount()->isEnabled());
        QCOMPARE(d.dialog->refundLine(), QStringLiteral("⚠️ 退款模式：优惠金额已自动设为0"));
        // A refund skips the discount checks and returns the discount 0.
        QCOMPARE(d.saveRefusal(), QString());
        // The text comparison fixes the order of the keys as well as their values, and shows that
        // an absent handler and an absent note are written as null, not left out.
        QCOMPARE(d.resultText(), QStringLiteral("{\"incomeDate\":\"2024-06-15\",\"customerId\":5,\"amount\":-50.0,"
                                                "\"discount\":0.0,\"employeeId\":null,\"paymentMethod\":\"现金\","
                                                "\"note\":null}"));
    }

    void saveChecksInOrder_data() {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("preDiscount");
        QTest::addColumn<QString>("refusal");
        // The first rows prove the order by being wrong in several fields at once. Here the amount
        // is empty and both other texts are letters, yet the customer is what gets asked for; the
        // next row has a customer and stops at the amount.
        QTest::newRow("no customer") << false << "" << "x" << "x" << "请选择客户";
        QTest::newRow("empty") << true << "  " << "x" << "x" << "请输入实际进账金额";
        QTest::newRow("letters") << true << "abc" << "0" << "" << "实际进账金额格式无效";
        // The C and C++ number parsers accept nan and inf as doubles, so these need a refusal of
        // their own. A NaN would also slip through range checks, since comparisons with it are
        // false.
        QTest::newRow("nan") << true << "nan" << "0" << "" << "实际进账金额格式无效";
        QTest::newRow("inf") << true << "inf" << "0" << "" << "实际进账金额格式无效";
        QTest::newRow("zero") << true << "0" << "0" << "" << "金额不能为0";
        // The check runs on the amount in cents: 0.004 rounds to 0.00 and is refused as zero,
        // although the typed number is not zero.
        QTest::newRow("below a cent") << true << "0.004" << "0" << "" << "金额不能为0";
        QTest::newRow("discount x") << true << "100" << "x" << "x" << "优惠金额格式无效";
        // The price 95 fits 100 - 5, so the sign of the discount is the one thing wrong in this
        // row.
        QTest::newRow("discount -5") << true << "100" << "-5" << "95" << "优惠金额不能为负数";
        QTest::newRow("price x") << true << "100" << "0" << "x" << "优惠前价格格式无效";
        QTest::newRow("price negative") << true << "100" << "0" << "-1" << "优惠前价格不能为负数";
        // The sum is wrong here too, 100 + 0 against 80, but the plainer message about the price
        // being too low has to come first.
        QTest::newRow("price below") << true << "100" << "0" << "80" << "优惠前价格必须大于等于实际进账金额";
        // The price is not below the amount, so the checks reach the sum: 99.98 + 0.00 is two
        // cents short of 100.00. One cent of difference is tolerated, as the next row shows with
        // 99.99.
        QTest::newRow("two cents apart") << true << "99.98" << "0" << "100"
                                         << "金额关系不正确：实际进账金额(99.98) + 优惠金额(0.00) = 99.98，但优惠前价格为100.00";
        QTest::newRow("one cent apart") << true << "99.99" << "0" << "100" << "";
        // In binary, 100 + 0.01 need not equal 100.01 exactly, so the sum has to be judged in
        // cents.
        QTest::newRow("exact in cents") << true << "100" << "0.01" << "100.01" << "";
        // An empty discount counts as 0, and an empty price leaves the sum unchecked, so an amount
        // alone is enough to save.
        QTest::newRow("empty discount and price") << true << "100" << "" << "" << "";
        // The limit is inclusive: one cent above 1000000000000 is refused, and the next row, at
        // exactly that number, is saved.
        QTest::newRow("amount past the largest number") << true << "1000000000000.01" << "0" << "" << "数值不能超过1000000000000";
        QTest::newRow("amount at the largest number") << true << "1000000000000" << "0" << "" << "";
        // Exponent notation is read as a number. The sum would not fit either, so this row also
        // shows that the limit is checked before the sum.
        QTest::newRow("price past the largest number") << true << "100" << "0" << "1e13" << "数值不能超过1000000000000";
    }
    void saveChecksInOrder() {
        QFETCH(bool, customer);
        QFETCH(QString, amount);
        QFETCH(QString, discount);
        QFETCH(QString, preDiscount);
        QFETCH(QString, refusal);
        IncomeDialogDriver d(open());
        if (customer)
            d.pick(d.party(), QStringLiteral("李四"));
        d.child<TextFormFieldWithCounter>("noteField")->setText(QStringLiteral("备注一"));
        // Comes after the customer and the note, and sets the texts without the linking, so the
        // save meets exactly the row's three texts.
        d.setTexts(amount, discount, preDiscount);
        const QString shown = d.saveRefusal();
        // An empty expected refusal means the save must go through. Such a row ends here, because
        // the checks below describe a dialog that stayed open without a result.
        if (refusal.isEmpty()) {
            QCOMPARE(shown, QString());
            QVERIFY(d.dialog->result());
            return;
        }
        QCOMPARE(shown, QStringLiteral("保存失败|") + refusal);
        // Nothing returned; the dialog stays open with everything entered.
        QVERIFY(!d.dialog->result());
        QVERIFY(d.dialog->isVisible());
        QCOMPARE(d.amount()->text(), amount);
        QCOMPARE(d.discount()->text(), discount);
        QCOMPARE(d.preDiscount()->text(), preDiscount);
        QCOMPARE(d.note()->text(), QStringLiteral("备注一"));
        QCOMPARE(d.party()->displayedLabel(), customer ? QStringLiteral("李四") : QString());
    }

    // The price is not stored; the prefill works it out as 100 + 20 = 120. Without a discount it
    // stays empty, as the second dialog shows, instead of repeating the amount.
    void editingPrefillsWithoutRecalculating() {
        IncomeDialogDriver d(open(income(100, 20, 5, 11)));
        QCOMPARE(d.title(), QStringLiteral("编辑进账记录"));
        QCOMPARE(d.amount()->text(), QStringLiteral("100"));
        QCOMPARE(d.discount()->text(), QStringLiteral("20"));
        QCOMPARE(d.preDiscount()->text(), QStringLiteral("120"));
        QCOMPARE(d.payment()->currentText(), QStringLiteral("微信转账"));
        QCOMPARE(d.employee()->currentText(), QStringLiteral("王五"));
        QCOMPARE(d.party()->displayedLabel(), QStringLiteral("张三"));
        QCOMPARE(d.note()->text(), QStringLiteral("旧备注"));
        QCOMPARE(d.date(), QStringLiteral("2024-04-01"));
        QCOMPARE(d.dialog->preDiscountError(), false);
        d.dialog->close();

        // The amount is shown without padding to two decimals: 100.5, not 100.50.
        IncomeDialogDriver plain(open(income(100.5, 0)));
        QCOMPARE(plain.amount()->text(), QStringLiteral("100.5"));
        QCOMPARE(plain.discount()->text(), QStringLiteral("0"));
        QCOMPARE(plain.preDiscount()->text(), QString());
        plain.dialog->close();
    }

    // An id missing from its list gives a warning and an unset one does not. Id 0 has a message
    // without the id. Employee 5 counts as gone although customer 5 exists, which shows that the
    // handler is looked up among the employees.
    void partiesThatAreGone_data() {
        QTest::addColumn<std::optional<qint64>>("customer");
        QTest::addColumn<std::optional<qint64>>("employee");
        QTest::addColumn<QString>("customerWarning");
        QTest::addColumn<QString>("employeeWarning");
        QTest::newRow("customer 0") << std::optional<qint64>(0) << std::optional<qint64>() << "原客户已被删除，请重新选择客户" << "";
        QTest::newRow("customer 7") << std::optional<qint64>(7) << std::optional<qint64>() << "原客户(ID: 7)已被删除，请重新选择客户" << "";
        QTest::newRow("no customer") << std::optional<qint64>() << std::optional<qint64>() << "" << "";
        QTest::newRow("employee 0") << std::optional<qint64>(5) << std::optional<qint64>(0) << "" << "原员工已被删除，请重新选择经办人";
        QTest::newRow("employee 5") << std::optional<qint64>(5) << std::optional<qint64>(5) << "" << "原员工(ID: 5)已被删除，请重新选择经办人";
    }
    void partiesThatAreGone() {
        QFETCH(std::optional<qint64>, customer);
        QFETCH(std::optional<qint64>, employee);
        QFETCH(QString, customerWarning);
        QFETCH(QString, employeeWarning);
        IncomeDialogDriver d(open(income(100, 0, customer, employee)));
        QCOMPARE(d.warning("partyWarning"), customerWarning);
        QCOMPARE(d.warning("employeeWarning"), employeeWarning);
        // Both a customer that is gone and one that was never set leave the field blank, and
        // choosing one clears whatever warning there was. The save is tried for the unset
        // customer, where no warning explains the blank field beforehand.
        if (!customerWarning.isEmpty() || !customer) {
            QCOMPARE(d.party()->displayedLabel(), QString());
            if (!customer)
                QCOMPARE(d.saveRefusal(), QStringLiteral("保存失败|请选择客户"));
            d.pick(d.party(), QStringLiteral("李四"));
            QCOMPARE(d.warning("partyWarning"), QString());
        }
        if (!employeeWarning.isEmpty()) {
            // A handler that is gone falls back to entry 0, so nobody else appears to be the
            // handler. Choosing a real entry takes the warning away.
            QCOMPARE(d.employee()->currentIndex(), 0);
            d.chooseEmployee(2);
            QCOMPARE(d.warning("employeeWarning"), QString());
        }
    }

    void resultKeysAndRounding() {
        IncomeDialogDriver d(open());
        d.pick(d.party(), QStringLiteral("李四"));
        // 100.125 is held exactly in binary, so it is a true tie between two cents. The expected
        // 100.13 means ties go up here, where rounding half to even would give 100.12.
        d.type(d.amount(), QStringLiteral("100.125"));
        // A handler is chosen and then taken back, so the null in the result proves that the
        // choice can be undone. A note of blanks alone is likewise returned as null.
        d.chooseEmployee(2);
        d.chooseEmployee(0); // the first entry: no handler
        d.choosePayment(QStringLiteral("银行卡"));
        d.note()->setText(QStringLiteral("   "));
        QCOMPARE(d.saveRefusal(), QString());
        QCOMPARE(d.resultText(), QStringLiteral("{\"incomeDate\":\"2024-06-15\",\"customerId\":6,\"amount\":100.13,"
                                                "\"discount\":0.0,\"employeeId\":null,\"paymentMethod\":\"银行卡\","
                                                "\"note\":null}"));
    }

    // The date, customer, amounts and payment method are left alone and must come back as stored,
    // next to the new handler 12 and the note with its outer blanks trimmed.
    void handlerAndNoteInTheResult() {
        IncomeDialogDriver d(open(income(100, 20, 5, 11)));
        d.chooseEmployee(2);
        d.note()->setText(QStringLiteral("  新备注 "));
        QCOMPARE(d.saveRefusal(), QString());
        QCOMPARE(d.resultText(), QStringLiteral("{\"incomeDate\":\"2024-04-01\",\"customerId\":5,\"amount\":100.0,"
                                                "\"discount\":20.0,\"employeeId\":12,\"paymentMethod\":\"微信转账\","
                                                "\"note\":\"新备注\"}"));
    }

    // A save refused because another member changed the income meanwhile (the amount to 80):
    // the form opens over the income as it is now, with the user's own changes (the discount,
    // so the amount with it, and the note) put back and marked; the handler A left alone is B's.
    void refusedEntriesComeBackOverTheReloadedRecord() {
        // Three states are in play: the income before A's changes (amount 100, handler 11), what A
        // entered over it (discount 5 and a note), and the income as B left it (amount 80, handler
        // 12).
        Income reloaded = income(80, 0, 5, 12);
        const Income before = income(100, 0, 5, 11);
        const Json entered = Json::parse(R"({"incomeDate":"2024-04-01","customerId":5,"amount":100.0,"discount":5.0,)"
                                         R"("employeeId":11,"paymentMethod":"微信转账","note":"A 的备注"})");
        IncomeDialogDriver d(open(reloaded));
        // What A changed is found by comparing the entries with the earlier income, not with the
        // reloaded one. Handler 11 is in both, so it is no change of A's and B's 12 stays; against
        // the reloaded income it would look like an edit.
        d.dialog->restoreEntries(MoneyEntries{entered, before.toFields()});
        // The amount returns to 100 only because the discount was changed: the linked fields go
        // back as a set, which gives the price 100 + 5 = 105. With B's 80 the discount would
        // belong to a different sum.
        QCOMPARE(d.amount()->text(), QStringLiteral("100"));
        QCOMPARE(d.discount()->text(), QStringLiteral("5"));
        QCOMPARE(d.preDiscount()->text(), QStringLiteral("105"));
        QCOMPARE(d.employee()->currentText(), QStringLiteral("赵六"));
        QCOMPARE(d.note()->text(), QStringLiteral("A 的备注"));
        // The marks show what the user changed, not what differs from the reloaded income. The
        // amount is back at 100 instead of 80 and still carries no mark.
        QVERIFY(d.discount()->lineEdit()->property("restored").toBool());
        QVERIFY(!d.amount()->lineEdit()->property("restored").toBool());
        QVERIFY(d.note()->editor()->property("restored").toBool());
        QVERIFY(!d.employee()->property("restored").toBool());
        QCOMPARE(d.warning("restoredEntriesWarning"),
                 QStringLiteral("已按其他人修改后的记录重新打开，您改过的内容已放回并标出，请核对后再保存"));
    }

    void datePickerBounds() {
        IncomeDialogDriver d(open());
        DatePickerDialog *picker = d.openDatePicker();
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2024, 6, 15));
        picker->calendar()->setSelectedDate(QDate(2024, 6, 1));
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        // QTRY_COMPARE keeps the event loop running while it polls, so the check holds whether the
        // chosen day arrives at once or through a queued event.
        QTRY_COMPARE(d.date(), QStringLiteral("2024-06-01"));
        d.dialog->close();

        // A stored day before the picker's first stays unless the user picks another.
        IncomeDialogDriver old(open(income(100, 0, 5, std::nullopt, QStringLiteral("2019-12-31"))));
        QCOMPARE(old.date(), QStringLiteral("2019-12-31"));
        DatePickerDialog *second = old.openDatePicker();
        QCOMPARE(second->calendar()->minimumDate(), QDate(2020, 1, 1));
        // Leaving the picker without choosing must not pull the date up to the picker's first day.
        // The save below then has to accept 2019-12-31 and return it unchanged.
        second->reject();
        QTRY_VERIFY(!shownTopLevel<DatePickerDialog>());
        QCOMPARE(old.saveRefusal(), QString());
        QCOMPARE(JsonUtils::optString(*old.dialog->result(), {"incomeDate"}), std::optional<QString>("2019-12-31"));
    }

    // The dialog the income list opens, typed into and saved, adds the income and then edits it
    // through the list's repository, with the ids the server hands out: this case follows the
    // suite's server.
    void savedThroughItsList_data() { addStorageModes(); }
    void savedThroughItsList() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        // The customer and the employee have to exist before the list is opened, since the dialog
        // is filled by name from what the workspace holds. Their ids are kept for comparison,
        // because the server assigns them.
        const qint64 zhang = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 wang = ws.addParty(QStringLiteral("employees"), QStringLiteral("王五"));
        ListScreenHost host;
        host.pushNamed(QStringLiteral("/income"));
        host.waitLoaded();
        // Attached after the first loading has ended, so the counts 1 and 2 awaited below stand
        // for the reloads after adding and after editing.
        QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);
        // Finds the row by id at the time of the call, because a reload may have moved it.
        const auto shown = [&host](qint64 id, int role) { return host.shown()->index(host.rowOf(id), 0).data(role).toString(); };

        host.clickTool("addButton");
        IncomeDialogDriver added(waitForTopLevel<IncomeDialog>());
        QCOMPARE(added.title(), QStringLiteral("添加进账记录"));
        added.pick(added.party(), QStringLiteral("张三"));
        added.type(added.amount(), QStringLiteral("100"));
        added.type(added.discount(), QStringLiteral("20"));
        // The entry is found by its text, so the case does not depend on the order in which the
        // employees arrive.
        added.chooseEmployee(added.employee()->findText(QStringLiteral("王五")));
        QCOMPARE(added.saveRefusal(), QString());
        QTRY_COMPARE(host.snack(), QStringLiteral("进账记录添加成功"));
        host.waitLoadings(loadings, 1);
        QCOMPARE(host.shownCount(), 1);
        const qint64 id = host.shownIds().first();
        const Json stored = ws.record(QStringLiteral("income"), id);
        QCOMPARE(stored["customerId"].get<qint64>(), zhang);
        QCOMPARE(stored["employeeId"].get<qint64>(), wang);
        QCOMPARE(stored["discount"].get<double>(), 20.0);
        QCOMPARE(host.card(id).mid(2), (QStringList{"客户: 张三", "经办人: 王五"}));
        QCOMPARE(shown(id, RecordListModel::AmountTextRole), QStringLiteral("¥100.00"));
        // The list shows the price before the discount, 100 + 20, although the amount and the
        // discount are what was entered.
        QCOMPARE(shown(id, RecordListModel::OriginalPriceRole), QStringLiteral("原价: ¥120.00"));

        host.clickCardButton(id, QStringLiteral("edit"));
        IncomeDialogDriver edited(waitForTopLevel<IncomeDialog>());
        QCOMPARE(edited.party()->displayedLabel(), QStringLiteral("张三"));
        QCOMPARE(edited.employee()->currentText(), QStringLiteral("王五"));
        QCOMPARE(edited.preDiscount()->text(), QStringLiteral("120"));
        edited.type(edited.amount(), QStringLiteral("90"));
        QCOMPARE(edited.saveRefusal(), QString());
        QTRY_COMPARE(host.snack(), QStringLiteral("进账记录更新成功"));
        host.waitLoadings(loadings, 2);
        QCOMPARE(shown(id, RecordListModel::AmountTextRole), QStringLiteral("¥90.00"));
        QCOMPARE(ws.record(QStringLiteral("income"), id)["amount"].get<double>(), 90.0);
    }

    // An income another writer left: shown as the lists show money, its odd date as stored,
    // and a note-only save hands back the stored amount, discount and date exactly, unchecked.
    void heldAmountsAndDatesCarriedOnANoteOnlyEdit_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("shown"); // amount, discount, price before it, date
        // In these rows the price is filled in only where the discount is above 0, so it stays
        // empty here. Hour 25 makes the whole text no valid time, so it is shown as stored and not
        // cut to its day.
        QTest::newRow("negative discount, hour 25") << 100.0 << -5.0 << "2024-03-31T25:00:00"
                                                    << QStringList{"100", "-5", "", "2024-03-31T25:00:00"};
        // The amount is shown as 0 and a typed 0 would be refused, yet this save must pass and
        // return 1e-13, not the 0 on the screen.
        QTest::newRow("amount 1e-13, no date") << 1e-13 << 0.0 << "" << QStringList{"0", "0", "", "日期未知"};
        QTest::newRow("amount 0, no day") << 0.0 << 0.0 << "2024-02-30" << QStringList{"0", "0", "", "2024-02-30"};
        // 1.0000000000000002 is the next double after 1, and 0.30000000000000004 is what 0.1 + 0.2
        // gives. Both are shown shortened, so a result read back from the fields would lose their
        // last digits. The date is valid and is shown as its day, while the result keeps the time
        // and zone.
        QTest::newRow("17 digits, time and zone") << 1.0000000000000002 << 0.30000000000000004
                                                  << "2024-03-05T14:07:09.120+08:00" << QStringList{"1", "0.3", "1.3", "2024-03-05"};
        QTest::newRow("15 digits held as 17") << 999999999999.99 << 0.0 << "2024-04-01"
                                              << QStringList{"999999999999.99", "0", "", "2024-04-01"};
        // Typing a negative amount would set the discount to 0. Opening a stored refund must not
        // do so, and the price shown is -50 + 5 = -45.
        QTest::newRow("refund with a discount") << -50.0 << 5.0 << "2024-04-01" << QStringList{"-50", "5", "-45", "2024-04-01"};
    }
    void heldAmountsAndDatesCarriedOnANoteOnlyEdit() {
        QFETCH(double, amount);
        QFETCH(double, discount);
        QFETCH(QString, date);
        QFETCH(QStringList, shown);
        IncomeDialogDriver d(open(income(amount, discount, 5, 11, date)));
        QCOMPARE((QStringList{d.amount()->text(), d.discount()->text(), d.preDiscount()->text(), d.date()}), shown);
        // Guards against a date that cannot be read being replaced by the clock's day.
        QVERIFY(d.date() != QStringLiteral("2024-06-15"));
        d.note()->setText(QStringLiteral("只改备注"));
        QCOMPARE(d.saveRefusal(), QString());
        // QStringList(3) is a list of three empty strings, so none of the amount fields may show
        // an error, not even over the negative discount.
        QCOMPARE((QStringList{d.amount()->errorText(), d.discount()->errorText(), d.preDiscount()->errorText()}),
                 QStringList(3));
        QVERIFY2(d.dialog->result(), "the note-only save was refused");
        const Json &result = *d.dialog->result();
        // A missing date reads back as no value, and the next check still requires the key itself
        // to be in the result.
        QCOMPARE(JsonUtils::optString(result, {"incomeDate"}), date.isEmpty() ? std::nullopt : std::optional(date));
        QVERIFY(result.contains("incomeDate"));
        QCOMPARE(JsonUtils::optInt(result, {"customerId"}), std::optional<qint64>(5));
        // Compares with the stored number and not with the shown text; on failure the number as
        // written in the JSON is printed.
        QVERIFY2(sameHeldFigure(result["amount"], amount), result["amount"].dump().c_str());
        QVERIFY2(sameHeldFigure(result["discount"], discount), result["discount"].dump().c_str());
        QCOMPARE(JsonUtils::optInt(result, {"employeeId"}), std::optional<qint64>(11));
        QCOMPARE(JsonUtils::optString(result, {"paymentMethod"}),
                 std::optional<QString>(PaymentMethod(PaymentMethod::wechat).displayText()));
        QCOMPARE(JsonUtils::optString(result, {"note"}), std::optional<QString>(QStringLiteral("只改备注")));
    }

    // A changed amount field puts the three linked fields under the typed rule again, the held
    // negative discount with them; over an odd date a picked day, today's too, is the date.
    void changedAmountsAndDatesFollowTheTypedRule() {
        IncomeDialogDriver d(open(income(100, -5, 5, std::nullopt, QStringLiteral("2024-02-30"))));
        // The held -5 was acceptable as long as the amounts were untouched. Changing the amount
        // alone is enough to have it refused at the save.
        d.type(d.amount(), QStringLiteral("90"));
        QCOMPARE(d.saveRefusal(), QStringLiteral("保存失败|优惠金额不能为负数"));
        d.type(d.discount(), QStringLiteral("0"));
        DatePickerDialog *picker = d.openDatePicker();
        // 2024-02-30 names no day the calendar could select, so the picker starts on today.
        // Confirming without moving still counts as a choice and replaces the stored text.
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2024, 6, 15));
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("okButton")), Qt::LeftButton);
        QTRY_COMPARE(d.date(), QStringLiteral("2024-06-15"));
        QCOMPARE(d.saveRefusal(), QString());
        QVERIFY(d.resultText().startsWith(QStringLiteral(R"({"incomeDate":"2024-06-15","customerId":5,"amount":90.0,"discount":0.0,)")));
    }

    // An income another writer left with held amounts and a date that names no day, changed in
    // its note only through the list: the stored row keeps every other field byte for byte.
    void heldRecordKeptByANoteOnlyEditThroughItsList_data() { addStorageModes(); }
    void heldRecordKeptByANoteOnlyEditThroughItsList() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        FAKE_SERVER_ONLY(ws, "writes a record past every rule straight into its store");
        const qint64 zhang = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 id = ws.insertRecord(QStringLiteral("income"), Json{{"id", 900},
                                                                         {"incomeDate", "2024-02-30"},
                                                                         {"customerId", zhang},
                                                                         {"amount", 1.0000000000000002},
                                                                         {"discount", -5.0},
                                                                         {"paymentMethod", "现金"},
                                                                         {"note", "旧备注"}});
        // Read back from the store instead of reusing the inserted values, so the comparison at
        // the end is between two texts the store itself produced.
        const Json before = ws.record(QStringLiteral("income"), id);
        ListScreenHost host;
        host.pushNamed(QStringLiteral("/income"));
        host.waitLoaded();
        QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);

        host.clickCardButton(id, QStringLiteral("edit"));
        IncomeDialogDriver edited(waitForTopLevel<IncomeDialog>());
        // The field shows 1 while the store holds 1.0000000000000002. Saving the shown text would
        // therefore change the record, which the last loop would catch.
        QCOMPARE(edited.amount()->text(), QStringLiteral("1"));
        QCOMPARE(edited.date(), QStringLiteral("2024-02-30"));
        edited.note()->setText(QStringLiteral("新备注"));
        QCOMPARE(edited.saveRefusal(), QString());
        QTRY_COMPARE(host.snack(), QStringLiteral("进账记录更新成功"));
        host.waitLoadings(loadings, 1);
        const Json after = ws.record(QStringLiteral("income"), id);
        QCOMPARE(JsonUtils::optString(after, {"note"}), std::optional<QString>(QStringLiteral("新备注")));
        // Comparing the dumped text catches a change in the last digit or from a whole number to a
        // decimal one. A key that is absent counts as null on both sides, which matters for
        // employeeId, since none was inserted.
        for (const char *key : {"incomeDate", "customerId", "amount", "discount", "employeeId", "paymentMethod"})
            QVERIFY2(after.value(key, Json()).dump() == before.value(key, Json()).dump(),
                     qPrintable(QStringLiteral("%1: %2 -> %3")
                                    .arg(QLatin1String(key), QString::fromStdString(before.value(key, Json()).dump()),
                                         QString::fromStdString(after.value(key, Json()).dump()))));
    }

private:
    // Members are destroyed in reverse order, so the window, with any dialog it still owns, goes
    // before the environment it was created in.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    IncomeDialog *_dialog = nullptr;
};

// Supplies main() with an application object and runs the private slots as test cases. The moc
// include has to follow because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TstIncomeDialog)
#include "tst_income_dialog.moc"
