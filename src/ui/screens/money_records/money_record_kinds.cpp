/*
 * Holds the texts, colours and repository calls that set the income and remittance lists apart,
 * and turns a money dialog's JSON result into the typed bodies the repositories take.
 * moneyListKind builds a fresh table, and bindMoneyCalls stores closures in it, so a save runs
 * from the dialog's result through a body function here into the repository. moneyDialogOf gives
 * the matching opener, which first converts the shared record fields to the dialog's own record
 * type. Add bodies fill an absent date or amount with a default, while update bodies leave it
 * unset.
 */
#include "screens/money_records/money_record_kinds.h"

#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "screens/money_records/income_dialog.h"
#include "screens/money_records/remittance_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

using namespace JsonUtils;

namespace {

// bindMoneyCalls makes new repositories on each call, and the closures share ownership of them.
// Two tables therefore never share a repository, while copies of one table do.
MoneyListKind incomeKind() {
    MoneyListKind kind;
    kind.screenName = QStringLiteral("incomeScreen");
    kind.texts = {QStringLiteral("进账"), QStringLiteral("进账记录"), QStringLiteral("进账记录"),
                  QStringLiteral("搜索进账记录..."), QStringLiteral("添加进账记录"), QStringLiteral("income"),
                  QStringLiteral("开启删除模式"), QStringLiteral("取消删除模式"), QStringLiteral("点击右下角 + 按钮添加")};
    kind.look = {MaterialColors::teal.primary(), MaterialColors::teal.shade(700), MaterialColors::teal.shade(800),
                 "account_balance_wallet", MaterialColors::teal.primary()};
    // The table stores just the address, so keys() has to return a reference to an object that
    // outlives the table and its copies.
    kind.keys = &Income::keys();
    kind.partyNoun = QStringLiteral("客户");
    kind.paymentNoun = QStringLiteral("付款方式");
    // The sign picks the type and its colour, with 0 on the positive side: 120 and 0 are "收款" in
    // green, -50 is "退款" in red.
    kind.positiveType = QStringLiteral("收款");
    kind.negativeType = QStringLiteral("退款");
    kind.positiveColour = MaterialColors::green;
    kind.negativeColour = MaterialColors::red;
    kind.paymentColour = MaterialColors::teal;
    kind.deleteText = QStringLiteral("您确定要删除这条进账记录吗？");
    kind.typeLabel = QStringLiteral("进账");
    kind.detailColour = MaterialColors::teal;
    kind.unknownPartyTitle = QStringLiteral("未知客户");
    // Record, Create and Update are deduced from these pointers, so each body function must return
    // exactly the type its repository method takes. A mismatch stops the build here.
    bindMoneyCalls(kind, &CustomerRepository::getAllCustomers, &IncomeRepository::createIncome,
                   &IncomeRepository::updateIncome, &IncomeRepository::deleteIncome, &incomeCreateFromResult,
                   &incomeUpdateFromResult);
    return kind;
}

MoneyListKind remittanceKind() {
    MoneyListKind kind;
    kind.screenName = QStringLiteral("remittanceScreen");
    kind.texts = {QStringLiteral("汇款"), QStringLiteral("汇款记录"), QStringLiteral("汇款记录"),
                  QStringLiteral("搜索汇款记录..."), QStringLiteral("添加汇款记录"), QStringLiteral("remittance"),
                  QStringLiteral("开启删除模式"), QStringLiteral("取消删除模式"), QStringLiteral("点击右下角 + 按钮添加")};
    // The income look gives a fifth value; it is left out here, so that member takes its default.
    kind.look = {MaterialColors::orange.primary(), MaterialColors::orange.shade(700), MaterialColors::orange.shade(800),
                 "send"};
    kind.keys = &Remittance::keys();
    kind.partyNoun = QStringLiteral("供应商");
    kind.paymentNoun = QStringLiteral("汇款方式");
    kind.positiveType = QStringLiteral("汇款");
    kind.negativeType = QStringLiteral("退款");
    // The income card's colours reversed: money paid out is red, money coming back green.
    kind.positiveColour = MaterialColors::red;
    kind.negativeColour = MaterialColors::green;
    kind.paymentColour = MaterialColors::orange;
    kind.deleteText = QStringLiteral("您确定要删除这条汇款记录吗？");
    kind.typeLabel = QStringLiteral("汇款");
    kind.detailColour = MaterialColors::indigo;
    kind.unknownPartyTitle = QStringLiteral("未知供应商");
    // The argument order is fixed: read the parties, create, update, delete, then the add body and
    // the update body. The update body also receives the note of the record as the form was opened
    // with it, which the clearing rule needs.
    bindMoneyCalls(kind, &SupplierRepository::getAllSuppliers, &RemittanceRepository::createRemittance,
                   &RemittanceRepository::updateRemittance, &RemittanceRepository::deleteRemittance,
                   &remittanceCreateFromResult, &remittanceUpdateFromResult);
    return kind;
}

// The dialog's own record type of the record a money list opens its form with.
template <typename Record>
std::optional<Record> typedMoneyRecord(const std::optional<MoneyRecordFields> &record) {
    // None stays none, which opens the form for an add. The explicit std::optional<Record> gives
    // both branches a common type; a bare Record and std::nullopt have none.
    return record ? std::optional<Record>(Record::fromFields(*record)) : std::nullopt;
}

// The signature has to match MoneyDialogOpener, since moneyDialogOf returns this function as one.
// The lists and the record are taken by value, so they live in the coroutine's frame while the
// dialog is open.
QCoro::Task<std::optional<Json>> openIncomeDialog(QWidget *context, QList<Party> customers, QList<Employee> employees,
                                                  std::optional<MoneyRecordFields> record, RecordSave save,
                                                  std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    co_return co_await showIncomeDialog(context, std::move(customers), std::move(employees),
                                        typedMoneyRecord<Income>(record), std::move(save), std::move(entries),
                                        std::move(readLists));
}

QCoro::Task<std::optional<Json>> openRemittanceDialog(QWidget *context, QList<Party> suppliers, QList<Employee> employees,
                                                      std::optional<MoneyRecordFields> record, RecordSave save,
                                                      std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    co_return co_await showRemittanceDialog(context, std::move(suppliers), std::move(employees),
                                            typedMoneyRecord<Remittance>(record), std::move(save), std::move(entries),
                                            std::move(readLists));
}

// A refund (an amount below zero) carries no discount, whatever the result holds.
std::optional<double> incomeDiscountOf(const Json &result, std::optional<double> amount) {
    // With an amount of -50 and a discount of 5 the answer is 0. An amount of 0 is not a refund,
    // so its discount is still read.
    if (amount && *amount < 0)
        return 0.0;
    // None when the result has no discount; the caller decides what that means.
    return optDouble(result, {"discount"});
}

} // namespace

MoneyListKind moneyListKind(MoneyList kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a list is added. Until it gets a case, a new value falls through to income.
    switch (kind) {
    case MoneyList::remittance:
        return remittanceKind();
    case MoneyList::income:
        break;
    }
    return incomeKind();
}

// Gives a callable opener for either list, so a screen can use it without testing for an empty
// function. A new list needs its case both here and in moneyListKind, or its table and its form
// will not belong together.
MoneyDialogOpener moneyDialogOf(MoneyList kind) {
    switch (kind) {
    case MoneyList::remittance:
        return openRemittanceDialog;
    case MoneyList::income:
        break;
    }
    return openIncomeDialog;
}

// A customer or handler missing from the result stays none, but the date becomes an empty string
// and the amount 0.
IncomeCreate incomeCreateFromResult(const Json &result) {
    IncomeCreateFields f;
    f.incomeDate = optString(result, {"incomeDate"}).value_or(QString());
    f.customerId = optInt(result, {"customerId"});
    f.amount = optDouble(result, {"amount"}).value_or(0);
    // Reads f.amount, so the amount must be set first. An amount of -80 with a discount of 10 is
    // stored with 0; an absent amount has become 0 by now, so its discount is kept.
    f.discount = incomeDiscountOf(result, f.amount).value_or(0);
    f.employeeId = optInt(result, {"employeeId"});
    // An absent method reaches fromString as an empty string, so that function decides what such
    // an add holds.
    f.paymentMethod = PaymentMethod::fromString(optString(result, {"paymentMethod"}).value_or(QString()));
    f.note = addedNote(result);
    return IncomeCreate(std::move(f));
}

// Absent keys leave the date, customer, amount and discount unset instead of giving them the
// defaults of an add. Otherwise an edit without an amount would overwrite the stored one with 0.
IncomeUpdate incomeUpdateFromResult(const Json &result, const std::optional<QString> &storedNote) {
    IncomeUpdateFields f;
    f.incomeDate = optString(result, {"incomeDate"});
    f.customerId = optInt(result, {"customerId"});
    f.amount = optDouble(result, {"amount"});
    // As the dialog gives it: a typed refund's discount is already 0 there, and a stored pair left
    // untouched (another client's refund with a discount) goes back as it is, which the
    // repository then leaves out.
    f.discount = optDouble(result, {"discount"});
    // An update always names the handler; 0 stands for none.
    f.employeeId = optInt(result, {"employeeId"}).value_or(0);
    // fromString is called just for a method that is present. An absent one must not turn into
    // whatever an empty string maps to.
    if (const std::optional<QString> method = optString(result, {"paymentMethod"}))
        f.paymentMethod = PaymentMethod::fromString(*method);
    // The stored note tells two empty results apart: with "abc" stored, an emptied note gives ""
    // and clears it; with nothing stored, it gives none.
    f.note = editedNote(result, storedNote);
    return IncomeUpdate(std::move(f));
}

// Follows the income add, but has no discount, so the sign of the amount changes nothing here: -50
// goes through as -50.
RemittanceCreate remittanceCreateFromResult(const Json &result) {
    RemittanceCreateFields f;
    f.remittanceDate = optString(result, {"remittanceDate"}).value_or(QString());
    f.supplierId = optInt(result, {"supplierId"});
    f.amount = optDouble(result, {"amount"}).value_or(0);
    f.employeeId = optInt(result, {"employeeId"});
    f.paymentMethod = PaymentMethod::fromString(optString(result, {"paymentMethod"}).value_or(QString()));
    f.note = addedNote(result);
    return RemittanceCreate(std::move(f));
}

// An absent date, supplier or amount stays unset, as in the income update. The handler is the
// exception: leaving it unset could not express that the user removed it.
RemittanceUpdate remittanceUpdateFromResult(const Json &result, const std::optional<QString> &storedNote) {
    RemittanceUpdateFields f;
    f.remittanceDate = optString(result, {"remittanceDate"});
    f.supplierId = optInt(result, {"supplierId"});
    f.amount = optDouble(result, {"amount"});
    // An update always names the handler; 0 stands for none.
    f.employeeId = optInt(result, {"employeeId"}).value_or(0);
    // The method stays unset when the result has none, unlike in the add body.
    if (const std::optional<QString> method = optString(result, {"paymentMethod"}))
        f.paymentMethod = PaymentMethod::fromString(*method);
    f.note = editedNote(result, storedNote);
    return RemittanceUpdate(std::move(f));
}
