#pragma once

// The records of one party as its records screen lists them: rows of two kinds (what was
// bought and what came back), kept by product name and by day, ordered by date text with a tie
// between the two kinds, summed in counts, quantities and amounts, and written as CSV. The
// customer's sales records build on the shared pieces in `PartyRecords`; `CustomerRecords`
// holds what is the customer's own.

#include "models/records/product.h"
#include "models/records/purchase.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "utils/dates/day_range.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace PartyRecords {

// The product filter's choice that keeps every product.
inline const QString allProducts = QStringLiteral("所有产品");

// One line of a records table.
struct RecordRow {
    QString date; // as stored, "" when the record has none
    QString type; // the kind's text ("购买", "退货")
    QString productName;
    QString unit;
    double quantity = 0;
    double totalPrice = 0;
    QString note;

    bool operator==(const RecordRow &) const = default;
};

// Whether a record or product of this name passes the filter: every name for "所有产品",
// else the exact text.
bool matchesProduct(const QString &name, const QString &selected);

// The unit of a product name in a table of units by name (StatementRows::
// unitsByProductName: the first product of a name keeps it); "公斤" for a name no product has.
QString unitOf(const QHash<QString, QString> &units, const QString &productName);
// The unit of the total row and line: "" for "所有产品", else the filtered product's.
QString totalUnit(const QList<Product> &products, const QString &selected);

// By "date" text in code-unit order, later first when descending (so rows without a date come
// first ascending and last descending); on equal texts the `tieFirst` kind before the other
// in both directions. Any row with a `date` and a `type` text sorts this way.
template <typename Row>
void sortByDateAndKind(QList<Row> &rows, bool descending, const QString &tieFirst) {
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        const int byDate = QString::compare(a.date, b.date, Qt::CaseSensitive);
        if (byDate != 0)
            return descending ? byDate > 0 : byDate < 0;
        return a.type == tieFirst && b.type != tieFirst;
    });
}
void sortRows(QList<RecordRow> &rows, bool descending, const QString &tieFirst);

// The two kinds of a party's records and the texts that name them in figures and exports.
struct RecordKinds {
    QString first;  // "购买", "采购"
    QString second; // "退货"
    // The second kind's quantities and amounts are stored negative (a return to a supplier is a
    // purchase with a negative quantity): its figures and texts take their magnitudes.
    bool secondStoredNegative = false;
    QString exportTitle;     // "客户销售记录"
    QString partyLabel;      // "客户"
    QString netAmountLabel;  // "净销售额"
    QString baseNameSuffix;  // "销售记录"
    // The total line of the CSV puts "+" before a net quantity of 0 or more.
    bool signedExportNetQuantity = false;
};

// The nine figures: counts, quantities (plain sums) and amounts (to the cent after each
// addition) of the two kinds, and the nets (first minus second).
struct Summary {
    int totalCount = 0;
    int firstCount = 0;
    int secondCount = 0;
    double firstQuantity = 0;
    double secondQuantity = 0;
    double netQuantity = 0;
    double firstAmount = 0;
    double secondAmount = 0;
    double netAmount = 0;
};
Summary calculateSummary(const QList<RecordRow> &rows, const RecordKinds &kinds);

// The table's and the CSV's texts of a row's quantity and amount: the second kind's carry a "-"
// before the magnitude.
QString quantityText(const RecordRow &row, const RecordKinds &kinds);
QString amountText(const RecordRow &row, const RecordKinds &kinds);

struct ExportInput {
    QList<RecordRow> rows;
    Summary summary;
    QString partyName;
    QString product = allProducts; // the filter the rows were loaded with
    QString totalUnit;
    std::optional<DayRange> range;
    std::optional<QString> username; // none: "未知用户"
};
// The CSV text (CsvWriter: CR LF between lines, quoted only where needed).
QString exportText(const ExportInput &input, const RecordKinds &kinds, const Clock &clock);
// "<party>_<suffix>", or "<party>_<product>_<suffix>" under a product filter.
QString exportBaseName(const QString &partyName, const QString &product, const RecordKinds &kinds);

// The net quantity as the figure and the total row show it: "+" before a net of 0 or more.
QString netQuantityText(double netQuantity);

} // namespace PartyRecords

namespace CustomerRecords {

inline const QString saleType = QStringLiteral("购买");
inline const QString returnType = QStringLiteral("退货");

// What one load works on, copied when it starts.
struct Filter {
    qint64 customerId = 0;
    QString product = PartyRecords::allProducts;
    std::optional<DayRange> range;
    bool descending = true;
    bool salesFirst = true;
};

struct Sources {
    QList<Product> products;
    QList<Sale> sales;
    QList<Return> returns;
};

// The customer's rows: one per kept sale, then one per kept return, in display order. Records
// without a customer id are dropped; the product filter is exact; with a range only records
// whose day lies in it (by day, both ends included; undated records are left out).
QList<PartyRecords::RecordRow> buildRows(const Sources &sources, const Filter &filter);

const PartyRecords::RecordKinds &kinds();

PartyRecords::Summary calculateSummary(const QList<PartyRecords::RecordRow> &rows);
QString quantityText(const PartyRecords::RecordRow &row);
QString amountText(const PartyRecords::RecordRow &row);

using ExportInput = PartyRecords::ExportInput;
QString exportText(const ExportInput &input, const Clock &clock);
// "<customer>_销售记录", or "<customer>_<product>_销售记录" under a product filter.
QString exportBaseName(const QString &customerName, const QString &product);

} // namespace CustomerRecords

namespace SupplierRecords {

inline const QString purchaseType = QStringLiteral("采购");
inline const QString returnType = QStringLiteral("退货");

const PartyRecords::RecordKinds &kinds();

// What one load works on, copied when it starts.
struct Filter {
    qint64 supplierId = 0;
    QString product = PartyRecords::allProducts;
    std::optional<DayRange> range;
    bool descending = true;
    bool purchaseFirst = true;
};

struct Sources {
    QList<Product> products;
    QList<Purchase> purchases;
};

// The supplier's rows in display order, one per kept purchase: "采购" for a quantity of 0 or
// more, else "退货", quantity and amount as stored (with their sign), a missing amount 0.
// Purchases without a supplier are dropped; the product filter is exact; with a range only
// records whose day lies in it (by day, both ends included; undated records are left out).
QList<PartyRecords::RecordRow> buildRows(const Sources &sources, const Filter &filter);

PartyRecords::Summary calculateSummary(const QList<PartyRecords::RecordRow> &rows);

} // namespace SupplierRecords
