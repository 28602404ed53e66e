/*
 * Compares two flows of money per party and day: sales less returns against income, or purchases
 * against remittances. A definition holds what differs between the two, namely texts, columns and
 * formulas, while grouping, sorting, totals and export are shared. Records become entries with
 * amounts in numbered slots, `analyse` sums the slots per day and party and lets the definition
 * turn them into money columns, and `summarize` adds up chosen columns. The slot numbers used by
 * the entry builders must match those the definition's formulas read.
 */
#include "reports/party_day_analysis.h"

#include "export/csv_writer.h"
#include "models/api_error.h"
#include "utils/dates/record_day.h"
#include "utils/failure.h"
#include "utils/money_utils.h"

#include <QHash>

#include <algorithm>

namespace PartyDayAnalysis {

namespace {

double money(double value) { return MoneyUtils::roundToMoney(value); }

Definition makeSalesIncome() {
    Definition d;
    d.placeholderName = QStringLiteral("未指定客户");
    d.allPartiesText = QStringLiteral("所有客户");
    d.csvTitle = QStringLiteral("总销售与进账分析");
    d.filterLabel = QStringLiteral("客户筛选");
    d.baseName = QStringLiteral("销售与进账统计");
    d.partyIdKey = QStringLiteral("customerId");
    d.consoleLabel = QStringLiteral("销售进账分析数据加载错误: ");
    // The first two columns must be the day and the party name; the money columns follow in the
    // order in which `values` returns them, so column 2 is money value 0.
    d.columns = {
        {QStringLiteral("date"), QStringLiteral("日期")},
        {QStringLiteral("customerName"), QStringLiteral("客户")},
        {QStringLiteral("totalSales"), QStringLiteral("销售总额")},
        {QStringLiteral("totalReturns"), QStringLiteral("退货总额")},
        {QStringLiteral("netSales"), QStringLiteral("净销售额")},
        {QStringLiteral("actualPayable"), QStringLiteral("应收")},
        {QStringLiteral("discount"), QStringLiteral("优惠金额")},
        {QStringLiteral("actualPayment"), QStringLiteral("实际收款")},
        {QStringLiteral("difference"), QStringLiteral("差值")},
    };
    // Slots are sales, returns, payment and discount. With 1000, 100, 700 and 50 the net is 900,
    // the receivable 750 and the difference 150.
    d.values = [](const Sums &s) {
        const double sales = money(s[0]);
        const double returns = money(s[1]);
        const double payment = money(s[2]);
        const double discount = money(s[3]);
        const double net = money(sales - returns);
        const double payable = money(payment + discount);
        return QList<double>{sales, returns, net, payable, discount, payment, money(net - payable)};
    };
    // Net sales, actual payment, discount, difference.
    d.summaryColumns = {2, 5, 4, 6};
    // The totals arrive in the order of the summary columns. Sales and returns are not summed, so
    // their cells stay empty, and the receivable is rebuilt as payment plus discount, as in each
    // row.
    d.totalsRow = [](const QList<double> &t) {
        return QList<std::optional<double>>{std::nullopt, std::nullopt, t[0], money(t[1] + t[2]), t[2], t[1], t[3]};
    };
    return d;
}

Definition makePurchaseRemittance() {
    Definition d;
    d.placeholderName = QStringLiteral("未指定供应商");
    d.allPartiesText = QStringLiteral("所有供应商");
    d.csvTitle = QStringLiteral("采购与汇款分析");
    d.filterLabel = QStringLiteral("供应商筛选");
    d.baseName = QStringLiteral("采购与汇款统计");
    d.partyIdKey = QStringLiteral("supplierId");
    d.consoleLabel = QStringLiteral("采购汇款分析数据加载错误: ");
    d.apiErrorByMessage = true;
    d.columns = {
        {QStringLiteral("date"), QStringLiteral("日期")},
        {QStringLiteral("supplierName"), QStringLiteral("供应商")},
        {QStringLiteral("totalPurchases"), QStringLiteral("净采购额")},
        {QStringLiteral("totalRemittances"), QStringLiteral("实际汇款")},
        {QStringLiteral("difference"), QStringLiteral("差值")},
    };
    // Slot 0 holds purchases and slot 1 remittances: 500 against 300 leaves a difference of 200.
    d.values = [](const Sums &s) {
        const double purchases = money(s[0]);
        const double remittances = money(s[1]);
        return QList<double>{purchases, remittances, money(purchases - remittances)};
    };
    d.summaryColumns = {0, 1, 2};
    d.totalsRow = [](const QList<double> &t) { return QList<std::optional<double>>{t[0], t[1], t[2]}; };
    return d;
}

// Fills one slot and leaves the others empty, so that `analyse` skips them. The slot must lie
// below `kMaxSums`.
Entry entry(std::optional<QString> date, std::optional<qint64> party, int slot, double amount) {
    Entry e;
    e.date = std::move(date);
    e.partyId = party;
    e.amounts[slot] = amount;
    return e;
}

// The common text used when a text has to be compared with a number.
QString textForm(const SortValue &value) {
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<double>(&value))
        return JsonUtils::realText(*number);
    return QStringLiteral("null");
}

// The grouping key: the day and the party id, as "day_id" would be.
struct GroupKey {
    QString day;
    qint64 party;
    bool operator==(const GroupKey &) const = default;
};
// Must cover the same two fields as the equality, since QHash looks for equal keys under equal
// hashes.
size_t qHash(const GroupKey &key, size_t seed = 0) { return qHashMulti(seed, key.day, key.party); }

} // namespace

const Definition &salesIncome() {
    // Built at the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Definition definition = makeSalesIncome();
    return definition;
}

const Definition &purchaseRemittance() {
    static const Definition definition = makePurchaseRemittance();
    return definition;
}

// A missing total becomes 0 instead of an empty slot. Either way the record still gives its party
// a row for that day.
QList<Entry> salesIncomeEntries(const QList<Sale> &sales, const QList<Return> &returns, const QList<Income> &incomes) {
    QList<Entry> out;
    out.reserve(sales.size() + returns.size() + incomes.size());
    for (const Sale &s : sales)
        out.append(entry(s.saleDate, s.customerId, 0, s.totalSalePrice.value_or(0)));
    for (const Return &r : returns)
        out.append(entry(r.returnDate, r.customerId, 1, r.totalReturnPrice.value_or(0)));
    for (const Income &i : incomes) {
        Entry e = entry(i.incomeDate, i.customerId, 2, i.amount);
        // An income record fills two slots, the payment in 2 and the discount in 3.
        e.amounts[3] = i.discount;
        out.append(std::move(e));
    }
    return out;
}

QList<Entry> purchaseRemittanceEntries(const QList<Purchase> &purchases, const QList<Remittance> &remittances) {
    QList<Entry> out;
    out.reserve(purchases.size() + remittances.size());
    for (const Purchase &p : purchases)
        out.append(entry(p.purchaseDate, p.supplierId, 0, p.totalPurchasePrice.value_or(0)));
    for (const Remittance &r : remittances)
        out.append(entry(r.remittanceDate, r.supplierId, 1, r.amount));
    return out;
}

// A date text without a readable day still gets a row of its own: it is cut at the first "T", so
// "x1T08:00" gives "x1", and without a "T" it is used whole.
QString rowDay(const QString &dateText) {
    if (const std::optional<QDate> day = recordDay(dateText))
        return day->toString(QStringLiteral("yyyy-MM-dd"));
    const qsizetype t = dateText.indexOf(QLatin1Char('T'));
    return t < 0 ? dateText : dateText.left(t);
}

QList<AnalysisRow> analyse(const Definition &definition, const QList<Entry> &entries, const QList<Party> &parties,
                   const Filters &filters) {
    // Stays empty when no party is chosen, which lets every party through. Among parties of the
    // same name the first one is taken.
    std::optional<qint64> onlyParty;
    if (isPartyChosen(definition, filters.party))
        for (const Party &p : parties)
            if (p.name == *filters.party) {
                onlyParty = p.id;
                break;
            }
    // The first name listed for an id wins.
    QHash<qint64, QString> names;
    for (const Party &p : parties)
        if (!names.contains(p.id))
            names.insert(p.id, p.name);

    struct Group {
        AnalysisRow row;
        Sums sums{};
    };
    // Groups keep the order in which they were first met, and the hash only stores their
    // positions. That order is the one `analyse` returns.
    QList<Group> groups;
    QHash<GroupKey, qsizetype> index;
    // Records share few date texts: each is read once (its row day, none when out of range).
    QHash<QString, std::optional<QString>> days;
    for (const Entry &e : entries) {
        if (!e.date)
            continue;
        // Compares optionals, so a record without a party never matches a chosen one.
        if (onlyParty && e.partyId != onlyParty)
            continue;
        auto day = days.constFind(*e.date);
        if (day == days.constEnd()) {
            // The range is tested on the record's own date text, before it is reduced to a day.
            // Texts that differ only in the time of day lead to the same row day and so to the
            // same group.
            const bool held = !filters.range || filters.range->containsDateText(*e.date);
            day = days.insert(*e.date, held ? std::optional<QString>(rowDay(*e.date)) : std::nullopt);
        }
        if (!*day)
            continue;
        // Records without a party share the id -1 and the placeholder name. An id that is not
        // among the parties shows the same name but keeps its own rows.
        const qint64 party = e.partyId.value_or(-1);
        const GroupKey key{**day, party};
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            Group g;
            g.row.day = key.day;
            g.row.partyId = party;
            g.row.partyName = party == -1 ? definition.placeholderName : names.value(party, definition.placeholderName);
            // The size before the append is the position the new group is about to take.
            found = index.insert(key, groups.size());
            groups.append(std::move(g));
        }
        // Taken only after the append, which may move the groups. Empty slots are skipped, and
        // each sum is rounded after every addition.
        Sums &sums = groups[*found].sums;
        for (int i = 0; i < kMaxSums; ++i)
            if (e.amounts[i])
                sums[i] = money(sums[i] + *e.amounts[i]);
    }
    QList<AnalysisRow> rows;
    rows.reserve(groups.size());
    for (Group &g : groups) {
        // The formulas run once per group, on finished sums, so a difference is taken between
        // totals and not record by record.
        g.row.money = definition.values(g.sums);
        rows.append(std::move(g.row));
    }
    return rows;
}

SortValue sortValue(const Definition &definition, const AnalysisRow &row, const QString &key) {
    if (key == definition.columns.at(0).key)
        return row.day;
    if (key == definition.columns.at(1).key)
        return row.partyName;
    // The party id is no column but can still be sorted by.
    if (key == definition.partyIdKey)
        return double(row.partyId);
    // Starts at 2 because the first two columns are texts; the same offset leads from a column to
    // its money value.
    for (int i = 2; i < definition.columns.size(); ++i)
        if (definition.columns.at(i).key == key)
            return row.money.value(i - 2);
    // An unknown key gives every row a missing value. All rows then compare equal and keep their
    // order.
    return std::monostate();
}

// Returns a negative number, 0 or a positive one. A missing value comes before any other, so it
// ends up last in a descending sort. Two texts or two numbers compare as such, a mixed pair by its
// text forms.
int compareSortValues(const SortValue &a, const SortValue &b) {
    const bool aMissing = std::holds_alternative<std::monostate>(a);
    const bool bMissing = std::holds_alternative<std::monostate>(b);
    if (aMissing || bMissing)
        return aMissing == bMissing ? 0 : (aMissing ? -1 : 1);
    if (std::holds_alternative<QString>(a) && std::holds_alternative<QString>(b))
        return QString::compare(std::get<QString>(a), std::get<QString>(b), Qt::CaseSensitive);
    if (std::holds_alternative<double>(a) && std::holds_alternative<double>(b)) {
        const double x = std::get<double>(a);
        const double y = std::get<double>(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    return QString::compare(textForm(a), textForm(b), Qt::CaseSensitive);
}

void sortRows(const Definition &definition, QList<AnalysisRow> &rows, const QString &key, bool descending) {
    // The keys once, not at every comparison.
    QList<std::pair<SortValue, qsizetype>> keyed;
    keyed.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keyed.append({sortValue(definition, rows.at(i), key), i});
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &x, const auto &y) {
        const int c = compareSortValues(x.first, y.first);
        // Turning the comparison round, rather than reversing the result, keeps equal rows in
        // their earlier order in both directions.
        return descending ? c > 0 : c < 0;
    });
    // Each position occurs once among the keys, so each row can be moved out of the old list
    // exactly once.
    QList<AnalysisRow> sorted;
    sorted.reserve(rows.size());
    for (const auto &k : keyed)
        sorted.append(std::move(rows[k.second]));
    rows = std::move(sorted);
}

// Falls back to the first column for a key that is no column, which includes the party id key.
int sortColumnIndex(const Definition &definition, const QString &key) {
    for (int i = 0; i < definition.columns.size(); ++i)
        if (definition.columns.at(i).key == key)
            return i;
    return 0;
}

// Gives one total per summary column, in that order, which is the order `totalsRow` expects. The
// summary columns index the money values, not the displayed columns, so 0 is the first amount
// after the party name.
QList<double> summarize(const Definition &definition, const QList<AnalysisRow> &rows) {
    QList<double> totals(definition.summaryColumns.size(), 0.0);
    for (const AnalysisRow &row : rows)
        for (int i = 0; i < definition.summaryColumns.size(); ++i)
            totals[i] = money(totals[i] + row.money.value(definition.summaryColumns.at(i)));
    return totals;
}

QString formatMoney(double amount) { return MoneyUtils::formatSignedMoney(amount); }

QString rangeText(const DayRange &range) {
    // An open end is shown as nothing: a range without a first day reads " 至 2024-05-31".
    const auto day = [](const std::optional<QDate> &d) { return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : QString(); };
    return day(range.first()) + QStringLiteral(" 至 ") + day(range.last());
}

bool isPartyChosen(const Definition &definition, const std::optional<QString> &party) {
    return party && *party != definition.allPartiesText;
}

QString csvText(const Definition &definition, const ExportInput &input, const Clock &clock) {
    QList<QStringList> lines;
    lines.append({definition.csvTitle + QStringLiteral(" - 用户: ") + input.username.value_or(QStringLiteral("未知用户"))});
    lines.append({QStringLiteral("导出时间: ") + TimeText::audit(clock())});
    lines.append({definition.filterLabel + QStringLiteral(": ") + input.filters.party.value_or(definition.allPartiesText)});
    lines.append({QStringLiteral("日期范围: ") +
                  (input.filters.range ? rangeText(*input.filters.range) : QStringLiteral("所有日期"))});
    lines.append(QStringList());
    QStringList header;
    for (const Column &c : definition.columns)
        header << c.heading;
    lines.append(header);
    for (const AnalysisRow &row : input.rows) {
        QStringList fields{row.day, row.partyName};
        for (const double value : row.money)
            fields << MoneyUtils::formatMoneyValue(value);
        lines.append(fields);
    }
    lines.append(QStringList());
    // The label and the empty field stand under day and party, so the cells of `totalsRow` fall
    // under the money columns. `input.totals` must come from `summarize` with the same definition,
    // because the cells are read by fixed position.
    QStringList totals{QStringLiteral("总计"), QString()};
    for (const std::optional<double> &cell : definition.totalsRow(input.totals))
        totals << (cell ? MoneyUtils::formatMoneyValue(*cell) : QString());
    lines.append(totals);
    return CsvWriter::write(lines);
}

LoadFailure loadFailure(const Definition &definition, const std::exception &failure) {
    // Where the definition asks for it, an API error shows its bare message and carries no console
    // line. Other failures use the failure's text form for both the shown text and the console.
    if (const auto *api = dynamic_cast<const ApiError *>(&failure); api && definition.apiErrorByMessage)
        return {QStringLiteral("加载数据失败: ") + api->message, std::nullopt};
    const QString text = failureTextForm(failure);
    return {QStringLiteral("数据加载失败: ") + text, definition.consoleLabel + text};
}

QString exportBaseName(const Definition &definition, const std::optional<QString> &party) {
    // The party's name goes in front only when one is chosen, for example "甲_采购与汇款统计".
    return isPartyChosen(definition, party) ? *party + QLatin1Char('_') + definition.baseName : definition.baseName;
}

} // namespace PartyDayAnalysis
