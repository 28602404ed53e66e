/*
 * Fits the shared money list to income. listKind gathers the texts, colours, JSON keys and
 * repository calls the list needs, openIncomeDialog gives the income dialog the signature the list
 * expects, and two converters turn the dialog's JSON result into the body of a create or an
 * update. The converters are bound in listKind together with the repository calls, so the dialog's
 * keys, the converters and that binding have to change together.
 */
#include "screens/money_records/income_screen.h"

#include "repositories/parties/customer_repository.h"
#include "repositories/money_records/income_repository.h"
#include "screens/money_records/income_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

using namespace JsonUtils;

namespace {

// A refund (an amount below zero) carries no discount, whatever the result holds.
std::optional<double> discountOf(const Json &result, std::optional<double> amount) {
    // Only an amount below zero forces the 0: -50 with a discount of 5 gives 0, while 100 with 5
    // gives 5. A missing amount or one of 0 is no refund, and a missing discount comes back as
    // none for the caller to fill.
    if (amount && *amount < 0)
        return 0.0;
    return optDouble(result, {"discount"});
}

} // namespace

MoneyListKind IncomeScreen::listKind() {
    MoneyListKind kind;
    kind.texts = {QStringLiteral("进账"), QStringLiteral("进账记录"), QStringLiteral("进账记录"),
                  QStringLiteral("搜索进账记录..."), QStringLiteral("添加进账记录"), QStringLiteral("income"),
                  QStringLiteral("开启删除模式"), QStringLiteral("取消删除模式"), QStringLiteral("点击右下角 + 按钮添加")};
    kind.look = {MaterialColors::teal.primary(), MaterialColors::teal.shade(700), MaterialColors::teal.shade(800),
                 "account_balance_wallet", MaterialColors::teal.primary()};
    // Only the address is stored, so the keys have to outlive every copy of this kind.
    kind.keys = &Income::keys();
    kind.partyNoun = QStringLiteral("客户");
    kind.paymentNoun = QStringLiteral("付款方式");
    kind.positiveType = QStringLiteral("收款");
    kind.negativeType = QStringLiteral("退款");
    kind.positiveColour = MaterialColors::green;
    kind.negativeColour = MaterialColors::red;
    kind.paymentColour = MaterialColors::teal;
    kind.deleteText = QStringLiteral("您确定要删除这条进账记录吗？");
    kind.typeLabel = QStringLiteral("进账");
    kind.detailColour = MaterialColors::teal;
    kind.unknownPartyTitle = QStringLiteral("未知客户");
    bindMoneyCalls(kind, &CustomerRepository::getAllCustomers, &IncomeRepository::createIncome,
                   &IncomeRepository::updateIncome, &IncomeRepository::deleteIncome, &incomeCreateFromResult,
                   &incomeUpdateFromResult);
    return kind;
}


IncomeCreate incomeCreateFromResult(const Json &result) {
    IncomeCreateFields f;
    f.incomeDate = optString(result, {"incomeDate"}).value_or(QString());
    f.customerId = optInt(result, {"customerId"});
    f.amount = optDouble(result, {"amount"}).value_or(0);
    // Depends on f.amount being set just above, since its sign decides whether the entered
    // discount counts.
    f.discount = discountOf(result, f.amount).value_or(0);
    f.employeeId = optInt(result, {"employeeId"});
    f.paymentMethod = PaymentMethod::fromString(optString(result, {"paymentMethod"}).value_or(QString()));
    f.note = addedNote(result);
    return IncomeCreate(std::move(f));
}

IncomeUpdate incomeUpdateFromResult(const Json &result, const std::optional<QString> &storedNote) {
    IncomeUpdateFields f;
    // Unlike in a create, a missing date, customer, amount or discount stays unset here; a default
    // of 0 or an empty text would read as a new value.
    f.incomeDate = optString(result, {"incomeDate"});
    f.customerId = optInt(result, {"customerId"});
    f.amount = optDouble(result, {"amount"});
    // As the dialog gives it: a typed refund's discount is already 0 there, and a stored pair left
    // untouched (another client's refund with a discount) goes back as it is, which the
    // repository then leaves out.
    f.discount = optDouble(result, {"discount"});
    // An update always names the handler; 0 stands for none.
    f.employeeId = optInt(result, {"employeeId"}).value_or(0);
    // The field stays unset when the result names no method, whereas the create body converts an
    // empty text instead.
    if (const std::optional<QString> method = optString(result, {"paymentMethod"}))
        f.paymentMethod = PaymentMethod::fromString(*method);
    f.note = editedNote(result, storedNote);
    return IncomeUpdate(std::move(f));
}

// listKind is static and can therefore run before the base exists. start is called from the body,
// once the base and its moved-in openers are in place.
IncomeScreen::IncomeScreen(ListScreenOpener opener, MoneyDialogOpener dialog, Clock clock, QWidget *parent)
    : MoneyListScreen(listKind(), std::move(dialog), std::move(opener), std::move(clock), parent) {
    setObjectName(QStringLiteral("incomeScreen"));
    start();
}

QCoro::Task<std::optional<Json>> IncomeScreen::openIncomeDialog(QWidget *context, QList<Party> customers,
                                                                QList<Employee> employees,
                                                                std::optional<MoneyRecordFields> record,
        RecordSave save, std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    // Stays empty for an add; that absence is what tells the income dialog to open as a new entry.
    std::optional<Income> income;
    if (record)
        income = Income::fromFields(*record);
    co_return co_await showIncomeDialog(context, std::move(customers), std::move(employees), std::move(income), std::move(save), std::move(entries),
                                       std::move(readLists));
}
