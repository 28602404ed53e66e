/*
 * Reads every list of the current books, builds the statements, record lists and reports from
 * them, and gathers in sentences whatever fails or shows a figure no user should see.
 * readEverything runs it in stages: readLists fills a Loaded, statementsAndReports turns that into
 * labelled texts, and badFigure scans each text. A failed list ends the run before the second
 * stage. The result is empty when nothing was found, so a test can compare it with an empty list
 * and see the findings together.
 */
#include "book_reads.h"

#include "books/employee_records.h"
#include "books/party_records.h"
#include "books/product_records.h"
#include "books/statements/dealings.h"
#include "books/statements/party_statement.h"
#include "books/statements/statement_rows.h"
#include "books/statements/supplier_dealings.h"
#include "export/statement_csv.h"
#include "models/api_error.h"
#include "reports/financial_statistics.h"
#include "reports/party_day_analysis.h"
#include "reports/record_report.h"
#include "reports/stock_report.h"
#include "reports/total_sales_report.h"
#include "repositories/goods_records/purchase_repository.h"
#include "repositories/goods_records/return_repository.h"
#include "repositories/goods_records/sale_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "stock_record_ops.h"
#include "test_support.h"
#include "utils/failure.h"
#include "utils/format_quantity.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"

#include <QRegularExpression>

#include <functional>

namespace BookReads {

namespace {

// Each name serves three times: to pick the StockRecordOps, as the key in Loaded::records, and as
// the label in the messages.
const QStringList kStockKinds{"sales", "purchases", "returns"};

// Every record of every list, read as the screens read them: whole lists page by page.
struct Loaded {
    QList<Product> products;
    QList<Customer> customers;
    QList<Supplier> suppliers;
    QList<Employee> employees;
    QList<Sale> sales;
    QList<Purchase> purchases;
    QList<Return> returns;
    QList<Income> incomes;
    QList<Remittance> remittances;
    // The sales, purchases and returns read a second time, through StockRecordOps, in the form
    // RecordReport works on.
    QHash<QString, QList<StockRecord>> records; // the record reports' lists, by kind
};

// Waits until the pages are joined into one list. The callers' readPage lambdas ask for pages of
// fullReadPageSize(), the same size given here, so both sides agree on where a page ends.
template <typename Read>
auto wholeList(Read readPage) {
    return await(readAllPages(readPage, fullReadPageSize())).items;
}

// The lists of the nine kinds; each failure names its list.
Loaded readLists(QStringList &failures) {
    Loaded l;
    // Guards each list separately: one that fails stays empty and the next is still read, so a
    // single run names all the broken lists. An exception other than ApiError gets its own
    // wording, because it shows an error that was not turned into the type the repositories report
    // with.
    const auto read = [&failures](const char *list, const std::function<void()> &readIt) {
        try {
            readIt();
        } catch (const ApiError &e) {
            failures << QStringLiteral("the %1 list fails: %2").arg(QLatin1String(list), e.message);
        } catch (const std::exception &e) {
            failures << QStringLiteral("the %1 list fails outside ApiError: %2").arg(QLatin1String(list), QString::fromUtf8(e.what()));
        }
    };
    // Named locals, because the page lambdas call them again for each page while wholeList waits.
    ProductRepository products;
    SaleRepository sales;
    PurchaseRepository purchases;
    ReturnRepository returns;
    IncomeRepository incomes;
    RemittanceRepository remittances;
    const int size = fullReadPageSize();
    read("products", [&] { l.products = wholeList([&](int p) { return products.getProducts(p, size); }); });
    // One call brings the whole list here. The temporary repository lives to the end of the full
    // expression, and so through the await.
    read("customers", [&] { l.customers = await(CustomerRepository().getAllCustomers()); });
    read("suppliers", [&] { l.suppliers = await(SupplierRepository().getAllSuppliers()); });
    read("employees", [&] { l.employees = await(EmployeeRepository().getAllEmployees()); });
    read("sales", [&] { l.sales = wholeList([&](int p) { return sales.getSales(p, size); }); });
    read("purchases", [&] { l.purchases = wholeList([&](int p) { return purchases.getPurchases(p, size); }); });
    read("returns", [&] { l.returns = wholeList([&](int p) { return returns.getReturns(p, size); }); });
    read("income", [&] { l.incomes = wholeList([&](int p) { return incomes.getIncomes(p, size); }); });
    read("remittance", [&] { l.remittances = wholeList([&](int p) { return remittances.getRemittances(p, size); }); });
    // The text behind qPrintable is a temporary too; it lasts until read() returns, which is long
    // enough for the failure message.
    for (const QString &kind : kStockKinds)
        read(qPrintable(kind + QStringLiteral(" report")),
             [&] { l.records[kind] = wholeList([&](int p) { return StockRecordOps::named(kind).list(p, size); }); });
    return l;
}

// A text a screen or an export shows, and where.
struct Shown {
    QString where;
    QString text;
};

// Every statement, dealings list, records list and report the loaded books make, for every
// party and product, with the texts they show their figures in. The customer statement reads
// its incomes as its screen does, filtered by the customer in the repository.
QList<Shown> statementsAndReports(const Loaded &l, const Clock &clock, QStringList &failures) {
    // Collected in full before anything is checked, so this function only builds texts and knows
    // nothing of what makes a figure bad.
    QList<Shown> shown;
    const auto add = [&shown](const QString &where, const QString &text) { shown.append({where, text}); };
    // Taken once, so that all statement rows are built for the same instant. The exports are given
    // the clock itself.
    const auto now = clock();
    const QString user = QStringLiteral("alice");
    constexpr auto customerParty = StatementRows::Counterparty::customer;
    constexpr auto supplierParty = StatementRows::Counterparty::supplier;

    // The plain stock figure comes first, as the product list shows it, before any report adds or
    // subtracts.
    for (const Product &p : l.products)
        add(QStringLiteral("product list stock of ") + p.name, formatQuantity(p.stock));

    for (const Customer &c : l.customers) {
        const QString who = QStringLiteral("customer ") + c.name;
        // Declared outside the try, so after an ApiError the statement is still built, without
        // incomes, and the failure is noted. Other exceptions leave the function and are caught in
        // readEverything.
        QList<Income> incomes;
        try {
            IncomeRepository repo;
            const IncomeFilter filter = PartyStatement::incomeFilter(c.id);
            incomes = wholeList([&](int p) { return repo.getIncomes(p, fullReadPageSize(), filter); });
        } catch (const ApiError &e) {
            failures << QStringLiteral("the income list of %1 fails: %2").arg(who, e.message);
        }
        const PartyStatement::Records records{l.products, l.employees, l.sales, l.returns, incomes};
        // The whole statement, with no date range. The March one below also passes the opposite
        // flag, so both values of it are run.
        const QList<Json> rows = PartyStatement::buildRows(customerParty, records, c.id, std::nullopt, true, now);
        // The summary is worked out from the very rows that are exported, so totals and lines of
        // the CSV belong together; the same holds for the March export.
        add(who + QStringLiteral(" statement CSV"),
            StatementCsv::build(
                {customerParty, rows, StatementRows::calculateSummary(rows), std::nullopt, c.name, user}, clock));
        // A range with both ends inside the year, so that records fall before, in and after it
        // when the books cover 2024.
        const auto ranged = DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31));
        const QList<Json> inMarch = PartyStatement::buildRows(customerParty, records, c.id, ranged, false, now);
        add(who + QStringLiteral(" March statement CSV"),
            StatementCsv::build(
                {customerParty, inMarch, StatementRows::calculateSummary(inMarch), ranged, c.name, user}, clock));

        // Unlike the statement, the dealings get the unfiltered incomes of the whole book, and
        // buildEntries is given the customer's id to choose by.
        const Dealings::EntryList entries =
            CustomerDealings::buildEntries(c.id, {l.sales, l.returns, l.incomes, l.products, l.employees}, clock);
        add(who + QStringLiteral(" dealings summary"), CustomerDealings::summaryText(CustomerDealings::summarize(entries)));
        for (const Dealings::EntryPtr &e : entries) {
            add(who + QStringLiteral(" dealings amount"), Dealings::formatAmount(e->amount));
            // The row's label goes into the place and only its value into the text, so a finding
            // names the very detail that shows it.
            for (const Dealings::DetailRow &row : Dealings::detailRows(*e))
                add(who + QStringLiteral(" dealings ") + row.label, row.value);
        }

        // Only the customer is set; the other criteria keep their defaults, so the rows are not
        // narrowed further here.
        CustomerRecords::Filter filter;
        filter.customerId = c.id;
        const auto recordRows = CustomerRecords::buildRows({l.products, l.sales, l.returns}, filter);
        const auto summary = CustomerRecords::calculateSummary(recordRows);
        for (const auto &row : recordRows)
            add(who + QStringLiteral(" records row"), CustomerRecords::quantityText(row) + QLatin1Char(' ') + CustomerRecords::amountText(row));
        // The export covers all products, so its total needs a unit that suits them together;
        // totalUnit works that out from the product list.
        add(who + QStringLiteral(" records CSV"),
            CustomerRecords::exportText({recordRows, summary, c.name, PartyRecords::allProducts,
                                         PartyRecords::totalUnit(l.products, PartyRecords::allProducts), std::nullopt, user},
                                        clock));
    }

    for (const Supplier &s : l.suppliers) {
        const QString who = QStringLiteral("supplier ") + s.name;
        // Named members, because the supplier side leaves out the sales, returns and incomes in
        // between; those lists stay empty.
        const PartyStatement::Records records{.products = l.products,
                                              .employees = l.employees,
                                              .purchases = l.purchases,
                                              .remittances = l.remittances};
        const QList<Json> rows = PartyStatement::buildRows(supplierParty, records, s.id, std::nullopt, true, now);
        // The summary has to be told that this is the supplier side; the customer calls leave that
        // argument out.
        add(who + QStringLiteral(" statement CSV"),
            StatementCsv::build(
                {supplierParty, rows, StatementRows::calculateSummary(rows, supplierParty), std::nullopt, s.name, user}, clock));

        const Dealings::EntryList entries = SupplierDealings::buildEntries(s.id, {l.purchases, l.remittances, l.products, l.employees});
        add(who + QStringLiteral(" dealings summary"), SupplierDealings::summaryText(entries));
        for (const Dealings::EntryPtr &e : entries) {
            add(who + QStringLiteral(" dealings amount"), Dealings::formatAmount(e->amount));
            for (const Dealings::DetailRow &row : Dealings::detailRows(*e))
                add(who + QStringLiteral(" dealings ") + row.label, row.value);
        }

        // The supplier counterpart of the customer records above. The texts come from the shared
        // PartyRecords functions, which need SupplierRecords::kinds() to word quantities and
        // amounts for purchases.
        SupplierRecords::Filter filter;
        filter.supplierId = s.id;
        const auto recordRows = SupplierRecords::buildRows({l.products, l.purchases}, filter);
        const auto summary = SupplierRecords::calculateSummary(recordRows);
        for (const auto &row : recordRows)
            add(who + QStringLiteral(" records row"), PartyRecords::quantityText(row, SupplierRecords::kinds()) + QLatin1Char(' ') +
                                                          PartyRecords::amountText(row, SupplierRecords::kinds()));
        add(who + QStringLiteral(" records CSV"),
            PartyRecords::exportText({recordRows, summary, s.name, PartyRecords::allProducts,
                                      PartyRecords::totalUnit(l.products, PartyRecords::allProducts), std::nullopt, user},
                                     SupplierRecords::kinds(), clock));
    }

    for (const Employee &e : l.employees) {
        const QString who = QStringLiteral("employee ") + e.name;
        EmployeeRecords::Filter filter;
        filter.employeeId = e.id;
        // Both party lists are passed, since an employee's rows mix incomes, which belong to
        // customers, with remittances, which belong to suppliers.
        const auto rows = EmployeeRecords::buildRows({l.customers, l.suppliers, l.incomes, l.remittances}, filter);
        const auto summary = EmployeeRecords::calculateSummary(rows);
        for (const auto &row : rows)
            add(who + QStringLiteral(" records row"), EmployeeRecords::rowAmount(row).text + QLatin1Char(' ') +
                                                          EmployeeRecords::discountText(row.discount));
        // Averages are quotients, so an employee without any record is the case to watch: dividing
        // zero by a count of zero would show as nan.
        add(who + QStringLiteral(" averages"),
            EmployeeRecords::averageIncome(summary).text + QLatin1Char(' ') + EmployeeRecords::averageRemittance(summary).text);
        add(who + QStringLiteral(" records CSV"), EmployeeRecords::exportText({rows, summary, e.name, EmployeeRecords::allTypes,
                                                                               std::nullopt, user},
                                                                              clock));
    }

    for (const Product &p : l.products) {
        const QString what = QStringLiteral("product ") + p.name;
        // Records are matched by the product's name, not its id, because trade records carry the
        // name.
        QList<ProductRecords::TransactionRow> rows =
            ProductRecords::buildRows({l.purchases, l.sales, l.returns, l.suppliers, l.customers}, p.name, std::nullopt);
        ProductRecords::sortRows(rows, true, ProductRecords::defaultTypeOrder());
        const auto summary = ProductRecords::calculateSummary(rows);
        // Each row adds three texts, the signed quantity, the signed amount and the exported
        // amount, since each comes from a formatter of its own and could go wrong alone.
        for (const auto &row : rows)
            add(what + QStringLiteral(" row"), ProductRecords::signedQuantity(row) + QLatin1Char(' ') +
                                                   ProductRecords::signedAmount(row) + QLatin1Char(' ') +
                                                   ProductRecords::exportAmount(row));
        // The helpers for unit, stock and supplier read the product's JSON form, so it is
        // converted once for the three of them.
        const Json json = p.toJson();
        add(what + QStringLiteral(" CSV"),
            ProductRecords::exportText({rows, summary, p.name, ProductRecords::productText(json, "unit"),
                                        ProductRecords::productStock(json), ProductRecords::supplierName(json, l.suppliers),
                                        std::nullopt, user},
                                       clock));
    }

    for (const QString &kind : kStockKinds) {
        // A copy, so sorting it leaves the loaded list as it was read.
        QList<StockRecord> records = l.records.value(kind);
        RecordReport::sortByDate(records, true, kind);
        // The empty filter sets no criteria, so the totals are those of the report as it opens.
        const RecordReport::Totals totals = RecordReport::totals(RecordReport::apply(records, {}));
        // The summed quantity is shown in two forms and the amount in one. Sums are where binary
        // fractions leave residues: 0.1 + 0.2 gives 0.30000000000000004, which a formatter has to
        // round away.
        add(kind + QStringLiteral(" report totals"),
            formatQuantity(totals.quantity) + QLatin1Char(' ') + RecordReport::netQuantity(totals.quantity) + QLatin1Char(' ') +
                MoneyUtils::formatMoneyWithSymbol(totals.amount));
        // The same total goes through two formatters, the cash column's and the money one, and
        // both have to be clean.
        for (const StockRecord &r : records)
            add(kind + QStringLiteral(" report row"), RecordReport::signedQuantity(r.quantity) + QLatin1Char(' ') +
                                                          RecordReport::cashAmount(r.total).text + QLatin1Char(' ') +
                                                          MoneyUtils::formatMoneyWithSymbol(r.total));
    }

    // Sales and returns become one list here, so the net figures can come out at or near zero,
    // where a minus sign or a residue shows most easily.
    QList<Json> combined = TotalSalesReport::combine(l.sales, l.returns);
    TotalSalesReport::sortByDate(combined, true);
    const TotalSalesReport::Totals net = TotalSalesReport::totals(TotalSalesReport::apply(combined, {}));
    add(QStringLiteral("total sales report"),
        formatQuantity(net.netQuantity) + QLatin1Char(' ') + MoneyUtils::formatMoneyWithSymbol(net.netAmount));

    const StockReport::Index index(l.products, l.suppliers);
    // filter() gives positions in index.products(), not product ids, so the rows are fetched with
    // at(i). The empty search text and the missing second criterion narrow nothing.
    for (int i : index.filter(QString(), std::nullopt))
        add(QStringLiteral("stock report"), index.supplierName(index.products().at(i).supplierId) + QLatin1Char(' ') +
                                                formatQuantity(index.products().at(i).stock));

    const FinancialStatistics::Result statistics =
        FinancialStatistics::aggregate(l.sales, l.returns, l.purchases, FinancialStatistics::allProductsText(), true);
    // The daily and the monthly rows have the same type, so one loop checks the cards and the
    // export of both; the pointers avoid copying the lists.
    for (const auto *list : {&statistics.daily, &statistics.monthly}) {
        for (const FinancialStatistics::PeriodRow &row : *list) {
            const FinancialStatistics::CardValues card = FinancialStatistics::cardValues(row);
            add(QStringLiteral("financial statistics card ") + row.key,
                card.badge + QLatin1Char(' ') + card.salesText + QLatin1Char(' ') + card.purchasesText + QLatin1Char(' ') + card.rateText);
        }
        // A fixed export time instead of the clock, so this text does not depend on when the test
        // runs.
        add(QStringLiteral("financial statistics CSV"),
            FinancialStatistics::exportCsv(*list, user, QDateTime::fromMSecsSinceEpoch(0), FinancialStatistics::allProductsText()));
    }

    // Runs one analysis from rows to CSV for either side of the business: the definition carries
    // what differs between them, down to the title used as label. The totals are checked one by
    // one as well as inside the CSV, so a bad one is also reported under its own label.
    const auto analysis = [&](const PartyDayAnalysis::Definition &definition, const QList<PartyDayAnalysis::Entry> &entries,
                              const QList<Party> &parties) {
        const auto rows = PartyDayAnalysis::analyse(definition, entries, parties, {});
        const QList<double> totals = PartyDayAnalysis::summarize(definition, rows);
        for (double total : totals)
            add(definition.csvTitle + QStringLiteral(" total"), PartyDayAnalysis::formatMoney(total));
        add(definition.csvTitle + QStringLiteral(" CSV"), PartyDayAnalysis::csvText(definition, {rows, totals, {}, user}, clock));
    };
    analysis(PartyDayAnalysis::salesIncome(), PartyDayAnalysis::salesIncomeEntries(l.sales, l.returns, l.incomes), l.customers);
    analysis(PartyDayAnalysis::purchaseRemittance(), PartyDayAnalysis::purchaseRemittanceEntries(l.purchases, l.remittances),
             l.suppliers);
    return shown;
}

// What no screen shows of any figure the books hold: an exponent ("5.55e-17"), more decimals
// than anybody types (a residue written out in full), a value that is no number, or a zero with
// a minus ("-0", "-¥0.00", "¥ -0.00"). The first such line of the text, or none.
std::optional<QString> badFigure(const QString &text) {
    // The first half finds exponents such as 5.55e-17, the second 13 or more decimals:
    // 0.30000000000000004 has 17 and is caught, a figure with 12 passes. Names in the books are
    // scanned too, so a product called "5E2" would be reported.
    static const QRegularExpression exponent(QStringLiteral("\\d[eE][+-]?\\d|\\d\\.\\d{13,}"));
    // Looks for the letters anywhere and in either case, so a word such as "info" in a name or
    // note counts as well; the books under test have to do without such words.
    static const QRegularExpression notFinite(QStringLiteral("nan|inf"), QRegularExpression::CaseInsensitiveOption);
    // The minus may not follow a digit or dot, which spares dates and ranges such as 10-0. After
    // the zero only further zeros may come: "-¥0.00" matches, while "-0.05" does not, as the 5
    // ends the run of zeros and the last condition then fails.
    static const QRegularExpression negativeZero(QStringLiteral("(?<![\\d.])-\\s*¥?\\s*0(?:\\.0+)?(?![\\d.])"));
    // Split into lines so that a finding quotes one line and not a whole CSV. trimmed() also drops
    // a carriage return left at the end.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(exponent) || line.contains(notFinite) || line.contains(negativeZero))
            return line.trimmed();
    return std::nullopt;
}

} // namespace

QStringList readEverything(const Clock &clock) {
    QStringList failures;
    const Loaded loaded = readLists(failures);
    // Stops here because a failed list is empty, and reports built on it would look right or fail
    // for a reason already named.
    if (!failures.isEmpty())
        return failures;
    try {
        // statementsAndReports may add failures of its own before it returns; the loop then adds
        // at most one finding for each text.
        for (const Shown &s : statementsAndReports(loaded, clock, failures))
            if (const auto line = badFigure(s.text))
                failures << QStringLiteral("%1 shows \"%2\"").arg(s.where, *line);
    } catch (const std::exception &e) {
        // The texts are returned only once all are built, so an exception in any builder leaves
        // none of them scanned. This one sentence then joins the failures noted before it.
        failures << QStringLiteral("a statement or report fails: ") + failureTextForm(e);
    }
    return failures;
}

} // namespace BookReads
