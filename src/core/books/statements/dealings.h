#pragma once

// The dealings of one party as its dealings screen lists them: one entry per record, made once
// per load and never changed, then searched, filtered by kind and by day, and sorted by date or
// amount on every keystroke. The search texts, the amount text and the date are worked out when
// the entry is made, so a pass over tens of thousands of entries only compares.
//
// The customer's dealings (sales, returns, incomes) build their entries in `CustomerDealings`,
// the supplier's in `SupplierDealings` (supplier_dealings.h); both reuse everything here.

#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/return.h"
#include "models/records/sale.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Dealings {

// The colour of an entry's icon, type name and amount (Material palette primaries).
enum class Tone { green, red, amber, blue };
// The Material icon of an entry.
enum class Icon { sell, keyboardReturn, payment, moneyOff, shoppingCart, undo };

struct Entry {
    QString type;     // "sale", "return", "income", or the builder's own kinds
    QString typeName; // shown text of the kind
    QString date;     // as stored; "" when the record has none
    std::optional<QString> productName;
    std::optional<double> quantity;
    std::optional<QString> unit;
    double amount = 0; // sign included
    std::optional<double> discount;
    std::optional<QString> paymentMethod;
    std::optional<QString> employeeName;
    QString note;
    Icon icon = Icon::sell;
    Tone tone = Tone::green;

    // Worked out once by `prepare`.
    QStringList searchTexts; // lower-cased product, note, type name, payment, employee; the amount text
    std::optional<qint64> time; // microseconds since the epoch; none for an unreadable date
    std::optional<QDate> day;   // the record's day (recordDay)
};

using EntryPtr = std::shared_ptr<const Entry>;
using EntryList = QList<EntryPtr>;

// Fills the search texts, the time and the day of an entry whose shown fields are set.
void prepare(Entry &entry);

// The amount's search text: the shortest text that reads back as the number, ".0" for whole
// numbers ("100.0", "12.5", "-50.0").
QString amountSearchText(double amount);

// The quantity's text: "3", "2.5" (formatQuantity).
QString quantityText(double quantity);
// "数量" row: the quantity text, a blank and the unit, or the quantity text alone.
QString quantityRowText(const Entry &entry);

// The amount as shown (after "¥"): two decimals after rounding to the cent.
QString formatAmount(std::optional<double> value);
// A date text as shown: "yyyy-MM-dd" of a readable date (the year as a plain number), "" for
// none or an empty text, an unreadable text unchanged.
QString formatDate(const std::optional<QString> &text);

// The detail rows of a card, in order, each only when it applies: "产品", "数量", "支付方式",
// "经手员工", "备注".
struct DetailRow {
    QString label;
    QString value;
    bool operator==(const DetailRow &) const = default;
};
QList<DetailRow> detailRows(const Entry &entry);
// Whether the card shows the "折扣 ¥…" label: a positive discount on an amount that is not
// negative.
bool showsDiscount(const Entry &entry);

// What the user has chosen on the screen.
struct Filter {
    QString query; // the search field as typed
    QString type = QStringLiteral("all");
    QString dateFilter = QStringLiteral("all"); // "all", "today", "week", "month", "custom"
    std::optional<QDate> customStart;
    std::optional<QDate> customEnd;
    QString sortBy = QStringLiteral("date"); // "date" or "amount"
    bool ascending = false;
};

// The days a date filter keeps: "today" today, "week" Monday of this week (Sunday being day 7)
// to today, "month" the 1st to the last day of this month, "custom" the picked days with a
// side left open while it has no pick, "all" no bound.
DayRange dateRange(const Filter &filter, const Clock &clock);

// Whether an entry passes a type filter other than "all".
using TypeTest = std::function<bool(const Entry &entry, const QString &selectedType)>;

struct Outcome {
    EntryList shown;
    bool hasActiveFilters = false;
};

// One filter pass: search, type, date, then the sort; "now" (for unreadable dates) is read
// once from the clock.
Outcome applyFiltersAndSort(const EntryList &all, const Filter &filter, const TypeTest &typeTest, const Clock &clock);

// Sorts by date (an unreadable date counting as `nowMicros`) or by amount, sign included.
void sortEntries(EntryList &entries, bool byAmount, bool ascending, qint64 nowMicros);

// Newest first by date, as a load leaves the entries.
void sortNewestFirst(EntryList &entries, const Clock &clock);

// Whether the screen offers "清除筛选": a type or date filter, or any text in the field.
bool offersClear(const Filter &filter);

// The units and employee names an entry builder looks up: the first loaded product of a name
// gives its unit, the first loaded employee of an id its name.
class Names {
public:
    Names(const QList<Product> &products, const QList<Employee> &employees);
    // The unit's display text, "公斤" for a product that was not loaded.
    QString unitOf(const QString &productName) const;
    // "" for none, 0 or an employee that was not loaded.
    QString employeeOf(std::optional<qint64> employeeId) const;

private:
    QHash<QString, QString> _units;
    QHash<qint64, QString> _employees;
};

// The counts line: "总计 N 条记录: " and each kind's label and count, joined by " | ".
QString summaryText(int total, const QList<std::pair<QString, int>> &kinds);

} // namespace Dealings

namespace CustomerDealings {

struct Sources {
    QList<Sale> sales;
    QList<Return> returns;
    QList<Income> incomes;
    QList<Product> products;
    QList<Employee> employees;
};

// The customer's entries: sales, then returns, then incomes, each in read order, then sorted
// newest first. Records of other customers and without a customer are left out.
Dealings::EntryList buildEntries(qint64 customerId, const Sources &sources, const Clock &clock);

// "sale" and "return" keep their own; "income_positive" the incomes that are not negative after
// rounding to the cent, "income_negative" the negative ones.
bool matchesType(const Dealings::Entry &entry, const QString &selectedType);

struct Summary {
    int total = 0;
    int sales = 0;
    int returns = 0;
    int receipts = 0;
    int refunds = 0;
    bool operator==(const Summary &) const = default;
};
Summary summarize(const Dealings::EntryList &entries);
// "总计 N 条记录: 销售 a | 退货 b | 收款 c | 退款 d"
QString summaryText(const Summary &summary);

} // namespace CustomerDealings
