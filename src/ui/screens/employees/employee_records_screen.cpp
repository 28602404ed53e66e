#include "screens/employees/employee_records_screen.h"

#include "app/page_guard.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/money_records/income_repository.h"
#include "repositories/money_records/remittance_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "services/auth_service.h"
#include "utils/money_utils.h"
#include "utils/read_all_pages.h"
#include "utils/when_all.h"
#include "views/statements/statement_columns.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/lists/record_table_model.h"
#include "widgets/lists/summary_strip.h"
#include "utils/dates/record_day.h"

#include <QLabel>

using namespace RecordScreenParts;

namespace {

enum RecordColumn {
    recordDateColumn,
    recordTypeColumn,
    recordRelatedColumn,
    recordAmountColumn,
    recordDiscountColumn,
    recordPaymentColumn,
    recordNoteColumn
};

QColor directionColour(bool moneyIn) { return moneyIn ? MaterialColors::green.primary() : MaterialColors::red.primary(); }

QList<SummaryStrip::Item> summaryItems(const QList<EmployeeRecords::RecordRow> &rows, const EmployeeRecords::Summary &s) {
    using EmployeeRecords::MoneyPlace;
    const auto money = [](const EmployeeRecords::MoneyText &m) { return std::pair(m.text, directionColour(m.moneyIn)); };
    const auto [income, incomeColour] = money(EmployeeRecords::moneyText(MoneyPlace::incomeFigure, s.totalIncome));
    const auto [remittance, remittanceColour] = money(EmployeeRecords::moneyText(MoneyPlace::remittanceFigure, s.totalRemittance));
    const auto [net, netColour] = money(EmployeeRecords::moneyText(MoneyPlace::incomeFigure, s.netIncome));
    const auto [avgIncome, avgIncomeColour] = money(EmployeeRecords::averageIncome(s));
    const auto [avgRemittance, avgRemittanceColour] = money(EmployeeRecords::averageRemittance(s));
    return {
        {QStringLiteral("业务记录数"), QString::number(rows.size()), MaterialColors::blue.primary()},
        {QStringLiteral("进账记录数"), QString::number(s.incomeCount), MaterialColors::green.primary()},
        {QStringLiteral("汇款记录数"), QString::number(s.remittanceCount), MaterialColors::red.primary()},
        {QStringLiteral("进账总额"), income, incomeColour},
        {QStringLiteral("汇款总额"), remittance, remittanceColour},
        {QStringLiteral("净收入"), net, netColour},
        {QStringLiteral("平均进账"), avgIncome, avgIncomeColour},
        {QStringLiteral("平均汇款"), avgRemittance, avgRemittanceColour},
    };
}

QVariant recordCell(const EmployeeRecords::RecordRow &row, int column, int role) {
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

QVariant totalCell(const EmployeeRecords::Summary &s, int column, int role) {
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
        return totalRowLook(role, column == recordTypeColumn);
    }
}

} // namespace

struct EmployeeRecordsScreen::Repositories {
    IncomeRepository incomeRepository;
    RemittanceRepository remittanceRepository;
    CustomerRepository customerRepository;
    SupplierRepository supplierRepository;
};

EmployeeRecordsScreen::EmployeeRecordsScreen(qint64 employeeId, QString employeeName, QWidget *parent)
    : EmployeeRecordsScreen(employeeId, std::move(employeeName), systemClock(), {}, parent) {}

EmployeeRecordsScreen::EmployeeRecordsScreen(qint64 employeeId, QString employeeName, Clock clock,
                                             DateRangeOpener openDateRange, QWidget *parent)
    : QWidget(parent), _employeeId(employeeId), _employeeName(std::move(employeeName)), _clock(std::move(clock)),
      _repos(std::make_shared<Repositories>()),
      _flow(this, {&_dateRange, &_sortDescending, &_incomeFirst, &_state}, MaterialColors::purple.primary(), _clock,
            std::move(openDateRange), {[this] { _refresh(); }, [this] { _refreshActions(); }, [this] { _fetchRecords(); },
             [this] { _refreshContent(); }}) {
    setObjectName(QStringLiteral("employeeRecordsScreen"));
    _loadedFilter.employeeId = _employeeId;
    _buildView();
    _refresh();
    _fetchRecords();
}

EmployeeRecordsScreen::~EmployeeRecordsScreen() = default;

// ---- data --------------------------------------------------------------------------------

EmployeeRecords::Filter EmployeeRecordsScreen::_filter() const {
    EmployeeRecords::Filter filter;
    filter.employeeId = _employeeId;
    filter.type = _selectedType;
    filter.range = _dateRange;
    filter.descending = _sortDescending;
    filter.incomeFirst = _incomeFirst;
    return filter;
}

QCoro::Task<> EmployeeRecordsScreen::_fetchRecords() {
    // The load works on the filters and orders as they are now; a later change starts its own.
    const EmployeeRecords::Filter filter = _filter();
    return _flow.fetch(QStringLiteral("加载记录失败: "), [this, filter](quint64 load) { return _load(load, filter); });
}

QCoro::Task<> EmployeeRecordsScreen::_load(quint64 load, EmployeeRecords::Filter filter) {
    const PageGuard self(this);
    // The repositories outlive a screen closed while its reads run.
    const std::shared_ptr<Repositories> repos = _repos;
    auto incomePage = [repos](int page) { return repos->incomeRepository.getIncomes(page, fullReadPageSize()); };
    auto remittancePage = [repos](int page) {
        return repos->remittanceRepository.getRemittances(page, fullReadPageSize());
    };
    auto [customers, suppliers, incomes, remittances] =
        co_await whenAll(repos->customerRepository.getAllCustomers(), repos->supplierRepository.getAllSuppliers(),
                         readAllPages(incomePage, fullReadPageSize()), readAllPages(remittancePage, fullReadPageSize()));
    if (!self || !_state.finish(load))
        co_return;
    const EmployeeRecords::Sources sources{std::move(customers), std::move(suppliers), std::move(incomes.items),
                          std::move(remittances.items)};
    QList<EmployeeRecords::RecordRow> rows = EmployeeRecords::buildRows(sources, filter);
    _customers = sources.customers;
    _suppliers = sources.suppliers;
    _records = std::move(rows);
    _calculateSummary(_records);
    _loadedFilter = filter;
    _fillTable();
    _refresh();
}

void EmployeeRecordsScreen::_calculateSummary(const QList<EmployeeRecords::RecordRow> &rows) {
    const EmployeeRecords::Summary s = EmployeeRecords::calculateSummary(rows);
    _totalIncome = s.totalIncome;
    _totalRemittance = s.totalRemittance;
    _totalDiscount = s.totalDiscount;
    _netIncome = s.netIncome;
    _incomeCount = s.incomeCount;
    _remittanceCount = s.remittanceCount;
    _refreshSummary();
}

EmployeeRecords::Summary EmployeeRecordsScreen::summary() const {
    return {_totalIncome, _totalRemittance, _totalDiscount, _netIncome, _incomeCount, _remittanceCount};
}

void EmployeeRecordsScreen::_toggleSortOrder() { _flow.toggleSortOrder(); }

void EmployeeRecordsScreen::_toggleIncomeFirst() { _flow.toggleTie(); }

void EmployeeRecordsScreen::_selectType(const QString &type) {
    _selectedType = type;
    _refresh();
    _fetchRecords();
}

QCoro::Task<> EmployeeRecordsScreen::_selectDateRange() { return _flow.selectDateRange(); }

void EmployeeRecordsScreen::_clearDateRange() { _flow.clearDateRange(); }

ExportText EmployeeRecordsScreen::_exportText() const {
    EmployeeRecords::ExportInput input;
    input.rows = _records;
    input.summary = summary();
    input.employeeName = _employeeName;
    input.type = _loadedFilter.type;
    input.range = _loadedFilter.range;
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&EmployeeRecords::exportText, input, _clock);
}

QString EmployeeRecordsScreen::_exportBaseName() const { return EmployeeRecords::exportBaseName(_employeeName, _loadedFilter.type); }

QCoro::Task<> EmployeeRecordsScreen::_exportToCSV() { return _flow.offerExport(_exportBaseName(), _exportText()); }

// ---- view --------------------------------------------------------------------------------

void EmployeeRecordsScreen::_buildView() {
    PartyRecordsView::PageActions actions;
    actions.toggleSort = [this] { _toggleSortOrder(); };
    actions.toggleTie = [this] { _toggleIncomeFirst(); };
    actions.exportRecords = [this] { _exportToCSV(); };
    actions.pickRange = [this] { _selectDateRange(); };
    actions.clearRange = [this] { _clearDateRange(); };
    actions.reload = [this] { _fetchRecords(); };
    actions.toggleSummary = [this] {
        _isSummaryExpanded = !_isSummaryExpanded;
        _refreshSummary();
    };
    actions.restyle = [this] { _refreshActions(); };
    actions.choose = [this](const QString &type) { _selectType(type); };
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
    _page = PartyRecordsView::buildPage(this, _employeeName, look, actions);
}

void EmployeeRecordsScreen::_fillTable() {
    // The rows, then the total row.
    const EmployeeRecords::Summary s = summary();
    _page.model->setContent(int(_records.size()) + 1, [this, s](int row, int column, int role) {
        if (row == _records.size())
            return totalCell(s, column, role);
        return recordCell(_records.at(row), column, role);
    });
}

void EmployeeRecordsScreen::_refresh() {
    _refreshActions();
    PartyRecordsView::showChoices(_page.choiceBox,
                                  {EmployeeRecords::allTypes, EmployeeRecords::incomeType, EmployeeRecords::remittanceType},
                                  _selectedType);
    showRange(_page.dateBox, _dateRange, QStringLiteral("日期范围"));
    _page.card.title->setText(_employeeName + QStringLiteral("  ") + _selectedType);
    _refreshSummary();
    _refreshContent();
}

void EmployeeRecordsScreen::_refreshActions() {
    static const PartyRecords::RecordKinds kinds{EmployeeRecords::incomeType, EmployeeRecords::remittanceType};
    PartyRecordsView::showActions(_page, _sortDescending, _incomeFirst, kinds);
}

void EmployeeRecordsScreen::_refreshSummary() {
    showSummaryExpanded(_page.card, MaterialColors::purple, _isSummaryExpanded);
    _page.card.strip->setItems(shownFigures(_state, summaryItems(_records, summary())));
}

void EmployeeRecordsScreen::_refreshContent() {
    _page.countChip->setText(countText(_state, _records.size()));
    const QString type = _loadedFilter.type;
    // What an export writes is one complete load: none is offered before one is in (a later
    // load keeps the rows on screen, and they export as loaded).
    _page.exportButton->setEnabled(!_state.loading() || !_records.isEmpty());
    showContent(_page.pages, _page.table, _state, _records.size(),
                type == EmployeeRecords::allTypes ? QStringLiteral("该员工还没有经办进账或汇款记录")
                                 : QStringLiteral("该员工还没有经办 ") + type + QStringLiteral(" 记录"));
}
