/*
 * Turns sales and returns into Json records of one shape, then sorts, filters and sums them. The
 * record builder fixes the keys and value types that the later steps read back, and the type text
 * alone decides the sign a record has in the totals. Sorting rearranges the caller's list, while
 * filtering returns a new one.
 */
#include "reports/total_sales_report.h"

#include "books/statements/statement_rows.h"
#include "reports/record_report.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"

#include <algorithm>

namespace TotalSalesReport {

namespace {

// An absent value becomes a Json null, so the key is present in the record even when there is
// nothing to show.
Json nullable(const std::optional<QString> &text) { return text ? Json(JsonUtils::toStd(*text)) : Json(); }
template <typename T>
Json nullable(const std::optional<T> &value) {
    return value ? Json(*value) : Json();
}

Json record(qint64 id, bool sale, const QString &product, double quantity, const std::optional<qint64> &customer,
            const std::optional<QString> &date, const std::optional<double> &total, const std::optional<QString> &note,
            const std::optional<QString> &createdAt) {
    return Json{{"id", id},
                {"date", nullable(date)},
                {"type", sale ? "销售" : "退货"},
                {"value", sale ? 1 : -1},
                {"productName", JsonUtils::toStd(product)},
                {"quantity", quantity},
                {"customerId", nullable(customer)},
                {"totalPrice", nullable(total)},
                {"note", nullable(note)},
                {"created_at", nullable(createdAt)}};
}

// Milliseconds since the epoch of the record's date; 1970-01-01 00:00 local for none.
qint64 sortKey(const Json &r) {
    // The text passed along carries the record's id, so that an unreadable date can be traced to
    // its record.
    return RecordReport::dateSortKey(dateText(r), QStringLiteral("销售汇总: 记录 ") + JsonUtils::textForm(r.value("id", Json())));
}

} // namespace

// Checks for a string first because an absent date is stored as null, which value() with a text
// default would refuse by throwing.
std::optional<QString> dateText(const Json &r) {
    const auto it = r.find("date");
    if (it == r.end() || !it->is_string())
        return std::nullopt;
    return JsonUtils::toQString(it->get<std::string>());
}

bool isSale(const Json &r) { return r.value("type", std::string()) == "销售"; }

QList<Json> combine(const QList<Sale> &sales, const QList<Return> &returns) {
    QList<Json> out;
    out.reserve(sales.size() + returns.size());
    for (const Sale &s : sales)
        out.append(record(s.id, true, s.productName, s.quantity, s.customerId, s.saleDate, s.totalSalePrice, s.note,
                          s.created_at));
    for (const Return &r : returns)
        out.append(record(r.id, false, r.productName, r.quantity, r.customerId, r.returnDate, r.totalReturnPrice, r.note,
                          r.created_at));
    return out;
}

// Each key is computed once before sorting, not at every comparison, so a bad date is also handled
// once per record.
void sortByDate(QList<Json> &records, bool descending) {
    QList<std::pair<qint64, Json>> keyed;
    keyed.reserve(records.size());
    for (Json &r : records) {
        // The key must be taken before the record is moved into the pair on the next line.
        const qint64 key = sortKey(r);
        keyed.append(std::pair<qint64, Json>(key, std::move(r)));
    }
    // Both directions use a strict comparison, so equal keys count as ties and the stable sort
    // leaves them in place.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        return descending ? a.first > b.first : a.first < b.first;
    });
    records.clear();
    for (auto &[key, r] : keyed)
        records.append(std::move(r));
}

QList<Json> apply(const QList<Json> &records, const Filters &filters) {
    const DayRange range = DayRange::custom(filters.startDate, filters.endDate);
    const std::string product = filters.product ? JsonUtils::toStd(*filters.product) : std::string();
    QList<Json> out;
    for (const Json &r : records) {
        if (filters.product && r.value("productName", std::string()) != product)
            continue;
        if (filters.partyId && JsonUtils::integerValue<qint64>(r.value("customerId", Json())) != filters.partyId)
            continue;
        // With a bound set, a missing date is tested as an empty text.
        if (range.isBounded() && !range.containsDateText(dateText(r).value_or(QString())))
            continue;
        out.append(r);
    }
    return out;
}

Totals totals(const QList<Json> &records) {
    Totals t;
    // A sale of 10 for 25.50 and a return of 2 for 5.10 give a net quantity of -8 and a net amount
    // of 20.40.
    QuantitySum net;
    for (const Json &r : records) {
        const double quantity = StatementRows::numberValue(r.value("quantity", Json()));
        const double total = StatementRows::numberValue(r.value("totalPrice", Json()));
        if (isSale(r)) {
            net -= quantity;
            t.netAmount = MoneyUtils::roundToMoney(t.netAmount + total);
        } else {
            net += quantity;
            t.netAmount = MoneyUtils::roundToMoney(t.netAmount - total);
        }
    }
    t.netQuantity = net.value();
    return t;
}

} // namespace TotalSalesReport
