/*
 * Provides the page shared by the reports: its widgets, loading, filters and dialogs. A subclass
 * calls `_start` with its model and delegate, which builds the page, takes the stored sort order
 * and begins the first load. `_load` awaits the subclass's `_read` and runs the closure it returns
 * only if the page still exists and no later load has started. Every filter change writes
 * `_filters`, lets the subclass work out its rows again and ends in `_refresh`, which redraws from
 * the current state.
 */
#include "screens/reports/report_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "services/preferences.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "widgets/lists/filter_strip.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/pull_to_refresh.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Builds no widgets yet: `_refresh` asks virtual methods what is loaded and shown, and those
// answer for the subclass only once its own constructor is running. `_start` does the rest from
// there.
ReportScreen::ReportScreen(ReportLook look, ListScreenOpener opener, Clock clock, QWidget *parent)
    : QWidget(parent), _opener(std::move(opener)), _clock(std::move(clock)), _look(std::move(look)) {}

ReportScreen::~ReportScreen() = default;

// To be called once, from the subclass constructor, after the members its overrides use are ready.
void ReportScreen::_start(QAbstractItemModel *cards, QAbstractItemDelegate *delegate) {
    _build(cards, delegate);
    // The stored order is read before the first load sorts anything.
    _isDescending = Preferences::instance().getBool(_look.sortPreference).value_or(true);
    _refresh();
    detached(fetchData(), QStringLiteral("加载数据失败: "));
}

void ReportScreen::_build(QAbstractItemModel *cards, QAbstractItemDelegate *delegate) {
    setObjectName(_look.objectName);
    setAutoFillBackground(true);
    const QColor accent = _look.accent.primary();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_look.title, this);
    auto *table = makeReportBarButton(appBarIcon("table_chart", 24), QStringLiteral("表格视图"),
                                      QStringLiteral("tableViewButton"), bar);
    auto *more = makeReportBarButton(appBarIcon(_look.moreIcon, 24), QStringLiteral("更多选项"),
                                     QStringLiteral("moreOptionsButton"), bar);
    connect(table, &QToolButton::clicked, this, [this] {
        // A read that failed with nothing loaded has no table to show: an empty one would read
        // as a book without records, so the failure is said again instead.
        if (_state.failure() && !_anyLoaded()) {
            showErrorSnackBar(this, *_state.failure());
            return;
        }
        navigateToTableView();
    });
    connect(more, &QToolButton::clicked, this, [this] { detached(showFilterOptions(), QStringLiteral("打开筛选失败: ")); });
    bar->addTrailingWidget(table);
    bar->addTrailingWidget(more);
    layout->addWidget(bar);

    _strip = new FilterStrip(_look.band.shade(50), accent, this);
    connect(_strip, &FilterStrip::clearAllRequested, this, &ReportScreen::resetFilters);
    layout->addWidget(_strip);

    _summary = makeReportSummaryCard(_look.accent, this);
    layout->addWidget(_summary.holder);

    _heading = makeReportHeading(MaterialIcons::icon(_look.icon, _look.accent.shade(500), 22), _look.heading, _look.accent.shade(700), this);
    layout->addWidget(_heading.row);
    layout->addWidget(makeThinDivider(this));

    // A reload that fails keeps the rows it had under this line, which says why and offers "重试".
    _failureBar = new LoadFailureBar(this);
    layout->addWidget(_failureBar);

    _body = makeReportBody(accent, MaterialIcons::icon(_look.icon, MaterialColors::grey.shade(400), 72), this);
    // Both failure displays, the one filling an empty page and the bar above kept rows, repeat a
    // plain load, which leaves the pull indicator alone.
    const auto retry = [this] { detached(fetchData(), QStringLiteral("加载数据失败: ")); };
    connect(_body.failed, &LoadStateView::retryRequested, this, retry);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, retry);
    _list = _body.list;
    // `setModel` and `setItemDelegate` take no ownership in Qt, so the parents are set by hand:
    // the model goes with the screen, the delegate with the list.
    cards->setParent(this);
    _list->setModel(cards);
    delegate->setParent(_list);
    _list->setItemDelegate(delegate);
    connect(_body.emptyClear, &QPushButton::clicked, this, &ReportScreen::resetFilters);
    layout->addWidget(_body.stack, 1);

    _pull = new PullToRefresh(this, accent);
    _pull->watch(_list);
    // Passing true makes this load own the pull indicator, which `_load` starts and later stops.
    connect(_pull, &PullToRefresh::refreshRequested, this, [this] { detached(_runLoad(true), QStringLiteral("加载数据失败: ")); });

    layout->addWidget(new FooterWidget(this));
}

// --- loading ----------------------------------------------------------------------------------

QCoro::Task<> ReportScreen::fetchData() { co_await _runLoad(false); }

QCoro::Task<> ReportScreen::_runLoad(bool isRefresh) {
    const ScreenActionOptions options = prefixedSnackBarFailures(this, QStringLiteral("加载数据失败: "));
    // Kept as a local on purpose. A coroutine lambda reaches its captures through the lambda
    // object, which must therefore outlive the wait; here it stays in this coroutine's frame until
    // `runScreenAction` is done.
    const std::function<QCoro::Task<>()> load = [this, isRefresh]() -> QCoro::Task<> { co_await _load(isRefresh); };
    co_await runScreenAction(this, options, load);
}

// Runs one load from start to end. Loads may overlap, and the number from `_state.start` tells
// them apart: only the latest may install its data or report its failure.
QCoro::Task<> ReportScreen::_load(bool isRefresh) {
    const PageGuard self(this);
    // A pull shows its own indicator, and the spinner too while nothing is loaded: for the
    // state every load is a first one.
    const quint64 load = _state.start(false, !_anyLoaded());
    if (isRefresh) {
        // Remembers which load the indicator belongs to, with 0 for none. If a pull is load 4 and
        // a new sort order starts load 5, the end of 5 leaves the indicator turning and the end of
        // 4 stops it, although the data of 4 is dropped.
        _refreshLoad = load;
        _pull->setRefreshing(true);
    }
    _refresh();
    std::exception_ptr failure;
    std::function<void()> install;
    try {
        install = co_await _read(_isDescending);
    } catch (...) {
        // Held and not handled at once, so that the checks for a closed page, the indicator and a
        // later load run the same way for success and failure.
        failure = std::current_exception();
    }
    // After the wait the screen may have been destroyed, so this test has to come before any
    // member is touched. The closure in `install` is then discarded without being run.
    if (!self)
        co_return;
    if (_refreshLoad == load) {
        _refreshLoad = 0;
        _pull->setRefreshing(false);
    }
    // Overtaken by a later load: dropped whole, its failure included.
    if (!_state.isCurrent(load)) {
        // Sent for overtaken, failed and finished loads alike, so whoever waits for the signal is
        // not left hanging; only a closed page ends without it.
        emit loadingEnded();
        co_return;
    }
    if (failure) {
        try {
            // The type behind an `exception_ptr` can be examined only by throwing it again, so
            // this throw merely gets the message for the state.
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            _state.fail(load, QStringLiteral("加载数据失败: ") + failureMessage(e));
        } catch (...) {
            // No text of its own, but this load has ended all the same.
            _state.fail(load, QStringLiteral("加载数据失败"));
        }
        _refresh();
        emit loadingEnded();
        // Shown by the screen-action helper.
        std::rethrow_exception(failure);
    }
    // The state is settled first and the lists installed next, because `applyFilters` filters
    // those lists and then draws from that state. Filters chosen earlier are kept and applied to
    // the new data.
    _state.finish(load);
    install();
    applyFilters();
    emit loadingEnded();
}

// --- filters ----------------------------------------------------------------------------------

void ReportScreen::applyFilters() {
    _filterLoaded();
    _refresh();
}

// The filters are emptied before the redraw, since `_refresh` reads them to decide on chips and
// summary.
void ReportScreen::resetFilters() {
    _filters = {};
    _showAll();
    _refresh();
}

// The heading changes at once, while the rows keep their old order until the new load delivers
// them sorted. Saving the choice here is what lets `_start` find it next time.
void ReportScreen::toggleSortOrder() {
    _isDescending = !_isDescending;
    Preferences::instance().setBool(_look.sortPreference, _isDescending);
    _refresh();
    detached(fetchData(), QStringLiteral("加载数据失败: "));
}

// Products are matched by name because the filter holds a name. No filter gives an empty text; a
// filtered product that is not in the list falls back to "公斤".
QString ReportScreen::_unitOfSelected() const {
    if (!_filters.product)
        return {};
    for (const Product &p : _products)
        if (p.name == *_filters.product)
            return p.unit.displayText();
    return QStringLiteral("公斤");
}

// --- drawing ----------------------------------------------------------------------------------

void ReportScreen::_refresh() {
    _refreshStrip();
    // The totals would only repeat the whole list without a filter and say nothing without rows,
    // so the card needs both, and `_fillSummary` is not called while it is hidden.
    const bool summary = _filters.any() && _anyShown();
    _summary.holder->setVisible(summary);
    if (summary)
        _fillSummary(_summary);
    showSortOrder(_heading, _isDescending, _look.accent.primary());
    showReportBody(_body, _failureBar, _state, _anyLoaded(), _anyShown(), _look.emptyTitle, _look.emptyHint);
}

void ReportScreen::_refreshStrip() {
    // The closures below are handed to the strip and run on later clicks; this pointer turns null
    // if the screen is destroyed, and they then do nothing.
    const QPointer<ReportScreen> self(this);
    ReportChips chips{_filters.product, _look.partyLabel, std::nullopt, _filters.startDate, _filters.endDate,
                      _look.band.shade(100)};
    if (_filters.partyId) {
        // Set before the search, so a party filter whose id is not in the list still gets a chip
        // and can be closed.
        chips.partyName = QStringLiteral("未知");
        for (const Party &p : _parties)
            if (p.id == *_filters.partyId) {
                chips.partyName = p.name;
                break;
            }
    }
    // Each close mark clears its filter and applies the rest.
    const auto clear = [self](auto reset) {
        return [self, reset] {
            if (!self)
                return;
            reset(self->_filters);
            self->applyFilters();
        };
    };
    _strip->setChips(reportFilterChips(
        chips, clear([](RecordReport::Filters &f) { f.product.reset(); }),
        clear([](RecordReport::Filters &f) { f.partyId.reset(); }), clear([](RecordReport::Filters &f) {
            // One chip stands for the whole range, so its close mark clears both ends; clearing
            // one would leave a half-open range.
            f.startDate.reset();
            f.endDate.reset();
        })));
}

// --- dialogs ----------------------------------------------------------------------------------

QCoro::Task<> ReportScreen::showFilterOptions() {
    const PageGuard self(this);
    // The sheet is a child of the screen and may be destroyed with it during the wait. The weak
    // pointer makes that visible, and the choice is read before the sheet is released.
    QPointer<ReportFilterSheet> sheet = new ReportFilterSheet(
        this, _look.accent.primary(), reportFilterEntries(_look.partyEntry, _isDescending, _look.accent), _filters.any());
    sheet->showOverWindow();
    co_await DialogWaiter::finished(sheet);
    const QString chosen = sheet ? sheet->chosen() : QString();
    if (sheet)
        sheet->deleteLater();
    if (!self)
        co_return;
    if (chosen == QLatin1String(ReportFilterSheet::kRefresh))
        detached(fetchData(), QStringLiteral("加载数据失败: "));
    else if (chosen == QLatin1String(ReportSheetEntries::product))
        co_await showProductSelectionDialog();
    else if (chosen == QLatin1String(ReportSheetEntries::party))
        co_await showPartySelectionDialog();
    else if (chosen == QLatin1String(ReportSheetEntries::dates))
        co_await showDateRangePickerDialog();
    else if (chosen == QLatin1String(ReportSheetEntries::sort))
        toggleSortOrder();
    else if (chosen == QLatin1String(ReportFilterSheet::kClearAll))
        resetFilters();
}

QCoro::Task<> ReportScreen::showProductSelectionDialog() {
    const PageGuard self(this);
    // A text from here means the choices could not be offered, and it is shown in place of a wheel
    // that would wrongly suggest there are no products.
    if (const std::optional<QString> unread = unreadChoicesText(QStringLiteral("产品列表"), _state.hasWholeLoad(), _state.failure())) {
        showErrorSnackBar(this, *unread);
        co_return;
    }
    QList<std::pair<QString, QString>> entries;
    for (const Product &p : _products)
        entries.append({p.name, p.name});
    const auto picked = co_await pickFilterKey<QString>(_opener.pickWheel, this, QStringLiteral("选择产品"),
                                                        QStringLiteral("所有产品"), entries, _filters.product,
                                                        _look.accent.primary());
    // An empty `picked` leaves the filter and the rows as they were.
    if (!self || !picked)
        co_return;
    _filters.product = *picked;
    applyFilters();
}

QCoro::Task<> ReportScreen::showPartySelectionDialog() {
    const PageGuard self(this);
    if (const std::optional<QString> unread = unreadChoicesText(_look.partyLabel + QStringLiteral("列表"), _state.hasWholeLoad(), _state.failure())) {
        showErrorSnackBar(this, *unread);
        co_return;
    }
    // Keyed by id, unlike products, so two parties of the same name remain separate choices.
    QList<std::pair<qint64, QString>> entries;
    for (const Party &p : _parties)
        entries.append({p.id, p.name});
    const auto picked = co_await pickFilterKey<qint64>(_opener.pickWheel, this, _look.partyDialog, _look.allParties, entries,
                                                       _filters.partyId, _look.accent.primary());
    if (!self || !picked)
        co_return;
    _filters.partyId = *picked;
    applyFilters();
}

QCoro::Task<> ReportScreen::showDateRangePickerDialog() {
    const PageGuard self(this);
    const std::optional<DayRange> picked = co_await pickReportRange(_opener.pickRange, this, _filters.startDate,
                                                                    _filters.endDate, _look.accent.primary(), _clock);
    if (!self || !picked)
        co_return;
    // Both ends are written together before the filters run, so the rows are never narrowed by a
    // new start and an old end.
    _filters.startDate = picked->first();
    _filters.endDate = picked->last();
    applyFilters();
}
