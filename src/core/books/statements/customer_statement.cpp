/*
 * Turns one customer's sales, returns and incomes into JSON rows of a common shape. buildRows
 * makes the unit and employee lookups, picks the records by customer and day, and passes each to
 * its row function, which fills StatementRows::Fields for makeRow. Sorting comes last, when the
 * three kinds stand in one list.
 */
#include "books/statements/customer_statement.h"

#include "books/statements/statement_rows.h"
#include "utils/money_utils.h"

namespace CustomerStatement {

namespace {

const QString defaultUnit = QStringLiteral("斤");

QString unitOf(const QString &productName, const QHash<QString, QString> &units) {
    return units.value(productName, defaultUnit);
}

// A sale or return row: both name a product, a quantity and a total.
template <typename Record>
Json stockRow(const Record &record, const std::optional<QString> &date, const std::optional<double> &total,
              const char *type, const QString &typeName, const QString &icon, const QString &color,
              const QHash<QString, QString> &units) {
    // The caller passes date and total because sales and returns name those fields differently;
    // the template reads just the names both share.
    StatementRows::Fields f;
    f.type = QString::fromLatin1(type);
    f.typeName = typeName;
    f.date = date;
    f.productName = record.productName;
    f.quantity = record.quantity;
    f.unit = unitOf(record.productName, units);
    // A missing total stays missing here and is not turned into 0.
    f.amount = total;
    f.note = record.note.value_or(QString());
    f.icon = icon;
    f.color = color;
    return StatementRows::makeRow(f);
}

} // namespace

Json saleRow(const Sale &sale, const QHash<QString, QString> &units) {
    return stockRow(sale, sale.saleDate, sale.totalSalePrice, StatementRows::saleType, QStringLiteral("销售"),
                    QStringLiteral("add_shopping_cart"), QStringLiteral("green"), units);
}

Json returnRow(const Return &ret, const QHash<QString, QString> &units) {
    return stockRow(ret, ret.returnDate, ret.totalReturnPrice, StatementRows::returnType, QStringLiteral("退货"),
                    QStringLiteral("remove_shopping_cart"), QStringLiteral("orange"), units);
}

Json incomeRow(const Income &income, const QHash<qint64, QString> &employees) {
    // The sign alone decides between refund and receipt, and type, name, icon and color all follow
    // this one flag so they cannot disagree. The amount keeps its sign: -50 becomes a "退款" row
    // with amount -50.
    const bool refund = MoneyUtils::isNegative(income.amount);
    StatementRows::Fields f;
    f.type = QString::fromLatin1(refund ? StatementRows::incomeNegativeType : StatementRows::incomePositiveType);
    f.typeName = refund ? QStringLiteral("退款") : QStringLiteral("收款");
    f.date = income.incomeDate;
    f.amount = income.amount;
    f.discount = income.discount;
    f.paymentMethod = income.paymentMethod.displayText();
    // No handler becomes 0, and ids below 1 skip the lookup, so even a loaded employee with id 0
    // would give no name here.
    const qint64 handler = income.employeeId.value_or(0);
    f.employeeName = handler >= 1 ? employees.value(handler) : QString();
    f.note = income.note.value_or(QString());
    f.icon = refund ? QStringLiteral("money_off") : QStringLiteral("payments");
    f.color = refund ? QStringLiteral("red") : QStringLiteral("blue");
    return StatementRows::makeRow(f);
}

IncomeFilter incomeFilter(qint64 customerId) {
    IncomeFilter filter;
    filter.customerId = customerId;
    return filter;
}

QList<Json> buildRows(const Records &records, qint64 customerId, const std::optional<DayRange> &range, bool descending,
                      std::chrono::system_clock::time_point now) {
    // Built once ahead of the loops, so a row costs a hash lookup and not a scan of the products
    // or employees.
    const QHash<QString, QString> units = unitsByProductName(records.products);
    const QHash<qint64, QString> employees = partyNamesById(records.employees);
    // Sales, returns and incomes pass the range by one rule (StatementRows::inRange).
    using StatementRows::inRange;
    QList<Json> rows;
    for (const Sale &sale : records.sales)
        if (sale.customerId == customerId && inRange(range, sale.saleDate, "sale", sale.id))
            rows.append(saleRow(sale, units));
    for (const Return &ret : records.returns)
        if (ret.customerId == customerId && inRange(range, ret.returnDate, "return", ret.id))
            rows.append(returnRow(ret, units));
    // The customer is tested here as well, so the result does not depend on the income list having
    // been loaded through incomeFilter.
    for (const Income &income : records.incomes)
        if (income.customerId == customerId && inRange(range, income.incomeDate, "income", income.id))
            rows.append(incomeRow(income, employees));
    // Without a range, undated records reach this sort; the single `now` gives them all the same
    // moment.
    StatementRows::sortByDate(rows, descending, now);
    return rows;
}

} // namespace CustomerStatement
