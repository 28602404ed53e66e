/*
 * Loads the dealings entries of one party, keeps them whole and shows those that pass the search
 * and the filter. A load goes through fetchTransactions and _load into _allTransactions;
 * applyFiltersAndSort derives the shown list from it, hands that to the model and ends in
 * _refresh, which redraws the rest. The filter sheet writes straight into this screen's filter and
 * then calls back, so each change runs that same pass without a new read.
 */
#include "views/statements/dealings_screen.h"

#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "views/statements/dealings_card_delegate.h"
#include "views/statements/dealings_list_model.h"
#include "views/statements/record_screen_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/page_states.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The values are positions in _pages: _buildView must add the pages in this order, as _refresh
// looks them up by index.
enum DealingsPage { loadingPageIndex, listPageIndex, noRecordsPageIndex, noMatchesPageIndex, failedPageIndex };

// Keeps the alpha channel in the form style sheets read: opaque white becomes "#ffffffff".
QString dealingsCss(const QColor &c) { return c.name(QColor::HexArgb); }

} // namespace

QColor DealingsScreen::accent() { return MaterialColors::orange.primary(); }

DealingsScreen::DealingsScreen(DealingsScreenSetup setup, Clock clock, DealingsDayOpener openDay, QWidget *parent)
    : QWidget(parent), _setup(std::move(setup)), _clock(std::move(clock)),
      _openDay(dealingsDayOpenerOr(std::move(openDay))) {
    setObjectName(_setup.objectName);
    // The view comes first, since _refresh writes to its widgets without a null check, and the
    // load redraws through _refresh too.
    _buildView();
    _refresh();
    fetchTransactions();
}

// Members are destroyed only after this body has run, so deleting an open sheet here keeps its
// reference to the filter valid to the end. A sheet that has closed and been deleted leaves the
// pointer null.
DealingsScreen::~DealingsScreen() {
    // The sheet works on this screen's filter.
    if (_sheet)
        delete _sheet.data();
}

// ---- data --------------------------------------------------------------------------------

QCoro::Task<> DealingsScreen::fetchTransactions() {
    // The runner passes in the number of the load, which _load gives back to the state to learn
    // whether it is still the newest. The function object is a local of this coroutine, so it
    // lives until the await below is over.
    const std::function<QCoro::Task<>(quint64)> action = [this](quint64 load) { return _load(load); };
    co_await RecordScreenParts::runRecordsLoad(this, _state, QStringLiteral("加载交易记录失败: "), [this] { _refresh(); },
                                               action);
}

QCoro::Task<> DealingsScreen::_load(quint64 load) {
    const PageGuard self(this);
    // Copied into the coroutine's own frame: if the screen goes while the read waits, _setup goes
    // with it, and a reader that is a coroutine lambda would lose its captures.
    const std::function<QCoro::Task<Dealings::EntryList>()> read = _setup.read;
    Dealings::EntryList entries = co_await read();
    // An older load that ends after a newer one started is dropped whole.
    if (!self || !_state.finish(load))
        co_return;
    // Replaced only once the load has been accepted, so a reload that fails or is outrun leaves
    // the previous entries in place.
    _allTransactions = std::move(entries);
    applyFiltersAndSort();
}

void DealingsScreen::applyFiltersAndSort() {
    // The field is the source of the search text: whatever the filter held as its query is
    // overwritten here, so code that empties the query has to empty the field first.
    _filter.query = _searchController->text();
    // Each pass starts from the full list, not from the last result, so loosening a filter brings
    // entries back.
    Dealings::Outcome outcome = Dealings::applyFiltersAndSort(_allTransactions, _filter, _setup.typeTest, _clock);
    _filteredTransactions = std::move(outcome.shown);
    _hasActiveFilters = outcome.hasActiveFilters;
    _model->setEntries(_filteredTransactions);
    _refresh();
}

void DealingsScreen::resetFilters() {
    // Assigned in place, so an open sheet's reference still points at the live filter.
    _filter = Dealings::Filter{};
    {
        // An unblocked clear would emit textChanged and run the pass once more, ahead of the one
        // below.
        const QSignalBlocker block(_searchController);
        _searchController->clear();
    }
    applyFiltersAndSort();
    if (_sheet)
        _sheet->refresh();
}

QCoro::Task<> DealingsScreen::selectDate(bool isStart) {
    const PageGuard self(this);
    const std::optional<QDate> current = isStart ? _filter.customStart : _filter.customEnd;
    const QDate today = DayRange::today(_clock);
    // The picker opens on the day already set, or on today, and allows 2020-01-01 up to 365 days
    // ahead: on 2024-03-05 the last day is 2025-03-05.
    const std::optional<QDate> picked =
        co_await _openDay(this, current.value_or(today), QDate(2020, 1, 1), today.addDays(365), accent());
    // The screen may have gone while the picker was open, so this check comes before any member is
    // touched. A cancel leaves the filter as it was.
    if (!self || !picked)
        co_return;
    (isStart ? _filter.customStart : _filter.customEnd) = *picked;
    // The pass runs first, then an open sheet is told to show the new day, since it was not one of
    // its own controls that wrote it.
    applyFiltersAndSort();
    if (_sheet)
        _sheet->refresh();
}

QCoro::Task<> DealingsScreen::showFilterOptions() {
    // There is one sheet at a time: asking again brings the open one to the front.
    if (_sheet) {
        _sheet->raise();
        co_return;
    }
    _sheet = new DealingsFilterSheet(this, _filter, _setup.typeChips, accent());
    // Closing deletes the sheet, which nulls the QPointer, so the next call builds a new one from
    // the current filter.
    _sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The field must be emptied before the pass, because the pass reads the query back from it:
    // with "50" still in the field, a reset would search for "50" again.
    _sheet->onChanged = [this] {
        // "重置" empties the filter's query: the field follows.
        if (_filter.query.isEmpty() && !_searchController->text().isEmpty()) {
            // Keeps the clear from starting a pass of its own through textChanged.
            const QSignalBlocker block(_searchController);
            _searchController->clear();
        }
        applyFiltersAndSort();
    };
    _sheet->onSelectDate = [this](bool isStart) { return selectDate(isStart); };
    // Returns at once and blocks input only to the window beneath; the callbacks are set before
    // it, so the first click already finds them.
    _sheet->open();
    // Every control has acted already; "完成" and a dismissal alike keep what is set.
    co_await DialogWaiter::finished(_sheet);
}

void DealingsScreen::mousePressEvent(QMouseEvent *event) {
    // A press outside the controls ends the search input.
    _searchController->clearFocus();
    QWidget::mousePressEvent(event);
}

// ---- view --------------------------------------------------------------------------------

void DealingsScreen::_buildView() {
    // Without this attribute a QWidget subclass does not paint the background its style sheet
    // sets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("DealingsScreen { background: #FAFAFA; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_setup.title, this);
    layout->addWidget(bar);
    layout->addWidget(_buildSearchRow());
    layout->addWidget(_buildSummaryBar());

    _failureBar = new LoadFailureBar(this);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] { fetchTransactions(); });
    layout->addWidget(_failureBar);
    _pages = new QStackedWidget(this);
    _pages->setObjectName(QStringLiteral("contentPages"));
    // From here the pages are added in the order of DealingsPage; a page put in between shifts the
    // index of those after it.
    _pages->addWidget(loadingPage(_pages));
    _list = cardListView(_pages, QStringLiteral("dealingsList"));
    // Owned by the list, as is the delegate, so both go when the list does.
    _model = new DealingsListModel(_list);
    _list->setModel(_model);
    _list->setItemDelegate(new DealingsCardDelegate(_list));
    // Each card is measured by itself, as entries may differ in their number of detail rows.
    _list->setUniformItemSizes(false);
    _pages->addWidget(_list);
    const QIcon receipt = MaterialIcons::icon("receipt_long", MaterialColors::grey.shade(400), 64);
    QWidget *noRecords = emptyStatePage(_pages, receipt, QStringLiteral("暂无往来记录"));
    noRecords->setObjectName(QStringLiteral("noRecordsPage"));
    _pages->addWidget(noRecords);
    QWidget *noMatches =
        emptyStatePage(_pages, receipt, QStringLiteral("没有符合条件的记录"), QStringLiteral("请尝试调整搜索或筛选条件"));
    noMatches->setObjectName(QStringLiteral("noMatchesPage"));
    _pages->addWidget(noMatches);
    _failedPage = new LoadStateView(_pages);
    _failedPage->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failedPage, &LoadStateView::retryRequested, this, [this] { fetchTransactions(); });
    _pages->addWidget(_failedPage);
    // The stretch gives the pages all spare height, which keeps the footer at the bottom.
    layout->addWidget(_pages, 1);
    layout->addWidget(new FooterWidget(this));
}

QWidget *DealingsScreen::_buildSearchRow() {
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("searchRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 12, 16, 8);
    layout->setSpacing(10);

    _searchController = new QLineEdit(row);
    _searchController->setObjectName(QStringLiteral("searchField"));
    _searchController->setPlaceholderText(QStringLiteral("搜索产品、备注、金额等..."));
    _searchController->addAction(MaterialIcons::icon("search", MaterialColors::grey.shade(600), 20), QLineEdit::LeadingPosition);
    _searchController->setMinimumHeight(42);
    _searchController->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid transparent; border-radius: 21px;"
                       " padding: 0 12px; font-size: 14px; }"
                       "QLineEdit:focus { border-color: %2; }")
            .arg(dealingsCss(MaterialColors::grey.shade(100)), dealingsCss(accent())));
    _clearSearch = new QToolButton(_searchController);
    _clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    _clearSearch->setAutoRaise(true);
    _clearSearch->setCursor(Qt::PointingHandCursor);
    _clearSearch->setIcon(MaterialIcons::icon("clear", MaterialColors::grey.shade(600), 18));
    _clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // A layout inside the line edit lays the clear button over its right end; the stretch pushes
    // it there.
    auto *fieldLayout = new QHBoxLayout(_searchController);
    fieldLayout->setContentsMargins(0, 0, 8, 0);
    fieldLayout->addStretch();
    fieldLayout->addWidget(_clearSearch);
    layout->addWidget(_searchController, 1);
    // textChanged fires for changes made in code as well as for typing, which is why the resets
    // block signals around their clear.
    connect(_searchController, &QLineEdit::textChanged, this, [this] { applyFiltersAndSort(); });
    connect(_searchController, &QLineEdit::returnPressed, _searchController, &QWidget::clearFocus);
    connect(_clearSearch, &QToolButton::clicked, this, [this] {
        // Clearing a field that holds text emits textChanged, and that runs the pass, so none is
        // called here.
        _searchController->clear();
        _searchController->clearFocus();
    });

    _filterButton = new QToolButton(row);
    _filterButton->setObjectName(QStringLiteral("filterButton"));
    _filterButton->setToolTip(QStringLiteral("筛选和排序"));
    _filterButton->setCursor(Qt::PointingHandCursor);
    _filterButton->setFixedSize(42, 42);
    _filterButton->setIconSize(QSize(22, 22));
    layout->addWidget(_filterButton);
    connect(_filterButton, &QToolButton::clicked, this, [this] { showFilterOptions(); });
    return row;
}

QWidget *DealingsScreen::_buildSummaryBar() {
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("summaryBar"));
    bar->setStyleSheet(
        QStringLiteral("#summaryBar { background: %1; border-radius: 8px; }").arg(dealingsCss(_setup.bandColour)));
    // The wrapper carries the outer margins, so the coloured band stops short of the window's
    // edges; it is the wrapper that goes into the page.
    auto *outer = new QWidget(this);
    auto *outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(16, 0, 16, 8);
    outerLayout->addWidget(bar);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 6, 6, 6);
    const QColor text = _setup.bandTextColour;
    layout->addWidget(RecordScreenParts::iconLabel(MaterialIcons::icon("info", text, 18), 18, bar));
    _summary = new QLabel(bar);
    _summary->setObjectName(QStringLiteral("summaryText"));
    // Keeps characters such as "<" in the text from being read as markup.
    _summary->setTextFormat(Qt::PlainText);
    _summary->setStyleSheet(QStringLiteral("color: %1;").arg(dealingsCss(text)));
    layout->addWidget(_summary, 1);
    _clearFilters = new QPushButton(QStringLiteral("清除筛选"), bar);
    _clearFilters->setObjectName(QStringLiteral("clearFiltersButton"));
    _clearFilters->setFlat(true);
    _clearFilters->setCursor(Qt::PointingHandCursor);
    _clearFilters->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }").arg(dealingsCss(accent())));
    layout->addWidget(_clearFilters);
    connect(_clearFilters, &QPushButton::clicked, this, [this] { resetFilters(); });
    return outer;
}

// Redraws everything that depends on the load state, the filter and the two lists, without running
// the filter pass. It also serves as the load runner's redraw callback, so it has to work while
// the lists are still empty.
void DealingsScreen::_refresh() {
    // No summary before a whole load: "加载失败" when the first failed.
    _summary->setText(_state.countText(_allTransactions.size(), _state.figureText(_setup.summaryText(_filteredTransactions))));
    // This can run without a pass before it, so the query is taken from the field again before the
    // clear button is decided.
    _filter.query = _searchController->text();
    _clearFilters->setVisible(Dealings::offersClear(_filter));
    _clearSearch->setVisible(_hasActiveFilters);

    // Only the kind and the period light up the button: a search for "50" with both at "all"
    // leaves it grey, and so does a changed sort.
    const bool filtered = _filter.type != QLatin1String("all") || _filter.dateFilter != QLatin1String("all");
    _filterButton->setProperty("active", filtered);
    _filterButton->setIcon(MaterialIcons::icon("tune", filtered ? QColor(Qt::white) : MaterialColors::grey.shade(600), 22));
    _filterButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                                     .arg(dealingsCss(filtered ? accent() : MaterialColors::grey.shade(100))));

    const ListAreaPages pages{_failureBar, _pages, _pages->widget(loadingPageIndex), _pages->widget(listPageIndex),
                              _failedPage};
    // The callback picks between the two empty pages: with nothing loaded it is the one for no
    // records, with 12 loaded and none shown the one for no matches.
    showListArea(pages, _state, _allTransactions.size(), _filteredTransactions.size(), [this] {
        return _pages->widget(_allTransactions.isEmpty() ? noRecordsPageIndex : noMatchesPageIndex);
    });
}
