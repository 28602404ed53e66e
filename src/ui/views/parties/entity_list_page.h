#pragma once

#include "app/page_guard.h"
#include "books/entity_list_core.h"
#include "feedback/screen_action.h"
#include "notifications/highlight_info.h"
#include "styling/material_colors.h"
#include "styling/material_icon_glyph.h"
#include "utils/detached.h"
#include "utils/read_all_pages.h"
#include "views/records/list_load_state.h"
#include "views/records/list_screen_opener.h"
#include "views/records/shown_page_size.h"
#include "widgets/fields/record_form_save.h"
#include "widgets/fields/record_search_field.h"

#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class BusySpinner;
class LoadFailureBar;
class LoadStateView;
class CardButtonsDelegate;
class PositionedListView;
class PullToRefresh;
class QAbstractItemModel;
class QAbstractScrollArea;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// A whole-list load shown while its pages come in, between its pages.
template <typename T>
struct PagesSoFar {
    // A pass sorts the records in so far; one runs at a time.
    bool running = false;
    // How many records the last pass showed.
    qsizetype shown = 0;
    // The read has ended, completely or not: a pass still running shows nothing.
    bool ended = false;
    // The records read so far, page by page: a pass takes these, never the growing whole.
    QList<QList<T>> pages;
    qsizetype paged = 0;

    void end() {
        ended = true;
        // Once the read has ended the whole list (if it came) is elsewhere.
        releaseOffThread(std::exchange(pages, {}));
    }
};

// Awaits `read`, the read whose pages `state` shows, and ends `state` however the read ends: when
// it fails the rows shown so far stay, and the failure is told once, by the load.
template <typename T, typename R>
QCoro::Task<R> endingPagesSoFar(std::shared_ptr<PagesSoFar<T>> state, QCoro::Task<R> read) {
    try {
        R result = co_await std::move(read);
        state->end();
        co_return result;
    } catch (...) {
        state->end();
        throw;
    }
}

// The page every master-data list (customers, products, suppliers, employees) is built on:
// the title bar with the sort menu and the delete-mode switch, the list's heading and count,
// the painted card list (or the spinner of a first load, or the empty state, or the failure of
// a load with "重试" when no row is loaded: never the empty state) under pull to refresh, and the bottom bar with the search field, the filter button and the add button.
// While a write is on its way the count's place reads "正在保存...", the add button is off and
// the rows' buttons start nothing (`isSaving`).
// It keeps what the lists share: the search mode, the sort choice, the creator filter, the
// letter index and the letter of the row at the top, and the generations of the loads.
//
// A list says what its rows are: it filters and orders them (`_filterRows`, `_reorderRows`),
// names the shown rows (`shownRowName`), and reloads (`_refresh`) and adds (`_addPressed`).
class EntityListPage : public QWidget {
    Q_OBJECT
public:
    // What the page says and shows.
    struct Look {
        QString title;     // "客户"
        QString listTitle; // "客户列表"
        MaterialIcons::Glyph listIcon;
        MaterialIcons::Glyph emptyIcon;
        QString countText; // "共 %1 位客户"
        QString emptyTitle, filteredEmptyTitle, emptyHint, filteredEmptyHint;
        RecordSearchField::Texts search;
        QString addToolTip;
        QString deleteModeToolTip, leaveDeleteModeToolTip;
        QString listName; // the list's object name
    };

    // Takes over `model` and `delegate`.
    EntityListPage(Look look, const MaterialSwatch &colour, QAbstractItemModel *model, CardButtonsDelegate *delegate,
                   QWidget *parent = nullptr);
    ~EntityListPage() override;

    // A sort menu value ("created_desc"); anything that is not field and direction does nothing.
    void applySortSelection(const QString &value);
    // The letter of the row at the top of the viewport, from the list's reported rows.
    void handleVisibleItemsChanged();
    // Sets the current letter once the events of this turn have been handled; several calls in
    // one turn make one change, to the last letter.
    void scheduleVisibleLetterUpdate(const QString &letter);
    // Scrolls the letter's first row to the top in 220 ms; completes after the scroll.
    QCoro::Task<> jumpToLetter(QString letter);
    QCoro::Task<> showFilterPanel();

    const QStringList &indexLetters() const { return _indexLetters; }
    const QHash<QString, int> &letterFirstIndex() const { return _letterFirstIndex; }
    const std::optional<QString> &currentLetter() const { return _currentLetter; }
    bool isLoading() const { return _state.loading(); }
    // Why the newest load failed; none once a load starts again.
    const std::optional<QString> &loadFailure() const { return _state.failure(); }
    bool isDeleteMode() const { return _isDeleteMode; }
    // A write (an add, an edit or a delete) is on its way.
    bool isSaving() const { return _saving; }
    bool hasActiveFilter() const { return _hasActiveFilter; }
    bool isIdSearchMode() const { return _isIdSearchMode; }
    QString sortField() const { return _sortField; }
    bool sortAscending() const { return _sortAscending; }
    std::optional<qint64> creatorIdFilter() const { return _creatorIdFilter; }
    PositionedListView *listView() const { return _list; }

signals:
    void currentLetterChanged(const QString &letter);
    // A load has ended and its result (if still the newest) is applied.
    void loadFinished();

protected:
    // Recomputes the shown rows from the loaded ones and calls `showRows`.
    virtual void _filterRows() = 0;
    // Orders the loaded rows by `_sortField` and `_sortAscending`.
    virtual void _reorderRows() = 0;
    virtual int shownRowCount() const = 0;
    virtual QString shownRowName(int row) const = 0;
    // Whether any row is loaded: a first load shows the spinner, a later one keeps the rows.
    virtual bool hasLoadedRows() const = 0;
    // A pull or the refresh key: a reload that keeps the rows meanwhile.
    virtual void _refresh() = 0;
    virtual void _addPressed() = 0;
    virtual void _deleteModeChanged(bool on);
    // A reload after a write, not awaited; the rows stay on screen meanwhile.
    virtual void _startReload() = 0;
    // The same reload, awaited: a write whose outcome is unknown reports once it has ended.
    virtual QCoro::Task<> _reload() = 0;
    // The error dialog "操作失败" with `message`.
    virtual void showErrorDialog(const QString &message) = 0;

    // Runs one write: `write` answers the success text, or "" to end quietly (the user
    // cancelled on the way). The page shows that it is saving meanwhile. While the page is
    // shown, a success starts the reload and shows its text at once; a failure shows in the
    // error dialog, an ApiError by `showApiError` (its message by default), any other as
    // `failureText`; a write whose outcome is unknown reloads and says so. True unless it
    // failed (runDialogSave). `saidByForm`: ScreenActionOptions::staleRefusalSaidByForm.
    QCoro::Task<bool> runWrite(QString failureText, std::function<QCoro::Task<QString>()> write,
                               std::function<void(const ApiError &)> showApiError = {},
                               std::function<bool(const ApiError &)> saidByForm = {});
    // The save an add or edit dialog runs before it closes: runWrite of `write` with what was
    // entered. A page gone meanwhile saves nothing and lets the dialog close.
    RecordSave dialogSave(QString failureText, std::function<QCoro::Task<QString>(Json result)> write,
                          std::function<void(const ApiError &)> showApiError = {},
                          std::function<bool(const ApiError &)> saidByForm = {});

    // Runs one add: the add button is off from the dialog until the write has ended, and a press
    // meanwhile starts nothing (one add, one POST).
    QCoro::Task<> runAdd(std::function<QCoro::Task<>()> add);

    // What asking before a delete needs: the count of the records that name the row, the
    // question over it and the delete as counted. The row and its counts live with the caller's
    // functions; `remove` may outlive the page, so it holds what it needs.
    struct DeleteQuestion {
        ListScreenOpener opener;
        // Reads the count anew, forgetting any earlier one.
        std::function<QCoro::Task<>()> count;
        // The question over the count just read, or over a failed read, with `failureLine`
        // saying why where the text tells it.
        std::function<QString(const std::optional<QString> &failureLine)> text;
        // Whether the count read names records: the question then warns.
        std::function<bool()> warns;
        // The success text of the delete as counted.
        std::function<QString()> doneText;
        std::function<QCoro::Task<>()> remove;
        QString failureText;
        // Before the question comes again: brings the row up to date; false ends the delete.
        std::function<QCoro::Task<bool>()> refresh;
    };
    // Asks, then deletes when confirmed. A count that cannot be read stops nothing, but the
    // question never passes it off as none: it warns, says why the count is missing and offers
    // to read it again. A delete refused because the counted records changed meanwhile is
    // asked again, with the new count, led by why.
    QCoro::Task<> askAndDelete(DeleteQuestion question);

    // What a filter pass asks, from the search field and the creator filter.
    EntityFilter currentFilter() const;
    // Takes the letter index of a filter pass and whether it filtered at all; the caller has
    // handed the rows to its model.
    void showRows(LetterIndex index, bool activeFilter);
    // While the pages of load `load` come in, the count's place says how many of `total` are
    // in; the count comes back when the newest load ends.
    void showLoadProgress(quint64 load, qsizetype loaded, qsizetype total);
    // Takes what load `load` has read so far (readAllPagesWithProgress's progress) and answers
    // whether the read goes on. The rows in so far show while the rest comes in: page 1 before
    // page 2 is taken, then each time the records have doubled, one pass at a time beside the
    // reading, so the list settles in a few steps and the sorting adds up to about one more
    // sort of the whole list. `pass` starts one pass over `state->pages` that sets
    // `state->running` back to false; it must hold what it needs in its own task (a member
    // coroutine taking its values), since it may outlive this call. Its failure is printed
    // after `failurePrefix`.
    // `page` is the page `alive` was made of when the load started: the read may go on after
    // the page has gone, and then nothing of it is touched.
    template <typename T>
    static QCoro::Task<bool> takePageSoFar(EntityListPage *page, PageGuard alive, quint64 load,
                                           std::shared_ptr<PagesSoFar<T>> state, const AllRecords<T> &all,
                                           std::function<QCoro::Task<>()> pass, QString failurePrefix) {
        if (!alive || !page->_state.isCurrent(load))
            co_return false;
        const qsizetype loaded = all.items.size();
        if (loaded >= all.total)
            co_return true;
        page->showLoadProgress(load, loaded, all.total);
        state->pages.push_back(recordsSince(all, state->paged));
        state->paged = loaded;
        if (state->shown == 0 && !state->running) {
            state->running = true;
            co_await pass();
        } else if (!state->running && loaded >= 2 * state->shown) {
            state->running = true;
            detached(pass(), failurePrefix);
        }
        co_return bool(alive) && page->_state.isCurrent(load);
    }
    // One pass over the pages load `load` has read so far (see takePageSoFar), off the UI
    // thread: what it made of them, or none when the load has ended or another has started
    // meanwhile (the page then stays as it is).
    template <typename T>
    QCoro::Task<std::optional<SortedLoad<T>>> sortPagesSoFar(quint64 load, std::shared_ptr<PagesSoFar<T>> state,
                                                             SortedEntities<T> sorted, QString field, bool ascending,
                                                             EntityFilter filter,
                                                             std::function<bool(const T &)> keep = {}) {
        const PageGuard self(this);
        std::optional<SortedLoad<T>> out;
        try {
            out = co_await sortPagesOffThread(std::move(sorted), state->pages, field, ascending, _sortKeys, filter,
                                              keep);
        } catch (...) {
            state->running = false;
            throw;
        }
        state->running = false;
        if (!self || !_state.isCurrent(load) || state->ended) {
            // Sorted rows of a long list take longer to free than a frame lasts.
            releaseOffThread(std::move(out));
            co_return std::nullopt;
        }
        state->shown = out->sorted.loaded().size();
        co_return out;
    }
    // Starts a load and answers its number (every load started before is overtaken); a refresh
    // shows the pull's indicator until it ends.
    quint64 startLoad(bool isRefresh);
    bool isCurrentLoad(quint64 load) const { return _state.isCurrent(load); }
    // The options of load `load` (from startLoad): the spinner of a first load or the pull of a
    // refresh while it runs, "loadFinished" once the newest load has ended, and a failure of the
    // newest one in the error snack bar after `failureText` + ": ", and as the page's failure
    // state (a line over the rows kept, or the failure with "重试" in place of an empty list).
    ScreenActionOptions loadOptions(quint64 load, bool isRefresh, const QString &failureText);
    // The tint of `entityType` in a server workspace; none in a local one or on any failure.
    static QCoro::Task<std::optional<HighlightInfo>> loadHighlight(QString entityType);
    // Puts `widget` between the list's heading and the list.
    void addBelowHeader(QWidget *widget);
    void updateBody();
    QToolButton *addButton() const { return _addButton; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    const MaterialSwatch _colour;
    bool _isDeleteMode = false;
    bool _hasActiveFilter = false;
    bool _isIdSearchMode = false;
    QString _sortField = QStringLiteral("name");
    bool _sortAscending = true;
    std::optional<qint64> _creatorIdFilter;
    QStringList _indexLetters;
    QHash<QString, int> _letterFirstIndex;
    std::optional<QString> _currentLetter;
    bool _letterUpdateScheduled = false;
    std::optional<QString> _pendingLetter;
    ListLoadState _state;
    bool _adding = false;
    bool _saving = false;
    EntitySortKeys _sortKeys;

    RecordSearchField *_searchController = nullptr;
    PullToRefresh *_pull = nullptr;
    PositionedListView *_list = nullptr;

private:
    QWidget *_buildHeader();
    QWidget *_buildBody(QAbstractItemModel *model, CardButtonsDelegate *delegate);
    QAbstractScrollArea *_buildEmptyView();
    QWidget *_buildBottomBar();
    void _buildSortMenu();
    void _setDeleteMode(bool on);
    void _toggleIdSearchMode();
    void _updateSearchButtons();
    void _updateSortMenu();
    void _showLoadFailure(quint64 load, const QString &text);
    void _setSaving(bool saving);
    // One question and, when confirmed, the delete; true when the delete was refused because
    // the counted records changed.
    QCoro::Task<bool> _askAndDeleteOnce(DeleteQuestion question, QString preface);
    void _updateAddButton();

    const Look _look;
    QVBoxLayout *_layout = nullptr;
    QLabel *_countLabel = nullptr;
    QStackedWidget *_body = nullptr;
    BusySpinner *_spinner = nullptr;
    QAbstractScrollArea *_emptyView = nullptr;
    LoadStateView *_failedView = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
    QToolButton *_filterButton = nullptr;
    QToolButton *_deleteModeButton = nullptr;
    QToolButton *_sortButton = nullptr;
    QToolButton *_addButton = nullptr;
    QMenu *_sortMenu = nullptr;
};
