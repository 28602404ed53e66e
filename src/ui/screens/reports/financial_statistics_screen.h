#pragma once

// "财务统计": for every day and every month with records, sales less returns against purchases
// with the profit or loss and its rate, narrowed to one product, newest or oldest first (kept
// between runs), with a jump to a chosen day or month and an export of the page shown.

#include "export/export_text.h"
#include "models/records/product.h"
#include "reports/financial_statistics.h"
#include "screens/reports/date_jump_dialog.h"
#include "utils/json_utils.h"
#include "utils/load_generation.h"

#include <QWidget>

#include <QCoroTask>

#include <optional>

class FinancialStatisticsModel;
class LoadFailureBar;
class LoadStateView;
class QComboBox;
class QLabel;
class QListView;
class QStackedWidget;
class QTabBar;
class QToolButton;

class FinancialStatisticsScreen : public QWidget {
    Q_OBJECT
public:
    explicit FinancialStatisticsScreen(QWidget *parent = nullptr);
    // `clock` gives the export time and, in the date jump, today; `openJump` shows the date
    // jump dialog (by default over the window).
    explicit FinancialStatisticsScreen(Clock clock, DateJumpOpener openJump = {}, QWidget *parent = nullptr);

    // Reads "financial_sort_descending" (absent: true).
    void loadSortPreference();
    void saveSortPreference() const;
    // Flips the order, saves it and loads again.
    void toggleSortOrder();
    // Reads every sale, return, purchase and product and sums them. Never throws: a failure
    // shows in the snack bar and the cards on screen stay under a line that says why; with no
    // card, the failure is all the page shows (never a book without records).
    QCoro::Task<> fetchStatistics();
    // The CSV text of the page selected, with the product filter of the load that made it.
    ExportText textForExport() const;
    QCoro::Task<> exportToCSV();
    // Opens the date jump dialog of the page shown and returns at once; a confirmed pick jumps.
    void showCalendarDialog();
    // Seeks the day key (daily page) or month key (monthly page) of `date` in the page shown
    // and scrolls to its card: after a 100 ms pause, a 500 ms animation. While they are on
    // their way, the list's scroll bar holds the pause ("jumpScrollPause", a QTimer) or the
    // animation ("jumpScrollAnimation").
    void jumpToDate(const QDate &date);

    // State, as the views read it.
    bool isLoading() const { return _isLoading; }
    bool sortDescending() const { return _sortDescending; }
    int selectedTabIndex() const { return _selectedTabIndex; }
    const QString &selectedProduct() const { return _selectedProduct; }
    const QList<FinancialStatistics::PeriodRow> &dailyStats() const { return _dailyStats; }
    const QList<FinancialStatistics::PeriodRow> &monthlyStats() const { return _monthlyStats; }
    const QSet<QString> &availableDates() const { return _availableDates; }
    const QSet<QString> &availableMonths() const { return _availableMonths; }
    const QList<Product> &products() const { return _products; }
    // The list of the page `tab` (0 daily, 1 monthly).
    QListView *list(int tab) const;

signals:
    // A load ended while the screen was open, applied or dropped.
    void loadingEnded();

private:
    void _build();
    QWidget *_buildFilterBand();
    QWidget *_buildStatisticsView(int tab);
    void _startFetch();
    void _chooseProductAt(int index);
    void _selectTab(int index);
    void _refresh();

    const Clock _clock;
    const DateJumpOpener _openJump;
    LoadGeneration _loads;

    QList<FinancialStatistics::PeriodRow> _dailyStats;
    QList<FinancialStatistics::PeriodRow> _monthlyStats;
    QList<Product> _products;
    QString _selectedProduct = FinancialStatistics::allProductsText();
    // The product filter of the load whose rows are shown (the export names it).
    QString _loadedProduct = FinancialStatistics::allProductsText();
    bool _sortDescending = true;
    int _selectedTabIndex = 0;
    QSet<QString> _availableDates;
    QSet<QString> _availableMonths;
    bool _isLoading = false;
    // Why the newest load failed.
    std::optional<QString> _failure;

    QToolButton *_orderButton = nullptr;
    QToolButton *_exportButton = nullptr;
    QTabBar *_tabs = nullptr;
    QComboBox *_productBox = nullptr;
    QLabel *_headingIcon = nullptr;
    QLabel *_heading = nullptr;
    QLabel *_orderText = nullptr;
    QStackedWidget *_pages = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    struct Page {
        QStackedWidget *states = nullptr;
        QListView *list = nullptr;
        FinancialStatisticsModel *model = nullptr;
        QLabel *emptyTitle = nullptr;
        QLabel *emptyHint = nullptr;
        LoadStateView *failed = nullptr;
    };
    Page _page[2];
};
