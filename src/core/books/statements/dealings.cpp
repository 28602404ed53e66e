/*
 * Prepares, filters, sorts and words the entries of a dealings list, and builds those entries for
 * one customer. buildEntries fills an entry from its record and calls prepare, which derives the
 * search texts, time and day that applyFiltersAndSort and sortEntries later read. Prepare must
 * therefore run after the source fields are set, and again if they change. Filtering passes on
 * pointers to the same entries, so a change to an entry shows in both the full and the filtered
 * list.
 */
#include "books/statements/dealings.h"

#include "utils/dates/iso_date_time.h"
#include "utils/dates/record_day.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"

#include <QHash>

#include <algorithm>
#include <chrono>

namespace Dealings {

namespace {

// Microseconds, to match Entry::time, which this value stands in for when an entry has no readable
// time.
qint64 micros(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
}

} // namespace

QString amountSearchText(double amount) { return JsonUtils::realText(amount); }

QString quantityText(double quantity) { return formatQuantity(quantity); }

// A missing quantity counts as 0, and a missing or empty unit leaves the number without a trailing
// space.
QString quantityRowText(const Entry &entry) {
    const QString number = quantityText(entry.quantity.value_or(0));
    if (!entry.unit || entry.unit->isEmpty())
        return number;
    return number + QLatin1Char(' ') + *entry.unit;
}

void prepare(Entry &entry) {
    // Lower case because applyFiltersAndSort lowers the query and then compares case-sensitively.
    // Missing values become "", which no non-empty query can match.
    entry.searchTexts = {
        entry.productName.value_or(QString()).toLower(),
        entry.note.toLower(),
        entry.typeName.toLower(),
        amountSearchText(entry.amount),
        entry.paymentMethod.value_or(QString()).toLower(),
        entry.employeeName.value_or(QString()).toLower(),
    };
    // The time serves sorting and the day serves the range test. Each is read from the date text
    // on its own, so one being set does not prove the other is. An unreadable text clears the
    // time, so preparing an entry again leaves no stale value.
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(entry.date.trimmed());
    if (parsed)
        entry.time = parsed->toMicrosecondsSinceEpoch();
    else
        entry.time.reset();
    entry.day = recordDay(entry.date);
}

QString formatAmount(std::optional<double> value) { return MoneyUtils::formatMoneyValue(value); }

QString formatDate(const std::optional<QString> &text) { return recordDayText(text); }

// The order of the tests is the order of the rows. An empty employee name is skipped as well as a
// missing one, because buildEntries gives incomes without a known handler the name "".
QList<DetailRow> detailRows(const Entry &entry) {
    QList<DetailRow> rows;
    if (entry.productName)
        rows.append({QStringLiteral("产品"), *entry.productName});
    if (entry.quantity)
        rows.append({QStringLiteral("数量"), quantityRowText(entry)});
    if (entry.paymentMethod)
        rows.append({QStringLiteral("支付方式"), *entry.paymentMethod});
    if (entry.employeeName && !entry.employeeName->isEmpty())
        rows.append({QStringLiteral("经手员工"), *entry.employeeName});
    if (!entry.note.isEmpty())
        rows.append({QStringLiteral("备注"), entry.note});
    return rows;
}

// A refund shows no discount even if its record has one: amount 95 with discount 5 shows it,
// amount -95 with discount 5 does not.
bool showsDiscount(const Entry &entry) {
    return entry.discount && MoneyUtils::isPositive(*entry.discount) && !MoneyUtils::isNegative(entry.amount);
}

// The presets read the clock on each call, so "today" moves on with the date. "all" and any
// unlisted value end at the default range.
DayRange dateRange(const Filter &filter, const Clock &clock) {
    if (filter.dateFilter == QLatin1String("today"))
        return DayRange::preset(DayRange::Preset::today, clock);
    if (filter.dateFilter == QLatin1String("week"))
        return DayRange::preset(DayRange::Preset::thisWeek, clock);
    if (filter.dateFilter == QLatin1String("month"))
        return DayRange::preset(DayRange::Preset::thisMonth, clock);
    if (filter.dateFilter == QLatin1String("custom"))
        return DayRange::custom(filter.customStart, filter.customEnd);
    return DayRange();
}

void sortEntries(EntryList &entries, bool byAmount, bool ascending, qint64 nowMicros) {
    if (byAmount) {
        // Descending order swaps the operands instead of negating the test: a negated "<" is true
        // for equal amounts, which std::sort does not allow. Entries that compare equal have no
        // guaranteed order.
        std::sort(entries.begin(), entries.end(), [ascending](const EntryPtr &a, const EntryPtr &b) {
            return ascending ? a->amount < b->amount : b->amount < a->amount;
        });
        return;
    }
    std::sort(entries.begin(), entries.end(), [ascending, nowMicros](const EntryPtr &a, const EntryPtr &b) {
        // Undated entries count as the passed moment, so newest first puts them ahead of past
        // entries and behind future ones. The value is fixed for the whole sort, as comparisons
        // must not change while it runs.
        const qint64 left = a->time.value_or(nowMicros);
        const qint64 right = b->time.value_or(nowMicros);
        return ascending ? left < right : right < left;
    });
}

void sortNewestFirst(EntryList &entries, const Clock &clock) { sortEntries(entries, false, false, micros(clock())); }

// Looks at the query untrimmed, unlike hasActiveFilters: a query of two spaces offers clearing but
// filters nothing. The sort choice does not count.
bool offersClear(const Filter &filter) {
    return filter.type != QLatin1String("all") || filter.dateFilter != QLatin1String("all") || !filter.query.isEmpty();
}

Outcome applyFiltersAndSort(const EntryList &all, const Filter &filter, const TypeTest &typeTest, const Clock &clock) {
    const QString query = filter.query.trimmed().toLower();
    const bool byType = filter.type != QLatin1String("all");
    const DayRange range = dateRange(filter, clock);
    // Without a bounded range the day test is skipped, which keeps undated entries in the list;
    // with one they drop out.
    const bool byDay = range.isBounded();
    Outcome outcome;
    outcome.shown.reserve(all.size());
    for (const EntryPtr &entry : all) {
        if (!query.isEmpty()) {
            // The query is matched as one phrase within a single text, not split at spaces: "ab
            // cd" does not match an entry that has "ab" in its note and "cd" in its product name.
            const bool found = std::any_of(entry->searchTexts.cbegin(), entry->searchTexts.cend(),
                                           [&query](const QString &text) { return text.contains(query); });
            if (!found)
                continue;
        }
        // The type test is not called for "all", so an implementation such as matchesType needs no
        // case for it.
        if (byType && !typeTest(*entry, filter.type))
            continue;
        if (byDay && (!entry->day || !range.contains(*entry->day)))
            continue;
        outcome.shown.append(entry);
    }
    sortEntries(outcome.shown, filter.sortBy == QLatin1String("amount"), filter.ascending, micros(clock()));
    // Judged by the chosen date filter and not by byDay, so "custom" counts as active even while
    // its range has no bounds.
    outcome.hasActiveFilters = !query.isEmpty() || byType || filter.dateFilter != QLatin1String("all");
    return outcome;
}

Names::Names(const QList<Product> &products, const QList<Employee> &employees) {
    // The contains check keeps the first product of a name; a plain insert would let a later one
    // replace it.
    for (const Product &product : products)
        if (!_units.contains(product.name))
            _units.insert(product.name, product.unit.displayText());
    for (const Employee &employee : employees)
        if (!_employees.contains(employee.id))
            _employees.insert(employee.id, employee.name);
}

QString Names::unitOf(const QString &productName) const { return _units.value(productName, QStringLiteral("公斤")); }

QString Names::employeeOf(std::optional<qint64> employeeId) const {
    // Id 0 means no employee and is not looked up; an id that was not loaded also gives an empty
    // name.
    const qint64 id = employeeId.value_or(0);
    return id == 0 ? QString() : _employees.value(id);
}

// Kinds with a count of 0 stay in the text. A total of 3 with 销售 2 and 退货 1 gives "总计 3 条记录: 销售 2
// | 退货 1".
QString summaryText(int total, const QList<std::pair<QString, int>> &kinds) {
    QStringList parts;
    for (const auto &[label, count] : kinds)
        parts << label + QLatin1Char(' ') + QString::number(count);
    return QStringLiteral("总计 %1 条记录: ").arg(total) + parts.join(QStringLiteral(" | "));
}

} // namespace Dealings

namespace CustomerDealings {

using Dealings::Entry;
using Dealings::EntryList;

namespace {

// Leaves icon, tone and the derived fields to the caller, which must set them and call prepare. A
// missing amount becomes 0.
std::shared_ptr<Entry> goodsEntry(const QString &type, const QString &typeName, const std::optional<QString> &date,
                                  const QString &productName, double quantity, std::optional<double> amount,
                                  const std::optional<QString> &note, const Dealings::Names &names) {
    auto entry = std::make_shared<Entry>();
    entry->type = type;
    entry->typeName = typeName;
    entry->date = date.value_or(QString());
    entry->productName = productName;
    entry->quantity = quantity;
    entry->unit = names.unitOf(productName);
    entry->amount = amount.value_or(0);
    entry->note = note.value_or(QString());
    return entry;
}

} // namespace

EntryList buildEntries(qint64 customerId, const Sources &sources, const Clock &clock) {
    const Dealings::Names names(sources.products, sources.employees);

    EntryList entries;
    // Sales and returns share this loop; dateOf and totalOf pick the fields that the two record
    // types name differently.
    const auto addGoods = [&](const auto &records, const QString &type, const QString &typeName, Dealings::Icon icon,
                              Dealings::Tone tone, auto dateOf, auto totalOf) {
        for (const auto &record : records) {
            if (record.customerId != customerId)
                continue;
            auto entry = goodsEntry(type, typeName, dateOf(record), record.productName, record.quantity,
                                    totalOf(record), record.note, names);
            entry->icon = icon;
            entry->tone = tone;
            Dealings::prepare(*entry);
            entries.append(entry);
        }
    };
    addGoods(sources.sales, QStringLiteral("sale"), QStringLiteral("销售"), Dealings::Icon::sell, Dealings::Tone::green,
             [](const Sale &r) { return r.saleDate; }, [](const Sale &r) { return r.totalSalePrice; });
    addGoods(sources.returns, QStringLiteral("return"), QStringLiteral("退货"), Dealings::Icon::keyboardReturn,
             Dealings::Tone::red, [](const Return &r) { return r.returnDate; },
             [](const Return &r) { return r.totalReturnPrice; });
    for (const Income &income : sources.incomes) {
        if (income.customerId != customerId)
            continue;
        auto entry = std::make_shared<Entry>();
        // A refund keeps the type "income" and differs by typeName, icon and tone. Code that must
        // tell the two apart tests the sign of the amount again, as matchesType and summarize do.
        const bool refund = MoneyUtils::isNegative(income.amount);
        entry->type = QStringLiteral("income");
        entry->typeName = refund ? QStringLiteral("退款") : QStringLiteral("收款");
        entry->date = income.incomeDate;
        entry->amount = income.amount;
        entry->discount = income.discount;
        entry->paymentMethod = income.paymentMethod.displayText();
        entry->employeeName = names.employeeOf(income.employeeId);
        entry->note = income.note.value_or(QString());
        entry->icon = refund ? Dealings::Icon::moneyOff : Dealings::Icon::payment;
        entry->tone = refund ? Dealings::Tone::red : Dealings::Tone::amber;
        Dealings::prepare(*entry);
        entries.append(entry);
    }
    Dealings::sortNewestFirst(entries, clock);
    return entries;
}

// "income_positive" and "income_negative" are filter choices, not entry types, so they are
// resolved by sign: an income of -20 passes the second and fails the first. Other choices must
// equal the entry type, so plain "income" takes both.
bool matchesType(const Entry &entry, const QString &selectedType) {
    if (selectedType == QLatin1String("income_positive"))
        return entry.type == QLatin1String("income") && !MoneyUtils::isNegative(entry.amount);
    if (selectedType == QLatin1String("income_negative"))
        return entry.type == QLatin1String("income") && MoneyUtils::isNegative(entry.amount);
    return entry.type == selectedType;
}

// The total is the size of the list, so an entry of another type would count there and in no kind.
// For lists from buildEntries the four kinds add up to the total.
Summary summarize(const EntryList &entries) {
    Summary summary;
    summary.total = int(entries.size());
    for (const Dealings::EntryPtr &entry : entries) {
        if (entry->type == QLatin1String("sale"))
            ++summary.sales;
        else if (entry->type == QLatin1String("return"))
            ++summary.returns;
        else if (entry->type == QLatin1String("income"))
            ++(MoneyUtils::isNegative(entry->amount) ? summary.refunds : summary.receipts);
    }
    return summary;
}

QString summaryText(const Summary &summary) {
    return Dealings::summaryText(summary.total, {{QStringLiteral("销售"), summary.sales},
                                                 {QStringLiteral("退货"), summary.returns},
                                                 {QStringLiteral("收款"), summary.receipts},
                                                 {QStringLiteral("退款"), summary.refunds}});
}

} // namespace CustomerDealings
