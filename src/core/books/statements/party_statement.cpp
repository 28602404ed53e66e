/*
 * Turns the stored records of one customer or supplier into uniform statement rows. `buildRows`
 * first builds the unit and employee lookups, then passes each record list through
 * `appendPartyRows`, which keeps the party's records in range and hands each to its row function.
 * Those functions settle sign and direction and end in `goodsRowOf` or `moneyRowOf`, which fill a
 * `StatementRows::Fields` for `makeRow`. The sort comes last, once the goods and money rows are
 * together. Nothing is kept between calls.
 */
#include "books/statements/party_statement.h"

#include "books/statements/statement_rows.h"
#include "utils/money_utils.h"

#include <cmath>

namespace PartyStatement {

namespace {

// How a row of goods shows: the four texts that tell a sale from a purchase or a return.
struct GoodsLook {
    // The type, icon and colour are plain ASCII and are read as Latin-1; `typeName` holds Chinese
    // text and has to go through `fromUtf8`, or it would come out garbled.
    const char *type;
    const char *typeName;
    const char *icon;
    const char *color;
};

// Initialised by position, in the order type, shown name, icon, colour. Both returns show "退货", so
// only the type tells a customer's return from one to the supplier.
const GoodsLook saleLook{StatementRows::saleType, "销售", "add_shopping_cart", "green"};
const GoodsLook customerReturnLook{StatementRows::returnType, "退货", "remove_shopping_cart", "orange"};
const GoodsLook purchaseLook{StatementRows::purchaseType, "采购", "shopping_cart", "green"};
const GoodsLook supplierReturnLook{StatementRows::purchaseReturnType, "退货", "assignment_return", "orange"};

// A row of goods: the caller passes the quantity and amount as the statement shows them
// (as stored for a customer, magnitudes for a supplier).
Json goodsRowOf(const GoodsLook &look, const std::optional<QString> &date, const QString &productName,
                double quantity, const std::optional<double> &amount, const std::optional<QString> &note,
                const QHash<QString, QString> &units) {
    // Discount, payment method and employee are left unset for goods, so the row carries a
    // discount of 0 and null for the other two.
    StatementRows::Fields f;
    f.type = QString::fromLatin1(look.type);
    f.typeName = QString::fromUtf8(look.typeName);
    f.date = date;
    f.productName = productName;
    f.quantity = quantity;
    f.unit = units.value(productName, QStringLiteral("斤"));
    // An amount of none stays none and is written as null; the sums later count it as 0.
    f.amount = amount;
    f.note = note.value_or(QString());
    f.icon = QString::fromLatin1(look.icon);
    f.color = QString::fromLatin1(look.color);
    return StatementRows::makeRow(f);
}

// A row of money, a receipt or remittance, or a refund when the amount rounds below 0.00. The
// customer's keeps the amount's sign and the discount; the supplier's has the magnitude and
// no discount.
template <typename Record>
Json moneyRowOf(Counterparty party, const Record &record, const QString &date, double discount,
                const QHash<qint64, QString> &employees) {
    const bool customer = party == Counterparty::customer;
    // The refund test uses the stored sign, so it has to look at `record.amount` itself and not at
    // the supplier's magnitude taken below.
    const bool refund = MoneyUtils::isNegative(record.amount);
    StatementRows::Fields f;
    if (customer)
        f.type = QString::fromLatin1(refund ? StatementRows::incomeNegativeType : StatementRows::incomePositiveType);
    else
        f.type = QString::fromLatin1(refund ? StatementRows::remittanceNegativeType
                                            : StatementRows::remittancePositiveType);
    f.typeName = refund ? QStringLiteral("退款") : customer ? QStringLiteral("收款") : QStringLiteral("汇款");
    f.date = date;
    // A stored -50 becomes a row amount of -50 for a customer and 50 for a supplier. The refund
    // sums take the magnitude, so both count as 50 paid back.
    f.amount = customer ? record.amount : std::abs(record.amount);
    f.discount = discount;
    f.paymentMethod = record.paymentMethod.displayText();
    // No handler becomes 0 and so fails the `>= 1` test; an unknown id gets the hash's default, an
    // empty text. The field is set in each case, so money rows hold "" here where goods rows hold
    // null.
    const qint64 handler = record.employeeId.value_or(0);
    f.employeeName = handler >= 1 ? employees.value(handler) : QString();
    f.note = record.note.value_or(QString());
    f.icon = refund ? QStringLiteral("money_off") : QStringLiteral("payments");
    f.color = refund ? QStringLiteral("red") : QStringLiteral("blue");
    return StatementRows::makeRow(f);
}

// Appends the rows of the party's records whose day passes the range (one rule for every kind,
// StatementRows::inRange), in read order.
template <typename Record, typename Date, typename MakeRow>
void appendPartyRows(QList<Json> &rows, const QList<Record> &records, std::optional<qint64> Record::*partyOf,
                     qint64 partyId, Date Record::*dateOf, const char *kind, const std::optional<DayRange> &range,
                     MakeRow makeRow) {
    // A record without a party never equals `partyId` and is dropped. The party test stands first
    // because `inRange` may write a console line, which should name only this party's records.
    for (const Record &record : records)
        if (record.*partyOf == partyId && StatementRows::inRange(range, record.*dateOf, kind, record.id))
            rows.append(makeRow(record));
}

} // namespace

Json saleRow(const Sale &sale, const QHash<QString, QString> &units) {
    return goodsRowOf(saleLook, sale.saleDate, sale.productName, sale.quantity, sale.totalSalePrice, sale.note, units);
}

Json returnRow(const Return &ret, const QHash<QString, QString> &units) {
    return goodsRowOf(customerReturnLook, ret.returnDate, ret.productName, ret.quantity, ret.totalReturnPrice,
                      ret.note, units);
}

Json purchaseRow(const Purchase &purchase, const QHash<QString, QString> &units) {
    // The quantity alone decides the direction: -3 with a total of -60 becomes a "purchase_return"
    // row of 3 and 60, while a quantity of 0 is still a purchase. A missing total is written as 0,
    // not null.
    const bool back = purchase.quantity < 0;
    return goodsRowOf(back ? supplierReturnLook : purchaseLook, purchase.purchaseDate, purchase.productName,
                      std::abs(purchase.quantity), std::abs(purchase.totalPurchasePrice.value_or(0)), purchase.note,
                      units);
}

Json incomeRow(const Income &income, const QHash<qint64, QString> &employees) {
    return moneyRowOf(Counterparty::customer, income, income.incomeDate, income.discount, employees);
}

Json remittanceRow(const Remittance &remittance, const QHash<qint64, QString> &employees) {
    // Passes 0 because a supplier row carries no discount.
    return moneyRowOf(Counterparty::supplier, remittance, remittance.remittanceDate, 0, employees);
}

IncomeFilter incomeFilter(qint64 customerId) {
    IncomeFilter filter;
    filter.customerId = customerId;
    return filter;
}

QList<Json> buildRows(Counterparty party, const Records &records, qint64 partyId, const std::optional<DayRange> &range,
                      bool descending, std::chrono::system_clock::time_point now) {
    // Both lookups are built once per call and captured by reference in the lambdas below, which
    // run only while `buildRows` is active.
    const QHash<QString, QString> units = StatementRows::unitsByProductName(records.products);
    const QHash<qint64, QString> employees = StatementRows::partyNamesById(records.employees);
    QList<Json> rows;
    if (party == Counterparty::customer) {
        // The order of these calls shows in the result: the final sort is stable, so rows of the
        // same instant stay as sales, returns, incomes, in either direction.
        appendPartyRows(rows, records.sales, &Sale::customerId, partyId, &Sale::saleDate, "sale", range,
                        [&units](const Sale &sale) { return saleRow(sale, units); });
        appendPartyRows(rows, records.returns, &Return::customerId, partyId, &Return::returnDate, "return", range,
                        [&units](const Return &ret) { return returnRow(ret, units); });
        appendPartyRows(rows, records.incomes, &Income::customerId, partyId, &Income::incomeDate, "income", range,
                        [&employees](const Income &income) { return incomeRow(income, employees); });
    } else {
        appendPartyRows(rows, records.purchases, &Purchase::supplierId, partyId, &Purchase::purchaseDate, "purchase",
                        range, [&units](const Purchase &purchase) { return purchaseRow(purchase, units); });
        appendPartyRows(rows, records.remittances, &Remittance::supplierId, partyId, &Remittance::remittanceDate,
                        "remittance", range,
                        [&employees](const Remittance &remittance) { return remittanceRow(remittance, employees); });
    }
    StatementRows::sortByDate(rows, descending, now);
    return rows;
}

} // namespace PartyStatement
