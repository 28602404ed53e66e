/*
 * Builds the common screen of the master-data lists and runs what they share: searching, sorting,
 * the letter index, loading, adding and deleting. A change of the search text, sort or creator
 * filter ends in the subclass's `_filterRows`, which hands its result to `showRows`, and that
 * refreshes the visible area through `updateBody`. Each load carries a number from `startLoad`,
 * and its callbacks compare it with `_state`, so an overtaken load cannot change what a newer one
 * shows. Writes go through `runWrite`, which marks the page as saving and starts a reload on
 * success. The coroutines take a PageGuard before they first wait and test it afterwards, since
 * the page can be destroyed meanwhile.
 */
#include "views/parties/entity_list_page.h"
#include "widgets/page_frame/app_bar_icon_button.h"

#include "app/page_guard.h"
#include "feedback/snack_bar_extension.h"
#include "notifications/notification_service.h"
#include "repositories/stale_edit.h"
#include "services/api_service.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "utils/detached.h"
#include "utils/failure.h"
#include "views/parties/entity_filter_panel.h"
#include "views/parties/positioned_list_view.h"
#include "widgets/busy_spinner.h"
#include "widgets/fields/focus_keeper.h"
#include "widgets/lists/card_buttons_delegate.h"
#include "widgets/lists/card_list_keyboard.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/pull_to_refresh.h"
#include "widgets/page_frame/footer_widget.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An empty icon or tip is allowed: the delete-mode and filter buttons get their icons at the end
// of the constructor, from the methods that also change them later.
QToolButton *iconButton(QWidget *parent, const char *name, const QIcon &icon, const QString &tip) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    ComponentStyles::setRole(button, "iconButton");
    return button;
}

} // namespace

// The order matters: the header, body and bottom bar create the widgets that the connections and
// the two closing calls use. The rows themselves are not loaded here.
EntityListPage::EntityListPage(Look look, const MaterialSwatch &colour, QAbstractItemModel *model,
                               CardButtonsDelegate *delegate, QWidget *parent)
    : QWidget(parent), _colour(colour), _look(std::move(look)) {
    // A Qt view does not own its model or delegate, so both are made children of the page and go
    // with it.
    model->setParent(this);
    delegate->setParent(this);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    auto *appBar = new PageAppBar(_look.title, this);
    auto *actions = new QWidget(appBar);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(2);
    _sortButton = iconButton(actions, "sortButton", appBarIcon("sort"), QStringLiteral("排序方式"));
    _buildSortMenu();
    _deleteModeButton = iconButton(actions, "deleteModeButton", {}, {});
    actionRow->addWidget(_sortButton);
    actionRow->addWidget(_deleteModeButton);
    appBar->addTrailingWidget(actions);
    _layout->addWidget(appBar);
    _layout->addWidget(_buildHeader());
    // The stretch of 1 gives all spare height to the list area; the bars around it keep their own
    // height.
    _layout->addWidget(_buildBody(model, delegate), 1);
    _layout->addWidget(_buildBottomBar());
    _layout->addWidget(new FooterWidget(this));

    connect(_deleteModeButton, &QToolButton::clicked, this, [this] { _setDeleteMode(!_isDeleteMode); });
    connect(_searchController, &RecordSearchField::textChanged, this, [this] { _filterRows(); });
    connect(_searchController, &RecordSearchField::idModeButtonClicked, this, &EntityListPage::_toggleIdSearchMode);
    connect(_list, &PositionedListView::visibleRowsChanged, this, &EntityListPage::handleVisibleItemsChanged);
    _pull = new PullToRefresh(this, _colour.primary());
    _pull->watch(_list);
    // The empty view stands in for the list when no row is shown, so it is watched too; otherwise
    // an empty page could not be pulled to refresh.
    _pull->watch(_emptyView);
    connect(_pull, &PullToRefresh::refreshRequested, this, [this] { _refresh(); });

    // The list follows "+" in the Tab order on every list screen: one Shift+Tab from the list
    // reaches the button that adds to it.
    QWidget::setTabOrder(_addButton, _list);

    // Inside a constructor a virtual call reaches this class's own `_deleteModeChanged`, not an
    // override, so a subclass is not told of this first "off".
    _setDeleteMode(false);
    _updateSearchButtons();
}

EntityListPage::~EntityListPage() {
    // Waiting work checks the page guard; mark the page gone before the children go.
    PageGuard::markClosed(this);
}

void EntityListPage::addBelowHeader(QWidget *widget) {
    // The layout holds the title bar at 0, the heading at 1 and the body at 2, so the widget takes
    // 2 and the body moves to 3. A second widget added this way would land above the first.
    _layout->insertWidget(2, widget);
    // Reached where it is seen, after the title bar's actions: appended to the window's chain it
    // came between "+" and the list.
    QWidget *previous = _deleteModeButton;
    // Visits descendants at every depth but not `widget` itself. With two focusable fields a and
    // b, the chain becomes delete-mode button, a, b.
    for (QWidget *w : widget->findChildren<QWidget *>())
        if (w->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
}

// The count label stays blank here; `updateBody` writes its text from the load state.
QWidget *EntityListPage::_buildHeader() {
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("listHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 6);
    auto *icon = new QLabel(header);
    icon->setPixmap(MaterialIcons::icon(_look.listIcon, _colour.shade(700), 22).pixmap(22, 22));
    auto *title = new QLabel(_look.listTitle, header);
    title->setObjectName(QStringLiteral("listTitle"));
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(_colour.shade(800).name()));
    _countLabel = new QLabel(header);
    _countLabel->setObjectName(QStringLiteral("countLabel"));
    _countLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(MaterialColors::grey.shade(600).name()));
    row->addWidget(icon);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(_countLabel);
    return header;
}

// Stacks four pages that exclude one another: spinner, list, empty view and load failure. The
// failure bar sits above the stack instead of in it, so it can be seen together with rows that are
// still shown.
QWidget *EntityListPage::_buildBody(QAbstractItemModel *model, CardButtonsDelegate *delegate) {
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _body = new QStackedWidget(box);
    auto *spinnerPage = new QWidget(_body);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    _spinner = new BusySpinner(_colour.primary(), 36, spinnerPage);
    _spinner->setObjectName(QStringLiteral("loadingSpinner"));
    spinnerColumn->addWidget(_spinner, 0, Qt::AlignCenter);
    // Must be added first: `updateBody` finds the spinner page as widget 0 of the stack.
    _body->addWidget(spinnerPage);

    _list = new PositionedListView(_body);
    _list->setObjectName(_look.listName);
    _list->setModel(model);
    _list->setItemDelegate(delegate);
    makeCardsKeyboardReachable(_list, delegate);
    _list->setFrameShape(QFrame::NoFrame);
    ComponentStyles::setRole(_list, "plainList");
    // Mouse events of a scroll area arrive at its viewport, so the filter is installed there and
    // not on the list.
    _list->viewport()->installEventFilter(this);
    _body->addWidget(_list);

    _emptyView = _buildEmptyView();
    _emptyView->viewport()->installEventFilter(this);
    _body->addWidget(_emptyView);
    _failedView = new LoadStateView(_body);
    _failedView->setObjectName(QStringLiteral("loadFailedState"));
    connect(_failedView, &LoadStateView::retryRequested, this, [this] { _startReload(); });
    _body->addWidget(_failedView);
    _failureBar = new LoadFailureBar(box);
    connect(_failureBar, &LoadFailureBar::retryRequested, this, [this] { _startReload(); });
    column->addWidget(_failureBar);
    column->addWidget(_body, 1);
    return box;
}

QAbstractScrollArea *EntityListPage::_buildEmptyView() {
    // A scroll area only so that it can be pulled down to refresh, as the list can.
    auto *area = new QScrollArea(_body);
    area->setObjectName(QStringLiteral("emptyView"));
    // Lets the inner widget grow to the area's size; without it the stretches above and below
    // could not centre the icon and texts.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *view = new QWidget(area);
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *icon = new QLabel(view);
    icon->setPixmap(MaterialIcons::icon(_look.emptyIcon, MaterialColors::grey.shade(400), 72).pixmap(72, 72));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    _emptyTitle = new QLabel(view);
    _emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    _emptyTitle->setAlignment(Qt::AlignCenter);
    _emptyTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 17px;").arg(MaterialColors::grey.shade(600).name()));
    column->addWidget(_emptyTitle);
    // Both texts are left blank, because they depend on whether a filter is active; `updateBody`
    // supplies them when the empty view is asked for.
    _emptyHint = new QLabel(view);
    _emptyHint->setObjectName(QStringLiteral("emptyHint"));
    _emptyHint->setAlignment(Qt::AlignCenter);
    _emptyHint->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(MaterialColors::grey.shade(500).name()));
    column->addWidget(_emptyHint);
    column->addStretch(1);
    area->setWidget(view);
    return area;
}

QWidget *EntityListPage::_buildBottomBar() {
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setStyleSheet(QStringLiteral("#bottomBar { background: white; }"));
    // The negative offset throws the shadow upwards, over the list.
    ComponentStyles::setShadow(bar, 8, QPointF(0, -2), 40);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    _searchController = new RecordSearchField(_look.search, _colour.primary(), bar);
    row->addWidget(_searchController, 1);

    _filterButton = iconButton(bar, "filterButton", {}, QStringLiteral("筛选"));
    row->addWidget(_filterButton);
    auto *add = _addButton = new QToolButton(bar);
    add->setObjectName(QStringLiteral("addButton"));
    add->setToolTip(_look.addToolTip);
    add->setIcon(MaterialIcons::icon("add_circle", _colour.primary(), 40));
    add->setIconSize(QSize(40, 40));
    add->setFixedSize(48, 48);
    add->setCursor(Qt::PointingHandCursor);
    ComponentStyles::setRole(add, "floatingButton");
    row->addWidget(add);

    // A slot cannot await, so the coroutine is run detached, with a prefix for the message of a
    // failure.
    connect(_filterButton, &QToolButton::clicked, this,
            [this] { detached(showFilterPanel(), QStringLiteral("筛选失败: ")); });
    connect(add, &QToolButton::clicked, this, [this] { _addPressed(); });
    return bar;
}

// Each entry carries its sort value as the action's data, which `_updateSortMenu` compares with
// the current choice, and hands the same value to `applySortSelection` when picked.
void EntityListPage::_buildSortMenu() {
    _sortMenu = new QMenu(this);
    _sortMenu->setObjectName(QStringLiteral("sortMenu"));
    // An action group is exclusive by default, so checking one entry unchecks the one before.
    auto *group = new QActionGroup(_sortMenu);
    for (const auto &[value, label] : entitySortMenuEntries()) {
        QAction *action = _sortMenu->addAction(label);
        action->setObjectName(value);
        action->setData(value);
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, value] { applySortSelection(value); });
    }
    connect(_sortButton, &QToolButton::clicked, this, [this] {
        // The point (0, height) is the button's lower left corner, so the menu opens right beneath
        // it. popup() returns at once, without a nested event loop.
        _sortMenu->popup(_sortButton->mapToGlobal(QPoint(0, _sortButton->height())));
    });
    _updateSortMenu();
}

void EntityListPage::_updateSortMenu() {
    // The current entry shows a check in the list's colour in a slot that the others keep empty,
    // so the labels line up.
    const QString current = entitySortValue(_sortField, _sortAscending);
    QPixmap empty(18, 18);
    empty.fill(Qt::transparent);
    const QIcon blank(empty);
    const QIcon check = MaterialIcons::icon("check", _colour.primary(), 18);
    for (QAction *action : _sortMenu->actions()) {
        const bool checked = action->data().toString() == current;
        // setChecked does not emit triggered, so marking the entry here does not start another
        // sort.
        action->setChecked(checked);
        action->setIcon(checked ? check : blank);
    }
}

// The flag is set and the subclass told before the viewport repaints, so the cards are painted for
// the new mode.
void EntityListPage::_setDeleteMode(bool on) {
    _isDeleteMode = on;
    _deleteModeChanged(on);
    _deleteModeButton->setIcon(on ? appBarIcon("clear") : appBarIcon("delete_outline"));
    _deleteModeButton->setToolTip(on ? _look.leaveDeleteModeToolTip : _look.deleteModeToolTip);
    _list->viewport()->update();
}

// The search text stays as it is and is filtered again, now under the other reading.
void EntityListPage::_toggleIdSearchMode() {
    _isIdSearchMode = !_isIdSearchMode;
    _searchController->setIdMode(_isIdSearchMode);
    _filterRows();
}

void EntityListPage::_updateSearchButtons() {
    _filterButton->setIcon(
        MaterialIcons::icon("tune", _creatorIdFilter ? _colour.primary() : MaterialColors::grey.shade(600), 24));
}

// `loaded` is only a yes or no, given as 1 or 0, while `shown` is the real number after filtering.
// The two differ when rows are loaded but the filter hides them all: loaded 1, shown 0. The saving
// text takes precedence over both the count and the load's progress.
void EntityListPage::updateBody() {
    const qsizetype loaded = hasLoadedRows() ? 1 : 0;
    const qsizetype shown = shownRowCount();
    _countLabel->setText(_saving ? QStringLiteral("正在保存...") : _state.countText(loaded, _look.countText.arg(shown)));
    // The empty view comes from a callback that first writes the texts fitting the filter, so
    // "nothing here" and "nothing matches" can read differently.
    showListArea({_failureBar, _body, _body->widget(0), _list, _failedView}, _state, loaded, shown, [this]() -> QWidget * {
        _emptyTitle->setText(_hasActiveFilter ? _look.filteredEmptyTitle : _look.emptyTitle);
        _emptyHint->setText(_hasActiveFilter ? _look.filteredEmptyHint : _look.emptyHint);
        return _emptyView;
    });
}

EntityFilter EntityListPage::currentFilter() const {
    return EntityFilter{_searchController->text(), _isIdSearchMode, _creatorIdFilter};
}

void EntityListPage::showRows(LetterIndex index, bool activeFilter) {
    // All index fields and the filter flag are replaced before `updateBody`, which reads the flag.
    // The current letter changes here without the `currentLetterChanged` signal.
    _indexLetters = std::move(index.letters);
    _letterFirstIndex = std::move(index.firstIndex);
    _currentLetter = std::move(index.currentLetter);
    _hasActiveFilter = activeFilter;
    _updateSearchButtons();
    updateBody();
}

void EntityListPage::showLoadProgress(quint64 load, qsizetype loaded, qsizetype total) {
    // Pages of an overtaken load may still arrive; their numbers must not replace those of the
    // newer one.
    if (!_state.isCurrent(load))
        return;
    _state.setProgress(load, loaded, total);
    updateBody();
}

void EntityListPage::_deleteModeChanged(bool) {}

// Packs the page's reactions into options and leaves running them to runDialogSave. The wrapped
// action tells success from a quiet end by the text that `write` answers, so a write that
// succeeded must not answer an empty one.
QCoro::Task<bool> EntityListPage::runWrite(QString failureText, std::function<QCoro::Task<QString>()> write,
                                           std::function<void(const ApiError &)> showApiError,
                                           std::function<bool(const ApiError &)> saidByForm) {
    const PageGuard self(this);
    ScreenActionOptions options;
    options.failureText = std::move(failureText);
    options.display = FailureDisplay::errorDialog;
    options.setBusy = [this](bool busy) { _setSaving(busy); };
    options.reloadAfterUnknownOutcome = [this] { return _reload(); };
    options.reloadAfterStaleWrite = [this] { return _reload(); };
    options.staleRefusalSaidByForm = std::move(saidByForm);
    options.showApiError = showApiError ? std::move(showApiError)
                                        : std::function<void(const ApiError &)>(
                                              [this](const ApiError &e) { showErrorDialog(e.message); });
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine. `action`
    // is a local of this waiting coroutine, so it stays alive until the save has ended.
    const std::function<QCoro::Task<>()> action = [this, self, write]() -> QCoro::Task<> {
        const QString done = co_await write();
        // The page may have gone during the write, so the guard is tested before any member is
        // used.
        if (!self || done.isEmpty())
            co_return;
        _startReload();
        showSuccessSnackBar(this, done);
    };
    co_return co_await runDialogSave(this, options, action);
}

RecordSave EntityListPage::dialogSave(QString failureText, std::function<QCoro::Task<QString>(Json result)> write,
                                      std::function<void(const ApiError &)> showApiError,
                                      std::function<bool(const ApiError &)> saidByForm) {
    // The returned function can outlive the page, so it holds a QPointer instead of `this`. What
    // it captured is copied on each call, not moved out, so a dialog can run it again after a
    // failed save.
    const QPointer<EntityListPage> page(this);
    return [page, failureText, write, showApiError, saidByForm](Json result) -> QCoro::Task<bool> {
        if (!page)
            co_return true;
        // Binds the entered values, because `runWrite` takes a write without arguments.
        const std::function<QCoro::Task<QString>()> once = [write, result]() { return write(result); };
        co_return co_await page->runWrite(failureText, once, showApiError, saidByForm);
    };
}

void EntityListPage::_setSaving(bool saving) {
    _saving = saving;
    _updateAddButton();
    updateBody();
}

// The two flags overlap: a write inside an add raises and drops `_saving` while `_adding` stays
// set, so the button comes back only when the whole add has ended.
void EntityListPage::_updateAddButton() { setEnabledKeepingFocus(_addButton, !_adding && !_saving); }

QCoro::Task<> EntityListPage::runAdd(std::function<QCoro::Task<>()> add) {
    // One write at a time: the count's place says that one is on its way.
    if (_adding || _saving)
        co_return;
    const PageGuard self(this);
    // Touches the page, so after the wait it may be called only when `self` still holds.
    const auto setAdding = [this](bool adding) {
        _adding = adding;
        _updateAddButton();
    };
    setAdding(true);
    try {
        co_await add();
    } catch (...) {
        // The button must come back after a failure too, or no further add could start; the
        // exception then goes on to the caller.
        if (self)
            setAdding(false);
        throw;
    }
    if (self)
        setAdding(false);
}

// Repeats question and delete until the delete goes through, the user cancels or the row cannot be
// brought up to date. For example, round one asks without a preface and is refused because related
// records changed; `refresh` answers true; round two asks again, led by the reason and a blank
// line.
QCoro::Task<> EntityListPage::askAndDelete(DeleteQuestion question) {
    const PageGuard self(this);
    QString preface;
    for (;;) {
        const bool askAgain = co_await _askAndDeleteOnce(question, preface);
        if (!self || !askAgain)
            co_return;
        const bool current = co_await question.refresh();
        if (!self || !current)
            co_return;
        preface = StaleEdit::relatedChanged().message + QStringLiteral("\n\n");
    }
}

// Counts, asks and deletes. The inner loop turns again only when the count failed and the user
// chose to retry. False covers cancelling, a page that has gone, a finished delete and a delete
// that failed for another reason, which `runWrite` has already reported.
QCoro::Task<bool> EntityListPage::_askAndDeleteOnce(DeleteQuestion question, QString preface) {
    const PageGuard self(this);
    const QString title = QStringLiteral("确认删除");
    for (;;) {
        // Declared inside the loop so that each try starts without a failure; whether it is set
        // later decides which dialog is shown.
        std::optional<QString> failureLine;
        try {
            co_await question.count();
        } catch (const std::exception &e) {
            const QString failure = failureMessage(e);
            qInfo().noquote() << QStringLiteral("查询关联记录失败: ") + failure;
            failureLine = QStringLiteral("\n\n⚠️ 无法读取关联记录: ") + failure;
        }
        if (!self)
            co_return false;
        const QString text = preface + question.text(failureLine);
        if (!failureLine) {
            // The count was read, so the dialog has the warning look and title only if it names
            // related records.
            const bool warns = question.warns();
            const ConfirmDialog::Look look{warns ? title : QStringLiteral("确认"), warns, warns};
            const bool confirmed = co_await question.opener.confirmWithLook(this, title, text, look);
            if (!self || !confirmed)
                co_return false;
            break;
        }
        // Without a count the dialog always warns, since related records may exist.
        const ConfirmDialog::Look look{title, true, true, false, true};
        const ConfirmAnswer answer = co_await question.opener.confirmOrRetry(this, title, text, look);
        if (!self || answer == ConfirmAnswer::cancel)
            co_return false;
        // Cancel has left already, so any answer but confirm goes round the loop and reads the
        // count again.
        if (answer == ConfirmAnswer::confirm)
            break;
    }
    // The success text is taken before the delete, while the count it speaks of is the one the
    // user confirmed. `remove` is copied so that the write does not depend on the question or the
    // page.
    const QString done = question.doneText();
    const auto remove = question.remove;
    // The result of `runWrite` tells only whether the write failed, so this shared flag carries
    // the refusal out. It is shared because the write holds its own copy of the pointer.
    const auto askAgain = std::make_shared<bool>(false);
    const std::function<QCoro::Task<QString>()> write = [remove, done, askAgain]() -> QCoro::Task<QString> {
        try {
            co_await remove();
        } catch (const ApiError &e) {
            // Other API errors go on to `runWrite`, which shows them; only the changed-records
            // refusal is turned into a new question.
            if (!StaleEdit::isRelatedChanged(e))
                throw;
            *askAgain = true;
            co_return QString(); // nothing deleted: the question comes again
        }
        co_return done;
    };
    co_await runWrite(question.failureText, write);
    co_return bool(*askAgain);
}

// Must come before `loadOptions`, whose callbacks need the number it answers. Having no rows yet
// is passed on as well, as that is what makes a load a first one.
quint64 EntityListPage::startLoad(bool isRefresh) {
    const quint64 load = _state.start(isRefresh, !hasLoadedRows());
    if (isRefresh)
        _pull->setRefreshing(true);
    return load;
}

// Every callback holds the load's number, so that it can tell whether it still speaks for the
// newest load.
ScreenActionOptions EntityListPage::loadOptions(quint64 load, bool isRefresh, const QString &failureText) {
    ScreenActionOptions options;
    options.failureText = failureText;
    options.setBusy = [this, load, isRefresh](bool busy) {
        if (busy) {
            updateBody();
            return;
        }
        // Asked before the check for the newest load, so a refresh that was overtaken still gets
        // to end its own indicator. If refresh 1 is overtaken by load 2, the end of 1 can stop the
        // pull, but `loadFinished` waits for 2.
        if (isRefresh && _state.endRefresh())
            _pull->setRefreshing(false);
        // Only the newest load says when loading is over.
        if (_state.finish(load)) {
            updateBody();
            emit loadFinished();
        }
    };
    // An overtaken load says nothing of its failure, whatever its kind.
    options.isCurrent = [this, load] { return _state.isCurrent(load); };
    options.showApiError = [this, load, failureText](const ApiError &e) {
        // A failure the repository already named after the operation is not named twice.
        _showLoadFailure(load, e.message.startsWith(failureText) ? e.message
                                                                 : failureText + QStringLiteral(": ") + e.message);
    };
    options.showText = [this, load](const QString &text) { _showLoadFailure(load, text); };
    return options;
}

void EntityListPage::_showLoadFailure(quint64 load, const QString &text) {
    // An overtaken load is turned away here, before the page or the snack bar can show its
    // failure.
    if (!_state.fail(load, text))
        return;
    updateBody();
    showErrorSnackBar(this, text);
}

// The tint is optional decoration, so a failure is only logged and answered like "no highlight"; a
// caller need not handle an error from the requests.
QCoro::Task<std::optional<HighlightInfo>> EntityListPage::loadHighlight(QString entityType) {
    // Only the process-wide service is used, never the screen, which may be gone meanwhile.
    ApiService &api = ApiService::instance();
    try {
        const bool local = co_await api.isLocalWorkspace();
        if (local)
            co_return std::nullopt;
        const std::optional<qint64> workspaceId = api.getWorkspaceId();
        if (!workspaceId)
            co_return std::nullopt;
        // A local of the coroutine, so it lives until the awaited request has ended.
        NotificationService notifications;
        co_return co_await notifications.getHighlightedEntityIds(*workspaceId, entityType);
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("加载高亮失败: ") + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
}

// --- filtering, order and letters -----------------------------------------------------

void EntityListPage::applySortSelection(const QString &value) {
    // Order matters after the parse: the fields are set first because `_reorderRows` sorts by
    // them, and the filter runs last because it derives the shown rows from the newly ordered
    // ones.
    const std::optional<EntitySortSelection> sort = parseEntitySortSelection(value);
    if (!sort)
        return;
    _sortField = sort->field;
    _sortAscending = sort->ascending;
    _reorderRows();
    _updateSortMenu();
    _filterRows();
}

void EntityListPage::handleVisibleItemsChanged() {
    // Index letters follow the list's order only when it is sorted by name; under another sort, or
    // with nothing shown, no letter is reported.
    if (_sortField != QLatin1String("name") || _indexLetters.isEmpty() || shownRowCount() == 0)
        return;
    const QList<VisibleRow> rows = _list->visibleRows();
    if (rows.isEmpty())
        return;
    // The number of shown rows goes along because the view's report may be older than the model;
    // without a usable row the letter stays.
    const std::optional<int> top = chooseTopVisibleRow(rows, shownRowCount());
    if (!top)
        return;
    const QString letter = _sortKeys.indexLetter(shownRowName(*top));
    if (letter != _currentLetter && PageGuard(this))
        scheduleVisibleLetterUpdate(letter);
}

// If A and then B are passed in one turn, A starts the timer and B only replaces the pending
// letter, so one signal goes out, for B.
void EntityListPage::scheduleVisibleLetterUpdate(const QString &letter) {
    _pendingLetter = letter;
    if (_letterUpdateScheduled)
        return;
    _letterUpdateScheduled = true;
    // Once the events of this turn are handled; the timer goes with the screen.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal, so that a slot which schedules another letter gets a new
        // timer.
        _letterUpdateScheduled = false;
        if (!PageGuard(this))
            return;
        const std::optional<QString> letter = std::exchange(_pendingLetter, std::nullopt);
        // `showRows` may have set this very letter since the timer started; no signal is then
        // needed.
        if (!letter || letter == _currentLetter)
            return;
        _currentLetter = letter;
        emit currentLetterChanged(*letter);
    });
}

// Does nothing for a letter outside the index or while another page of the stack covers the list.
// The row number is read before the wait and the iterator is not used after it, as a filter pass
// may replace the index during the scroll.
QCoro::Task<> EntityListPage::jumpToLetter(QString letter) {
    const auto it = _letterFirstIndex.constFind(letter);
    if (it == _letterFirstIndex.constEnd() || !_list->isVisible())
        co_return;
    const PageGuard self(this);
    QPointer<PositionedListView> list = _list;
    co_await list->animateToRow(*it);
    if (!self)
        co_return;
    // Near the end of the list a letter's first row may not reach the top, so the chosen letter is
    // set explicitly instead of being left to the row reports.
    if (letter != _currentLetter)
        scheduleVisibleLetterUpdate(letter);
}

// Offers the letters only under the name sort, the same condition under which the row reports set
// one. A sheet that was merely dismissed matches neither branch below, so filter and position
// stay.
QCoro::Task<> EntityListPage::showFilterPanel() {
    const PageGuard self(this);
    const bool letters = _sortField == QLatin1String("name") && !_indexLetters.isEmpty();
    const EntityFilterPanel::Result result = co_await EntityFilterPanel::choose(
        this, letters ? _indexLetters : QStringList(), _currentLetter, _creatorIdFilter, _colour);
    if (!self)
        co_return;
    if (const auto *jump = std::get_if<EntityFilterPanel::JumpLetter>(&result)) {
        co_await jumpToLetter(jump->letter);
    } else if (const auto *creator = std::get_if<EntityFilterPanel::CreatorFilter>(&result)) {
        // An empty value removes the filter. The filter pass ends in `showRows`, which also
        // recolours the filter button.
        _creatorIdFilter = creator->creatorId;
        _filterRows();
    }
}

// --- pointer and focus ----------------------------------------------------------------

bool EntityListPage::eventFilter(QObject *watched, QEvent *event) {
    // Only watches: each event goes on to the base class, so taps and drags still reach the cards
    // and the scrolling.
    const bool onList = watched == _list->viewport() || watched == _emptyView->viewport();
    if (onList) {
        // A tap outside the search field, or a drag of the list, ends its edit.
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool drag = event->type() == QEvent::MouseMove &&
                          (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton);
        if (press || drag)
            _searchController->edit()->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}
