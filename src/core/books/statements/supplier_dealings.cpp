/*
 * Turns one supplier's purchases and remittances into entries for the shared dealings machinery,
 * then filters and counts them by kind. buildEntries prepares one name lookup and hands it with
 * each matching record to the entry builder of its sort. The builders drop the sign and write a
 * type string instead, and that string is what matchesType and summaryText compare later, so the
 * spellings must stay in step.
 */
#include "books/statements/supplier_dealings.h"

#include "utils/money_utils.h"

#include <cmath>

namespace SupplierDealings {

using Dealings::Entry;
using Dealings::EntryList;

namespace {

// The magnitude, with -0.0 read as 0.
double magnitude(double value) { return value == 0 ? 0.0 : std::fabs(value); }

Dealings::EntryPtr purchaseEntry(const Purchase &purchase, const Dealings::Names &names) {
    auto entry = std::make_shared<Entry>();
    // The quantity alone decides the kind: quantity -3 at price -45 becomes a return of 3 for 45,
    // and a quantity of 0 counts as a purchase.
    const bool isReturn = purchase.quantity < 0;
    entry->type = isReturn ? QStringLiteral("return") : QStringLiteral("purchase");
    entry->typeName = isReturn ? QStringLiteral("退货") : QStringLiteral("采购");
    entry->date = purchase.purchaseDate.value_or(QString());
    entry->productName = purchase.productName;
    entry->quantity = magnitude(purchase.quantity);
    entry->unit = names.unitOf(purchase.productName);
    // A missing price reads as 0 here, so the entry no longer tells it from a price of 0.
    entry->amount = magnitude(purchase.totalPurchasePrice.value_or(0));
    entry->note = purchase.note.value_or(QString());
    entry->icon = isReturn ? Dealings::Icon::undo : Dealings::Icon::shoppingCart;
    entry->tone = isReturn ? Dealings::Tone::red : Dealings::Tone::green;
    Dealings::prepare(*entry);
    return entry;
}

Dealings::EntryPtr remittanceEntry(const Remittance &remittance, const Dealings::Names &names) {
    auto entry = std::make_shared<Entry>();
    // The test works on the rounded amount, not the raw sign: -0.004 rounds to 0.00 and so stays a
    // remittance, with the amount 0.004.
    const bool refund = MoneyUtils::isNegative(remittance.amount);
    entry->type = refund ? QStringLiteral("remittance_refund") : QStringLiteral("remittance");
    entry->typeName = refund ? QStringLiteral("退款") : QStringLiteral("汇款");
    entry->date = remittance.remittanceDate;
    entry->amount = magnitude(remittance.amount);
    entry->paymentMethod = remittance.paymentMethod.displayText();
    entry->employeeName = names.employeeOf(remittance.employeeId);
    entry->note = remittance.note.value_or(QString());
    entry->icon = refund ? Dealings::Icon::moneyOff : Dealings::Icon::payment;
    entry->tone = refund ? Dealings::Tone::green : Dealings::Tone::blue;
    Dealings::prepare(*entry);
    return entry;
}

} // namespace

EntryList buildEntries(qint64 supplierId, const Sources &sources) {
    // Built once before the loops, since both entry builders look names up in it for each record
    // they convert.
    const Dealings::Names names(sources.products, sources.employees);
    EntryList entries;
    for (const Purchase &purchase : sources.purchases)
        if (purchase.supplierId == supplierId)
            entries.append(purchaseEntry(purchase, names));
    for (const Remittance &remittance : sources.remittances)
        if (remittance.supplierId == supplierId)
            entries.append(remittanceEntry(remittance, names));
    return entries;
}

bool matchesType(const Entry &entry, const QString &selectedType) { return entry.type == selectedType; }

QString summaryText(const EntryList &entries) {
    int purchases = 0, returns = 0, remittances = 0, refunds = 0;
    for (const Dealings::EntryPtr &entry : entries) {
        if (entry->type == QLatin1String("purchase"))
            ++purchases;
        else if (entry->type == QLatin1String("return"))
            ++returns;
        else if (entry->type == QLatin1String("remittance"))
            ++remittances;
        else if (entry->type == QLatin1String("remittance_refund"))
            ++refunds;
    }
    // The total is the size of the list, not the sum of the four counts, so an entry of another
    // type would show in the total only.
    return Dealings::summaryText(int(entries.size()), {{QStringLiteral("采购"), purchases},
                                                      {QStringLiteral("退货"), returns},
                                                      {QStringLiteral("汇款"), remittances},
                                                      {QStringLiteral("退款"), refunds}});
}

} // namespace SupplierDealings
