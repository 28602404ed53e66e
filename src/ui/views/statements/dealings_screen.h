#pragma once

// What a dealings screen ("<name>的往来记录") of a customer or a supplier is made of: one list of
// painted cards over the entries one load made, newest first, with a search field, a filter
// sheet of kinds, periods and sort, and a counts line. The screen only reads, once per
// opening; every change of the search or the filters runs one pass over what was read.
// A party's screen hands in its own reader, kinds and counts line (DealingsScreenSetup).

#include "books/statements/dealings.h"
#include "utils/json_utils.h"
#include "views/records/list_load_state.h"
#include "views/statements/dealings_filter_sheet.h"

#include <optional>
#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>

class LoadStateView;
class DealingsListModel;
class LoadFailureBar;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

struct DealingsScreenSetup {
    QString objectName;
    QString title;
    QList<DealingsTypeChip> typeChips;
    Dealings::TypeTest typeTest;
    // The counts line over the shown entries.
    std::function<QString(const Dealings::EntryList &)> summaryText;
    QColor bandColour;     // the counts line's band
    QColor bandTextColour; // its icon and text
    // Reads every record the screen shows and makes the entries. It may outlive the screen
    // while it waits, so it holds everything it needs by value.
    std::function<QCoro::Task<Dealings::EntryList>()> read;
};

class DealingsScreen : public QWidget {
    Q_OBJECT
public:
    // `openDay` opens the single-day picker (the shared one when empty). Starts the one load.
    DealingsScreen(DealingsScreenSetup setup, Clock clock, DealingsDayOpener openDay, QWidget *parent = nullptr);
    ~DealingsScreen() override;

    // The one load. Never throws; a failure shows in the snack bar.
    QCoro::Task<> fetchTransactions();
    void applyFiltersAndSort();
    // Opens the filter sheet without waiting for it.
    QCoro::Task<> showFilterOptions();
    // Lets the user pick the start (true) or the end of the custom range.
    QCoro::Task<> selectDate(bool isStart);
    // What "重置" and "清除筛选" do: every filter and the sort back to their defaults, the
    // search field emptied.
    void resetFilters();

    bool isLoading() const { return _state.loading(); }
    bool hasActiveFilters() const { return _hasActiveFilters; }
    const Dealings::EntryList &allTransactions() const { return _allTransactions; }
    const Dealings::EntryList &filteredTransactions() const { return _filteredTransactions; }
    const Dealings::Filter &filter() const { return _filter; }
    QListView *listView() const { return _list; }
    DealingsListModel *model() const { return _model; }
    DealingsFilterSheet *filterSheet() const { return _sheet; }

    // The accent of the sheet's buttons, the picker and the active filter button.
    static QColor accent();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> _load(quint64 load);
    void _buildView();
    QWidget *_buildSearchRow();
    QWidget *_buildSummaryBar();
    void _refresh();

    const DealingsScreenSetup _setup;
    Clock _clock;
    DealingsDayOpener _openDay;
    // Decides the body, the summary line and the failure line.
    ListLoadState _state;

    Dealings::EntryList _allTransactions;
    Dealings::EntryList _filteredTransactions;
    LoadStateView *_failedPage = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    bool _hasActiveFilters = false;
    // The search text, `_typeFilter`, `_dateFilter`, `_customStartDate`, `_customEndDate`,
    // `_sortBy` and `_sortAscending`, shared with the filter sheet.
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
