/*
 * Builds the rows of a supplier statement as JSON and sums them up. buildRows makes the unit and
 * employee lookups, filters the records by supplier and day, converts them with purchaseRow or
 * remittanceRow, and sorts the result. calculateSummary works from such rows alone, where only the
 * type still tells a purchase from a return or a remittance from a refund.
 */
#include "books/statements/supplier_statement.h"

#include "books/statements/statement_rows.h"
#include "utils/money_utils.h"
#include "utils/dates/record_day.h"

#include <QDebug>

#include <cmath>

namespace SupplierStatement {

Json purchaseRow(const Purchase &purchase, const QHash<QString, QString> &units) {
    const bool back = purchase.quantity < 0;
    StatementRows::Fields f;
    f.type = QString::fromLatin1(back ? StatementRows::purchaseReturnType : StatementRows::purchaseType);
    f.typeName = back ? QStringLiteral("退货") : QStringLiteral("采购");
    f.date = purchase.purchaseDate;
    f.productName = purchase.productName;
    f.quantity = std::abs(purchase.quantity);
    // The default applies only when the product name is not a key of `units`; a unit found there
    // is used as it is.
    f.unit = units.value(purchase.productName, QStringLiteral("斤"));
    f.amount = std::abs(purchase.totalPurchasePrice.value_or(0));
    f.note = purchase.note.value_or(QString());
    f.icon = back ? QStringLiteral("assignment_return") : QStringLiteral("shopping_cart");
    f.color = back ? QStringLiteral("orange") : QStringLiteral("green");
    return StatementRows::makeRow(f);
}

Json remittanceRow(const Remittance &remittance, const QHash<qint64, QString> &employees) {
    const bool refund = MoneyUtils::isNegative(remittance.amount);
    StatementRows::Fields f;
    f.type = QString::fromLatin1(refund ? StatementRows::remittanceNegativeType : StatementRows::remittancePositiveType);
    f.typeName = refund ? QStringLiteral("退款") : QStringLiteral("汇款");
    f.date = remittance.remittanceDate;
    f.amount = std::abs(remittance.amount);
    f.paymentMethod = remittance.paymentMethod.displayText();
    // A missing handler becomes 0 and so fails the test below, which also keeps ids under 1 from
    // being looked up at all.
    const qint64 handler = remittance.employeeId.value_or(0);
    f.employeeName = handler >= 1 ? employees.value(handler) : QString();
    f.note = remittance.note.value_or(QString());
    f.icon = refund ? QStringLiteral("money_off") : QStringLiteral("payments");
    f.color = refund ? QStringLiteral("red") : QStringLiteral("blue");
    return StatementRows::makeRow(f);
}

using StatementRows::inRange;

QList<Json> buildRows(const Records &records, qint64 supplierId, const std::optional<DayRange> &range, bool descending,
                      std::chrono::system_clock::time_point now) {
    const QHash<QString, QString> units = StatementRows::unitsByProductName(records.products);
    const QHash<qint64, QString> employees = StatementRows::partyNamesById(records.employees);
    QList<Json> rows;
    // The supplier is tested before the range because inRange can report an unreadable date on the
    // console; in this order other suppliers' records are never reported.
    for (const Purchase &purchase : records.purchases)
        if (purchase.supplierId == supplierId && inRange(range, purchase.purchaseDate, "purchase", purchase.id))
            rows.append(purchaseRow(purchase, units));
    for (const Remittance &remittance : records.remittances)
        if (remittance.supplierId == supplierId &&
            inRange(range, remittance.remittanceDate, "remittance", remittance.id))
            rows.append(remittanceRow(remittance, employees));
    // Sorting comes after both loops so that purchases and remittances mix by date instead of
    // staying in two blocks.
    StatementRows::sortByDate(rows, descending, now);
    return rows;
}

Summary calculateSummary(const QList<Json> &rows) {
    const StatementRows::Summary s = StatementRows::calculateSummary(rows, StatementRows::Counterparty::supplier);
    // The shared summary uses sales-side names: its sales are the purchases here and its income
    // the remittances. The values are matched to the fields of Summary by position and are all
    // doubles, so reordering either side would swap figures without a compile error.
    return {s.totalSales, s.totalReturns, s.totalIncome, s.totalRefund, s.receivableBalance};
}

} // namespace SupplierStatement
