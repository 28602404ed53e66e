// RemittanceRepository against both storage modes: supplier 0 means none, the list has no
// filters; the local audit log apart.
#include "book_fixtures/record_contract_test.h"
#include "repositories/money_records/remittance_repository.h"

#include "book_fixtures/current_record.h"

#include <QtTest>

namespace {

// The record as an edit form opened right now holds it.
Remittance openedRemittance(qint64 id) { return await(currentRemittance(id)); }

// Employee, payment method and note stay unset here, so a test that needs one sets it on the
// returned body. The supplier is an optional because the tests send both forms of "no supplier": 0
// and nullopt.
RemittanceCreate body(const QString &date, std::optional<qint64> supplierId, double amount) {
    return RemittanceCreate({.remittanceDate = date, .supplierId = supplierId, .amount = amount});
}

} // namespace

// The tests use _repo without making one, so makeRepository must have run before a test body
// starts. Updates and deletes take a whole record, not an id, so the tests read the stored one
// again before each such write.
class TstRemittanceRepository : public RecordContractTest {
    Q_OBJECT
    std::unique_ptr<RemittanceRepository> _repo;

    void makeRepository() override { _repo = std::make_unique<RemittanceRepository>(); }


private slots:
    void createAndListNewestFirst() {
        const qint64 supplier = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const qint64 employee = ws().addParty(QStringLiteral("employees"), QStringLiteral("李四"));
        // As a double, 0.1 + 0.2 is 0.30000000000000004. QCOMPARE takes doubles as equal within a
        // small relative tolerance, so the amount is compared with plain 0.3 below.
        const Remittance first = await(_repo->createRemittance(RemittanceCreate({.remittanceDate = QStringLiteral("2024-03-05"),
                                                                               .supplierId = supplier,
                                                                               .amount = 0.1 + 0.2,
                                                                               .employeeId = employee,
                                                                               .paymentMethod = PaymentMethod::bankCard})));
        QCOMPARE(first.amount, 0.3);
        QCOMPARE(first.supplierId, std::optional<qint64>(supplier));
        QCOMPARE(first.paymentMethod, PaymentMethod(PaymentMethod::bankCard));
        // Same day as the first record, so the id must decide between the two. A supplier of 0
        // comes back as nullopt, and a negative amount is accepted.
        const Remittance none = await(_repo->createRemittance(body(QStringLiteral("2024-03-05"), 0, -20)));
        QCOMPARE(none.supplierId, std::nullopt);
        // Created last but dated earliest: a list sorted by id alone would put it first, while the
        // order by date puts it last.
        await(_repo->createRemittance(body(QStringLiteral("2024-03-01"), std::nullopt, 5)));
        const auto page = await(_repo->getRemittances(1, 10000));
        QCOMPARE(page.total, 3);
        // Where the order can't be counted on, the two records are looked up by id and compared
        // whole, and the test ends before the checks by position.
        if (!serverChoicesKnown(ws(), "the list's order, newest date first, equal dates newest id first")) {
            // An id that is not on the page gives an empty string, which fails the comparison with
            // the record's dump instead of reading past the list.
            const auto byId = [&page](qint64 id) {
                for (const Remittance &r : page.items)
                    if (r.id == id)
                        return r.toJson().dump();
                return std::string();
            };
            QCOMPARE(byId(none.id), none.toJson().dump());
            QCOMPARE(byId(first.id), first.toJson().dump());
            return;
        }
        // Expected order: the second record made (03-05, higher id), the first (03-05, lower id),
        // then the one of 03-01 with amount 5.
        QCOMPARE(page.items[0].toJson().dump(), none.toJson().dump());
        QCOMPARE(page.items[1].toJson().dump(), first.toJson().dump());
        QCOMPARE(page.items[2].amount, 5.0);
    }

    // The day rule of income holds here too: a day the server refuses is refused locally alike.
    void datesOutOfTheBooksFormAreRefused() {
        const Remittance kept = await(_repo->createRemittance(body(QStringLiteral("2024-03-05"), std::nullopt, 10)));
        // Both name a real day in the wrong form: one lacks the zero in the month, the other the
        // dashes.
        for (const char *bad : {"2024-3-15", "20240325"}) {
            const QString date = QString::fromLatin1(bad);
            const RemittanceUpdate update({.remittanceDate = date});
            // Create and update are both tried with the same bad date, so the two paths must
            // refuse it with one code. The wording is compared just where the answer does not come
            // from another server.
            for (const ApiError &error : {errorOf(_repo->createRemittance(body(date, std::nullopt, 1))),
                                          errorOf(_repo->updateRemittance(kept, update))}) {
                QCOMPARE(error.errorCode, std::optional<QString>(QStringLiteral("VALIDATION_ERROR")));
                if (!ws().againstOtherServer())
                    QCOMPARE(error.message, QStringLiteral("remittanceDate 日期格式无效，应为 YYYY-MM-DD"));
            }
        }
        // A total of 1 shows that no refused create left a row, and the unchanged date that no
        // refused update was written.
        const auto page = await(_repo->getRemittances(1, 10));
        QCOMPARE(page.total, 1);
        QCOMPARE(page.items.first().remittanceDate, QStringLiteral("2024-03-05"));
    }

    void referencesAreTested() {
        // The supplier exists, but in another workspace; the answer is the same not-found as for
        // an id that does not exist.
        const qint64 stranger = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("外人"), ws().otherWorkspaceId());
        checkError(errorOf(_repo->createRemittance(body(QStringLiteral("2024-03-05"), stranger, 1))),
                   QStringLiteral("供应商不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        // Zero is not treated alike for the two references: supplier 0 means none and passes,
        // while employee 0 is looked up as an id and refused.
        RemittanceCreate withEmployee = body(QStringLiteral("2024-03-05"), 0, 1);
        withEmployee.employeeId = 0;
        checkError(errorOf(_repo->createRemittance(withEmployee)), QStringLiteral("员工不存在或无权限访问"),
                   QStringLiteral("NOT_FOUND"));
        QCOMPARE(await(_repo->getRemittances(1, 10)).total, 0);
    }

    void updateAndDelete() {
        const qint64 supplier = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const Remittance r = await(_repo->createRemittance(body(QStringLiteral("2024-03-05"), supplier, 100)));
        // The update leaves the supplier out, so the stored one must stay. From here on r is out
        // of date, which is why each later write reads the record again by its id.
        Remittance after = await(_repo->updateRemittance(openedRemittance(r.id), RemittanceUpdate({.amount = 60, .note = QStringLiteral("改")})));
        QCOMPARE(after.supplierId, std::optional<qint64>(supplier));
        QCOMPARE(after.amount, 60.0);
        QCOMPARE(after.note, QStringLiteral("改"));
        // 0 clears the supplier; leaving the field out would keep it, as the update before shows.
        after = await(_repo->updateRemittance(openedRemittance(r.id), RemittanceUpdate({.supplierId = 0})));
        QCOMPARE(after.supplierId, std::nullopt);
        checkError(errorOf(_repo->updateRemittance(openedRemittance(r.id), RemittanceUpdate({.supplierId = 4242}))),
                   QStringLiteral("供应商不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        // The update is empty, so the refusal can come from nothing but the record's id.
        checkError(errorOf(_repo->updateRemittance(openedRemittance(r.id + 1000), RemittanceUpdate({}))),
                   QStringLiteral("汇款记录不存在或无权限访问"), QStringLiteral("NOT_FOUND"));
        await(_repo->deleteRemittance(await(currentRemittance(r.id))));
        checkError(errorOf(_repo->deleteRemittance(await(currentRemittance(r.id)))), QStringLiteral("汇款记录不存在或无权限访问"),
                   QStringLiteral("NOT_FOUND"));
        QCOMPARE(await(_repo->getRemittances(1, 10)).total, 0);
    }

    // The stored supplier is not looked up again, even when its row is gone.
    void storedSupplierIsNotLookedUpAgain() {
        FAKE_SERVER_ONLY(ws(), "stores a reference to a row that never existed, as no API call can");
        const Remittance r = await(_repo->createRemittance(body(QStringLiteral("2024-03-05"), std::nullopt, 100)));
        // Written straight into the row, past the repository's own check of the supplier.
        ws().setColumn(QStringLiteral("remittance"), r.id, QStringLiteral("supplierId"), 999);
        // The update names the same 999 that is stored, so it passes; in updateAndDelete 4242
        // differs from the stored supplier and is refused.
        QCOMPARE(await(_repo->updateRemittance(openedRemittance(r.id), RemittanceUpdate({.supplierId = 999}))).supplierId, std::optional<qint64>(999));
    }

    void auditRowsNameSupplierAndAmount() {
        LOCAL_ONLY();
        const qint64 supplier = ws().addParty(QStringLiteral("suppliers"), QStringLiteral("供应商三"));
        const Remittance r = await(_repo->createRemittance(body(QStringLiteral("2024-03-05"), 0, 100)));
        await(_repo->updateRemittance(openedRemittance(r.id), RemittanceUpdate({.supplierId = supplier})));
        // Oldest first: row 0 is the create, row 1 the update.
        const Rows logs = ws().auditRows();
        QCOMPARE(logs.size(), 2);
        QCOMPARE(logs[0].text("entity_name"), QStringLiteral("未知供应商 (金额: ¥100.0)"));
        // Compared as exact text, so key order and number format count: supplier 0 is logged as
        // null, 100 as 100.0, and the payment method that was not given as 现金.
        QCOMPARE(logs[0].text("new_data"),
                 QStringLiteral(R"({"id":%1,"userId":%2,"remittanceDate":"2024-03-05","supplierId":null,"amount":100.0,)"
                                R"("employeeId":null,"paymentMethod":"现金","note":null})")
                     .arg(r.id)
                     .arg(r.userId));
        QCOMPARE(logs[1].text("entity_type"), QStringLiteral("remittance"));
        // The update sent just the supplier: the name is that of the new supplier, and the amount
        // is the stored 100.
        QCOMPARE(logs[1].text("entity_name"), QStringLiteral("供应商三 (金额: ¥100.0)"));
    }
};

// Runs without a GUI application. The moc file included below is needed because the Q_OBJECT class
// is declared in a .cpp; without it the program does not link.
QTEST_GUILESS_MAIN(TstRemittanceRepository)
#include "tst_remittance_repository.moc"
