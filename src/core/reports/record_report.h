#pragma once

// The records of the sales, returns and purchase reports, one shape for the three: sorted by
// date, filtered by product, party (customer or supplier) and day range, summed, and the
// purchase report's texts that show each purchase in the direction of its cash.

#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/stock_record.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace RecordReport {

struct Filters {
    std::optional<QString> product; // the exact product name
    std::optional<qint64> partyId;  // the customer's or supplier's id
    std::optional<QDate> startDate; // first day, included
    std::optional<QDate> endDate;   // last day, included

    bool any() const { return product || partyId || startDate || endDate; }
};

struct Totals {
    double quantity = 0; // exact for the decimals entered (QuantitySum)
    double amount = 0;   // rounded to cents after every record
};

// Milliseconds since the epoch of a record's date text, read as an ISO date or date-time (local
// time without a zone). A missing date, and one that cannot be read, count as 1970-01-01 00:00
// local; an unreadable one is named on the console with `recordName`.
qint64 dateSortKey(const std::optional<QString> &dateText, const QString &recordName);

// By date, the later first when `descending`; records of one date keep their order. `noun`
// ("销售统计") starts the console line of a date that cannot be read.
void sortByDate(QList<StockRecord> &records, bool descending, const QString &noun);

// The records that pass every filter set, in their order. A record without a party never
// passes a party filter; one without a readable date never passes a date bound.
QList<StockRecord> apply(const QList<StockRecord> &records, const Filters &filters);

// Signed quantities and totals as stored; a missing total counts 0; a zero amount is plain 0.
Totals totals(const QList<StockRecord> &records);

// The unit of a product and the name of a party by what records name them by: the first
// product of a name and the first party of an id, looked up in hashes built once.
class Lookups {
public:
    Lookups() = default;
    Lookups(const QList<Product> &products, const QList<Party> &parties);

    // The product's unit text; "公斤" when no product has that name.
    QString unitOf(const QString &productName) const;
    // None when no party has that id, or when there is no id.
    std::optional<QString> partyName(const std::optional<qint64> &id) const;

private:
    QHash<QString, QString> _units;
    QHash<qint64, QString> _parties;
};

// --- purchases: a negative quantity is a return to the supplier --------------------------------

bool isSupplierReturn(double quantity);
// "采购" or "退货".
QString purchaseKind(double quantity);
// "+5", "+0", "-2": the sign and the magnitude in the quantity format.
QString signedQuantity(double quantity);
// A net quantity: "+3" for 0 or more, else the number's own "-".
QString netQuantity(double quantity);

// An amount in the direction of cash: money paid out (a purchase, total above 0.00 after
// rounding) is "-¥100.00", anything else "+¥40.00" (a refund, or nothing).
struct CashAmount {
    QString text;
    bool paidOut = false;
};
CashAmount cashAmount(const std::optional<double> &total);

} // namespace RecordReport
