#pragma once

// The rows of a party's statement and what is computed from them: the summary figures, the
// groups by day, the daily sums, the order by date and the texts of amounts, dates and
// quantities. A row is an ordered JSON object of thirteen keys ("type", "typeName", "date",
// "productName", "quantity", "unit", "amount", "discount", "paymentMethod", "employeeName",
// "note", "icon", "color"); every row has every key, null where it holds no value. Both
// statements build their rows in party_statement.h; the sums and texts here read only the
// keys. The two statements differ in their four row types, which this file knows both sets of,
// and in the balance: the customer's takes off the receipts' discounts, the supplier's has no
// discount term.

#include "models/records/party.h"
#include "models/records/product.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "utils/money_utils.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace StatementRows {

// The row types of the customer statement.
inline constexpr const char *saleType = "sale";
inline constexpr const char *returnType = "return";
inline constexpr const char *incomePositiveType = "income_positive";
inline constexpr const char *incomeNegativeType = "income_negative";
// The row types of the supplier statement.
inline constexpr const char *purchaseType = "purchase";
inline constexpr const char *purchaseReturnType = "purchase_return";
inline constexpr const char *remittancePositiveType = "remittance_positive";
inline constexpr const char *remittanceNegativeType = "remittance_negative";

// Whose statement: the customer's (sales, returns, receipts, refunds, discounts) or the
// supplier's (purchases, returns to the supplier, remittances, refunds; no discount).
enum class Counterparty { customer, supplier };

// A row type's part in the balance, the same for both statements: goods out (a sale, a
// purchase), goods back (a return), money that settles (a receipt, a remittance) and money
// paid back (a refund). `none` for a type of neither statement.
enum class Kind { goods, goodsBack, payment, paymentBack, none };
Kind kindOf(const QString &type);

// The unit text of each product name and the name of each party id (employee, customer or
// supplier), built once per load; the first product or party met keeps a name or id.
QHash<QString, QString> unitsByProductName(const QList<Product> &products);
QHash<qint64, QString> partyNamesById(const QList<Party> &parties);

// Whether a record of either statement lies in the load's range, by its day (DayRange, the one
// day rule of the books): always without a range; under a range a date that is written but
// unreadable leaves its record out like an undated one, with a console line naming the record
// (`kind` and `id`) so it can be found.
bool inRange(const std::optional<DayRange> &range, const std::optional<QString> &date, const char *kind, qint64 id);

// The fields of one row; none is written as null.
struct Fields {
    QString type;
    QString typeName;
    std::optional<QString> date;
    std::optional<QString> productName;
    std::optional<double> quantity;
    std::optional<QString> unit;
    std::optional<double> amount;
    double discount = 0;
    std::optional<QString> paymentMethod;
    std::optional<QString> employeeName;
    QString note;
    QString icon;  // Material icon name
    QString color; // Material colour name: "green", "orange", "blue", "red"
};

// The row object with its thirteen keys in order.
Json makeRow(const Fields &fields);

// Readers of a row's keys. A missing or non-numeric amount or discount counts 0; a missing
// text is empty (or none where the caller must tell absent from empty).
QString type(const Json &row);
QString text(const Json &row, const char *key);
std::optional<QString> optText(const Json &row, const char *key);
double amount(const Json &row);
double discount(const Json &row);

// Goods rows (sales and returns, purchases and returns) make the business section of the
// separated tables, money rows the payment one.
bool isBusiness(const Json &row);
bool isPayment(const Json &row);
// Running sums kept in cents: the business subtotal adds each sale and takes off each return;
// the payment subtotal takes off each receipt and adds the magnitude of each refund (discounts
// are not in it). The supplier's rows sum alike by kind.
double businessSubtotal(const QList<Json> &rows);
double paymentSubtotal(const QList<Json> &rows);

// The six figures of a statement, under the customer's names (the supplier's purchases are in
// totalSales, its remittances in totalIncome). Every sum is rounded to the cent after each
// addition.
struct Summary {
    double totalSales = 0;
    double totalReturns = 0;
    double totalIncome = 0;
    double totalRefund = 0;
    double totalDiscount = 0;
    double receivableBalance = 0;
};
// Sales and returns by their amounts, receipts by amount with their discounts, refunds by the
// magnitude of the amount (their discount counts nowhere); the balance is sales - returns -
// receipts + refunds - discounts. The supplier's balance is purchases - returns - remittances +
// refunds, with no discount.
Summary calculateSummary(const QList<Json> &rows, Counterparty party = Counterparty::customer);

// The sums of one day's rows, as the summary, with the count of each type.
struct DailySummary {
    double salesAmount = 0;
    double returnsAmount = 0;
    double incomeAmount = 0;
    double refundAmount = 0;
    double discountAmount = 0;
    double dailyNet = 0;
    int salesCount = 0;
    int returnsCount = 0;
    int incomeCount = 0;
    int refundCount = 0;
};
DailySummary calculateDailySummary(const QList<Json> &rows, Counterparty party = Counterparty::customer);

// The rows of one date label, in display order.
struct DateGroup {
    QString label;
    QList<Json> rows;
};
// Groups in the order their labels first appear; the label is formatDate of the row's "date"
// (empty without a date), so "2024-05-01" and "2024-05-01T08:30:00" share one.
QList<DateGroup> groupByDate(const QList<Json> &rows);

// Sorts by the instant of "date" (stable); a missing or unreadable date counts as `now`.
void sortByDate(QList<Json> &rows, bool descending, std::chrono::system_clock::time_point now);

// The magnitude of the amount with two decimals, after a sign that shows the effect on the
// balance ("-" for a return and a receipt or remittance, "+" otherwise) and "¥" when asked for.
QString formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol = false);
// "" unless the discount is above 0.00; otherwise the discount with two decimals, after "¥"
// when asked for.
QString formatDiscountAmount(MoneyUtils::Amount discount, bool withSymbol = false);
// "yyyy-MM-dd" of an ISO date or date-time text (the year as a plain number); "" for an empty
// text; a text that is no date is returned unchanged.
QString formatDate(const QString &text);
QString formatDate(const Json &value);
// A quantity: none gives "0"; a number is used as it is, anything else is read from its text
// (0 when it is no number); written by formatQuantity (3.0 -> "3", "1.50" -> "1.5").
QString formatNumber(const Json &value);
// The value formatNumber writes: none 0, a number as it is, anything else read from its text
// (0 when it is no number).
double numberValue(const Json &value);
// A sign and the magnitude, "-" when the amount is negative, else "+", with "¥" when asked for.
QString signedMoney(MoneyUtils::Amount amount, bool withSymbol = true);

} // namespace StatementRows
