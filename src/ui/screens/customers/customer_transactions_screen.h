#pragma once

// "<客户>的往来记录": everything that passed between the shop and one customer (sales, returns,
// receipts and refunds) as one list of painted cards, newest first, with a search, a type and
// date filter, a sort and a summary line. Pushed by the customer's detail dialog ("往来记录")
// with the customer's id and name. It only reads, once per opening; every change of the
// search or the filters runs one pass over what was read.

#include "utils/dealings.h"
#include "utils/json_utils.h"
#include "widgets/dealings_filter_sheet.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <memory>

class DealingsListModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

class CustomerTransactionsScreen : public QWidget {
    Q_OBJECT
public:
    CustomerTransactionsScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    // `openDay` opens the single-day picker (the shared one when empty); tests script it.
    CustomerTransactionsScreen(qint64 customerId, QString customerName, Clock clock, DealingsDayOpener openDay,
                               QWidget *parent = nullptr);
    ~CustomerTransactionsScreen() override;

    // The one load. Never throws; a failure shows in the snack bar.
    QCoro::Task<> _fetchTransactions();
    void _applyFiltersAndSort();
    // Opens the filter sheet without waiting for it.
    QCoro::Task<> _showFilterOptions();
    // Lets the user pick the start (true) or the end of the custom range.
    QCoro::Task<> _selectDate(bool isStart);
    // What "重置" and "清除筛选" do: every filter and the sort back to their defaults, the
    // search field emptied.
    void _resetFilters();

    qint64 customerId() const { return _customerId; }
    QString customerName() const { return _customerName; }
    bool isLoading() const { return _isLoading; }
    bool hasActiveFilters() const { return _hasActiveFilters; }
    const Dealings::EntryList &allTransactions() const { return _allTransactions; }
    const Dealings::EntryList &filteredTransactions() const { return _filteredTransactions; }
    const Dealings::Filter &filter() const { return _filter; }
    QListView *listView() const { return _list; }
    DealingsListModel *model() const { return _model; }
    DealingsFilterSheet *filterSheet() const { return _sheet; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Repositories;

    QCoro::Task<> _load();
    void _buildView();
    QWidget *_buildSearchRow();
    QWidget *_buildSummaryBar();
    void _refresh();

    const qint64 _customerId;
    const QString _customerName;
    Clock _clock;
    DealingsDayOpener _openDay;
    std::shared_ptr<Repositories> _repos;

    Dealings::EntryList _allTransactions;
    Dealings::EntryList _filteredTransactions;
    bool _isLoading = true;
    bool _hasActiveFilters = false;
    Dealings::Filter _filter;

    QLineEdit *_searchController = nullptr;
    QToolButton *_clearSearch = nullptr;
    QToolButton *_filterButton = nullptr;
    QLabel *_summary = nullptr;
    QPushButton *_clearFilters = nullptr;
    QStackedWidget *_pages = nullptr;
    QListView *_list = nullptr;
    DealingsListModel *_model = nullptr;
    QPointer<DealingsFilterSheet> _sheet;
};
