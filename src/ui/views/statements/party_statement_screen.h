#pragma once

// The statement ("<name>的对账单") of one customer or supplier, one screen for the two: the
// statement screen with the party's reads, its rows and figures by its counterparty and its
// CSV. The two differ in their texts (StatementLook, whose party picks the counterparty) and in
// what they read; CustomerDetailScreen and SupplierDetailScreen name them.

#include "books/statements/party_statement.h"
#include "views/statements/statement_screen.h"

#include <functional>

class PartyStatementScreen : public StatementScreen {
public:
    // Reads one load's records of the party `partyId`. What the reads use stays alive in the
    // task while the screen may go away.
    using Read = std::function<QCoro::Task<PartyStatement::Records>(qint64 partyId)>;

    qint64 partyId() const { return _partyId; }

    // Sets the figures from the rows.
    void calculateSummary(const QList<Json> &rows) override;
    ExportText textForExport() const override;
    // Under the customer's names: a supplier's purchases in totalSales, its remittances in
    // totalIncome, the payable balance in receivableBalance, no discount.
    StatementRows::Summary summary() const { return _summary; }

protected:
    // The subclass calls _start() once it is constructed.
    PartyStatementScreen(qint64 partyId, QString partyName, StatementLook look, Read read, Clock clock,
                         DateRangeOpener openDateRange, QWidget *parent);

    QCoro::Task<> _load(quint64 load, std::optional<DayRange> range, bool descending) override;
    QList<SummaryStrip::Item> _summaryItems() const override;

private:
    const qint64 _partyId;
    const StatementRows::Counterparty _party;
    const Read _read;
    StatementRows::Summary _summary;
};
