/*
 * Sets up the remittance list as a screen class of its own on top of MoneyListScreen. The
 * constructor hands the base a table of texts, colours and repository calls, then names the screen
 * and starts it. A save passes the dialog's JSON result through one of the body functions here
 * before it reaches RemittanceRepository. openRemittanceDialog connects the shared record shape to
 * the typed remittance dialog.
 */
#include "screens/money_records/remittance_screen.h"

#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "screens/money_records/remittance_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"

using namespace JsonUtils;

namespace {

// Leaves screenName empty; the constructor sets the object name itself.
MoneyListKind remittanceKind() {
    MoneyListKind kind;
    kind.texts = {QStringLiteral("汇款"), QStringLiteral("汇款记录"), QStringLiteral("汇款记录"),
                  QStringLiteral("搜索汇款记录..."), QStringLiteral("添加汇款记录"), QStringLiteral("remittance"),
                  QStringLiteral("开启删除模式"), QStringLiteral("取消删除模式"), QStringLiteral("点击右下角 + 按钮添加")};
    kind.look = {MaterialColors::orange.primary(), MaterialColors::orange.shade(700), MaterialColors::orange.shade(800),
                 "send"};
    // Just the address is kept, so the keys must outlive the screen.
    kind.keys = &Remittance::keys();
    kind.partyNoun = QStringLiteral("供应商");
    kind.paymentNoun = QStringLiteral("汇款方式");
    // An amount of 300 or 0 is shown as "汇款" and -20 as "退款"; the two colours below follow the
    // same split.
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
    // Creates the two repositories and stores closures that own them, so a call still running when
    // the screen closes keeps its repository. The body functions must match the types that the
    // create and update methods take.
    bindMoneyCalls(kind, &SupplierRepository::getAllSuppliers, &RemittanceRepository::createRemittance,
                   &RemittanceRepository::updateRemittance, &RemittanceRepository::deleteRemittance, &remittanceCreateFromResult,
                   &remittanceUpdateFromResult);
    return kind;
}

} // namespace

// Values an add cannot leave out get a fallback: a missing date becomes an empty string and a
// missing amount 0. A missing supplier or handler stays none.
RemittanceCreate remittanceCreateFromResult(const Json &result) {
    RemittanceCreateFields f;
    f.remittanceDate = optString(result, {"remittanceDate"}).value_or(QString());
    f.supplierId = optInt(result, {"supplierId"});
    f.amount = optDouble(result, {"amount"}).value_or(0);
    f.employeeId = optInt(result, {"employeeId"});
    // fromString gets an empty string when the result has no method.
    f.paymentMethod = PaymentMethod::fromString(optString(result, {"paymentMethod"}).value_or(QString()));
    f.note = addedNote(result);
    return RemittanceCreate(std::move(f));
}

// Unlike the add, an absent date, supplier or amount stays unset, so a missing amount is not sent
// as 0.
RemittanceUpdate remittanceUpdateFromResult(const Json &result, const std::optional<QString> &storedNote) {
    RemittanceUpdateFields f;
    f.remittanceDate = optString(result, {"remittanceDate"});
    f.supplierId = optInt(result, {"supplierId"});
    f.amount = optDouble(result, {"amount"});
    // An update always names the handler; 0 stands for none.
    f.employeeId = optInt(result, {"employeeId"}).value_or(0);
    // Keeps an absent method unset instead of converting an empty string.
    if (const std::optional<QString> method = optString(result, {"paymentMethod"}))
        f.paymentMethod = PaymentMethod::fromString(*method);
    // Needs the note as stored before the edit: emptying "abc" gives "" and clears it, while
    // blanks over no note give none.
    f.note = editedNote(result, storedNote);
    return RemittanceUpdate(std::move(f));
}

// The base takes the dialog before the opener, the reverse of the order here.
RemittanceScreen::RemittanceScreen(ListScreenOpener opener, MoneyDialogOpener dialog, Clock clock, QWidget *parent)
    : MoneyListScreen(remittanceKind(), std::move(dialog), std::move(opener), std::move(clock), parent) {
    setObjectName(QStringLiteral("remittanceScreen"));
    // Comes last, so that whatever it begins finds the table bound and the object name set.
    start();
}

// The parameters are held by value in the coroutine's frame, so they remain valid until it first
// runs and can then be moved on to the dialog.
QCoro::Task<std::optional<Json>> RemittanceScreen::openRemittanceDialog(QWidget *context, QList<Party> suppliers,
                                                                        QList<Employee> employees,
                                                                        std::optional<MoneyRecordFields> record,
        RecordSave save, std::optional<MoneyEntries> entries, MoneyListsRead readLists) {
    std::optional<Remittance> remittance;
    // Without a record `remittance` stays empty, and the dialog opens as an add form.
    if (record)
        remittance = Remittance::fromFields(*record);
    co_return co_await showRemittanceDialog(context, std::move(suppliers), std::move(employees), std::move(remittance), std::move(save), std::move(entries),
                                       std::move(readLists));
}
