/*
 * Runs a record list screen: a loading fills a row model, a proxy narrows it, and a delegate's
 * card clicks start the edit, delete and detail flows. A loading takes a number from _state and
 * compares it again after it has waited, so one overtaken by a newer loading changes no rows.
 * Records may come in parts, which are shown as they arrive and counted at the end to tell whether
 * the rows must be built again. Search text, chosen facets and date range meet in _filterRecords.
 * Saves go through _save, which marks the screen busy and reloads after success. start() must be
 * called once the screen is built.
 */
#include "views/records/record_list_screen.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "repositories/stale_edit.h"

#include "app/page_guard.h"
#include "feedback/dialog_waiter.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "notifications/notification_service.h"
#include "services/api_service.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "utils/background_work.h"
#include "utils/detached.h"
#include "utils/when_all.h"
#include "views/records/record_card_delegate.h"
#include "widgets/fields/record_search_field.h"
#include "widgets/lists/card_list_keyboard.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/pull_to_refresh.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroFuture>

#include <algorithm>
#include <utility>

namespace {

// The outer bounds _pickRange hands to the range picker, whatever range is chosen at the time.
const QDate kEarliestDay(2000, 1, 1);
const QDate kLatestDay(2101, 1, 1);

// Follows the order in which _buildUi adds the pages to _area. _updateListArea fetches the spinner
// with widget(spinnerPage), so a page added before it would be shown in its place.
enum Page { spinnerPage, listPage, emptyPage, failedPage };

// The parent owns the button. The object name is how style sheets and findChild reach it.
QToolButton *iconButton(const QIcon &icon, const QString &toolTip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// Builds the widgets but loads nothing; start() does that. Model, proxy and delegate are children
// of the screen and go with it.
RecordListScreen::RecordListScreen(Texts texts, Look look, ListScreenOpener opener, Clock clock, QWidget *parent)
    : QWidget(parent), _texts(std::move(texts)), _look(look), _opener(std::move(opener)), _clock(std::move(clock)),
      _model(new RecordListModel(this)), _proxy(new RecordFilterProxy(this)), _delegate(new RecordCardDelegate(this)) {
    _proxy->setSourceModel(_model);
    // An invalid edit colour means the delegate keeps the one it has.
    if (_look.editIcon.isValid())
        _delegate->setEditColour(_look.editIcon);
    _buildUi();
}

RecordListScreen::~RecordListScreen() = default;

void RecordListScreen::start() {
    _criteria = filterCriteria();
    // One slot per criterion, at the same index; an empty slot means no choice. Wherever _criteria
    // is replaced, _chosen is resized with it.
    _chosen = QList<std::optional<QString>>(_criteria.size());
    // The loading flag is set before the first frame, so that frame shows the spinner.
    _startLoading();
}

bool RecordListScreen::isRecordIdMode() const { return _searchField->isIdMode(); }

// Takes the ids in any order and with repeats: 10, 9, 10 gives the options 9 and 10, sorted as
// numbers and not as text. An empty list gives a criterion without options.
FilterCriterion RecordListScreen::creatorCriterion(QList<qint64> userIds) {
    std::sort(userIds.begin(), userIds.end());
    // std::unique drops only equal neighbours, so the sort has to come first.
    userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
    FilterCriterion c{QStringLiteral("按创建者筛选:"), QStringLiteral("选择创建者"), QStringLiteral("全部创建者"),
                      QStringLiteral("创建者ID: "), false, {}};
    for (qint64 id : userIds)
        c.options.append({QStringLiteral("创建者ID: ") + QString::number(id), QString::number(id), QString::number(id)});
    return c;
}

// --- layout -----------------------------------------------------------------------------------

void RecordListScreen::_buildUi() {
    setObjectName(QStringLiteral("recordListScreen"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageAppBar(_texts.title, this);
    // Made without icon or tool tip, since both depend on the delete mode; _updateDeleteModeButton
    // sets them at the end of _buildUi.
    _deleteModeButton = iconButton({}, {}, QStringLiteral("deleteModeButton"), bar);
    bar->addTrailingWidget(_deleteModeButton);
    connect(_deleteModeButton, &QToolButton::clicked, this, &RecordListScreen::_toggleDeleteMode);
    layout->addWidget(bar);

    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("listHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 12, 16, 10);
    headerRow->setSpacing(8);
    auto *headerIcon = new QLabel(header);
    headerIcon->setPixmap(MaterialIcons::icon(_look.icon, _look.headingIcon, 24).pixmap(24, 24));
    auto *heading = new QLabel(_texts.heading, header);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; color: %1;").arg(_look.heading.name()));
    _count = new QLabel(header);
    _count->setObjectName(QStringLiteral("recordCount"));
    _count->setStyleSheet(QStringLiteral("color: #757575;"));
    headerRow->addWidget(headerIcon);
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    headerRow->addWidget(_count);
    layout->addWidget(header);
    // Lets eventFilter see presses on the header, which would otherwise leave the keyboard focus
    // in the search field.
    header->installEventFilter(this);

    layout->addWidget(makeThinDivider(this));
    _failureBar = new LoadFailureBar(this);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, &RecordListScreen::_startLoading);
    layout->addWidget(_failureBar);

    _area = new QStackedWidget(this);
    _area->setObjectName(QStringLiteral("listArea"));
    _area->addWidget(makeSpinnerPage(_look.accent, _area));

    _list = new QListView(_area);
    _list->setObjectName(QStringLiteral("recordList"));
    _list->setModel(_proxy);
    _list->setItemDelegate(_delegate);
    // Rows can hold different numbers of lines, so the view must not take one card's height for
    // all of them.
    _list->setUniformItemSizes(false);
    // The view lays out 200 items, returns to the event loop and goes on: 10,000 rows take 50 such
    // steps, and the window still answers between them.
    _list->setLayoutMode(QListView::Batched);
    _list->setBatchSize(200);
    setUpCardList(_list);
    makeCardsKeyboardReachable(_list, _delegate);
    _area->addWidget(_list);

    _empty = new QScrollArea(_area);
    _empty->setObjectName(QStringLiteral("emptyState"));
    _empty->setFrameShape(QFrame::NoFrame);
    _empty->setWidgetResizable(true);
    auto *emptyBody = new QWidget(_empty);
    const EmptyStateParts emptyParts = makeEmptyStateBody(emptyBody, MaterialIcons::icon(_look.icon, MaterialColors::grey.shade(400), 72));
    _emptyTitle = emptyParts.title;
    _emptyHint = emptyParts.hint;
    emptyParts.layout->addStretch(1);
    _empty->setWidget(emptyBody);
    _area->addWidget(_empty);
    _failed = new LoadStateView(_area);
    _failed->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failed, &LoadStateView::retryRequested, this, &RecordListScreen::_startLoading);
    _area->addWidget(_failed);
    layout->addWidget(_area, 1);

    _pull = new PullToRefresh(this, _look.accent);
    // Both pages are watched, so that a list with nothing to show can be pulled to refresh as
    // well.
    _pull->watch(_list);
    _pull->watch(_empty);
    connect(_pull, &PullToRefresh::refreshRequested, this, [this] {
        detached(_fetchData(true), _texts.noun + QStringLiteral("刷新失败: "));
    });

    layout->addWidget(_buildBottomBar());
    layout->addWidget(new FooterWidget(this));

    connect(_delegate, &CardButtonsDelegate::buttonClicked, this, [this](const QModelIndex &index, const QString &name) {
        // The id is read at once and the flows work with it alone. They suspend, and a loading
        // that replaces the rows meanwhile would leave the index pointing at nothing or at another
        // record.
        const qint64 id = index.data(RecordListModel::IdRole).toLongLong();
        _dropSearchFocus();
        // One save at a time: the header says that one is on its way.
        if (_saving || !_isLoaded(id))
            return;
        // These names have to match the ones the delegate gives its buttons; any other name is
        // ignored.
        if (name == QLatin1String("edit"))
            detached(_runFlow(Flow::edit, [this, id] { return editRecord(id); }), QStringLiteral("编辑失败: "));
        else if (name == QLatin1String("delete"))
            detached(_deleteFlow(id), QStringLiteral("删除失败: "));
    });
    // Not held back by _saving: a record's details can be opened while a save is on its way.
    connect(_delegate, &CardButtonsDelegate::cardClicked, this, [this](const QModelIndex &index) {
        _dropSearchFocus();
        const qint64 id = index.data(RecordListModel::IdRole).toLongLong();
        if (_isLoaded(id))
            _showRecordDetail(id);
    });
    // Scrolling by wheel, keys or bar sends no press through the event filter, so the scroll bar's
    // value is followed too.
    connect(_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecordListScreen::_dropSearchFocus);
    // A scroll area gets its mouse events on the viewport, so the filter goes there and not on the
    // view itself. The casts give the braced list one element type.
    for (QObject *background : {static_cast<QObject *>(this), static_cast<QObject *>(_list->viewport()),
                                static_cast<QObject *>(_empty->viewport()), static_cast<QObject *>(emptyBody)})
        background->installEventFilter(this);

    // Last, because both calls write to widgets made above: the first fills the blank delete mode
    // button, the second sets the count and picks the first page.
    _updateDeleteModeButton();
    _updateListArea();
}

// Besides returning the bar for the caller to place, this creates _chipRow, _chipLayout,
// _searchField and _addButton, which the search and saving code use without building them.
QWidget *RecordListScreen::_buildBottomBar() {
    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("bottomBar"));
    bottom->setStyleSheet(QStringLiteral("#bottomBar { background: white; }"));
    ComponentStyles::setShadow(bottom, 12, QPointF(0, -2), 30);
    auto *column = new QVBoxLayout(bottom);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(8);

    _chipRow = new QFrame(bottom);
    _chipRow->setObjectName(QStringLiteral("chipRow"));
    const QColor light = _look.accent.lighter(185);
    // QLabel#chip matches the object name that _updateActiveFilters gives each label; the two have
    // to be changed together.
    _chipRow->setStyleSheet(QStringLiteral("#chipRow { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                           "QLabel#chip { background: %3; border-radius: 10px; padding: 2px 8px;"
                                           " font-size: 12px; color: #212121; }")
                                .arg(light.name(), _look.accent.lighter(160).name(), _look.accent.lighter(150).name()));
    auto *chipRowLayout = new QHBoxLayout(_chipRow);
    chipRowLayout->setContentsMargins(8, 4, 4, 4);
    chipRowLayout->setSpacing(6);
    auto *filterIcon = new QLabel(_chipRow);
    filterIcon->setPixmap(MaterialIcons::icon("filter_list", _look.accent, 18).pixmap(18, 18));
    auto *chipScroll = new QScrollArea(_chipRow);
    chipScroll->setObjectName(QStringLiteral("chipScroll"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    // With both scroll bars off and a fixed height, the row stays one chip high however many
    // filters are in force.
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(26);
    chipScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *chipHolder = new QWidget(chipScroll);
    _chipLayout = new QHBoxLayout(chipHolder);
    _chipLayout->setContentsMargins(0, 0, 0, 0);
    _chipLayout->setSpacing(6);
    // This stretch keeps the chips to the left. _updateActiveFilters counts on it being the last
    // item and the only one that is not a chip.
    _chipLayout->addStretch(1);
    chipScroll->setWidget(chipHolder);
    auto *clearChips = iconButton(MaterialIcons::icon("clear", _look.accent, 18), QStringLiteral("清除筛选"),
                                  QStringLiteral("clearFiltersButton"), _chipRow);
    clearChips->setIconSize(QSize(18, 18));
    connect(clearChips, &QToolButton::clicked, this, &RecordListScreen::_resetFilters);
    chipRowLayout->addWidget(filterIcon);
    chipRowLayout->addWidget(chipScroll, 1);
    chipRowLayout->addWidget(clearChips);
    // Hidden here because _updateActiveFilters returns early while the chips are unchanged: a
    // first pass without filters compares empty with empty and never reaches its setVisible.
    _chipRow->hide();
    column->addWidget(_chipRow);

    auto *searchRow = new QHBoxLayout();
    searchRow->setSpacing(8);
    _searchField = new RecordSearchField(_texts.searchHint, _look.accent, bottom);
    connect(_searchField, &RecordSearchField::textChanged, this, &RecordListScreen::_filterRecords);
    // The button only reports the click; _toggleRecordIdMode switches the field and filters anew.
    connect(_searchField, &RecordSearchField::idModeButtonClicked, this, &RecordListScreen::_toggleRecordIdMode);
    auto *advanced = iconButton(MaterialIcons::icon("tune", MaterialColors::grey.shade(700), 24), QStringLiteral("高级搜索"),
                                QStringLiteral("advancedSearchButton"), bottom);
    connect(advanced, &QToolButton::clicked, this,
            [this] { detached(_showAdvancedSearchDialog(), QStringLiteral("高级搜索失败: ")); });
    // Kept in a member so that _setSaving can disable it during a save.
    auto *add = _addButton = new QToolButton(bottom);
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(_texts.addToolTip);
    add->setText(QStringLiteral("+"));
    add->setCursor(Qt::PointingHandCursor);
    // The style sheet's radius of 22 is half of this 44, which makes the button a circle.
    add->setFixedSize(44, 44);
    // Its edge, in the fill's colour, darkens with the keyboard's focus.
    add->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border: 2px solid %1; border-radius: 22px;"
                                      " font-size: 26px; font-weight: 500; padding-bottom: 3px; }"
                                      "QToolButton:hover { background: %2; border-color: %2; }"
                                      "QToolButton:focus { border-color: %3; }"
                                      "QToolButton:disabled { background: #BDBDBD; border-color: #BDBDBD; }")
                           .arg(_look.accent.name(), _look.accent.darker(112).name(), _look.accent.darker(170).name()));
    // The answer of addRecord() is dropped by _runFlow; a successful save made through flowSave
    // starts the reload itself.
    connect(add, &QToolButton::clicked, this, [this] {
        _dropSearchFocus();
        detached(_runFlow(Flow::add, [this] { return addRecord(); }), QStringLiteral("添加失败: "));
    });
    searchRow->addWidget(_searchField, 1);
    searchRow->addWidget(advanced);
    searchRow->addWidget(add);
    column->addLayout(searchRow);
    return bottom;
}

// --- the loading ------------------------------------------------------------------------------

namespace {
// The ready answer for a part reported after the screen has closed. It is the same false that
// _showPart gives for an overtaken loading.
QCoro::Task<bool> notGoingOn() { co_return false; }

// What a loading's lists give once built off the UI thread: their rows when asked for, and the
// criteria when the lists gather them themselves (over every record of a long list).
struct BuiltLists {
    // Empty means the rows shown stay as they are. A list that is present but has no rows is
    // different: it clears the model.
    std::optional<QList<RecordRow>> rows;
    // Empty means the caller asks filterCriteria() instead, on its own thread.
    std::optional<QList<FilterCriterion>> criteria;
};
using RowsWork = std::function<QList<RecordRow>()>;
using CriteriaWork = std::function<QList<FilterCriterion>()>;

using ListsWork = std::pair<RowsWork, CriteriaWork>;

// Runs on whatever thread calls it. A null function is skipped and leaves its optional empty,
// which is how callers ask for criteria without rows.
BuiltLists buildNow(const ListsWork &work) {
    BuiltLists built;
    if (work.first)
        built.rows = work.first();
    if (work.second)
        built.criteria = work.second();
    return built;
}

// Both functions travel in one pair, because runInBackground passes a single value to the function
// it runs.
QCoro::Task<BuiltLists> buildOffThread(RowsWork rows, CriteriaWork criteria) {
    return runInBackground(ListsWork(std::move(rows), std::move(criteria)), &buildNow);
}

// Lists of up to this many records are built at once at the end of a loading: for them a trip
// through the thread pool would only hold the loading's end up by a turn of the event loop.
constexpr qsizetype kBuiltAtOnce = 2000;

// 2000 records are built here without suspending, 2001 go to the pool. Callers therefore have to
// check again after the await that the screen lives and the loading is current. The functions are
// taken by value, since references could dangle while the coroutine waits.
QCoro::Task<BuiltLists> buildLists(RowsWork rows, CriteriaWork criteria, qsizetype records) {
    if (records <= kBuiltAtOnce)
        co_return buildNow(ListsWork(std::move(rows), std::move(criteria)));
    co_return co_await buildOffThread(std::move(rows), std::move(criteria));
}
} // namespace

// The loading for the first start, both retry buttons and the reload after a save. Unlike a pull
// it does not turn the refresh indicator on.
void RecordListScreen::_startLoading() { detached(_fetchData(false), _texts.noun + QStringLiteral("加载失败: ")); }

// The state is told first, because _updateListArea draws from it. If the state refuses the failure
// for this loading, neither the area nor a snack bar mentions it.
void RecordListScreen::_failLoading(quint64 load, const QString &text) {
    // The rows shown stay: an earlier loading's, or the parts that came in.
    if (!_state.fail(load, text))
        return;
    _updateListArea();
    showErrorSnackBar(this, text);
}

// std::exchange empties the member in the same step as it hands the rows over, so no held row can
// be inserted twice.
void RecordListScreen::_releaseHeldRows() {
    _heldRows = 0;
    _model->appendRows(std::exchange(_heldParts, {}));
}

// Needs the number from _state.start(), because the area is redrawn here from the new state. The
// returned function binds that number, so a part arriving late is still recognised as belonging to
// an overtaken loading.
RecordListScreen::PartReport RecordListScreen::_beginLoading(quint64 load, bool isRefresh) {
    // Rows an overtaken loading held back are not this one's.
    _heldParts.clear();
    _heldRows = 0;
    if (isRefresh)
        _pull->setRefreshing(true);
    _updateListArea();
    // Called from the loading's own coroutine, which outlives a closed screen.
    const PageGuard self(this);
    return [this, self, load](LoadedPart part) { return self ? _showPart(load, std::move(part)) : notGoingOn(); };
}

QCoro::Task<> RecordListScreen::_fetchData(bool isRefresh) {
    // Screens whose lists load one by one take the other path; the rest of this method fetches
    // them as one unit that succeeds or fails whole. On each way out with the screen still alive,
    // loadingEnded is emitted.
    if (_separateLoads) {
        co_await _fetchSeparately(isRefresh);
        co_return;
    }
    const PageGuard self(this);
    const quint64 load = _state.start(isRefresh, _model->rowCount() == 0);
    const PartReport report = _beginLoading(load, isRefresh);
    // The highlight load runs beside the lists and is awaited after them.
    QCoro::Task<std::optional<HighlightInfo>> highlight = _loadHighlightedIds();
    LoadedLists lists;
    // The failure is carried out of the handlers and dealt with later: C++ allows no co_await
    // inside a catch block, and the highlight task has to be awaited in either case.
    std::optional<QString> failure;
    try {
        lists = co_await fetchLists(report);
    } catch (const ApiError &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    const std::optional<HighlightInfo> info = co_await std::move(highlight);
    if (!self)
        co_return;
    // Done before the test for an overtaken loading, so that a refresh which a newer loading has
    // replaced can still end its indicator.
    if (isRefresh && _state.endRefresh())
        _pull->setRefreshing(false);
    // Overtaken by a later loading: dropped whole, its highlight included.
    if (!_state.isCurrent(load)) {
        emit loadingEnded();
        co_return;
    }
    // Whether it ended whole or failed, every row its parts brought is shown.
    _releaseHeldRows();
    // Without an answer the earlier highlights stay.
    if (info)
        _model->setHighlight(*info);
    if (failure) {
        _failLoading(load, QStringLiteral("获取数据失败: ") + *failure);
        emit loadingEnded();
        co_return;
    }
    // The rows are kept only if three counts agree. Parts of 1000, 1000 and 500 rows with 2500
    // records listed and 2500 rows in the model need no rebuilding; if the list names 2501, all
    // rows are built anew. The held rows must have been released before this, or the model's count
    // would fall short.
    const bool shownByParts = _state.showsParts(load) && _state.partsShown() == lists.rowCount &&
                              _model->rowCount() == _state.partsShown();
    // The null function leaves built.rows empty, so the setRows below is skipped.
    BuiltLists built =
        co_await buildLists(shownByParts ? nullptr : lists.buildRows, lists.buildCriteria, lists.rowCount);
    if (!self)
        co_return;
    // Building may have suspended, so a newer loading can have started since the last test.
    if (!_state.isCurrent(load)) {
        emit loadingEnded();
        co_return;
    }
    if (built.rows)
        _model->setRows(std::move(*built.rows));
    _state.finish(load);
    lists.install();
    // filterCriteria() is asked only after install(), so that whatever it reads from the installed
    // lists belongs to this loading.
    _criteria = built.criteria ? std::move(*built.criteria) : filterCriteria();
    // Choices survive a reload by position: new slots start empty, and slots beyond the new length
    // are dropped.
    _chosen.resize(_criteria.size());
    // Also redraws the list area, which is why finish() must come before it.
    _filterRecords();
    emit loadingEnded();
}

QCoro::Task<bool> RecordListScreen::_showPart(quint64 load, LoadedPart part) {
    const PageGuard self(this);
    // The answer tells the fetch whether to go on: false once the loading is overtaken or the
    // screen closed. It is true for a part that is not to be shown; that part is dropped unbuilt
    // and its rows come at the loading's end.
    if (!_state.isCurrent(load))
        co_return false;
    if (!_state.showsParts(load))
        co_return true;
    BuiltLists built = co_await buildOffThread(part.buildNewRows, nullptr);
    if (!self || !_state.isCurrent(load))
        co_return false;
    // Taken without a test, so a reported part has to bring a buildNewRows function.
    QList<RecordRow> rows = std::move(*built.rows);
    // The first part replaces what an overtaken loading's parts showed.
    const qsizetype count = rows.size();
    if (_state.partsShown() == 0) {
        _model->setRows(std::move(rows));
    } else {
        // Every insertion makes the list lay out all its rows anew, from the first, a few
        // hundred per turn of the event loop: a list of a million rows taking its pages one by
        // one would do that a thousand times and keep the window's thread busy throughout. So
        // the later parts go in once they hold as many rows as the list shows, doubling it: a
        // few insertions in all, while the progress line still moves with every page.
        _heldParts.append(std::move(rows));
        _heldRows += count;
        // With pages of 100 rows, the list changes at pages 1, 2, 4 and 8, to 100, 200, 400 and
        // 800 rows. What is still held at the end is let in by the loading itself.
        if (_heldRows >= _model->rowCount())
            _releaseHeldRows();
    }
    // The count includes rows that are only held, so until they are released partsShown() can be
    // ahead of the model's row count.
    _state.partShown(load, count, part.loaded, part.total);
    _updateListArea();
    co_return true;
}

QCoro::Task<bool> RecordListScreen::_showStored(bool withRows) {
    const PageGuard self(this);
    // Counted apart from the loadings: of several calls, the last one started wins, and the others
    // answer false and change nothing.
    const quint64 show = _shows.start();
    // Kept until the work is done: the rows' icons end on the UI thread.
    const LoadedLists stored = storedLists();
    BuiltLists built =
        co_await buildLists(withRows ? stored.buildRows : nullptr, stored.buildCriteria, stored.rowCount);
    if (!self || !_shows.isCurrent(show))
        co_return false;
    if (built.rows)
        _model->setRows(std::move(*built.rows));
    // Criteria and filter are renewed even when the rows are left alone, since the stored lists
    // may offer other choices now.
    _criteria = built.criteria ? std::move(*built.criteria) : filterCriteria();
    _chosen.resize(_criteria.size());
    _filterRecords();
    co_return true;
}

QCoro::Task<> RecordListScreen::_fetchSeparately(bool isRefresh) {
    // Here a failure comes back as a value instead of an exception, and what is stored is shown
    // before it is reported. One list that fails thus does not keep the others off the screen.
    const PageGuard self(this);
    const quint64 load = _state.start(isRefresh, _model->rowCount() == 0);
    const PartReport report = _beginLoading(load, isRefresh);
    const quint64 highlightLoad = _highlightLoads.start();
    QCoro::Task<std::optional<HighlightInfo>> highlight = _loadHighlightedIds();
    QCoro::Task<std::optional<ApiError>> lists = fetchSeparately(report);
    // Both tasks were created above and run side by side; this waits until the slower one is done.
    auto [failure, info] = co_await whenAll(std::move(lists), std::move(highlight));
    if (!self)
        co_return;
    if (isRefresh && _state.endRefresh())
        _pull->setRefreshing(false);
    // The highlights of a newer loading stand; the flag is the newest loading's to clear.
    if (info && _highlightLoads.isCurrent(highlightLoad))
        _model->setHighlight(*info);
    // Overtaken: the newer loading shows its own parts and lists, and speaks for the screen.
    if (!_state.isCurrent(load)) {
        emit loadingEnded();
        co_return;
    }
    _releaseHeldRows();
    // The rows its parts showed stand when they hold every stored record, and stay when the
    // records failed after some parts.
    const qsizetype fromParts = _state.showsParts(load) ? _state.partsShown() : 0;
    const bool partsShown = fromParts > 0;
    // If the parts brought 300 rows and 300 records are stored, only the criteria are renewed.
    // With 320 stored the rows are rebuilt, unless the loading failed: then the 300 stay.
    const bool allShown = partsShown && fromParts == storedLists().rowCount && _model->rowCount() == fromParts;
    // The answer is not needed, because the screen and the loading's number are tested right
    // below.
    co_await _showStored(!allShown && !(partsShown && failure));
    if (!self)
        co_return;
    if (!_state.isCurrent(load)) {
        emit loadingEnded();
        co_return;
    }
    if (failure) {
        _failLoading(load, QStringLiteral("获取数据失败: ") + failure->toString());
    } else {
        _state.finish(load);
        // _showStored drew the area while the loading still counted as running, so it has to be
        // drawn again after finish().
        _updateListArea();
    }
    emit loadingEnded();
}

QCoro::Task<std::optional<HighlightInfo>> RecordListScreen::_loadHighlightedIds() {
    // Copied before the first wait. From here on the coroutine touches no member, so it can run to
    // its end even if the screen is closed meanwhile.
    const QString entityType = _texts.entityType;
    try {
        ApiService &api = ApiService::instance();
        const bool local = co_await api.isLocalWorkspace();
        // A local workspace, no chosen workspace and a failed request all give an empty answer,
        // which callers take as leaving the present highlights alone. A failure is only logged and
        // does not fail the loading.
        if (local)
            co_return std::nullopt;
        const std::optional<qint64> workspaceId = api.getWorkspaceId();
        if (!workspaceId)
            co_return std::nullopt;
        NotificationService notifications;
        HighlightInfo info = co_await notifications.getHighlightedEntityIds(*workspaceId, entityType);
        co_return info;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载高亮信息失败: ") + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

// --- the search -------------------------------------------------------------------------------

void RecordListScreen::_filterRecords() {
    // Gathers every filter into one criteria object, hands it to the proxy if it differs, then
    // brings chips, count and page up to date. It runs on each change of the search text, so
    // repeated calls have to be cheap.
    const QString text = _searchField->text().trimmed();
    const bool idMode = _searchField->isIdMode();
    RecordSearchCriteria criteria;
    if (!idMode)
        criteria.tokens = searchTokens(text);
    // In id mode the field's text is the id and gives no search tokens. Outside it the last id
    // text stays in force until _toggleRecordIdMode or _resetFilters clears it.
    _recordIdText = idMode ? text : _recordIdText.trimmed();
    criteria.recordIdText = _recordIdText;
    for (int i = 0; i < _criteria.size(); ++i) {
        // value(i) gives an empty optional past the end, so a missing slot counts as no choice.
        // Each criterion appends exactly one facet, which keeps the positions those of _criteria.
        const std::optional<QString> &key = _chosen.value(i);
        if (!key) {
            criteria.facets.append(std::nullopt);
            continue;
        }
        const FilterCriterion &criterion = _criteria.at(i);
        // Such a key is what the user sees and not what is compared. With the options A (value 4),
        // B (7) and A (9), choosing A filters by 4.
        if (!criterion.resolveThroughOptions) {
            criteria.facets.append(*key);
            continue;
        }
        // The first item of that name stands for it; none stands for a value no record has.
        QString value = QStringLiteral("\x01none");
        for (const FilterCriterion::Option &option : criterion.options)
            if (option.key == *key) {
                value = option.value;
                break;
            }
        criteria.facets.append(value);
    }
    criteria.range = _range;
    // Read by _updateListArea to choose between the texts for no match and for no records. It must
    // be set before the criteria are moved away.
    _filtered = criteria.inForce();
    // The same search again (a loading ending, its parts already filtered as they came in)
    // leaves the shown rows as they are: filtering 100,000 rows anew stalls the window. So does
    // a search that narrows nothing over one that narrowed nothing either (the first loading's
    // end, with the criteria of its lists now known): both show every row.
    const RecordSearchCriteria &shown = _proxy->filter().criteria();
    if (criteria != shown && (criteria.inForce() || shown.inForce()))
        _proxy->setFilter(RecordFilter(std::move(criteria)));
    _updateActiveFilters();
    _updateListArea();
}

void RecordListScreen::_updateActiveFilters() {
    // The order is facets, record id, date range. Words typed as a plain search get no chip, since
    // the field shows them already.
    QStringList chips;
    for (int i = 0; i < _criteria.size(); ++i)
        if (const std::optional<QString> &key = _chosen.value(i))
            chips << _criteria.at(i).chipPrefix + *key;
    if (!_recordIdText.trimmed().isEmpty())
        chips << QStringLiteral("记录ID: ") + _recordIdText.trimmed();
    if (const QString range = rangeText(_range); !range.isEmpty())
        chips << QStringLiteral("日期: ") + range;
    // Typing leads here with each change, mostly with the same chips; returning early avoids
    // rebuilding the labels.
    if (chips == _chips)
        return;
    _chips = chips;
    // Stops at one item, the trailing stretch.
    while (_chipLayout->count() > 1) {
        QLayoutItem *item = _chipLayout->takeAt(0);
        // takeAt only removes the item from the layout. The label is still a child of the holder
        // and has to be deleted separately.
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _chips.size(); ++i) {
        auto *chip = new QLabel(_chipLayout->parentWidget());
        chip->setObjectName(QStringLiteral("chip"));
        // The id chip holds text the user typed, which QLabel could otherwise take for rich text.
        chip->setTextFormat(Qt::PlainText);
        chip->setText(_chips.at(i));
        _chipLayout->insertWidget(i, chip);
    }
    _chipRow->setVisible(!_chips.isEmpty());
}

void RecordListScreen::_updateListArea() {
    // Shown counts the rows that pass the search, loaded counts all: with 500 loaded and 12
    // matching, the state gets 500 and the text for 12. A running save takes the place of either.
    const int shown = _proxy->rowCount();
    const qsizetype loaded = _model->rowCount();
    _count->setText(_saving ? QStringLiteral("正在保存...")
                            : _state.countText(loaded, QStringLiteral("共 %1 条记录").arg(shown)));
    const ListAreaPages pages{_failureBar, _area, _area->widget(spinnerPage), _list, _failed};
    // A callback, so the texts and the height are set only when the empty page is asked for.
    showListArea(pages, _state, loaded, shown, [this]() -> QWidget * {
        _emptyTitle->setText(_filtered ? QStringLiteral("没有匹配的") + _texts.noun : QStringLiteral("暂无") + _texts.noun);
        _emptyHint->setText(_filtered ? QStringLiteral("请尝试其他搜索条件") : _texts.emptyHintLead + _texts.noun);
        // 70 % of the window's height, so that it scrolls and can be pulled.
        _empty->widget()->setMinimumHeight(int(window()->height() * 0.7));
        return _empty;
    });
}

void RecordListScreen::_resetFilters() {
    // The slots are emptied in place; clearing the list would break its match with _criteria.
    for (std::optional<QString> &key : _chosen)
        key.reset();
    _range.reset();
    _recordIdText.clear();
    _searchField->setIdMode(false);
    _filtered = false;
    _proxy->setFilter(RecordFilter());
    _updateActiveFilters();
    _updateListArea();
}

void RecordListScreen::_toggleRecordIdMode() {
    // Cleared first, because _filterRecords keeps the id text outside id mode, and the id filter
    // would go on after the mode is left.
    _recordIdText.clear();
    _searchField->setIdMode(!_searchField->isIdMode());
    _filterRecords();
}

void RecordListScreen::_toggleDeleteMode() {
    _deleteMode = !_deleteMode;
    _delegate->setDeleteMode(_deleteMode);
    _updateDeleteModeButton();
    // The cards change their buttons, not their height.
    _list->viewport()->update();
}

void RecordListScreen::_updateDeleteModeButton() {
    _deleteModeButton->setIcon(_deleteMode ? appBarIcon("clear", 24) : appBarIcon("delete_outline", 24));
    _deleteModeButton->setToolTip(_deleteMode ? _texts.deleteModeOnTip : _texts.deleteModeOffTip);
}

// --- the advanced filter sheet ----------------------------------------------------------------

QCoro::Task<> RecordListScreen::_showAdvancedSearchDialog() {
    const PageGuard self(this);
    _dropSearchFocus();
    // The sheet writes each choice into _chosen at once, but the list is narrowed only when it
    // ends with apply. A reset ending clears everything, and any other ending leaves the shown
    // rows alone.
    QPointer<RecordFilterSheet> sheet = new RecordFilterSheet(this, _criteria, _chosen, _range, _look.accent);
    // The sheet may outlive the screen by a moment.
    const QPointer<RecordListScreen> screen(this);
    sheet->onChoice = [screen](int criterion, std::optional<QString> key) {
        // A loading that ends while the sheet is open can leave fewer criteria than the sheet was
        // built with, hence the test of the index.
        if (screen && criterion < screen->_chosen.size())
            screen->_chosen[criterion] = std::move(key);
    };
    // The sheet holds this function, so it captures only a QPointer to the sheet, which owns
    // nothing and turns null when the sheet goes.
    sheet->onDateBox = [screen, sheet] {
        if (screen)
            detached(screen->_pickRange(sheet), QStringLiteral("选择日期范围失败: "));
    };
    sheet->showOverWindow();
    co_await DialogWaiter::finished(sheet);
    const RecordFilterSheet::Ending ending = sheet ? sheet->ending() : RecordFilterSheet::Ending::other;
    // deleteLater, because this coroutine may have been resumed from inside one of the sheet's own
    // signals. It comes before the test of the screen, so the sheet is let go even when the screen
    // has closed.
    if (sheet)
        sheet->deleteLater();
    if (!self)
        co_return;
    if (ending == RecordFilterSheet::Ending::reset)
        _resetFilters();
    else if (ending == RecordFilterSheet::Ending::apply)
        _filterRecords();
}

QCoro::Task<> RecordListScreen::_pickRange(QPointer<RecordFilterSheet> sheet) {
    const PageGuard self(this);
    DateRangeRequest request{kEarliestDay, kLatestDay, _range, _look.accent, _clock};
    // Over the screen's window (the sheet stays open beneath it).
    const std::optional<DayRange> picked = co_await _opener.pickRange(this, request);
    // A picker closed without a choice keeps the range there was.
    if (!self || !picked)
        co_return;
    // Stored on the screen, so it outlasts the sheet; the rows follow at the next _filterRecords.
    _range = picked;
    if (sheet)
        sheet->setRange(_range);
}

// --- the flows --------------------------------------------------------------------------------

QCoro::Task<> RecordListScreen::_runFlow(Flow flow, std::function<QCoro::Task<bool>()> body) {
    // The add and edit dialogs save through flowSave; what is left here is a failure to open.
    ScreenActionOptions options;
    options.failureText = (flow == Flow::add ? QStringLiteral("添加") : QStringLiteral("更新")) + _texts.noun +
                          QStringLiteral("失败");
    options.display = FailureDisplay::errorDialog;
    options.showApiError = [this](const ApiError &e) { _opener.showError(this, e.message); };
    // Drops the bool that body answers, since runScreenAction expects a task without a value. A
    // coroutine lambda reads its captures from the lambda object, so action must live until the
    // await is over, as this local does.
    const std::function<QCoro::Task<>()> action = [body]() -> QCoro::Task<> { co_await body(); };
    co_await runScreenAction(this, options, action);
}

RecordSave RecordListScreen::flowSave(Flow flow, std::function<QCoro::Task<>(Json result)> write,
                                      std::function<bool(const ApiError &)> saidByForm) {
    // The returned function is called when the dialog saves, perhaps after the screen is gone, so
    // it holds a guarded pointer and not this.
    const QPointer<RecordListScreen> screen(this);
    return [screen, flow, write, saidByForm](Json result) -> QCoro::Task<bool> {
        // A screen closed under its dialog: the dialog closes without saving.
        if (!screen)
            co_return true;
        // Binding the result gives _save a write without arguments, the same shape a deletion has.
        co_return co_await screen->_save(flow, [write, result]() { return write(result); }, saidByForm);
    };
}

QCoro::Task<bool> RecordListScreen::_save(Flow flow, std::function<QCoro::Task<>()> write,
                                          std::function<bool(const ApiError &)> saidByForm) {
    // The verb goes into both messages: verb, noun and 失败 for a failure, noun, verb and 成功 for
    // success.
    const QString verb = flow == Flow::add ? QStringLiteral("添加") : flow == Flow::edit ? QStringLiteral("更新")
                                                                                         : QStringLiteral("删除");
    ScreenActionOptions options;
    options.failureText = verb + _texts.noun + QStringLiteral("失败");
    options.display = FailureDisplay::errorDialog;
    options.setBusy = [this](bool busy) { _setSaving(busy); };
    options.showApiError = [this, flow](const ApiError &e) {
        // On screens that load as one unit, a 409 for an edit or deletion that is not a stale edit
        // is taken as changed stock: the list reloads and a fixed text replaces the server's. An
        // add shows the server's message.
        if (!_separateLoads && flow != Flow::add && e.statusCode == 409 && !StaleEdit::isStale(e)) {
            _startLoading();
            _opener.showError(this, QStringLiteral("产品库存已被其他操作修改，请刷新后重试"));
            return;
        }
        _opener.showError(this, e.message);
    };
    // Both reloads return their task, so the code running the save can wait for the fresh list.
    options.reloadAfterUnknownOutcome = [this] { return _fetchData(false); };
    options.reloadAfterStaleWrite = [this] { return _fetchData(false); };
    options.staleRefusalSaidByForm = std::move(saidByForm);
    const QString prefix = options.failureText + QStringLiteral(": ");
    const QString success = _texts.noun + verb + QStringLiteral("成功");
    const std::function<QCoro::Task<>()> action = [this, write, prefix, success]() -> QCoro::Task<> {
        const PageGuard self(this);
        try {
            co_await write();
        } catch (const ApiError &) {
            // Passed on unchanged so that showApiError still sees the status code; the errors
            // wrapped below carry only text.
            throw;
        } catch (const std::exception &e) {
            // A failure that is no ApiError shows the flow's failure text and its own words.
            throw ApiError(prefix + QString::fromUtf8(e.what()));
        }
        // The write has succeeded by now; a closed screen just has nothing left to reload or to
        // tell.
        if (!self)
            co_return;
        _startLoading();
        showSuccessSnackBar(this, success);
    };
    co_return co_await runDialogSave(this, options, action);
}

// While the flag is set, the card buttons for edit and delete do nothing, the add button is
// disabled and the header shows the saving text, which is why the area is redrawn.
void RecordListScreen::_setSaving(bool saving) {
    _saving = saving;
    _addButton->setEnabled(!saving);
    _updateListArea();
}

// More than a query: if the record cannot be found while a loading runs or its parts are shown,
// the user is told to wait. Otherwise it answers false silently.
bool RecordListScreen::_isLoaded(qint64 id) {
    if (detailRequest(id))
        return true;
    // A row of a loading's parts, before the loading is complete: the records it stands for
    // are read once the loading has ended.
    if (_state.loading() || _state.showingParts())
        showPlainSnackBar(this, QStringLiteral("列表仍在加载，请稍后再试"));
    return false;
}

QCoro::Task<> RecordListScreen::_deleteFlow(qint64 id) {
    const PageGuard self(this);
    // Text and action are both fetched before the question is asked, because a loading may replace
    // the records while the dialog is open. If either is missing, nothing is asked.
    const std::optional<QString> text = deleteConfirmation(id);
    const std::function<QCoro::Task<>()> remove = deleteRecord(id);
    if (!text || !remove)
        co_return;
    const bool yes = co_await _opener.confirm(this, QStringLiteral("确认删除"), *text);
    if (!self || !yes)
        co_return;
    co_await _save(Flow::remove, remove);
}

void RecordListScreen::_showRecordDetail(qint64 id) {
    // Does nothing if the record is no longer there.
    if (const std::optional<RecordDetailRequest> request = detailRequest(id))
        _opener.showDetail(this, *request);
}

// --- focus ------------------------------------------------------------------------------------

void RecordListScreen::_dropSearchFocus() {
    // The null test covers calls made before _buildBottomBar has created the field.
    if (_searchField && _searchField->edit()->hasFocus())
        _searchField->edit()->clearFocus();
}

bool RecordListScreen::eventFilter(QObject *watched, QEvent *event) {
    // A tap on a part that handles no taps, or a drag of the list, takes the focus off the
    // search field.
    if (event->type() == QEvent::MouseButtonPress)
        _dropSearchFocus();
    else if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton)
        _dropSearchFocus();
    // The filter only watches: the base class lets the event through, so clicks and drags still
    // reach the list.
    return QWidget::eventFilter(watched, event);
}
