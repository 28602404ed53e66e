#pragma once

// "销售汇总": every sale and return of the workspace in one list, newest or oldest first,
// narrowed by product, customer and a day range, with the net quantity and amount of what is
// shown, and a table view that exports it.

#include "models/records/party.h"
#include "models/records/product.h"
#include "reports/total_sales_report.h"
#include "screens/reports/report_screen.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>

#include <QCoroTask>

#include <memory>


// The cards of the shown records: each row's texts under the roles below.
class TotalSalesCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DateRole = Qt::UserRole + 1, KindRole, AmountRole, ProductRole, QuantityRole, CustomerRole, NoteRole, SaleRole };

    explicit TotalSalesCardModel(QObject *parent = nullptr);
    void setRecords(QList<Json> records, const QList<Customer> &customers, const QList<Product> &products);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "+" or "-" and the magnitude of the quantity, as the card shows it.
    static QString signedQuantity(const Json &record);

private:
    QList<Json> _records;
    QHash<qint64, QString> _customerNames;
    QHash<QString, QString> _units;
};

// Paints one record card per row.
class TotalSalesCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class TotalSalesReportScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit TotalSalesReportScreen(QWidget *parent = nullptr);
    TotalSalesReportScreen(ListScreenOpener opener, Clock clock, QWidget *parent = nullptr);
    ~TotalSalesReportScreen() override;

    static constexpr const char *kSortPreference = "total_sales_sort_descending";

    void calculateTotals(const QList<Json> &records);
    QCoro::Task<> showCustomerSelectionDialog() { return showPartySelectionDialog(); }
    void navigateToTableView() override;

    // State, as tests and the views read it.
    const QList<Json> &combinedRecords() const { return _combinedRecords; }
    const QList<Json> &filteredRecords() const { return _filteredRecords; }
    double netQuantity() const { return _netQuantity; }
    double netAmount() const { return _netAmount; }
    TotalSalesCardModel *cards() const { return _cards; }

protected:
    QCoro::Task<std::function<void()>> _read(bool descending) override;
    void _filterLoaded() override;
    void _showAll() override;
    bool _anyLoaded() const override { return !_combinedRecords.isEmpty(); }
    bool _anyShown() const override { return !_filteredRecords.isEmpty(); }
    void _fillSummary(const ReportSummaryCard &card) override;

private:
    struct Repositories;

    std::shared_ptr<Repositories> _repos;
    QList<Json> _combinedRecords;
    QList<Json> _filteredRecords;
    double _netQuantity = 0;
    double _netAmount = 0;
    TotalSalesCardModel *_cards = nullptr;
};
