#pragma once

// "<供应商>的对账单": every purchase from one supplier, the goods sent back to it, the money
// remitted to it and refunded by it, with the payable balance, in one or two tables, flat or in
// day groups, filtered by a date range and exported as CSV. Pushed by the supplier's detail
// dialog with the supplier's id and name; the back button closes it.

#include "books/statements/supplier_statement.h"
#include "views/statements/statement_screen.h"

#include <memory>

class SupplierDetailScreen : public StatementScreen {
    Q_OBJECT
public:
    // `openDateRange` opens the picker (the application's own when empty); tests script it.
    SupplierDetailScreen(qint64 supplierId, QString supplierName, QWidget *parent = nullptr);
    SupplierDetailScreen(qint64 supplierId, QString supplierName, Clock clock, DateRangeOpener openDateRange,
                         QWidget *parent = nullptr);
    ~SupplierDetailScreen() override;

    qint64 supplierId() const { return _supplierId; }
    QString supplierName() const { return partyName(); }

    // Sets the four sums and the balance from the rows.
    void _calculateSummary(const QList<Json> &rows) override;
    static StatementRows::DailySummary _calculateDailySummary(const QList<Json> &rows);
    ExportText _exportText() const override;

    static QString _formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol = false);

    SupplierStatement::Summary summary() const;

protected:
    QCoro::Task<> _load(quint64 load, std::optional<DayRange> range, bool descending) override;
    QList<SummaryStrip::Item> _summaryItems() const override;

private:
    struct Repositories;

    const qint64 _supplierId;
    std::shared_ptr<Repositories> _repos;

    double _totalPurchases = 0;
    double _totalReturns = 0;
    double _totalRemittances = 0;
    double _totalRefunds = 0;
    double _balance = 0;
};
