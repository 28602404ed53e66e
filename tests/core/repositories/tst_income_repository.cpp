// IncomeRepository against both storage modes, with its list filters and the rules for the
// customer and employee of a record; the local audit log and the server's query texts apart.
#include "book_fixtures/record_contract_test.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/parties/customer_repository.h"

#include "book_fixtures/current_record.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The record as an edit form opened right now holds it.
Income openedIncome(qint64 id) { return await(currentIncome(id)); }

// The amounts of a page as one text, "50.0,40.0".
QString amounts(const PaginatedResponse<Income> &page) {
    // Joins the amounts in page order, so one text comparison checks the order as well as the
    // values. A page without items gives an empty text.
    QStringList out;
    for (const Income &i : page.items)
        out << JsonUtils::realText(i.amount);
    return out.join(QLatin1Char(','));
}

} // namespace

// Tests work through _repo and the workspace behind ws(), so makeRepository() has to run before a
// test body does. Checks that hold in just one storage mode sit behind LOCAL_ONLY, SERVER_ONLY,
// FAKE_SERVER_ONLY or a test of ws() itself; the rest states one result that both modes must give.
class TstIncomeRepository : public RecordContractTest {
    Q_OBJECT
    std::unique_ptr<IncomeRepository> _repo;

    // Assigning a new pointer destroys the repository held before, so a test must not keep a
    // reference to the old one across this call.
    void makeRepository() override { _repo = std::make_unique<IncomeRepository>(); }

    // Sets just the date, customer and amount. The other fields keep the defaults of IncomeCreate,
    // which the audit test below spells out as stored: discount 0.0, no employee, payment method
    // 现金 and no note.
    Income create(const QString &date, std::optional<qint64> customerId, double amount) {
        return await(_repo->createIncome(IncomeCreate({.incomeDate = date, .customerId = customerId, .amount = amount})));
    }

private slots:
    void createdIncomeReadsBackRounded() {
        const qint64 customer = ws().addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 employee = ws().addParty(QStringLiteral("employees"), QStringLiteral("李四"));
        const Income income = await(_repo->createIncome(IncomeCreate({.incomeDate = QStringLiteral("2024-03-05"),
                                                                     .customerId = customer,
                                                                     .amount = 0.1 + 0.2,
                                                                     .discount = 0.1 + 0.2,
                                                                     .employeeId = employee,
                                                                     .paymentMethod = PaymentMethod::wechat,
                                                                     .note = QStringLiteral("赊账")})));
        QCOMPARE(income.amount, 0.3);
        QCOMPARE(income.discount, 0.3);
        QCOMPARE(income.customerId, std::optional<qint64>(customer));
        QCOMPARE(income.employeeId, std::optional<qint64>(employee));
        QCOMPARE(income.paymentMethod, PaymentMethod(PaymentMethod::wechat));
        QVERIFY(income.createdAt);
        const auto page = await(_repo->getIncomes(1, 10000));
        QCOMPARE(page.total, 1);
        // The JSON texts hold whatever toJson writes, so a field the list loses or renders
        // differently from the create's answer fails here, even one not compared above.
        QCOMPARE(page.items.first().toJson().dump(), income.toJson().dump());

        // A negative amount is a valid entry, kept with its sign. With no discount or customer
        // given, the record reads back with discount 0.0 and an unset customer, not customer 0.
        const Income refund = create(QStringLiteral("2024-03-06"), std::nullopt, -50);
        QCOMPARE(refund.discount, 0.0);
        QCOMPARE(refund.customerId, std::nullopt);
    }

    // A record day is "yyyy-MM-dd" (a time may follow): other texts are refused on create and
    // update with the server's text, in both modes, and nothing is written.
    void datesOutOfTheBooksFormAreRefused() {
        // The one record of this test, so the page read after the refusals must hold exactly this
        // amount and date.
        const Income kept = create(QStringLiteral("2024-03-05"), std::nullopt, 10);
        // The first text lacks the zero of a two-digit month, the second has slashes and the third
        // has no separators, though a lenient parser could read a day from each of them.
        QStringList bads{"2024-3-15", "2024/03/20", "20240325", ""};
        // A day of the right form that no calendar has: whether it is refused is the server's call.
        if (serverChoicesKnown(ws(), "a day of the right form that no calendar has (2024-13-45) is refused"))
            bads.append(QStringLiteral("2024-13-45"));
        for (const QString &date : bads) {
            const IncomeCreate body({.incomeDate = date, .amount = 1});
            const IncomeUpdate update({.incomeDate = date});
            // Both attempts are made while this list is built, before the first check runs. The
            // create has an otherwise usable body and the update changes nothing but the date, so
            // the date alone can cause either refusal.
            for (const ApiError &error : {errorOf(_repo->createIncome(body)), errorOf(_repo->updateIncome(kept, update))}) {
                QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
                if (!ws().againstOtherServer())
                    QCOMPARE(error.message, QStringLiteral("incomeDate 日期格式无效，应为 YYYY-MM-DD"));
            }
        }
        // A refused create would show up as a second amount, and a refused update as another date
        // on the kept record.
        const auto page = await(_repo->getIncomes(1, 10));
        QCOMPARE(amounts(page), QStringLiteral("10.0"));
        QCOMPARE(page.items.first().incomeDate, QStringLiteral("2024-03-05"));
        // A time after the day is accepted and stored as given: the answer still has 23:59:59 and
        // is not cut to the day.
        const IncomeUpdate lastSecond({.incomeDate = QStringLiteral("2024-03-31 23:59:59")});
        QCOMPARE(await(_repo->updateIncome(kept, lastSecond)).incomeDate, QStringLiteral("2024-03-31 23:59:59"));
    }

    void createChecksCustomerThenEmployee_data() {
        QTest::addColumn<QString>("customer"); // "", "0", "mine", "other"
        QTest::addColumn<bool>("missingEmployee");
        QTest::addColumn<QString>("message");
        // On create, 0 is looked up like any other id and refused. A record without a customer
        // leaves the field unset instead.
        QTest::newRow("customer 0") << "0" << false << "客户不存在或无权限访问";
        QTest::newRow("other workspace's customer") << "other" << false << "客户不存在或无权限访问";
        QTest::newRow("unknown employee") << "mine" << true << "员工不存在或无权限访问";
        // Both references are bad here and the customer's message must win, which fixes the order
        // of the two checks.
        QTest::newRow("customer tested first") << "other" << true << "客户不存在或无权限访问";
    }
    void createChecksCustomerThenEmployee() {
        QFETCH(QString, customer);
        QFETCH(bool, missingEmployee);
        QFETCH(QString, message);
        std::optional<qint64> customerId;
        // "mine" has to be a customer that really exists in this workspace, or the customer check
        // would refuse first and the employee check would not be reached.
        if (customer == "0")
            customerId = 0;
        else if (customer == "mine")
            customerId = ws().addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        else if (customer == "other")
            customerId = ws().addParty(QStringLiteral("customers"), QStringLiteral("张三"), ws().otherWorkspaceId());
        const IncomeCreate body({.incomeDate = QStringLiteral("2024-03-05"),
                                 .customerId = customerId,
                                 .amount = 10,
                                 .employeeId = missingEmployee ? std::optional<qint64>(4242) : std::nullopt});
        checkError(errorOf(_repo->createIncome(body)), message, QStringLiteral("NOT_FOUND"));
        // The refusal must come before anything is stored, so the list stays empty.
        QCOMPARE(await(_repo->getIncomes(1, 10)).total, 0);
    }

    void listFilters_data() {
        QTest::addColumn<QString>("customer"); // "", "0", "A"
        QTest::addColumn<QString>("expected");
        // 40 and 30 share the day 2024-03-31. 40 was created later and has the higher id, so it
        // comes first.
        QTest::newRow("all, newest date first, equal dates newest id first") << "" << "50.0,40.0,30.0,20.0,10.0";
        QTest::newRow("one customer") << "A" << "20.0,10.0";
        // 30 was created without a customer and 40 belongs to the customer deleted during the
        // test. The filter value 0 finds both.
        QTest::newRow("customer 0: none or deleted") << "0" << "40.0,30.0";
    }
    void listFilters() {
        FAKE_SERVER_ONLY(ws(), "a server filters and orders its list itself");
        QFETCH(QString, customer);
        QFETCH(QString, expected);
        const qint64 a = ws().addParty(QStringLiteral("customers"), QStringLiteral("甲"));
        const qint64 b = ws().addParty(QStringLiteral("customers"), QStringLiteral("乙"));
        // This customer must still exist when the income of 40 is created, since create refuses an
        // unknown customer. The deletion therefore comes after it.
        const qint64 gone = ws().addParty(QStringLiteral("customers"), QStringLiteral("丙"));
        create(QStringLiteral("2024-02-29"), a, 10);
        create(QStringLiteral("2024-03-01"), a, 20);
        create(QStringLiteral("2024-03-31"), std::nullopt, 30);
        create(QStringLiteral("2024-03-31"), gone, 40);
        await(CustomerRepository().deleteCustomer(await(currentParty(QStringLiteral("customers"), gone)), std::nullopt)); // its income now names customer 0
        create(QStringLiteral("2024-04-01"), b, 50);
        IncomeFilter filter;
        // An unset customerId means no filter while 0 is a filter of its own, so the row for the
        // whole list must leave the field alone.
        if (!customer.isEmpty())
            filter.customerId = customer == "A" ? a : 0;
        const auto page = await(_repo->getIncomes(1, 10000, filter));
        QCOMPARE(amounts(page), expected);
        // The total is derived from the expected text: "20.0,10.0" has one comma, so two records.
        // This needs at least one expected amount, as an empty text would also count as one.
        QCOMPARE(page.total, int(expected.count(QLatin1Char(',')) + 1));
    }

    void updateChangesOnlyWhatIsGiven() {
        const qint64 customer = ws().addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const qint64 employee = ws().addParty(QStringLiteral("employees"), QStringLiteral("李四"));
        const Income income = await(_repo->createIncome(IncomeCreate({.incomeDate = QStringLiteral("2024-03-05"),
                                                                     .customerId = customer,
                                                                     .amount = 100,
                                                                     .discount = 5,
                                                                     .employeeId = employee,
                                                                     .note = QStringLiteral("备注")})));
        // The employee is sent again although it stays the same, because an update that leaves it
        // out clears it, as the next update shows. The customer, discount and note are left out
        // and must survive.
        Income after = await(_repo->updateIncome(openedIncome(income.id), IncomeUpdate({.amount = 80, .employeeId = employee})));
        Income expected = income;
        expected.amount = 80;
        QCOMPARE(after.toJson().dump(), expected.toJson().dump());

        // Two rules in one update: without an employeeId the stored employee is removed, and with
        // a negative amount the discount is stored as 0 although 5 was sent.
        after = await(_repo->updateIncome(openedIncome(income.id), IncomeUpdate({.amount = -20, .discount = 5})));
        QCOMPARE(after.employeeId, std::nullopt);
        QCOMPARE(after.discount, 0.0);

        // A customer of another workspace gets the same answer as one that does not exist.
        const qint64 stranger = ws().addParty(QStringLiteral("customers"), QStringLiteral("外人"), ws().otherWorkspaceId());
        checkError(errorOf(_repo->updateIncome(openedIncome(income.id), IncomeUpdate({.customerId = stranger}))),
                   QStringLiteral("客户不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        checkError(errorOf(_repo->updateIncome(openedIncome(income.id), IncomeUpdate({.employeeId = 4242}))),
                   QStringLiteral("员工不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        // openedIncome() runs before errorOf() is entered, so the error checked here comes from
        // updateIncome and not from reading the missing record.
        checkError(errorOf(_repo->updateIncome(openedIncome(income.id + 1000), IncomeUpdate({}))),
                   QStringLiteral("进账记录不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        // Compares with the last successful update: none of the three refusals may have changed a
        // field.
        QCOMPARE(await(_repo->getIncomes(1, 10)).items.first().toJson().dump(), after.toJson().dump());
    }

    // Stored references are not looked up again, even when their rows are gone.
    void storedReferencesAreNotLookedUpAgain() {
        FAKE_SERVER_ONLY(ws(), "stores references to rows that never existed, as no API call can");
        const Income income = create(QStringLiteral("2024-03-05"), std::nullopt, 100);
        // Written straight into the column, because create and update would refuse an unknown
        // employee. The same goes for customer 0 below.
        ws().setColumn(QStringLiteral("income"), income.id, QStringLiteral("employeeId"), 999);
        ws().setColumn(QStringLiteral("income"), income.id, QStringLiteral("customerId"), 0);
        // Sends exactly the stored ids, 0 and 999. As new values both would be refused as not
        // found; as unchanged ones they pass and stay on the record.
        const Income after = await(_repo->updateIncome(openedIncome(income.id), IncomeUpdate({.customerId = 0, .employeeId = 999})));
        QCOMPARE(after.employeeId, std::optional<qint64>(999));
        QCOMPARE(after.customerId, std::optional<qint64>(0));
    }

    void deleteRemovesTheRecordOfThisWorkspaceOnly() {
        const Income income = create(QStringLiteral("2024-03-05"), std::nullopt, 10);
        // The record opened in the first workspace is now deleted from the other one, which must
        // answer as if it did not exist.
        switchWorkspace(true);
        checkError(errorOf(_repo->deleteIncome(income)), QStringLiteral("进账记录不存在或无权限访问"),
                   QStringLiteral("NOT_FOUND"));
        switchWorkspace(false);
        // This succeeds only if the refused delete left the record in place.
        await(_repo->deleteIncome(openedIncome(income.id)));
        QCOMPARE(await(_repo->getIncomes(1, 10)).total, 0);
    }

    void unusableAmountIsRefused() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // The wording of this refusal is left open: it must have some message, and nothing may be
        // stored.
        const ApiError e = errorOf(_repo->createIncome(IncomeCreate({.incomeDate = QStringLiteral("2024-03-05"), .amount = nan})));
        QVERIFY(!e.message.isEmpty());
        QCOMPARE(await(_repo->getIncomes(1, 10)).total, 0);
        // Pages count from 1. Locally page 0 fails with the list's general error; what a server
        // does with it is not checked.
        if (!ws().isServer())
            checkError(errorOf(_repo->getIncomes(0, 10)), QStringLiteral("获取进账记录列表失败"), QStringLiteral("UNKNOWN_ERROR"));
    }

    // ---- The local audit log ----

    void auditRowsNameCustomerAndAmount() {
        LOCAL_ONLY();
        const qint64 customer = ws().addParty(QStringLiteral("customers"), QStringLiteral("张三"));
        const Income income = create(QStringLiteral("2024-03-05"), std::nullopt, 100);
        await(_repo->updateIncome(openedIncome(income.id), IncomeUpdate({.customerId = customer, .amount = 12.5})));
        await(_repo->deleteIncome(openedIncome(income.id)));
        // The rows come in the order of the operations: 0 is the create, 1 the update and 2 the
        // delete.
        const Rows logs = ws().auditRows();
        QCOMPARE(logs.size(), 3);
        // A record without a customer is named by a fixed text, followed by the amount with at
        // least one decimal.
        QCOMPARE(logs[0].text("entity_name"), QStringLiteral("未知客户 (金额: ¥100.0)"));
        QCOMPARE(logs[0].text("entity_type"), QStringLiteral("income"));
        QCOMPARE(logs[0].text("new_data"),
                 QStringLiteral(R"({"id":%1,"userId":%2,"incomeDate":"2024-03-05","customerId":null,"amount":100.0,"discount":0.0,)"
                                R"("employeeId":null,"paymentMethod":"现金","note":null})")
                     .arg(income.id)
                     .arg(income.userId));
        // The name is built from the values after the update, with the new customer and 12.5, not
        // from those before it.
        QCOMPARE(logs[1].text("entity_name"), QStringLiteral("张三 (金额: ¥12.5)"));
        // Lists only the fields whose value changed. The update also left the employee out, but it
        // was already null, so it makes no entry.
        QCOMPARE(logs[1].text("changes"),
                 QStringLiteral(R"({"customerId":{"old":null,"new":%1},"amount":{"old":100.0,"new":12.5}})").arg(customer));
        QCOMPARE(logs[2].text("operation_type"), QStringLiteral("DELETE"));
        QCOMPARE(logs[2].text("entity_name"), QStringLiteral("张三 (金额: ¥12.5)"));
        // A delete has no later state to record, so the column is null rather than an empty
        // object.
        QVERIFY(logs[2].isNull("new_data"));
    }

    // ---- Server requests ----

    void listQueryCarriesOnlyTheGivenFilters() {
        SERVER_ONLY();
        await(_repo->getIncomes(1, 10000));
        // Without a filter there is no customer_id key at all, not one with a blank value.
        QCOMPARE(ws().server().requests().last().rawQuery, QStringLiteral("page=1&page_size=10000"));
        IncomeFilter filter;
        // 0 must reach the server as customer_id=0. Code that took it for "not set" would ask for
        // the whole list.
        filter.customerId = 0;
        await(_repo->getIncomes(2, 50, filter));
        QCOMPARE(ws().server().requests().last().rawQuery, QStringLiteral("page=2&page_size=50&customer_id=0"));
        const IncomeUpdate body({.amount = 5});
        // The record is created and read again before the update starts, so the last request is
        // the update's own. Its body carries employeeId 0 although none was given: that is how a
        // left-out employee is cleared on the server.
        await(_repo->updateIncome(openedIncome(create(QStringLiteral("2024-03-05"), std::nullopt, 1).id), body));
        // The discount goes with the amount, as opened: the two are one entry.
        QCOMPARE(ws().server().requests().last().body, QByteArray(R"({"amount":5.0,"discount":0.0,"employeeId":0})"));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstIncomeRepository)
#include "tst_income_repository.moc"
