/*
 * Shows the audit log as a paged list that can be searched and filtered. A new search text, an
 * applied or removed filter and a pull each set _currentPage to 1 and call _startFetch(), which
 * runs fetchLogs(); that coroutine copies the page and the filter, awaits the repository and then
 * fills the model. Layout and scrolling lead to _checkTrailingRow(), which has loadMore() ask for
 * the next page once the loading row is in view. Load numbers decide whether an answer still
 * belongs to the list, so an overtaken one is dropped. Code after a wait checks its guard before
 * it touches the screen again.
 */
#include "screens/audit_log/audit_log_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "books/field_translator.h"
#include "feedback/dialog_waiter.h"
#include "feedback/snack_bar_extension.h"
#include "screens/audit_log/audit_log_card_delegate.h"
#include "screens/audit_log/audit_log_list_model.h"
#include "screens/audit_log/audit_log_list_view.h"
#include "screens/audit_log/log_detail_dialog.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "views/details/detail_parts.h"
#include "views/records/record_filter_sheet.h"
#include "widgets/lists/filter_strip.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/pull_to_refresh.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The numbers follow the order of the addWidget() calls on _area in _build(). The spinner page is
// looked up by its number, as no member keeps it, so it must stay the first one added.
enum Page { spinnerPage, listPage, emptyPage, failedPage };

QColor accent() { return MaterialColors::green.primary(); }

// The badge and tooltip of the display-mode action in each mode.
struct ModeLook {
    QString badge;
    QColor colour;
    QString toolTip;
    // The badge's letters: white on the green and the blue, dark on the light amber.
    QColor ink = Qt::white;
};

// The original mode is answered after the switch, so that every path returns a look.
ModeLook modeLook(FieldDisplayMode mode) {
    switch (mode) {
    case FieldDisplayMode::chineseOnly:
        return {QStringLiteral("中"), MaterialColors::green.primary(), QStringLiteral("中文字段名")};
    case FieldDisplayMode::chineseWithEnglish:
        return {QStringLiteral("中En"), MaterialColors::blue.primary(), QStringLiteral("中英文字段名")};
    case FieldDisplayMode::original:
        break;
    }
    return {QStringLiteral("En"), MaterialColors::amber.primary(), QStringLiteral("原始字段名（英文）"), QColor(0x21, 0x21, 0x21)};
}

// The cycle runs from original to Chinese only, to Chinese with English and back, so three presses
// end where they began.
FieldDisplayMode nextMode(FieldDisplayMode mode) {
    switch (mode) {
    case FieldDisplayMode::original:
        return FieldDisplayMode::chineseOnly;
    case FieldDisplayMode::chineseOnly:
        return FieldDisplayMode::chineseWithEnglish;
    case FieldDisplayMode::chineseWithEnglish:
        break;
    }
    return FieldDisplayMode::original;
}

// The fixed size holds at once, before any layout has run; _updateDisplayModeAction() relies on
// that when it reads the button's width during _build().
QToolButton *actionButton(const QIcon &icon, const QString &toolTip, const char *name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

// "2024-03-01 至 2024-03-05", "从 2024-03-01" or "至 2024-03-05"; empty without a date.
QString dateChipText(const std::optional<QDate> &start, const std::optional<QDate> &end) {
    if (start && end)
        return rangeText(DayRange::custom(start, end));
    if (start)
        return QStringLiteral("从 ") + start->toString(QStringLiteral("yyyy-MM-dd"));
    if (end)
        return QStringLiteral("至 ") + end->toString(QStringLiteral("yyyy-MM-dd"));
    return {};
}

} // namespace

AuditLogScreen::AuditLogScreen(QWidget *parent)
    : AuditLogScreen(ListScreenOpener::standard(), systemClock(), kSearchDelay, parent) {}

AuditLogScreen::AuditLogScreen(ListScreenOpener opener, Clock clock, std::chrono::milliseconds searchDelay, QWidget *parent)
    : QWidget(parent), _opener(std::move(opener)), _clock(std::move(clock)),
      _repository(std::make_shared<AuditLogRepository>()), _model(new AuditLogListModel(this)),
      _delegate(new AuditLogCardDelegate(this)), _debounceTimer(new QTimer(this)) {
    // The field names of the detail dialog start as stored each time the screen opens.
    FieldTranslator::setDisplayMode(FieldDisplayMode::original);
    _debounceTimer->setObjectName(QStringLiteral("searchDebounceTimer"));
    _debounceTimer->setSingleShot(true);
    _debounceTimer->setInterval(searchDelay);
    connect(_debounceTimer, &QTimer::timeout, this, &AuditLogScreen::_onSearchTimer);
    // The widgets must exist before the first fetch: the coroutine runs up to its first wait
    // inside _startFetch() and updates the list area on the way.
    _build();
    detached(loadOperatorUsernames(), QStringLiteral("加载操作人失败: "));
    _startFetch();
}

AuditLogScreen::~AuditLogScreen() {
    _debounceTimer->stop();
    // Field names elsewhere show as stored again once the screen is gone.
    FieldTranslator::setDisplayMode(FieldDisplayMode::original);
}

// The chips change at once, but the entries shown stay those of the old filters until a first page
// is fetched again.
void AuditLogScreen::setFilters(const AuditLogFilters &filters) {
    _filters = filters;
    _updateFilterBar();
}

// --- layout -----------------------------------------------------------------------------------

void AuditLogScreen::_build() {
    setObjectName(QStringLiteral("auditLogScreen"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(QStringLiteral("日志"), this);
    _displayModeButton = actionButton(appBarIcon("translate", 24), {}, "displayModeButton", bar);
    // The badge is a child of the button and in no layout; _updateDisplayModeAction() sizes and
    // places it by hand.
    _displayModeBadge = new QLabel(_displayModeButton);
    _displayModeBadge->setObjectName(QStringLiteral("displayModeBadge"));
    // Lets a press on the badge reach the button below it.
    _displayModeBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    _displayModeBadge->setAlignment(Qt::AlignCenter);
    connect(_displayModeButton, &QToolButton::clicked, this, &AuditLogScreen::_cycleDisplayMode);
    auto *filter = actionButton(appBarIcon("filter_list", 24), QStringLiteral("筛选"),
                                "filterButton", bar);
    connect(filter, &QToolButton::clicked, this,
            [this] { detached(showFilterDialog(), QStringLiteral("打开筛选失败: ")); });
    bar->addTrailingWidget(_displayModeButton);
    bar->addTrailingWidget(filter);
    layout->addWidget(bar);
    _updateDisplayModeAction();

    layout->addWidget(_buildSearchField());
    layout->addWidget(_buildFilterBar());

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("listHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 8);
    headerRow->setSpacing(8);
    auto *headerIcon = new QLabel(header);
    headerIcon->setPixmap(MaterialIcons::icon("history", accent(), 20).pixmap(20, 20));
    _count = new QLabel(header);
    _count->setObjectName(QStringLiteral("logCount"));
    _count->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: #424242;"));
    headerRow->addWidget(headerIcon);
    headerRow->addWidget(_count, 1);
    layout->addWidget(header);
    layout->addWidget(makeThinDivider(this));
    _failureBar = new LoadFailureBar(this);
    // Only a failed first page is recorded in _state, so a retry starts from page 1. A failed
    // further page is asked for again through the loading row instead.
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] {
        _currentPage = 1;
        _startFetch();
    });
    layout->addWidget(_failureBar);

    _area = new QStackedWidget(this);
    _area->setObjectName(QStringLiteral("listArea"));
    _area->addWidget(makeSpinnerPage(accent(), _area));
    _list = new AuditLogListView(_area);
    _list->setObjectName(QStringLiteral("logList"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setUniformItemSizes(false);
    setUpCardList(_list);
    _area->addWidget(_list);
    auto *empty = new QScrollArea(_area);
    empty->setObjectName(QStringLiteral("emptyState"));
    empty->setFrameShape(QFrame::NoFrame);
    empty->setWidgetResizable(true);
    auto *emptyBody = new QWidget(empty);
    const EmptyStateParts parts = makeEmptyStateBody(emptyBody, MaterialIcons::icon("history", MaterialColors::grey.shade(400), 72));
    parts.title->setText(QStringLiteral("暂无日志"));
    parts.hint->setText(QStringLiteral("进行创建、修改、删除操作后会显示在这里"));
    parts.layout->addStretch(1);
    empty->setWidget(emptyBody);
    _empty = empty;
    _area->addWidget(_empty);
    _failed = new LoadStateView(_area);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failed, &LoadStateView::retryRequested, this, [this] {
        _currentPage = 1;
        _startFetch();
    });
    _area->addWidget(_failed);
    layout->addWidget(_area, 1);
    layout->addWidget(new FooterWidget(this));

    _pull = new PullToRefresh(this, accent());
    _pull->watch(_list);
    _pull->watch(empty);
    // The flag marks the load as a refresh: fetchLogs() then shows the pull indicator and leaves
    // the list area as it is until the answer comes.
    connect(_pull, &PullToRefresh::refreshRequested, this, [this] {
        _currentPage = 1;
        _startFetch(true);
    });

    // Layout is watched as well as scrolling, because a page too short to fill the viewport never
    // moves the scroll bar although its loading row is already in view.
    connect(_list, &AuditLogListView::laidOut, this, &AuditLogScreen::_checkTrailingRow);
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &AuditLogScreen::_checkTrailingRow);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        _dropSearchFocus();
        // The loading row's number equals the count of entries, so this bound keeps at() in range:
        // with 20 entries, a click on row 20 opens nothing.
        if (index.isValid() && index.row() < _model->logs().size())
            showLogDetail(_model->logs().at(index.row()));
    });
    // In a scroll area the mouse events go to the viewport, so the filter sits there and not on
    // the list or the empty page itself.
    for (QObject *background : {static_cast<QObject *>(this), static_cast<QObject *>(_list->viewport()),
                                static_cast<QObject *>(empty->viewport()), static_cast<QObject *>(header)})
        background->installEventFilter(this);
    _updateFilterBar();
    _updateListArea();
}

QWidget *AuditLogScreen::_buildSearchField() {
    auto *holder = new QWidget(this);
    auto *outer = new QHBoxLayout(holder);
    outer->setContentsMargins(16, 10, 16, 6);
    auto *box = new QFrame(holder);
    box->setObjectName(QStringLiteral("searchBox"));
    box->setStyleSheet(QStringLiteral("#searchBox { background: white; border: 1px solid #BDBDBD; border-radius: 10px; }"
                                      "QLineEdit { border: none; background: transparent; font-size: 14px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 2, 4, 2);
    row->setSpacing(6);
    auto *icon = new QLabel(box);
    icon->setPixmap(MaterialIcons::icon("search", MaterialColors::grey.shade(600), 20).pixmap(20, 20));
    _searchEdit = new QLineEdit(box);
    _searchEdit->setObjectName(QStringLiteral("searchField"));
    _searchEdit->setPlaceholderText(QStringLiteral("搜索实体名称、备注..."));
    _searchEdit->setMinimumHeight(36);
    _clearSearchButton = actionButton(MaterialIcons::icon("clear", MaterialColors::grey.shade(600), 18), QStringLiteral("清除"),
                                      "clearSearchButton", box);
    // Replaces the 40 pixels that actionButton() has set.
    _clearSearchButton->setFixedSize(32, 32);
    // _updateFilterBar() shows it once a search text is in force.
    _clearSearchButton->hide();
    row->addWidget(icon);
    row->addWidget(_searchEdit, 1);
    row->addWidget(_clearSearchButton);
    outer->addWidget(box);

    // Every change of the text, the cursor or the selection starts the wait again.
    connect(_searchEdit, &QLineEdit::textChanged, this, &AuditLogScreen::onSearchChanged);
    connect(_searchEdit, &QLineEdit::cursorPositionChanged, this, &AuditLogScreen::onSearchChanged);
    connect(_searchEdit, &QLineEdit::selectionChanged, this, &AuditLogScreen::onSearchChanged);
    connect(_searchEdit, &QLineEdit::returnPressed, this, &AuditLogScreen::_dropSearchFocus);
    connect(_clearSearchButton, &QToolButton::clicked, this, &AuditLogScreen::_clearSearch);
    return holder;
}

QWidget *AuditLogScreen::_buildFilterBar() {
    _filterBar = new QFrame(this);
    _filterBar->setObjectName(QStringLiteral("filterBar"));
    _filterBar->setStyleSheet(QStringLiteral("#filterBar { background: %1; }").arg(MaterialColors::green.shade(50).name()));
    auto *row = new QHBoxLayout(_filterBar);
    row->setContentsMargins(16, 4, 8, 4);
    row->setSpacing(8);
    auto *icon = new QLabel(_filterBar);
    icon->setPixmap(MaterialIcons::icon("filter_list", accent(), 18).pixmap(18, 18));
    auto *scroll = new QScrollArea(_filterBar);
    scroll->setObjectName(QStringLiteral("chipScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by the wheel or a swipe, as a row of chips is; a bar would cover them.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(34);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #chipHolder { background: transparent; }"));
    auto *holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("chipHolder"));
    _chipLayout = new QHBoxLayout(holder);
    _chipLayout->setContentsMargins(0, 0, 0, 0);
    _chipLayout->setSpacing(6);
    // The stretch keeps the chips to the left and must stay the last item, as _updateFilterBar()
    // leaves one item in place when it clears the row.
    _chipLayout->addStretch(1);
    scroll->setWidget(holder);
    auto *clearAll = new QPushButton(QStringLiteral("清除全部"), _filterBar);
    clearAll->setObjectName(QStringLiteral("clearAllButton"));
    clearAll->setCursor(Qt::PointingHandCursor);
    clearAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }")
                                .arg(accent().name()));
    connect(clearAll, &QPushButton::clicked, this, &AuditLogScreen::resetFilters);
    row->addWidget(icon);
    row->addWidget(scroll, 1);
    row->addWidget(clearAll);
    return _filterBar;
}

// Builds the whole row anew from _filters, so whatever changes _filters or _searchQuery has to
// call this afterwards. Chips and _chipTexts keep the same order: with only an operation and a
// user set, they are numbers 0 and 1.
void AuditLogScreen::_updateFilterBar() {
    // Each chip: its text and what its delete control clears.
    QList<std::pair<QString, std::function<void(AuditLogFilters &)>>> chips;
    if (_filters.operationType)
        chips.append({QStringLiteral("操作: ") + DetailParts::operationLook(*_filters.operationType).word,
                      [](AuditLogFilters &f) { f.operationType.reset(); }});
    if (_filters.entityType)
        chips.append({QStringLiteral("实体: ") + _filters.entityType->displayName(),
                      [](AuditLogFilters &f) { f.entityType.reset(); }});
    // Both dates share one chip, so its delete control clears the two together.
    if (const QString dates = dateChipText(_filters.startDate, _filters.endDate); !dates.isEmpty())
        chips.append({dates, [](AuditLogFilters &f) {
                          f.startDate.reset();
                          f.endDate.reset();
                      }});
    if (_filters.username)
        chips.append({QStringLiteral("操作人: ") + *_filters.username, [](AuditLogFilters &f) { f.username.reset(); }});
    if (_filters.cascadeOnly)
        chips.append({QStringLiteral("级联操作"), [](AuditLogFilters &f) { f.cascadeOnly = false; }});

    // Stops at the trailing stretch: with two chips the count goes from 3 to 2 to 1.
    while (_chipLayout->count() > 1) {
        QLayoutItem *item = _chipLayout->takeAt(0);
        // A chip may be the one whose delete control is being pressed.
        if (QWidget *w = item->widget()) {
            // takeAt() only removes the chip from the layout, so it is hidden until the event loop
            // deletes it. Deleting it right here could destroy the button, and the lambda
            // connected to it, while its click is still being handled.
            w->hide();
            w->deleteLater();
        }
        // After takeAt() the item belongs to the caller; deleting it does not delete the widget.
        delete item;
    }
    _chipTexts.clear();
    for (int i = 0; i < chips.size(); ++i) {
        const auto &[text, clear] = chips.at(i);
        _chipTexts << text;
        QFrame *chip = makeFilterChip(text, MaterialColors::green.shade(100), _chipLayout->parentWidget());
        // The lambda holds its own copy of clear, because the list of chips ends with this method
        // while the connection lives on.
        connect(chip->findChild<QToolButton *>(QStringLiteral("chipCloseButton")), &QToolButton::clicked, this,
                [this, clear] {
                    clear(_filters);
                    _currentPage = 1;
                    _updateFilterBar();
                    _startFetch();
                });
        _chipLayout->insertWidget(i, chip);
    }
    // A search text has no chip but still shows the bar, so that the button for clearing
    // everything can be reached. Both controls follow _searchQuery, the text in force, and not
    // what is being typed.
    _filterBar->setVisible(hasFilters());
    _clearSearchButton->setVisible(!_searchQuery.isEmpty());
}

// Has to run after a change of _state, of the entries or of _totalCount, since nothing else brings
// the header and the visible page up to date.
void AuditLogScreen::_updateListArea() {
    const qsizetype loaded = _model->logs().size();
    // The header names the failure only when no entries are left to show. Otherwise it gives the
    // total the repository reported and not the rows loaded: 20 entries out of 45 read as 45.
    const bool failedEmpty = _state.failure() && loaded == 0;
    _count->setText(failedEmpty ? QStringLiteral("操作记录 (加载失败)") : QStringLiteral("操作记录 (%1)").arg(_totalCount));
    showListArea({_failureBar, _area, _area->widget(spinnerPage), _list, _failed}, _state, loaded, loaded,
                 [this] { return _empty; });
}

void AuditLogScreen::_cycleDisplayMode() {
    // Nothing is fetched again; the new mode goes to the translator and onto the button.
    _displayMode = nextMode(_displayMode);
    FieldTranslator::setDisplayMode(_displayMode);
    _updateDisplayModeAction();
}

void AuditLogScreen::_updateDisplayModeAction() {
    const ModeLook look = modeLook(_displayMode);
    _displayModeButton->setToolTip(look.toolTip);
    _displayModeBadge->setText(look.badge);
    _displayModeBadge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; font-size: 9px;"
                                                    " font-weight: 700; padding: 0px 3px;")
                                         .arg(look.colour.name(), look.ink.name()));
    // The badge needs its new size before the move, because its position is the button's width
    // less its own: a badge 18 wide on the button of 40 starts at 22.
    _displayModeBadge->adjustSize();
    _displayModeBadge->move(_displayModeButton->width() - _displayModeBadge->width(), 1);
    _displayModeBadge->raise();
}

// --- loading ----------------------------------------------------------------------------------

AuditLogFilter AuditLogScreen::_repositoryFilter() const {
    AuditLogFilter filter;
    filter.cascadeOnly = _filters.cascadeOnly;
    if (_filters.operationType)
        filter.operationType = _filters.operationType->value();
    if (_filters.entityType)
        filter.entityType = _filters.entityType->value();
    // Both days count in full: 2024-03-01 to 2024-03-05 becomes 2024-03-01T00:00:00 to
    // 2024-03-05T23:59:59.
    if (_filters.startDate)
        filter.startTime = _filters.startDate->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00");
    if (_filters.endDate)
        filter.endTime = _filters.endDate->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T23:59:59");
    // Sent as typed, blanks included.
    if (!_searchQuery.isEmpty())
        filter.search = _searchQuery;
    filter.username = _filters.username;
    return filter;
}

void AuditLogScreen::_startFetch(bool isRefresh) { detached(fetchLogs(isRefresh), QStringLiteral("加载日志失败: ")); }

// Loads the page in _currentPage with the filters of this moment; both are copied before the wait,
// as either can change while the request runs. The answer is then dropped, reported as a failure
// or applied, and loadEnded() follows in each case if the screen still exists.
QCoro::Task<> AuditLogScreen::fetchLogs(bool isRefresh) {
    const PageGuard self(this);
    const int page = _currentPage;
    // A first page starts a new list; a further page extends the list shown and carries its
    // number, so that it is dropped with that list once a newer first page has started.
    quint64 generation = _listGeneration;
    if (page == 1) {
        generation = _state.start(isRefresh, _model->logs().isEmpty());
        if (isRefresh) {
            // Notes which load the pull indicator belongs to. A second pull overwrites the number,
            // so the first one's answer no longer ends the indicator.
            _refreshLoad = generation;
            _pull->setRefreshing(true);
        } else {
            _updateListArea();
        }
    }
    // The copy keeps the repository alive through the wait even if the screen is destroyed
    // meanwhile.
    const std::shared_ptr<AuditLogRepository> repository = _repository;
    const AuditLogFilter filter = _repositoryFilter();
    // Stays empty when the request throws, which is how the code below tells a failure from an
    // answer without entries.
    std::optional<PaginatedResponse<AuditLog>> result;
    QString failure;
    try {
        result = co_await repository->getAuditLogs(page, kPageSize, filter);
    } catch (const ApiError &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // This comes before the check for a current load, so that a refresh overtaken by a newer first
    // page still ends its indicator. The page is tested too because _listGeneration and
    // _refreshLoad both start at 0, where a further page would match.
    if (page == 1 && _refreshLoad == generation) {
        _refreshLoad = 0;
        _state.endRefresh();
        _pull->setRefreshing(false);
    }
    // An overtaken answer must change neither _currentPage nor the model, which by now belong to
    // the newer load.
    if (!_state.isCurrent(generation)) {
        emit loadEnded();
        co_return;
    }
    _isLoadingMore = false;
    if (!result) {
        if (page > 1) {
            // The same page is asked for again, once the trailing row has left the view and
            // come back.
            _currentPage = page - 1;
            _retryHeld = true;
        }
        if (page == 1)
            _state.fail(generation, QStringLiteral("加载日志失败: ") + failure);
        _updateListArea();
        showErrorSnackBar(this, QStringLiteral("加载日志失败: ") + failure);
        emit loadEnded();
        co_return;
    }
    // Whether the answer replaces or extends the list follows the page it asked for.
    if (page == 1) {
        _state.finish(generation);
        // Set only on success: until then the entries shown are still those of the earlier load.
        _listGeneration = generation;
        _retryHeld = false;
        _totalCount = int(result->total);
        _model->setLogs(result->items);
    } else {
        _model->appendLogs(result->items);
    }
    // With 3 pages in all, page 2 keeps the loading row and page 3 removes it; a total of 0 pages
    // removes it as well.
    _hasMore = result->page < result->totalPages;
    _model->setHasMore(_hasMore);
    _updateListArea();
    emit loadEnded();
}

QCoro::Task<> AuditLogScreen::loadMore() {
    // While a first page is loading, a further page would still carry the old list's number and be
    // dropped on arrival, so it is not asked for.
    if (_isLoadingMore || _state.loading() || !_hasMore)
        co_return;
    const PageGuard self(this);
    _isLoadingMore = true;
    // Raised before fetchLogs() reads it: from page 1 this asks for page 2, and a failure puts the
    // 1 back.
    ++_currentPage;
    const quint64 request = _moreLoads.start();
    // fetchLogs() clears the flag itself for an answer that is still current; the lines below
    // cover one that was dropped.
    co_await fetchLogs();
    // A newer page may be on its way by now; that one ends the flag.
    if (self && _moreLoads.isCurrent(request))
        _isLoadingMore = false;
}

// Runs on each layout and scroll step, so it may be called many times for the same row; the two
// flags keep that from turning into many requests.
void AuditLogScreen::_checkTrailingRow() {
    const QModelIndex row = _model->loadingRowIndex();
    if (!row.isValid() || _area->currentWidget() != _list)
        return;
    const QRect rect = _list->visualRect(row);
    // Once the row is out of view the hold after a failure is lifted, so scrolling away and back
    // asks for the page again.
    if (!rect.isValid() || !_list->viewport()->rect().intersects(rect)) {
        _retryHeld = false;
        return;
    }
    // Without the hold, the next layout or scroll step with the row still in view would repeat the
    // failed request.
    if (_retryHeld || _loadMoreScheduled)
        return;
    // After the current frame, as the row's own build would.
    _loadMoreScheduled = true;
    // The flag falls before loadMore() runs, so later checks can schedule again, and loadMore()
    // tests the state anew because it may have changed since. With the screen as context, the
    // callback is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _loadMoreScheduled = false;
        detached(loadMore(), QStringLiteral("加载更多日志失败: "));
    });
}

// An error is not caught here and leaves the names as they were. The filter sheet is given
// whatever names have arrived by the time it opens.
QCoro::Task<> AuditLogScreen::loadOperatorUsernames() {
    const PageGuard self(this);
    const std::shared_ptr<AuditLogRepository> repository = _repository;
    const QStringList names = co_await repository->getOperatorUsernames();
    if (self)
        _operatorUsernames = names;
}

// --- search -----------------------------------------------------------------------------------

void AuditLogScreen::onSearchChanged() { _debounceTimer->start(); }

// Each change restarts the single-shot timer, so with a delay of 500 ms, keys pressed at 0, 200
// and 400 ms lead to one call at 900 ms.
void AuditLogScreen::_onSearchTimer() {
    const QString text = _searchEdit->text();
    // A moved cursor or selection starts the timer too; as the text is the same, it ends here
    // without a load. So does text that was typed and taken back within the wait.
    if (text == _searchQuery)
        return;
    _searchQuery = text;
    _currentPage = 1;
    _updateFilterBar();
    _startFetch();
}

// Clearing a filled field starts the timer through textChanged. When it fires, the field and
// _searchQuery are both empty, so no second load follows the one started here.
void AuditLogScreen::_clearSearch() {
    _searchEdit->clear();
    _searchQuery.clear();
    _currentPage = 1;
    _updateFilterBar();
    _startFetch();
    _searchEdit->clearFocus();
}

// --- filters ----------------------------------------------------------------------------------

bool AuditLogScreen::hasFilters() const {
    return _filters.operationType || _filters.entityType || _filters.startDate || _filters.endDate || _filters.username ||
           _filters.cascadeOnly || !_searchQuery.isEmpty();
}

// Drops the search text along with the filters. As in _clearSearch(), the timer started by
// clearing the field then finds nothing new and loads nothing.
void AuditLogScreen::resetFilters() {
    _filters = AuditLogFilters();
    _searchQuery.clear();
    _searchEdit->clear();
    _currentPage = 1;
    _updateFilterBar();
    _startFetch();
}

QCoro::Task<> AuditLogScreen::showFilterDialog() {
    const PageGuard self(this);
    _dropSearchFocus();
    // Kept so that the same policy can be put back after the wait; until then neither Tab nor a
    // click moves the focus into the field.
    const Qt::FocusPolicy policy = _searchEdit->focusPolicy();
    _searchEdit->setFocusPolicy(Qt::NoFocus);
    QPointer<AuditLogFilterSheet> sheet = new AuditLogFilterSheet(this, _filters, _operatorUsernames, _opener, _clock);
    const QPointer<AuditLogScreen> screen(this);
    // The callbacks hold the screen through a QPointer, which turns null when the screen is
    // destroyed, so a late call does nothing to it. Applying replaces the sheet's filters but
    // leaves _searchQuery in force beside them.
    sheet->onApply = [screen](AuditLogFilters filters) {
        if (!screen)
            return;
        screen->_filters = std::move(filters);
        screen->_currentPage = 1;
        screen->_updateFilterBar();
        screen->_startFetch();
    };
    // Resetting also starts the new load, and only then is the sheet closed; each step is skipped
    // if its object is gone.
    sheet->onReset = [screen, sheet] {
        if (screen)
            screen->resetFilters();
        if (sheet)
            sheet->reject();
    };
    sheet->showOverWindow();
    // The sheet and the screen may each be gone after this wait, so they are checked separately.
    co_await DialogWaiter::finished(sheet);
    if (sheet)
        sheet->deleteLater();
    if (self)
        _searchEdit->setFocusPolicy(policy);
}

void AuditLogScreen::showLogDetail(const AuditLog &log) { LogDetailDialog::open(log, this); }

// --- focus ------------------------------------------------------------------------------------

void AuditLogScreen::_dropSearchFocus() {
    if (_searchEdit && _searchEdit->hasFocus())
        _searchEdit->clearFocus();
}

bool AuditLogScreen::eventFilter(QObject *watched, QEvent *event) {
    // A tap outside the field, or a drag of the list, takes the focus off the search field.
    if (event->type() == QEvent::MouseButtonPress)
        _dropSearchFocus();
    else if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
        _dropSearchFocus();
    // The base class does not consume the event, so a press that takes the focus off the field
    // still reaches the list and can open an entry.
    return QWidget::eventFilter(watched, event);
}
