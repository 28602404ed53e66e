#pragma once

// "<客户>的对账单": every sale to one customer, the customer's returns, the money received from
// the customer and paid back, with the receivable balance, in one or two tables, flat or in day
// groups, filtered by a date range and exported as CSV. Pushed by the customer's detail dialog
// with the customer's id and name.

#include "models/party.h"
#include "models/product.h"
#include "utils/day_range.h"
#include "utils/json_utils.h"
#include "utils/load_generation.h"
#include "utils/statement_rows.h"
#include "widgets/record_screen_parts.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeView;
class StatementGroupModel;
class StatementTableModel;
class SummaryStrip;

// What the screen asks of its date-range picker (DateRangeOpener).
using StatementRangeRequest = DateRangeRequest;

class CustomerDetailScreen : public QWidget {
    Q_OBJECT
public:
    // `openDateRange` opens the picker (the application's own when empty); tests script it.
    CustomerDetailScreen(qint64 customerId, QString customerName, QWidget *parent = nullptr);
    CustomerDetailScreen(qint64 customerId, QString customerName, Clock clock, DateRangeOpener openDateRange,
                         QWidget *parent = nullptr);
    ~CustomerDetailScreen() override;

    qint64 customerId() const { return _customerId; }
    QString customerName() const { return _customerName; }

    // Reloads every row and figure. Never throws; a failure shows in the snack bar.
    QCoro::Task<> _fetchAllRecords();
    // Sets the six figures from the rows.
    void _calculateSummary(const QList<Json> &rows);
    QList<StatementRows::DateGroup> _groupRecordsByDate() const;
    static StatementRows::DailySummary _calculateDailySummary(const QList<Json> &rows);
    void _toggleSortOrder();
    void _toggleViewMode();
    void _toggleGroupByDate();
    // Opens the picker; a chosen range reloads, a cancel changes nothing.
    QCoro::Task<> _selectDateRange();
    void _clearDateRange();
    // The CSV text of what is on screen, then the export service's options.
    QCoro::Task<> _exportData();
    QString _exportText() const;

    static QString _formatRecordAmount(const QString &type, MoneyUtils::Amount amount, bool withSymbol = false);
    static QString _formatDiscountAmount(MoneyUtils::Amount discount, bool withSymbol = false);
    static QString _formatDate(const QString &text);
    static QString _formatNumber(const Json &value);

    // State, as the views read it.
    const QList<Json> &records() const { return _records; }
    const QList<Product> &products() const { return _products; }
    const QList<Employee> &employees() const { return _employees; }
    bool isLoading() const { return _isLoading; }
    bool sortDescending() const { return _sortDescending; }
    QString viewMode() const { return _viewMode; }
    bool groupByDate() const { return _groupByDate; }
    const QHash<QString, bool> &expandedDates() const { return _expandedDates; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    StatementRows::Summary summary() const;
    SummaryStrip *summaryStrip() const { return _strip; }

private:
    struct Repositories;

    void _buildView();
    QWidget *_buildDateBar();
    QWidget *_buildSummaryCard();
    QWidget *_buildHeaderLine();
    void _buildContent();
    QCoro::Task<> _load(quint64 load, std::optional<DayRange> range, bool descending);
    // Redraws everything from the state.
    void _refresh();
    void _refreshActions();
    void _refreshSummary();
    void _refreshContent();
    void _showGroups(bool separated);
    void _setExpanded(const QString &label, bool open);

    const qint64 _customerId;
    const QString _customerName;
    Clock _clock;
    DateRangeOpener _openDateRange;
    std::shared_ptr<Repositories> _repos;
    LoadGeneration _loads;

    QList<Json> _records;
    QList<Employee> _employees;
    QList<Product> _products;
    bool _isLoading = true;
    bool _sortDescending = true;
    bool _isSummaryExpanded = true;
    QString _viewMode = QStringLiteral("unified");
    bool _groupByDate = false;
    QHash<QString, bool> _expandedDates;
    std::optional<DayRange> _dateRange;
    // The range of the load whose rows are on screen (exports name it).
    std::optional<DayRange> _loadedRange;
    double _totalSales = 0;
    double _totalReturns = 0;
    double _totalIncome = 0;
    double _totalRefund = 0;
    double _totalDiscount = 0;
    double _receivableBalance = 0;

    RecordScreenParts::DateBox _dateBox;
    RecordScreenParts::SummaryCard _summaryCard;
    QToolButton *_sortButton = nullptr;
    QToolButton *_viewModeButton = nullptr;
    QToolButton *_groupButton = nullptr;
    SummaryStrip *_strip = nullptr;
    QLabel *_infoText = nullptr;
    QLabel *_countChip = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_loadingPage = nullptr;
    QWidget *_emptyPage = nullptr;
    QLabel *_emptyHint = nullptr;
    QTableView *_unifiedTable = nullptr;
    QScrollArea *_separatedPage = nullptr;
    QWidget *_businessSection = nullptr;
    QWidget *_paymentSection = nullptr;
    QLabel *_businessCount = nullptr;
    QLabel *_paymentCount = nullptr;
    QTableView *_businessTable = nullptr;
    QTableView *_paymentTable = nullptr;
    QTreeView *_groupTree = nullptr;
    StatementTableModel *_unifiedModel = nullptr;
    StatementTableModel *_businessModel = nullptr;
    StatementTableModel *_paymentModel = nullptr;
    StatementGroupModel *_groupModel = nullptr;
    // Which rows the models were last filled from, so a redraw after a toggle refills only the
    // layout now shown.
    quint64 _rowsVersion = 0;
    QHash<QString, quint64> _filledVersion;
};
