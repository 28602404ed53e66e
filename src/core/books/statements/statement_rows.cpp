/*
 * Builds statement rows and computes everything shown from them: sums, day groups, order and
 * texts. `kindOf` is the hinge: it reduces the row types of both statements to four parts in the
 * balance, and the sums, section tests and record signs branch on that instead of on type names.
 * Rows are read through `optText` and `numberAt`, which turn missing or mistyped values into none
 * or 0, so the sums need no checks of their own. The functions share no state; only `sortByDate`
 * changes the rows it is given.
 */
#include "books/statements/statement_rows.h"

#include "utils/dates/iso_date_time.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/read_typed_number.h"

#include <QDebug>

#include <QHash>

#include <algorithm>
#include <cmath>

namespace StatementRows {

namespace {

// Only none becomes null; an empty text stays an empty string, so `optText` can tell the two
// apart.
Json textOrNull(const std::optional<QString> &text) { return text ? Json(JsonUtils::toStd(*text)) : Json(); }

double numberAt(const Json &row, const char *key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_number())
        return 0;
    const double value = it->get<double>();
    // A NaN or infinity counts as 0, since a single one would otherwise spoil every later step of
    // a running sum.
    return std::isfinite(value) ? value : 0;
}

// Rounding at each step keeps binary residue from building up: 0.1 + 0.2 is slightly above 0.3 as
// a double and is brought back to 0.3.
double add(double sum, double value) { return MoneyUtils::roundToMoney(sum + value); }

} // namespace

Kind kindOf(const QString &type) {
    struct Entry {
        const char *type;
        Kind kind;
    };
    // Each kind is listed once per statement. A new row type needs an entry here; without one it
    // is `none` and drops out of both subtotals, the summary and the counts.
    static constexpr Entry entries[] = {
        {saleType, Kind::goods},         {returnType, Kind::goodsBack},
        {incomePositiveType, Kind::payment}, {incomeNegativeType, Kind::paymentBack},
        {purchaseType, Kind::goods},     {purchaseReturnType, Kind::goodsBack},
        {remittancePositiveType, Kind::payment}, {remittanceNegativeType, Kind::paymentBack},
    };
    for (const Entry &entry : entries)
        if (type == QLatin1String(entry.type))
            return entry.kind;
    return Kind::none;
}

QHash<QString, QString> unitsByProductName(const QList<Product> &products) {
    QHash<QString, QString> units;
    units.reserve(products.size());
    for (const Product &product : products)
        if (!units.contains(product.name))
            units.insert(product.name, product.unit.displayText());
    return units;
}

QHash<qint64, QString> partyNamesById(const QList<Party> &parties) {
    QHash<qint64, QString> names;
    names.reserve(parties.size());
    for (const Party &party : parties)
        if (!names.contains(party.id))
            names.insert(party.id, party.name);
    return names;
}

Json makeRow(const Fields &f) {
    // Keys keep the order in which they are assigned, so moving a line here changes the row's
    // layout. Every key is assigned, even when its value is null.
    Json row = Json::object();
    row["type"] = JsonUtils::toStd(f.type);
    row["typeName"] = JsonUtils::toStd(f.typeName);
    row["date"] = textOrNull(f.date);
    row["productName"] = textOrNull(f.productName);
    // Tests whether a quantity is present, not whether it is non-zero: 0 is written as 0, none as
    // null.
    row["quantity"] = f.quantity ? Json(*f.quantity) : Json();
    row["unit"] = textOrNull(f.unit);
    row["amount"] = f.amount ? Json(*f.amount) : Json();
    row["discount"] = f.discount;
    row["paymentMethod"] = textOrNull(f.paymentMethod);
    row["employeeName"] = textOrNull(f.employeeName);
    row["note"] = JsonUtils::toStd(f.note);
    row["icon"] = JsonUtils::toStd(f.icon);
    row["color"] = JsonUtils::toStd(f.color);
    return row;
}

std::optional<QString> optText(const Json &row, const char *key) {
    const auto it = row.find(key);
    // A null value is not a string, so it reads as none just like a missing key.
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return JsonUtils::toQString(it->get<std::string>());
}

QString text(const Json &row, const char *key) { return optText(row, key).value_or(QString()); }
QString type(const Json &row) { return text(row, "type"); }
double amount(const Json &row) { return numberAt(row, "amount"); }
double discount(const Json &row) { return numberAt(row, "discount"); }

bool isBusiness(const Json &row) {
    // A type of neither statement fails this test and `isPayment` alike, so such a row belongs to
    // neither section.
    const Kind kind = kindOf(type(row));
    return kind == Kind::goods || kind == Kind::goodsBack;
}

bool isPayment(const Json &row) {
    const Kind kind = kindOf(type(row));
    return kind == Kind::payment || kind == Kind::paymentBack;
}

double businessSubtotal(const QList<Json> &rows) {
    double sum = 0;
    for (const Json &row : rows)
        if (isBusiness(row))
            sum = add(sum, kindOf(type(row)) == Kind::goods ? amount(row) : -amount(row));
    return sum;
}

double paymentSubtotal(const QList<Json> &rows) {
    double sum = 0;
    for (const Json &row : rows)
        if (isPayment(row))
            sum = add(sum, kindOf(type(row)) == Kind::payment ? -amount(row) : std::abs(amount(row)));
    return sum;
}

DailySummary calculateDailySummary(const QList<Json> &rows, Counterparty party) {
    DailySummary d;
    for (const Json &row : rows) {
        switch (kindOf(type(row))) {
        case Kind::goods:
            d.salesAmount = add(d.salesAmount, amount(row));
            ++d.salesCount;
            break;
        case Kind::goodsBack:
            d.returnsAmount = add(d.returnsAmount, amount(row));
            ++d.returnsCount;
            break;
        case Kind::payment:
            d.incomeAmount = add(d.incomeAmount, amount(row));
            // Only a customer's receipts add their discount; a discount on a refund row is not
            // read.
            if (party == Counterparty::customer)
                d.discountAmount = add(d.discountAmount, discount(row));
            ++d.incomeCount;
            break;
        case Kind::paymentBack:
            d.refundAmount = add(d.refundAmount, std::abs(amount(row)));
            ++d.refundCount;
            break;
        case Kind::none:
            break;
        }
    }
    // Sales 100, returns 20, receipts 50 with a discount of 5 and refunds 10 give 100 - 20 - 50 +
    // 10 - 5 = 35. For a supplier the discount is still 0, so one formula serves both. The outer
    // rounding clears what the subtractions leave behind.
    d.dailyNet = MoneyUtils::roundToMoney(d.salesAmount - d.returnsAmount - d.incomeAmount + d.refundAmount -
                                          d.discountAmount);
    return d;
}

Summary calculateSummary(const QList<Json> &rows, Counterparty party) {
    // The same sums as a day's, over all rows.
    const DailySummary all = calculateDailySummary(rows, party);
    // Filled by position: the order must match the fields of `Summary`, and as all six are doubles
    // a swap would compile unnoticed.
    return {all.salesAmount, all.returnsAmount, all.incomeAmount, all.refundAmount, all.discountAmount, all.dailyNet};
}

QList<DateGroup> groupByDate(const QList<Json> &rows) {
    QList<DateGroup> groups;
    // Maps a label to its position in `groups`, so rows of one day join even when they are not
    // adjacent. Positions stay valid when the list grows, where pointers to its groups might not.
    QHash<QString, qsizetype> indexOf;
    for (const Json &row : rows) {
        const QString label = formatDate(optText(row, "date").value_or(QString()));
        auto it = indexOf.constFind(label);
        if (it == indexOf.constEnd()) {
            // The size is taken before the append, which makes it the index of the group added
            // next.
            it = indexOf.insert(label, groups.size());
            groups.append(DateGroup{label, {}});
        }
        groups[*it].rows.append(row);
    }
    return groups;
}

void sortByDate(QList<Json> &rows, bool descending, std::chrono::system_clock::time_point now) {
    const qint64 nowMicros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    // Each date is parsed once into a key, not again at every comparison.
    QList<std::pair<qint64, Json>> keyed;
    keyed.reserve(rows.size());
    for (Json &row : rows) {
        const auto parsed = IsoDateTime::parse(optText(row, "date").value_or(QString()));
        keyed.emplaceBack(parsed ? parsed->toMicrosecondsSinceEpoch() : nowMicros, std::move(row));
    }
    // Compares the keys alone, strictly in both directions, so rows of equal instants keep their
    // incoming order. Reversing an ascending result instead would flip them.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        return descending ? a.first > b.first : a.first < b.first;
    });
    rows.clear();
    for (auto &entry : keyed)
        rows.append(std::move(entry.second));
}

QString formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol) {
    const Kind kind = kindOf(type);
    // The sign comes from the type, never from the amount: a customer's refund stored as -50 shows
    // as "+50.00", a receipt of 50 as "-50.00".
    const bool minus = kind == Kind::goodsBack || kind == Kind::payment;
    const double magnitude = std::abs(amount.value_or(0));
    return MoneyUtils::formatWithPrefix(
        (minus ? QStringLiteral("-") : QStringLiteral("+")) + (withSymbol ? QStringLiteral("¥") : QString()), magnitude);
}

QString formatDiscountAmount(MoneyUtils::Amount discount, bool withSymbol) {
    if (!MoneyUtils::isPositive(discount))
        return QString();
    return (withSymbol ? QStringLiteral("¥") : QString()) + MoneyUtils::formatMoneyValue(discount);
}

bool inRange(const std::optional<DayRange> &range, const std::optional<QString> &date, const char *kind, qint64 id) {
    if (!range)
        return true;
    const QString text = date.value_or(QString());
    // Decides only whether to write the console line; the return below decides whether the record
    // stays. A blank date or a range without bounds is passed over quietly.
    if (range->isBounded() && !text.trimmed().isEmpty() && !recordDay(text))
        qInfo().noquote() << QStringLiteral("对账单: %1 %2 的日期无法识别，不在日期范围内").arg(QLatin1String(kind)).arg(id);
    return range->containsDateText(text);
}

QString formatDate(const QString &text) { return recordDayText(text); }

QString formatDate(const Json &value) {
    return value.is_string() ? formatDate(JsonUtils::toQString(value.get<std::string>())) : QString();
}

double numberValue(const Json &value) {
    if (value.is_null())
        return 0;
    if (value.is_number())
        return value.get<double>();
    // Unlike `numberAt`, which counts a text as 0, this reads the number written in it: "1.50"
    // gives 1.5.
    const QString written = value.is_string() ? JsonUtils::toQString(value.get<std::string>()) : JsonUtils::textForm(value);
    return readTypedNumber(written).value_or(0);
}

QString formatNumber(const Json &value) { return formatQuantity(numberValue(value)); }

QString signedMoney(MoneyUtils::Amount amount, bool withSymbol) {
    // Here the sign follows the amount itself, and the magnitude keeps a second minus out: -12.5
    // becomes "-¥12.50".
    return (MoneyUtils::isNegative(amount) ? QStringLiteral("-") : QStringLiteral("+")) +
           (withSymbol ? QStringLiteral("¥") : QString()) + MoneyUtils::formatMoneyValue(std::abs(amount.value_or(0)));
}

} // namespace StatementRows
