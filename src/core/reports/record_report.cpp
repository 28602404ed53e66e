/*
 * Takes stock records through the steps of a report: date order, filters, sums and the signed
 * texts for quantities and cash. The list functions work only on the list they are given, so
 * totals cover a filtered selection only when they receive the output of apply. Lookups fills two
 * hashes in its constructor, and its const methods just read them.
 */
#include "reports/record_report.h"

#include "utils/dates/day_range.h"
#include "utils/dates/iso_date_time.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>
#include <cmath>

namespace RecordReport {

qint64 dateSortKey(const std::optional<QString> &dateText, const QString &recordName) {
    // Local midnight rather than UTC, so a record without a date ties with one dated 1970-01-01.
    static const qint64 epochDay = QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    if (!dateText)
        return epochDay;
    // The full date-time is tried first so that records of one day sort by their time; the
    // fallback below yields midnight of the day.
    if (const std::optional<IsoDateTime> parsed = IsoDateTime::parse(QStringView(*dateText).trimmed()))
        return parsed->toDateTime().toMSecsSinceEpoch();
    if (const std::optional<QDate> day = recordDay(*dateText))
        return QDateTime(*day, QTime(0, 0)).toMSecsSinceEpoch();
    qInfo().noquote() << QStringLiteral("%1 的日期无法读取: %2").arg(recordName, *dateText);
    return epochDay;
}

void sortByDate(QList<StockRecord> &records, bool descending, const QString &noun) {
    // Keys are worked out once, before sorting, so an unreadable date is logged once per record
    // and not at every comparison. The index leads back to the record to move.
    QList<std::pair<qint64, qsizetype>> keyed;
    keyed.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        keyed.append({dateSortKey(records.at(i).date, noun + QStringLiteral(": 记录 ") + QString::number(records.at(i).id)), i});
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        // Both directions compare strictly, which keeps ties in their old order; reversing an
        // ascending result would flip them.
        return descending ? a.first > b.first : a.first < b.first;
    });
    QList<StockRecord> sorted;
    sorted.reserve(records.size());
    for (const auto &[key, index] : keyed)
        sorted.append(std::move(records[index]));
    records = std::move(sorted);
}

QList<StockRecord> apply(const QList<StockRecord> &records, const Filters &filters) {
    const DayRange range = DayRange::custom(filters.startDate, filters.endDate);
    QList<StockRecord> out;
    for (const StockRecord &r : records) {
        if (filters.product && r.productName != *filters.product)
            continue;
        if (filters.partyId && r.partyId != filters.partyId)
            continue;
        if (range.isBounded() && !range.containsDateText(r.date.value_or(QString())))
            continue;
        out.append(r);
    }
    return out;
}

Totals totals(const QList<StockRecord> &records) {
    Totals t;
    QuantitySum quantity;
    for (const StockRecord &r : records) {
        quantity += r.quantity;
        // Rounding at every step stops binary error from building up: 0.1 + 0.2 is brought back to
        // 0.3 before the next total is added.
        t.amount = MoneyUtils::roundToMoney(t.amount + r.total.value_or(0));
    }
    if (t.amount == 0)
        t.amount = 0; // never a negative zero
    t.quantity = quantity.value();
    return t;
}

Lookups::Lookups(const QList<Product> &products, const QList<Party> &parties) {
    _units.reserve(products.size());
    // The check keeps the first entry, since insert would replace it with a later one.
    for (const Product &p : products)
        if (!_units.contains(p.name))
            _units.insert(p.name, p.unit.displayText());
    _parties.reserve(parties.size());
    for (const Party &p : parties)
        if (!_parties.contains(p.id))
            _parties.insert(p.id, p.name);
}

QString Lookups::unitOf(const QString &productName) const {
    const auto it = _units.constFind(productName);
    return it == _units.constEnd() ? QStringLiteral("公斤") : *it;
}

std::optional<QString> Lookups::partyName(const std::optional<qint64> &id) const {
    if (!id)
        return std::nullopt;
    const auto it = _parties.constFind(*id);
    if (it == _parties.constEnd())
        return std::nullopt;
    return *it;
}

bool isSupplierReturn(double quantity) { return quantity < 0; }

QString purchaseKind(double quantity) { return isSupplierReturn(quantity) ? QStringLiteral("退货") : QStringLiteral("采购"); }

QString signedQuantity(double quantity) {
    return formatSignedQuantity(quantity, isSupplierReturn(quantity));
}

QString netQuantity(double quantity) { return formatSignedQuantity(quantity, quantity < 0); }

CashAmount cashAmount(const std::optional<double> &total) {
    const double v = total.value_or(0);
    // Negating turns "above zero" into "negative" after rounding: 100 gives "-¥100.00", while
    // 0.004 gives "+¥0.00".
    const bool paidOut = MoneyUtils::isNegative(-v);
    return {(paidOut ? QStringLiteral("-¥") : QStringLiteral("+¥")) + MoneyUtils::formatMoneyValue(std::abs(v)), paidOut};
}

} // namespace RecordReport
