#pragma once

// The records of one product as its detail screen lists them: every purchase, sale and
// customer return that names the product, with the partner's name, sorted by date text with
// an order of the three types for equal dates, the figures summed from them and the export
// text. Plain values and functions, so the screen's data half runs and is tested without it.

#include "models/records/party.h"
#include "models/records/purchase.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace ProductRecords {

inline const QString purchaseType = QStringLiteral("采购");
inline const QString saleType = QStringLiteral("销售");
inline const QString returnType = QStringLiteral("退货");

// One line of the table: a purchase, a sale or a return of the product.
struct TransactionRow {
    QString recordType;  // "采购", "销售" or "退货"
    QString date;        // as stored, "" when the record has none
    QString productName;
    double quantity = 0; // as stored, sign included
    QString partnerName; // supplier of a purchase, customer of a sale or return
    double totalPrice = 0;
    QString note;

    bool operator==(const TransactionRow &) const = default;
};

// The position of each type among rows of one date; a type without one counts 99.
using TypeOrder = QHash<QString, int>;
// 采购 1, 销售 2, 退货 3: how every opening of the screen starts.
TypeOrder defaultTypeOrder();
int positionOf(const TypeOrder &order, const QString &type);
// The three types in the fixed order of the type-order dialog.
QList<QString> types();
// `type` takes `position`; the type that held it takes `type`'s old one, so the positions stay
// a permutation.
TypeOrder choosePosition(TypeOrder order, const QString &type, int position);

struct Sources {
    QList<Purchase> purchases;
    QList<Sale> sales;
    QList<Return> returns;
    QList<Supplier> suppliers;
    QList<Customer> customers;
};

// The rows of the product named exactly `productName` (letter case counts): the purchases in
// the order given, then the sales, then the returns; with a range, only the records whose day
// lies in it (one without a readable date is left out). Partners are the first loaded supplier
// or customer with the record's id, else "未知供应商" / "未知客户". Not yet sorted.
QList<TransactionRow> buildRows(const Sources &sources, const QString &productName, const std::optional<DayRange> &range);

// By "date" text in code-unit order (later first when descending), equal texts by the type's
// position, lower first in both directions.
void sortRows(QList<TransactionRow> &rows, bool descending, const TypeOrder &order);

struct Summary {
    double purchaseQuantity = 0;
    double saleQuantity = 0;
    double returnQuantity = 0;
    double quantityChange = 0;
    double purchaseAmount = 0; // money spent: negative for ordinary purchases
    double saleAmount = 0;
    double returnAmount = 0;
    double netProfit = 0;
};
// Amount sums to the cent after every addition, quantity sums exact for the decimals entered; net
// profit is sales - purchases - returns.
Summary calculateSummary(const QList<TransactionRow> &rows);

// The product map's supplier: none when "supplierId" is absent, null or 0; else the first
// loaded supplier's name with that id, "未知供应商" when none has it.
std::optional<QString> supplierName(const Json &product, const QList<Supplier> &suppliers);

// Reads of the product map: "name" and "unit" ("" when absent), "stock" (0 when absent).
QString productText(const Json &product, const char *key);
double productStock(const Json &product);

// The table's texts of a row: the quantity with its sign ("+q" for a purchase of 0 or more and
// a return, the stored "-" of a negative purchase, "-q" for a sale), and the amount as money
// moves ("-¥100.00" for a purchase of 100, "+¥20.00" for one of -20, "+¥60.00" for a sale,
// "-¥15.00" for a return).
QString signedQuantity(const TransactionRow &row);
QString signedAmount(const TransactionRow &row);
// The export's amount: two decimals of the total negated for purchases and returns.
QString exportAmount(const TransactionRow &row);

struct ExportInput {
    QList<TransactionRow> rows;
    Summary summary;
    QString productName;
    QString unit;
    double stock = 0;
    std::optional<QString> supplierName;
    std::optional<DayRange> range;   // the range the rows were loaded with
    std::optional<QString> username; // none: "未知用户"
};
// The export's text, every line ended by "\n"; fields that hold ",", a quote, CR or LF are
// quoted (inner quotes doubled).
QString exportText(const ExportInput &input, const Clock &clock);

} // namespace ProductRecords
