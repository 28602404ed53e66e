#pragma once

// What the record reports (sales, returns, purchases) and the total sales report have in
// common: the page (title bar with "表格视图" and "更多选项", the filter band, the summary card
// "统计信息", the heading with the sort order, the card list with its spinner and empty states,
// pull-to-refresh, the footer), the stored sort order, the load that the newest start wins, and
// the filters by product, party and day range with their sheet, wheels, date dialog and chips.
// A report adds what it reads, how it filters and sums its records, its cards and its table.

#include "models/records/party.h"
#include "models/records/product.h"
#include "reports/record_report.h"
#include "styling/material_colors.h"
#include "styling/material_icon_glyph.h"
#include "views/records/list_load_state.h"
#include "views/records/list_screen_opener.h"
#include "views/reports/report_page_parts.h"

#include <optional>
#include <QIcon>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class FilterStrip;
class LoadFailureBar;
class PullToRefresh;
class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;

// What a report's page shows that its kind decides.
struct ReportLook {
    QString objectName;     // "salesReportScreen"
    QString title;          // "销售统计"
    QString heading;        // "销售记录"
    QString sortPreference; // "sales_sort_descending"
    MaterialSwatch accent;  // heading, summary card, sheet, wheels, date dialog
    MaterialSwatch band;    // the filter band and its date chip
    QString emptyTitle;     // "暂无销售记录"
    QString emptyHint;      // "添加销售记录后会显示在这里"
    QString partyLabel;     // "客户"
    QString partyEntry;     // "按客户筛选"
    QString partyDialog;    // "选择客户"
    QString allParties;     // "所有客户"
    // The report's icon in a colour and size.
    MaterialIcons::Glyph icon;
    MaterialIcons::Glyph moreIcon;
};

class ReportScreen : public QWidget {
    Q_OBJECT
public:
    ~ReportScreen() override;

    const ReportLook &look() const { return _look; }

    // The load: every read of the report, then the filters applied to what it read.
    QCoro::Task<> fetchData();
    // Recomputes the shown records and the totals from the loaded ones; never reloads.
    void applyFilters();
    void resetFilters();
    void toggleSortOrder();
    QCoro::Task<> showFilterOptions();
    QCoro::Task<> showProductSelectionDialog();
    QCoro::Task<> showPartySelectionDialog();
    QCoro::Task<> showDateRangePickerDialog();
    virtual void navigateToTableView() = 0;

    bool isLoading() const { return _state.loading(); }
    bool isDescending() const { return _isDescending; }
    const RecordReport::Filters &filters() const { return _filters; }
    QListView *listView() const { return _list; }
    FilterStrip *filterStrip() const { return _strip; }

signals:
    // A loading ended while the screen was open, applied or dropped.
    void loadingEnded();

protected:
    ReportScreen(ReportLook look, ListScreenOpener opener, Clock clock, QWidget *parent);

    // Builds the page around the cards, reads the stored order and starts the first load. Called
    // once by the report's constructor.
    void _start(QAbstractItemModel *cards, QAbstractItemDelegate *delegate);

    // Reads everything the report shows, sorted newest first when `descending`, and gives back
    // what stores it in the screen: run only while the screen is open and this load is the
    // newest. It must not touch the screen itself: the screen may close while it reads.
    virtual QCoro::Task<std::function<void()>> _read(bool descending) = 0;
    // The shown records from the loaded ones under `_filters`, their totals and cards.
    virtual void _filterLoaded() = 0;
    // Every loaded record shown, its totals and cards.
    virtual void _showAll() = 0;
    virtual bool _anyLoaded() const = 0;
    virtual bool _anyShown() const = 0;
    // The summary card's figures; called only while it shows.
    virtual void _fillSummary(const ReportSummaryCard &card) = 0;

    // The unit of the filtered product: the first product of that name, "公斤" when none has
    // it, empty without a product filter.
    QString _unitOfSelected() const;

    const ListScreenOpener _opener;
    const Clock _clock;
    RecordReport::Filters _filters;
    QList<Party> _parties;
    QList<Product> _products;

private:
    void _build(QAbstractItemModel *cards, QAbstractItemDelegate *delegate);
    void _refresh();
    void _refreshStrip();
    // A load through the screen-action helper, which shows its failure while the screen is open.
    QCoro::Task<> _runLoad(bool isRefresh);
    QCoro::Task<> _load(bool isRefresh);

    const ReportLook _look;
    // The newest load, whether one runs and why it failed: a failure shows in place of an empty
    // report, or over the records an earlier load left.
    ListLoadState _state;
    quint64 _refreshLoad = 0;
    bool _isDescending = true;

    FilterStrip *_strip = nullptr;
    ReportSummaryCard _summary;
    ReportHeading _heading;
    ReportBody _body;
    LoadFailureBar *_failureBar = nullptr;
    QListView *_list = nullptr;
    PullToRefresh *_pull = nullptr;
};
