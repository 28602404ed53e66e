#pragma once

// "日志": the audit log of the current workspace, newest first, 20 entries a page and loaded
// further as the list is scrolled to its end; searched by entity name and note, narrowed by the
// filter sheet, each entry opened in the detail dialog. The screen only reads the log.

#include "books/field_display_mode.h"
#include "repositories/audit_log_repository.h"
#include "screens/audit_log/audit_log_filter_sheet.h"
#include "utils/load_generation.h"
#include "views/records/list_load_state.h"
#include "views/records/list_screen_opener.h"

#include <optional>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <memory>

class LoadFailureBar;
class LoadStateView;
class AuditLogCardDelegate;
class AuditLogListModel;
class AuditLogListView;
class PullToRefresh;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

class AuditLogScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchDelay{500};
    static constexpr int kPageSize = 20;

    explicit AuditLogScreen(QWidget *parent = nullptr);
    // Tests hand in the pickers' answers, the clock of the date limits and a shorter search
    // delay.
    AuditLogScreen(ListScreenOpener opener, Clock clock, std::chrono::milliseconds searchDelay, QWidget *parent = nullptr);
    ~AuditLogScreen() override;

    // State, as tests and the views read it.
    bool isLoading() const { return _state.loading(); }
    bool isLoadingMore() const { return _isLoadingMore; }
    bool hasMore() const { return _hasMore; }
    int currentPage() const { return _currentPage; }
    int totalCount() const { return _totalCount; }
    const AuditLogFilters &filters() const { return _filters; }
    QString searchQuery() const { return _searchQuery; }
    QStringList operatorUsernames() const { return _operatorUsernames; }
    FieldDisplayMode displayMode() const { return _displayMode; }
    QStringList chipTexts() const { return _chipTexts; }
    AuditLogListModel *model() const { return _model; }
    AuditLogListView *listView() const { return _list; }
    QLineEdit *searchEdit() const { return _searchEdit; }

    // Sets the filters directly, as the sheet's "应用" does, without loading.
    void setFilters(const AuditLogFilters &filters);

    QCoro::Task<> fetchLogs(bool isRefresh = false);
    QCoro::Task<> loadMore();
    QCoro::Task<> loadOperatorUsernames();
    void onSearchChanged();
    bool hasFilters() const;
    void resetFilters();
    QCoro::Task<> showFilterDialog();
    void showLogDetail(const AuditLog &log);

signals:
    // A load of a page ended while the screen was shown, applied or dropped.
    void loadEnded();

private:
    void _build();
    QWidget *_buildSearchField();
    QWidget *_buildFilterBar();
    void _startFetch(bool isRefresh = false);
    void _onSearchTimer();
    void _clearSearch();
    void _cycleDisplayMode();
    void _updateDisplayModeAction();
    void _updateFilterBar();
    void _updateListArea();
    void _checkTrailingRow();
    void _dropSearchFocus();
    AuditLogFilter _repositoryFilter() const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    const ListScreenOpener _opener;
    const Clock _clock;
    std::shared_ptr<AuditLogRepository> _repository;
    // The newest first page: whether it runs, and why it failed (shown in place of an empty log,
    // or over the entries an earlier one left).
    ListLoadState _state;
    // The load whose first page the list shows; further pages carry it.
    quint64 _listGeneration = 0;
    // Each further page's own number, so that only the newest one ends `_isLoadingMore`.
    LoadGeneration _moreLoads;
    quint64 _refreshLoad = 0;

    LoadStateView *_failed = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    bool _hasMore = true;
    bool _isLoadingMore = false;
    int _currentPage = 1;
    int _totalCount = 0;
    AuditLogFilters _filters;
    QStringList _operatorUsernames;
    QString _searchQuery;
    FieldDisplayMode _displayMode = FieldDisplayMode::original;
    // After a further page failed: the trailing row must leave the view and come back before
    // that page is asked for again.
    bool _retryHeld = false;
    bool _loadMoreScheduled = false;
    QStringList _chipTexts;

    AuditLogListModel *_model;
    AuditLogCardDelegate *_delegate;
    QTimer *_debounceTimer;
    QToolButton *_displayModeButton = nullptr;
    QLabel *_displayModeBadge = nullptr;
    QLineEdit *_searchEdit = nullptr;
    QToolButton *_clearSearchButton = nullptr;
    QFrame *_filterBar = nullptr;
    QHBoxLayout *_chipLayout = nullptr;
    QLabel *_count = nullptr;
    QStackedWidget *_area = nullptr;
    AuditLogListView *_list = nullptr;
    QWidget *_empty = nullptr;
    PullToRefresh *_pull = nullptr;
};
