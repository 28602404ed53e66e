#pragma once

// What the customer's and the supplier's statements share: the app bar with the sort, view,
// grouping and export actions, the date-range bar and its picker, the summary card with its
// strip of figures, the notice strip, the header line, the loading and empty states and the
// four layouts of the rows (one table or two, flat or in day groups) over the statement models.
// A statement screen brings its reads, its figures and its export text; every load runs
// through the screen-action helper, the newest load wins, and a load that ends after the
// screen has closed changes nothing.

#include "books/statements/statement_rows.h"
#include "export/export_text.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "views/records/list_load_state.h"
#include "views/statements/record_screen_parts.h"
#include "widgets/lists/summary_strip.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class LoadStateView;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeView;
class StatementGroupModel;
class StatementTableModel;

// What the screen asks of its date-range picker (DateRangeOpener).
using StatementRangeRequest = DateRangeRequest;

// The texts by which one party's statement differs.
struct StatementLook {
    QString objectName;   // "customerDetailScreen"
    QString headerTitle;  // "客户对账单"
    QString groupedNotice; // the notice strip while grouped by day
    QString flatNotice;    // and otherwise
    QString emptyHint;      // no rows, all dates
    QString emptyRangeHint; // no rows in the chosen range
    StatementRows::Counterparty party = StatementRows::Counterparty::customer;
};

class StatementScreen : public QWidget {
    Q_OBJECT
public:
    ~StatementScreen() override;

    QString partyName() const { return _partyName; }

    // Reloads every row and figure. Never throws; a failure shows in the snack bar.
    QCoro::Task<> fetchAllRecords();
    QList<StatementRows::DateGroup> groupRecordsByDate() const;
    void toggleSortOrder();
    void toggleViewMode();
    void toggleGroupByDate();
    // Opens the picker; a chosen range reloads, a cancel changes nothing.
    QCoro::Task<> selectDateRange();
    void clearDateRange();
    // The export service's options under "<name>_对账单" for the CSV text of what was loaded.
    QCoro::Task<> exportData();
    virtual ExportText textForExport() const = 0;

    static QString formatDate(const QString &text);
    static QString formatNumber(const Json &value);

    // State, as the views read it.
    const QList<Json> &records() const { return _records; }
    const QList<Product> &products() const { return _products; }
    const QList<Employee> &employees() const { return _employees; }
    bool isLoading() const { return _state.loading(); }
    bool sortDescending() const { return _sortDescending; }
    QString viewMode() const { return _viewMode; }
    bool groupByDate() const { return _groupByDate; }
    const QHash<QString, bool> &expandedDates() const { return _expandedDates; }
    std::optional<DayRange> dateRange() const { return _dateRange; }
    SummaryStrip *summaryStrip() const { return _strip; }

protected:
    // `openDateRange` opens the picker (the shared range picker when empty). The subclass calls
    // _start() once it is constructed.
    StatementScreen(QString partyName, StatementLook look, Clock clock, DateRangeOpener openDateRange, QWidget *parent);
    // Builds the view and starts the first load.
    void _start();

    // One load's reads: on success, while the load is current and the screen shown, hands the
    // rows to _applyLoad. Failures are thrown.
    virtual QCoro::Task<> _load(quint64 load, std::optional<DayRange> range, bool descending) = 0;
    // Sets the figures from the rows of a load.
    virtual void calculateSummary(const QList<Json> &rows) = 0;
    // The figures of the summary strip, left to right.
    virtual QList<SummaryStrip::Item> _summaryItems() const = 0;

    bool _isCurrentLoad(quint64 load) const { return _state.isCurrent(load); }
    // Ends `load` whole and puts its rows on screen with its lists and figures.
    void _applyLoad(quint64 load, QList<Json> rows, QList<Product> products, QList<Employee> employees,
                    std::optional<DayRange> range);
    // The range of the load whose rows are on screen (exports name it).
    std::optional<DayRange> _loadedRange() const { return _rangeOfRows; }
    const Clock &_clockNow() const { return _clock; }
    void _refreshSummary();

private:
    void _buildView();
    QWidget *_buildDateBar();
    QWidget *_buildSummaryCard();
    QWidget *_buildHeaderLine();
    void _buildContent();
    // Redraws everything from the state.
    void _refresh();
    void _refreshActions();
    void _refreshContent();
    void _showGroups(bool separated);
    void _setExpanded(const QString &label, bool open);

    const QString _partyName;
    const StatementLook _look;
    Clock _clock;
    DateRangeOpener _openDateRange;
    // Decides the body, the count and whether the figures show.
    ListLoadState _state;

    QList<Json> _records;
    QList<Employee> _employees;
    QList<Product> _products;
    RecordScreenParts::ContentPages _pages;
    bool _sortDescending = true;
    bool _isSummaryExpanded = true;
    QString _viewMode = QStringLiteral("unified");
    bool _groupByDate = false;
    QHash<QString, bool> _expandedDates;
    std::optional<DayRange> _dateRange;
    std::optional<DayRange> _rangeOfRows;

    QToolButton *_sortButton = nullptr;
    QToolButton *_viewModeButton = nullptr;
    QToolButton *_groupButton = nullptr;
    QToolButton *_exportButton = nullptr;
    RecordScreenParts::DateBox _dateBox;
    RecordScreenParts::SummaryCard _summaryCard;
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
