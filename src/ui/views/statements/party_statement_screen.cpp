/*
 * Loads one party's records and turns them into the rows, figures and export of its statement.
 * _load() awaits the reader, builds the rows and hands them on through _applyLoad();
 * calculateSummary() reduces rows to _summary, from which _summaryItems() makes the strip and
 * textForExport() fills the CSV input. _party is fixed at construction and picks the customer's or
 * the supplier's wording and reckoning.
 */
#include "views/statements/party_statement_screen.h"

#include "app/page_guard.h"
#include "export/statement_csv.h"
#include "services/auth_service.h"
#include "styling/material_colors.h"
#include "utils/money_utils.h"

// `look` is passed on without std::move because _party is still read from it afterwards.
PartyStatementScreen::PartyStatementScreen(qint64 partyId, QString partyName, StatementLook look, Read read,
                                           Clock clock, DateRangeOpener openDateRange, QWidget *parent)
    : StatementScreen(std::move(partyName), look, std::move(clock), std::move(openDateRange), parent),
      _partyId(partyId), _party(look.party), _read(std::move(read)) {}

QCoro::Task<> PartyStatementScreen::_load(quint64 load, std::optional<DayRange> range, bool descending) {
    const PageGuard self(this);
    PartyStatement::Records records = co_await _read(_partyId);
    // The screen may be gone, or a newer load begun, by the time the read returns. The guard has
    // to be tested first: _isCurrentLoad() is a member call and needs a living screen.
    if (!self || !_isCurrentLoad(load))
        co_return;
    // The rows are built before products and employees are moved out of `records` below.
    QList<Json> rows = PartyStatement::buildRows(_party, records, _partyId, range, descending, _clockNow()());
    _applyLoad(load, std::move(rows), std::move(records.products), std::move(records.employees), range);
}

// _summary is set before the refresh because _summaryItems() reads its figures from there.
void PartyStatementScreen::calculateSummary(const QList<Json> &rows) {
    _summary = StatementRows::calculateSummary(rows, _party);
    _refreshSummary();
}

QList<SummaryStrip::Item> PartyStatementScreen::_summaryItems() const {
    // Each figure carries the sign of its part in the balance, a zero too: "-¥0.00" of the returns
    // stands beside "+¥0.00" of the sales as the formula reads. Only a customer's receipts carry
    // discounts.
    const bool customer = _party == StatementRows::Counterparty::customer;
    const QString yuan = QStringLiteral("¥");
    const auto money = [&yuan](const QString &sign, double value) {
        return sign + yuan + MoneyUtils::formatMoneyValue(value);
    };
    const StatementRows::Summary &s = _summary;
    QList<SummaryStrip::Item> items{
        {customer ? QStringLiteral("销售总额") : QStringLiteral("采购总额"), money(QStringLiteral("+"), s.totalSales),
         MaterialColors::green.primary()},
        {QStringLiteral("退货总额"), money(QStringLiteral("-"), s.totalReturns), MaterialColors::orange.shade(800)},
        {customer ? QStringLiteral("收款金额") : QStringLiteral("汇款金额"), money(QStringLiteral("-"), s.totalIncome),
         MaterialColors::blue.primary()},
        {QStringLiteral("退款金额"), money(QStringLiteral("+"), s.totalRefund), MaterialColors::red.primary()},
    };
    if (customer)
        items.append({QStringLiteral("优惠金额"), money(QString(), s.totalDiscount), MaterialColors::purple.primary()});
    // A negative balance is green and any other red, the reverse of the net figures on the records
    // screens.
    items.append({customer ? QStringLiteral("应收余额") : QStringLiteral("应付余额"),
                  StatementRows::signedMoney(s.receivableBalance),
                  MoneyUtils::isNegative(s.receivableBalance) ? MaterialColors::green.primary()
                                                              : MaterialColors::red.primary()});
    return items;
}

ExportText PartyStatementScreen::textForExport() const {
    StatementCsv::Input input;
    input.party = _party;
    input.rows = records();
    input.summary = summary();
    input.range = _loadedRange();
    input.partyName = partyName();
    input.username = AuthService::instance().getCurrentUsername();
    return ExportText::of(&StatementCsv::build, input, _clockNow());
}
