/*
 * Supplies the employee-specific half of a records page whose shared half is the
 * PartyRecordsScreen template. Data goes one way: read() fetches whole lists, build() turns them
 * into filtered and ordered rows, and the figures, table cells, total row and export text are
 * derived from those rows and their summary. The functions are static and keep no changing state
 * between calls, so the selected filter is passed in where it matters. For rows and figures,
 * EmployeeRecords decides whether money counts as coming in; the code here turns that answer into
 * green or red.
 */
#include "screens/employees/employee_records_screen.h"

#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "styling/material_icons.h"
#include "utils/dates/record_day.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/statements/statement_columns.h"

using namespace RecordScreenParts;

namespace {

// The values are column positions, counted from 0, and must stay in step with the lists of titles
// and widths in look(): recordAmountColumn is 3, so it takes the fourth title 金额 and the fourth
// width 120. A new column needs an entry at the same place in all three.
enum RecordColumn {
    recordDateColumn,
    recordTypeColumn,
    recordRelatedColumn,
    recordAmountColumn,
    recordDiscountColumn,
    recordPaymentColumn,
    recordNoteColumn
};

// The direction of the money picks the colour, not the kind of record, so a refunded income can be
// red and a refunded remittance green.
QColor directionColour(bool moneyIn) { return moneyIn ? MaterialColors::green.primary() : MaterialColors::red.primary(); }

} // namespace

// Defined here because the header only declares the name, which keeps the repository headers out
// of it. A shared_ptr to the still incomplete type is enough for the declaration of read().
struct EmployeeRecordsKind::Repositories {
    IncomeRepository incomeRepository;
    RemittanceRepository remittanceRepository;
    CustomerRepository customerRepository;
    SupplierRepository supplierRepository;
};

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const PartyRecords::RecordKinds &EmployeeRecordsKind::kinds() {
    static const PartyRecords::RecordKinds kinds{EmployeeRecords::incomeType, EmployeeRecords::remittanceType};
    return kinds;
}

PartyRecordsView::PageLook EmployeeRecordsKind::look() {
    PartyRecordsView::PageLook look{MaterialColors::purple, QStringLiteral("incomeFirstButton"),
        QStringLiteral("横向和纵向滑动可查看完整表格，进账以绿色显示（进账退款为红色），汇款以红色显示（汇款退款为绿色）"),
        QStringLiteral("员工业务记录"), MaterialIcons::icon("person", MaterialColors::purple.shade(800), 20),
        MaterialIcons::icon("receipt_long", MaterialColors::grey.shade(400), 64), QStringLiteral("暂无业务记录"), true};
    look.choiceBoxName = QStringLiteral("typeFilter");
    look.choiceHint = QStringLiteral("选择类型");
    look.columns = {QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("客户/供应商"), QStringLiteral("金额"),
                    QStringLiteral("优惠"), QStringLiteral("付款方式"), QStringLiteral("备注")};
    look.widths = {190, 90, 150, 120, 100, 110, 200};
    look.thumbShade = 700;
    return look;
}

// The type goes into the text as it is, so a filter on one type names that type, while the
// all-types choice gets a sentence naming both.
QString EmployeeRecordsKind::emptyHint(const QString &type) {
    return type == EmployeeRecords::allTypes ? QStringLiteral("该员工还没有经办进账或汇款记录")
                                             : QStringLiteral("该员工还没有经办 ") + type + QStringLiteral(" 记录");
}

// `repos` is taken by value so the coroutine holds a share of the repositories while it is
// suspended; a reference could dangle once the caller has gone on.
QCoro::Task<EmployeeRecordsKind::Sources> EmployeeRecordsKind::read(std::shared_ptr<Repositories> repos) {
    // Each page lambda holds its own share too. The page size it asks for must be the one given to
    // readAllPages below, or the two would disagree on where a page ends.
    auto incomePage = [repos](int page) { return repos->incomeRepository.getIncomes(page, fullReadPageSize()); };
    auto remittancePage = [repos](int page) {
        return repos->remittanceRepository.getRemittances(page, fullReadPageSize());
    };
    // The four reads are awaited together and nothing is returned until all are in. No filter is
    // applied here: complete lists are fetched and build() does the choosing.
    auto [customers, suppliers, incomes, remittances] =
        co_await whenAll(repos->customerRepository.getAllCustomers(), repos->supplierRepository.getAllSuppliers(),
                         readAllPages(incomePage, fullReadPageSize()), readAllPages(remittancePage, fullReadPageSize()));
    co_return Sources{std::move(customers), std::move(suppliers), std::move(incomes.items), std::move(remittances.items)};
}

// The filter's fields are handed over by position, so their order here must follow the declaration
// in EmployeeRecords.
EmployeeRecordsKind::Loaded EmployeeRecordsKind::build(Sources sources, const RecordsScreenFilter &filter) {
    return {EmployeeRecords::buildRows(
        sources, {filter.partyId, filter.choice, filter.range, filter.descending, filter.tieFirst})};
}

// The choices are fixed and do not depend on the loaded rows, so a type without records can still
// be chosen.
void EmployeeRecordsKind::showChoices(QComboBox *box, const Loaded &, const QString &selected) {
    PartyRecordsView::showChoices(box, {EmployeeRecords::allTypes, EmployeeRecords::incomeType, EmployeeRecords::remittanceType},
                                  selected);
}

QList<SummaryStrip::Item> EmployeeRecordsKind::summaryItems(const Loaded &loaded, const Summary &s) {
    using EmployeeRecords::MoneyPlace;
    // Takes the text and the colour from one MoneyText, so the two cannot drift apart.
    const auto money = [](const EmployeeRecords::MoneyText &m) { return std::pair(m.text, directionColour(m.moneyIn)); };
    const auto [income, incomeColour] = money(EmployeeRecords::moneyText(MoneyPlace::incomeFigure, s.totalIncome));
    const auto [remittance, remittanceColour] = money(EmployeeRecords::moneyText(MoneyPlace::remittanceFigure, s.totalRemittance));
    // Net income goes through the income rule, so it is worded and coloured as an income figure of
    // the same value would be.
    const auto [net, netColour] = money(EmployeeRecords::moneyText(MoneyPlace::incomeFigure, s.netIncome));
    const auto [avgIncome, avgIncomeColour] = money(EmployeeRecords::averageIncome(s));
    const auto [avgRemittance, avgRemittanceColour] = money(EmployeeRecords::averageRemittance(s));
    return {
        {QStringLiteral("业务记录数"), QString::number(loaded.rows.size()), MaterialColors::blue.primary()},
        {QStringLiteral("进账记录数"), QString::number(s.incomeCount), MaterialColors::green.primary()},
        {QStringLiteral("汇款记录数"), QString::number(s.remittanceCount), MaterialColors::red.primary()},
        {QStringLiteral("进账总额"), income, incomeColour},
        {QStringLiteral("汇款总额"), remittance, remittanceColour},
        {QStringLiteral("净收入"), net, netColour},
        {QStringLiteral("平均进账"), avgIncome, avgIncomeColour},
        {QStringLiteral("平均汇款"), avgRemittance, avgRemittanceColour},
    };
}

QVariant EmployeeRecordsKind::cell(const Row &row, int column, int role) {
    // Worked out once for every role, so the amount's text, its colour and the type chip's colour
    // come from the same result.
    const EmployeeRecords::MoneyText amount = EmployeeRecords::rowAmount(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (RecordColumn(column)) {
        case recordDateColumn: return recordDayText(row.date);
        case recordTypeColumn: return row.type;
        case recordRelatedColumn: return row.relatedName;
        case recordAmountColumn: return amount.text;
        case recordDiscountColumn: return EmployeeRecords::discountText(row.discount);
        case recordPaymentColumn: return row.paymentMethod;
        case recordNoteColumn: return row.note;
        }
        return {};
    case StatementView::ChipColourRole:
        if (column == recordTypeColumn)
            return directionColour(amount.moneyIn);
        return column == recordPaymentColumn ? QVariant(MaterialColors::grey.shade(700)) : QVariant();
    case Qt::ForegroundRole:
        switch (RecordColumn(column)) {
        case recordAmountColumn: return directionColour(amount.moneyIn);
        case recordDiscountColumn: return MaterialColors::orange.shade(700);
        case recordNoteColumn: return MaterialColors::grey.shade(700);
        default: return {};
        }
    case Qt::FontRole:
        if (column == recordAmountColumn)
            return cellFont(true);
        return column == recordNoteColumn ? QVariant(cellFont(false, true)) : QVariant();
    default:
        return {};
    }
}

// The amount cell shows the net income, the same figure as 净收入 in the summary strip and through
// the same text rule.
QVariant EmployeeRecordsKind::totalCell(const Loaded &, const Summary &s, int column, int role) {
    switch (role) {
    case Qt::DisplayRole:
        switch (RecordColumn(column)) {
        case recordTypeColumn: return QStringLiteral("总计");
        case recordAmountColumn: return EmployeeRecords::moneyText(EmployeeRecords::MoneyPlace::incomeFigure, s.netIncome).text;
        case recordDiscountColumn: return EmployeeRecords::discountText(s.totalDiscount);
        default: return QString();
        }
    case Qt::ForegroundRole:
        if (column == recordAmountColumn)
            return directionColour(!MoneyUtils::isNegative(s.netIncome));
        return column == recordDiscountColumn ? QVariant(MaterialColors::orange.shade(700)) : QVariant();
    default:
        // Roles other than the text and its colour use the look shared by total rows; the flag
        // singles out the cell holding 总计.
        return totalRowLook(role, column == recordTypeColumn);
    }
}

// Works on the rows and summary already computed for the page, so nothing is read or filtered
// again. The type and range travel along as plain inputs to the text.
ExportText EmployeeRecordsKind::textForExport(const Loaded &loaded, const Summary &s, const QString &employeeName,
                                              const RecordsScreenFilter &filter, std::optional<QString> username,
                                              const Clock &clock) {
    EmployeeRecords::ExportInput input;
    input.rows = loaded.rows;
    input.summary = s;
    input.employeeName = employeeName;
    input.type = filter.choice;
    input.range = filter.range;
    input.username = std::move(username);
    return ExportText::of(&EmployeeRecords::exportText, input, clock);
}

EmployeeRecordsScreen::EmployeeRecordsScreen(qint64 employeeId, QString employeeName, QWidget *parent)
    : EmployeeRecordsScreen(employeeId, std::move(employeeName), systemClock(), {}, parent) {}

EmployeeRecordsScreen::EmployeeRecordsScreen(qint64 employeeId, QString employeeName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : PartyRecordsScreen(employeeId, std::move(employeeName), std::move(clock), std::move(openDateRange), parent) {}
