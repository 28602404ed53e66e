#pragma once

// "<客户>的对账单": every sale to one customer, the customer's returns, the money received from
// the customer and paid back, with the receivable balance, in one or two tables, flat or in day
// groups, filtered by a date range and exported as CSV. Pushed by the customer's detail dialog
// with the customer's id and name.

#include "views/statements/statement_screen.h"

#include <memory>

class CustomerDetailScreen : public StatementScreen {
    Q_OBJECT
public:
    // `openDateRange` opens the picker (the application's own when empty); tests script it.
    CustomerDetailScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    CustomerDetailScreen(qint64 customerId, QString customerName, Clock clock, DateRangeOpener openDateRange,
                         QWidget *parent = nullptr);
    ~CustomerDetailScreen() override;

    qint64 customerId() const { return _customerId; }
    QString customerName() const { return partyName(); }

    // Sets the six figures from the rows.
    void _calculateSummary(const QList<Json> &rows) override;
    static StatementRows::DailySummary _calculateDailySummary(const QList<Json> &rows);
    ExportText _exportText() const override;

    static QString _formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol = false);
    static QString _formatDiscountAmount(MoneyUtils::Amount discount, bool withSymbol = false);

    StatementRows::Summary summary() const;

protected:
    QCoro::Task<> _load(quint64 load, std::optional<DayRange> range, bool descending) override;
    QList<SummaryStrip::Item> _summaryItems() const override;

private:
    struct Repositories;

    const qint64 _customerId;
    std::shared_ptr<Repositories> _repos;

    double _totalSales = 0;
    double _totalReturns = 0;
    double _totalIncome = 0;
    double _totalRefund = 0;
    double _totalDiscount = 0;
    double _receivableBalance = 0;
};
