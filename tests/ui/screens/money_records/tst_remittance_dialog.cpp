// The remittance dialog on the shared money-dialog parts: nothing prefilled when adding, the
// save checks in their order with the cent rounding, the warnings about a supplier or
// employee that is gone, the date picker's days and the result; opened by the remittance list,
// adding and editing a remittance on a business server.
#include "money_dialog_driver.h"
#include "record_list_driver.h"
#include "screens/money_records/remittance_dialog.h"
#include "services/app_style_service.h"
#include "test_support.h"

#include <QtTest>

#include <memory>

namespace {

// Stands in for the current time in every dialog that open() builds. Both the date offered for a
// new remittance and the last day of the picker are checked against its day, 2024-06-15.
const QDateTime kNow(QDate(2024, 6, 15), QTime(18, 45));

// The only employees the dialogs from open() know. Ids 11 and 12 count as listed, so the rows
// below use 8 and 0 for an employee that is gone.
QList<Employee> employees() { return {party(11, QStringLiteral("王五")), party(12, QStringLiteral("赵六"))}; }

// Builds a stored record to edit. Its day, payment method and note differ from what an added
// remittance starts with, so a prefill check cannot pass on the defaults. The ids are taken
// unchecked, which lets a row name a supplier or employee that does not exist.
Remittance remittance(double amount, std::optional<qint64> supplier, std::optional<qint64> employee = std::nullopt) {
    Remittance r;
    r.id = 4;
    r.remittanceDate = QStringLiteral("2024-04-01");
    r.supplierId = supplier;
    r.amount = amount;
    r.employeeId = employee;
    r.paymentMethod = PaymentMethod::bankCard;
    r.note = QStringLiteral("货款");
    return r;
}

} // namespace

class TstRemittanceDialog : public QObject {
    Q_OBJECT

    RemittanceDialog *open(std::optional<Remittance> edited = std::nullopt) {
        // Kept after closing, so its result can be read; the window takes it along.
        _dialog = new RemittanceDialog(_window.get(), fixtureSuppliers(), employees(), std::move(edited), clockAt(kNow));
        // Has to come back while the dialog is still open, because the tests type into it and save
        // through the returned pointer.
        _dialog->showOverWindow();
        return _dialog;
    }

private slots:
    // Runs before each data row too, so no row sees the window or style state of the one before.
    // The window is made last, after the environment is in place and the style service has been
    // reset.
    void init() {
        _env = std::make_unique<TestEnvironment>();
        AppStyleService::resetForTests();
        _window = showHostWindow();
    }
    // Destroys the dialog along with its window, so _dialog must not be used again until the next
    // open() sets it. The environment stays until init() replaces it.
    void cleanup() { _window.reset(); }

    void addingPrefillsNothing() {
        MoneyDialogDriver d(open());
        QCOMPARE(d.title(), QStringLiteral("添加汇款记录"));
        QCOMPARE(d.amount()->text(), QString());
        // The shared parts can carry a discount field; a remittance must not show one.
        QVERIFY(!_dialog->findChild<QWidget *>(QStringLiteral("discountField")));
        QCOMPARE(d.payment()->currentText(), QStringLiteral("现金"));
        QCOMPARE(d.date(), QStringLiteral("2024-06-15"));
        QCOMPARE(d.child<QLabel>("signHintText")->text(), QStringLiteral("正数表示汇款，负数表示退款"));
        QCOMPARE(d.entries(d.party()), (QStringList{QStringLiteral("绿丰农资"), QStringLiteral("丰收化肥")}));
        // Supplier and amount are both missing here, yet only the supplier is reported, which
        // fixes that check as the first.
        QCOMPARE(d.saveRefusal(), QStringLiteral("保存失败|请选择供应商"));
        DatePickerDialog *picker = d.openDatePicker();
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2024, 6, 15));
        picker->reject();
    }

    // An empty refusal marks a row whose save must go through; the other rows hold the message
    // without its title.
    void saveChecks_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty") << " " << "请输入金额";
        QTest::newRow("letters") << "abc" << "金额格式无效";
        QTest::newRow("nan") << "nan" << "金额格式无效";
        QTest::newRow("zero") << "0" << "金额不能为0";
        // Rounding to cents comes before the zero check: 0.004 becomes 0.00 and gets the same
        // message as a typed 0.
        QTest::newRow("below a cent") << "0.004" << "金额不能为0";
        QTest::newRow("refund") << "-300" << "";
        // The limit applies to the size of the number, not its sign: this one is far below zero
        // and is still refused as too large.
        QTest::newRow("past the largest number") << "-99999999999999" << "数值不能超过1000000000000";
    }
    void saveChecks() {
        QFETCH(QString, amount);
        QFETCH(QString, refusal);
        MoneyDialogDriver d(open());
        // Without a supplier every row would stop at the supplier message and never reach the
        // amount checks.
        d.pick(d.party(), QStringLiteral("丰收化肥"));
        d.type(d.amount(), amount);
        d.note()->setText(QStringLiteral("  "));
        const QString shown = d.saveRefusal();
        // A refused save must leave no result, keep the dialog open and keep what was typed and
        // picked.
        if (!refusal.isEmpty()) {
            QCOMPARE(shown, QStringLiteral("保存失败|") + refusal);
            QVERIFY(!_dialog->result());
            QVERIFY(_dialog->isVisible());
            QCOMPARE(d.amount()->text(), amount);
            QCOMPARE(d.party()->displayedLabel(), QStringLiteral("丰收化肥"));
            return;
        }
        QCOMPARE(shown, QString());
        // Compared as whole text, so key order and number form count too. The unset employee and
        // the note of two blanks both come out as null, and the date is the one from kNow.
        QCOMPARE(d.resultText(), QStringLiteral("{\"remittanceDate\":\"2024-06-15\",\"supplierId\":4,\"amount\":-300.0,"
                                                "\"employeeId\":null,\"paymentMethod\":\"现金\",\"note\":null}"));
    }

    void editingPrefillsAndWarns_data() {
        QTest::addColumn<std::optional<qint64>>("supplier");
        QTest::addColumn<std::optional<qint64>>("employee");
        QTest::addColumn<QString>("supplierWarning");
        QTest::addColumn<QString>("employeeWarning");
        QTest::newRow("listed") << std::optional<qint64>(3) << std::optional<qint64>(12) << "" << "";
        // Id 0 is warned about without a number, while 9 below is named in the text. An employee
        // that was never set gives no warning, but employee 0 does.
        QTest::newRow("supplier 0") << std::optional<qint64>(0) << std::optional<qint64>() << "原供应商已被删除，请重新选择供应商" << "";
        QTest::newRow("supplier 9") << std::optional<qint64>(9) << std::optional<qint64>(0)
                                    << "原供应商(ID: 9)已被删除，请重新选择供应商" << "原员工已被删除，请重新选择经办人";
        QTest::newRow("employee 8") << std::optional<qint64>(3) << std::optional<qint64>(8) << ""
                                    << "原员工(ID: 8)已被删除，请重新选择经办人";
    }
    void editingPrefillsAndWarns() {
        QFETCH(std::optional<qint64>, supplier);
        QFETCH(std::optional<qint64>, employee);
        QFETCH(QString, supplierWarning);
        QFETCH(QString, employeeWarning);
        MoneyDialogDriver d(open(remittance(-12.5, supplier, employee)));
        QCOMPARE(d.title(), QStringLiteral("编辑汇款记录"));
        QCOMPARE(d.amount()->text(), QStringLiteral("-12.5"));
        QCOMPARE(d.note()->text(), QStringLiteral("货款"));
        QCOMPARE(d.payment()->currentText(), QStringLiteral("银行卡"));
        QCOMPARE(d.date(), QStringLiteral("2024-04-01"));
        QCOMPARE(d.warning("partyWarning"), supplierWarning);
        QCOMPARE(d.warning("employeeWarning"), employeeWarning);
        // Choosing a listed supplier clears the warning, and the save further down is expected to
        // pass only after that.
        if (!supplierWarning.isEmpty()) {
            d.pick(d.party(), QStringLiteral("绿丰农资"));
            QCOMPARE(d.warning("partyWarning"), QString());
        }
        if (!employeeWarning.isEmpty()) {
            d.chooseEmployee(1);
            QCOMPARE(d.warning("employeeWarning"), QString());
        }
        QCOMPARE(d.saveRefusal(), QString());
        const Json result = *_dialog->result();
        QCOMPARE(QString::fromStdString(result["amount"].dump()), QStringLiteral("-12.5"));
        QCOMPARE(QString::fromStdString(result["note"].dump()), QStringLiteral("\"货款\""));
    }

    // The dialog the remittance list opens, typed into and saved, adds the remittance and then
    // edits it into a refund through the list's repository, with the ids the server hands out:
    // this case follows the suite's server.
    void savedThroughItsList_data() { addStorageModes(); }
    void savedThroughItsList() {
        QFETCH(StorageMode, mode);
        DualModeWorkspace ws(mode);
        const qint64 lvfeng = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
        ListScreenHost host;
        host.pushNamed(QStringLiteral("/remittance"));
        host.waitLoaded();
        // Created after the first load has ended, so the counts waited for below are 1 after
        // adding and 2 after editing.
        QSignalSpy loadings(host.screen, &RecordListScreen::loadingEnded);
        // Looks the row up by id on each call, so it still reads the right record after the list
        // has reloaded.
        const auto amount = [&host](qint64 id) {
            return host.shown()->index(host.rowOf(id), 0).data(RecordListModel::AmountTextRole).toString();
        };

        host.clickTool("addButton");
        MoneyDialogDriver added(waitForTopLevel<RemittanceDialog>());
        QCOMPARE(added.title(), QStringLiteral("添加汇款记录"));
        added.pick(added.party(), QStringLiteral("绿丰农资"));
        added.type(added.amount(), QStringLiteral("300"));
        added.choosePayment(QStringLiteral("银行卡"));
        QCOMPARE(added.saveRefusal(), QString());
        // The message is polled for, since the list saves through its repository after the dialog
        // has accepted the input.
        QTRY_COMPARE(host.snack(), QStringLiteral("汇款记录添加成功"));
        host.waitLoadings(loadings, 1);
        QCOMPARE(host.shownCount(), 1);
        const qint64 id = host.shownIds().first();
        QCOMPARE(ws.record(QStringLiteral("remittance"), id)["supplierId"].get<qint64>(), lvfeng);
        QCOMPARE(host.card(id).mid(2), (QStringList{"供应商: 绿丰农资", "经办人: 未指定"}));
        QCOMPARE(amount(id), QStringLiteral("¥300.00"));

        host.clickCardButton(id, QStringLiteral("edit"));
        MoneyDialogDriver edited(waitForTopLevel<RemittanceDialog>());
        QCOMPARE(edited.party()->displayedLabel(), QStringLiteral("绿丰农资"));
        QCOMPARE(edited.payment()->currentText(), QStringLiteral("银行卡"));
        edited.type(edited.amount(), QStringLiteral("-12.5"));
        QCOMPARE(edited.saveRefusal(), QString());
        QTRY_COMPARE(host.snack(), QStringLiteral("汇款记录更新成功"));
        host.waitLoadings(loadings, 2);
        // The list puts the minus before the currency sign and pads to two decimals, while the
        // stored figure stays -12.5.
        QCOMPARE(amount(id), QStringLiteral("-¥12.50"));
        QCOMPARE(ws.record(QStringLiteral("remittance"), id)["amount"].get<double>(), -12.5);
    }

    // A remittance another writer left: its amount shown as the lists show money and its odd
    // date as stored; a note-only save hands back the stored amount and date exactly, unchecked
    // (0 and sub-cent amounts too, which the field refuses when they are typed).
    void heldAmountAndDateCarriedOnANoteOnlyEdit_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shownAmount");
        QTest::addColumn<QString>("shownDate");
        QTest::newRow("0, no day") << 0.0 << "2024-02-30" << "0" << "2024-02-30";
        // Far below a cent, so the field shows 0, yet the save must still return 1e-13. The empty
        // date is shown as unknown.
        QTest::newRow("1e-13, no date") << 1e-13 << "" << "0" << "日期未知";
        // The closest double above 1: shown as 1, so reading the amount back from the field would
        // lose the last digit.
        QTest::newRow("17 digits, hour 25") << 1.0000000000000002 << "2024-03-31T25:00:00" << "1" << "2024-03-31T25:00:00";
        // A valid time and zone are cut to the day for display only; the result must keep the full
        // text.
        QTest::newRow("15 digits held as 17, time and zone") << -999999999999.99 << "2024-03-05T14:07:09.120+08:00"
                                                             << "-999999999999.99" << "2024-03-05";
    }
    void heldAmountAndDateCarriedOnANoteOnlyEdit() {
        QFETCH(double, amount);
        QFETCH(QString, date);
        Remittance stored = remittance(amount, 3, 11);
        stored.remittanceDate = date;
        MoneyDialogDriver d(open(stored));
        QTEST(d.amount()->text(), "shownAmount");
        QTEST(d.date(), "shownDate");
        d.note()->setText(QStringLiteral("只改备注"));
        QCOMPARE(d.saveRefusal(), QString());
        QCOMPARE(d.amount()->errorText(), QString());
        QVERIFY2(_dialog->result(), "the note-only save was refused");
        const Json &result = *_dialog->result();
        QCOMPARE(JsonUtils::optString(result, {"remittanceDate"}), date.isEmpty() ? std::nullopt : std::optional(date));
        // The comparison above cannot tell a null date from a missing key, so the key is checked
        // separately.
        QVERIFY(result.contains("remittanceDate"));
        QCOMPARE(JsonUtils::optInt(result, {"supplierId"}), std::optional<qint64>(3));
        QVERIFY2(sameHeldFigure(result["amount"], amount), result["amount"].dump().c_str());
        QCOMPARE(JsonUtils::optInt(result, {"employeeId"}), std::optional<qint64>(11));
        QCOMPARE(JsonUtils::optString(result, {"note"}), std::optional<QString>(QStringLiteral("只改备注")));

        // Typed, a 0 is refused as before.
        if (amount == 0) {
            // Only the first row gets here, as 1e-13 is not equal to 0. The same stored 0 that was
            // just saved untouched is refused once 0.00 is typed over it.
            MoneyDialogDriver again(open(stored));
            again.type(again.amount(), QStringLiteral("0.00"));
            QCOMPARE(again.saveRefusal(), QStringLiteral("保存失败|金额不能为0"));
        }
    }

private:
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    // Not owned here: the host window deletes it. It points to the dialog opened last, so a second
    // open() in one test moves it on.
    RemittanceDialog *_dialog = nullptr;
};

QTEST_MAIN(TstRemittanceDialog)
#include "tst_remittance_dialog.moc"
