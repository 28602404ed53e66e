#pragma once

#include "app/page_guard.h"
#include "models/api_error.h"
#include "repositories/stale_edit.h"
#include "styling/material_icon_glyph.h"
#include "utils/load_generation.h"
#include "views/records/list_load_state.h"
#include "views/records/list_screen_opener.h"
#include "views/records/record_filter_sheet.h"
#include "views/records/record_list_model.h"
#include "widgets/fields/record_form_save.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class LoadFailureBar;
class LoadStateView;
class PullToRefresh;
class RecordCardDelegate;
class RecordSearchField;

// The record list screen that sales, returns, purchases, income and remittances share: a top
// bar with the delete-mode button, the heading with the count of shown records, the list of
// cards (a spinner during the first loading, an empty state when nothing is shown), and the
// bottom bar with the filter chips, the search field, the advanced-search button and the add
// button, over the footer.
//
// A screen is this class set up by a small description (`Texts`, `Look`) and the parts that
// differ per kind of record, given by overriding: what one loading reads and installs, the
// rows and filter criteria built from it, and the add, edit and delete of one record.
//
// The loading reads everything anew: runs at start, after each save, after an edit or delete
// refused with 409, and on pull-to-refresh or F5 (then with its own indicator and no spinner).
// Each loading takes a number; one that a later loading has overtaken is dropped whole. After
// a loading the search, the record-ID text and the criteria in force apply again.
//
// A loading into an empty list shows the records page by page as they come in, with
// "正在加载 35,000 / 100,000" in place of the count; the count, the filter sheet's criteria and
// the records that the flows read are those of the complete loading only; a row pressed before
// then says that the list is still loading. A failed loading keeps the rows shown (an earlier
// loading's, or the parts that came in) under a line that says why, with "重试"; a list with no
// row then shows the failure with "重试" in place of the empty state, and the count no "共 0".
// Rows are built off the UI thread.
//
// The add, edit and delete saves run through runScreenAction with the screen's failure
// handling: an ApiError shows its message in the error dialog "操作失败" (for an edit or
// delete refused with 409 the conflict text, after starting a loading); any other failure
// shows the flow's failure text and its cause; a save whose outcome cannot be known reloads
// and says so. An edit or delete that another member's write refused (the record changed since
// its form was opened, or is gone: StaleEdit) reloads, closes the dialog and says which: in the
// form itself when it opens again over the changed record (editKeepingRefused), else in the
// error dialog. On success the loading starts (not awaited) and a success snack bar shows.
// The add and edit dialogs run their save themselves and stay open, with what was typed,
// until it went through. While a save is on its way the header says so and the add and edit
// buttons do nothing. Nothing is shown once the screen is closed.
class RecordListScreen : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;       // "销售"
        QString heading;     // "销售记录"
        QString noun;        // "销售记录": in "暂无销售记录", "销售记录添加成功", "添加销售记录失败: "
        QString searchHint;  // "搜索销售记录..."
        QString addToolTip;  // "添加销售"
        QString entityType;  // "sale": the highlight load's entity type
        // The delete-mode button's tooltips, and the empty state's hint after its noun.
        QString deleteModeOffTip = QStringLiteral("显示删除按钮");
        QString deleteModeOnTip = QStringLiteral("取消");
        QString emptyHintLead = QStringLiteral("点击下方 + 按钮添加");
    };
    struct Look {
        QColor accent;       // the add button, chips, the picker, the search field's focus
        QColor headingIcon;
        QColor heading;
        MaterialIcons::Glyph icon; // the header's and the empty state's icon
        QColor editIcon = {}; // the cards' edit pen; orange when not valid
    };

    ~RecordListScreen() override;

    // What tests and the user read.
    bool isLoading() const { return _state.loading(); }
    bool isSaving() const { return _saving; }
    // Why the latest loading failed; none after a loading that did not.
    std::optional<QString> loadFailure() const { return _state.failure(); }
    bool isDeleteMode() const { return _deleteMode; }
    bool isFiltered() const { return _filtered; }
    bool isRecordIdMode() const;
    QStringList chipTexts() const { return _chips; }
    // The chosen key of each criterion of the advanced filter sheet, and the date range.
    QList<std::optional<QString>> chosenCriteria() const { return _chosen; }
    std::optional<DayRange> dateRange() const { return _range; }
    RecordListModel *model() const { return _model; }
    RecordFilterProxy *shownRecords() const { return _proxy; }
    QListView *listView() const { return _list; }
    RecordCardDelegate *cardDelegate() const { return _delegate; }
    RecordSearchField *searchField() const { return _searchField; }
    PullToRefresh *pullToRefresh() const { return _pull; }

signals:
    // A loading ended while the screen was open, applied or dropped.
    void loadingEnded();

protected:
    RecordListScreen(Texts texts, Look look, ListScreenOpener opener, Clock clock, QWidget *parent);

    // Builds the list's criteria and runs the first loading; called at the end of the concrete
    // screen's constructor, once its overrides can run.
    void start();

    // What one loading read: `install` stores it into the screen's lists; `buildRows` builds
    // its rows, and `buildCriteria` (when given) the filter sheet's criteria, from copies of
    // their own, off the UI thread (they read no member of the screen). Without
    // `buildCriteria`, filterCriteria() gives them after `install`.
    struct LoadedLists {
        std::function<void()> install;
        std::function<QList<RecordRow>()> buildRows;
        qsizetype rowCount = 0; // the rows buildRows gives
        std::function<QList<FilterCriterion>()> buildCriteria;
    };
    // A part of a loading's records that came in: the rows of the records new since the last
    // part (built off the UI thread, like LoadedLists::buildRows), and how many records are in
    // of how many. Reporting one resolves to false once the loading has been overtaken: it
    // then reads no further.
    struct LoadedPart {
        std::function<QList<RecordRow>()> buildNewRows;
        qsizetype loaded = 0;
        qsizetype total = 0;
    };
    using PartReport = std::function<QCoro::Task<bool>(LoadedPart part)>;

    // Runs the requests of one loading together and hands back what it read, or fails with the
    // first failure; on the way it may report the parts of its records that are in. It may not
    // touch the screen after its first co_await: the screen may be gone by then.
    virtual QCoro::Task<LoadedLists> fetchLists(PartReport report) = 0;

    // The second loading style (income, remittances), chosen by `useSeparateLoads` before
    // start(): each list loads on its own and is stored as soon as its request returns, so what
    // one load stored stays when another fails. A loading then clears its flag and searches
    // again whatever the loads gave, and shows "获取数据失败: " with the failure's full text
    // (`ApiError::toString`). No status gets a branch of its own. The records show page by
    // page as in the other style, with the same progress; when their later pages fail, the
    // rows shown stay.
    //
    // `fetchSeparately` runs the loads of one loading together, reporting the parts of its
    // records that are in, and returns the first failure of a load that was still the newest of
    // its list; it never throws and checks PageGuard itself.
    void useSeparateLoads() { _separateLoads = true; }
    virtual QCoro::Task<std::optional<ApiError>> fetchSeparately(PartReport) { co_return std::nullopt; }
    // The lists stored last, as the work that builds their rows and criteria off the UI thread
    // (`install` is not called): the separate-load style shows them through this.
    virtual LoadedLists storedLists() const { return {}; }
    // The criteria of the advanced filter sheet with the items of the lists installed last.
    virtual QList<FilterCriterion> filterCriteria() const = 0;
    // The flows' own parts. The add and edit flows open their dialog and save; false when the
    // dialog was cancelled. They check PageGuard after each co_await and throw on failure.
    virtual QCoro::Task<bool> addRecord() = 0;
    virtual QCoro::Task<bool> editRecord(qint64 id) = 0;
    // The delete of the record as the list shows it now, bound before its question is asked:
    // what the user confirms is what the delete checks against. Empty when it is not loaded.
    virtual std::function<QCoro::Task<>()> deleteRecord(qint64 id) = 0;
    // The text of the delete confirmation of the loaded record `id`; none when it is gone.
    virtual std::optional<QString> deleteConfirmation(qint64 id) const = 0;
    virtual std::optional<RecordDetailRequest> detailRequest(qint64 id) const = 0;

    // Where `records` (a loaded list, newest first as the server gave it) holds record `id`: the
    // repository looks for the record there, which on a server is one or two small reads.
    template <typename Record>
    static std::optional<qint64> listIndexIn(const QList<Record> &records, qint64 id);
    // Record `id` of `records` as loaded; none when it is not there.
    template <typename Record>
    static std::optional<Record> recordIn(const QList<Record> &records, qint64 id);
    // The deleteRecord of a kind whose repository deletes through `remove(shown, listIndex)`: the
    // record is bound as `records` holds it, looked for where the list shows it as an edit's is
    // (also for a record deleted or moved meanwhile). Empty when it is not loaded.
    template <typename Record, typename Remove>
    static std::function<QCoro::Task<>()> deleteShown(const QList<Record> &records, qint64 id, Remove remove);

    enum class Flow { add, edit, remove };
    // The save an add or edit dialog runs on "保存": `write` with the dialog's result, through
    // the flow's failure handling, busy state, reload and success snack bar (RecordSave).
    // `saidByForm`: ScreenActionOptions::staleRefusalSaidByForm.
    RecordSave flowSave(Flow flow, std::function<QCoro::Task<>(Json result)> write,
                        std::function<bool(const ApiError &)> saidByForm = {});
    // The edit flow over the loaded record `id` (`find(id)`, held at `indexOf(id)` of the list):
    // opens the form (`open(record, save, entries)`) whose save writes the result over the
    // record it opened with (`write(opened, result, listIndex)`). A save that another member's
    // change refused keeps what the user entered (`Entries{result, opened, refusal}`): the list
    // has reloaded, and the form opens again over the record as it is now with those entries put
    // back and the refusal said at its top (not in a dialog beneath it), unless the record is
    // gone from the list meanwhile. False when the record is not loaded or the form was cancelled.
    template <typename Entries, typename Find, typename IndexOf, typename Write, typename Open>
    QCoro::Task<bool> editKeepingRefused(qint64 id, Find find, IndexOf indexOf, Write write, Open open);

    const ListScreenOpener &opener() const { return _opener; }
    const Texts &texts() const { return _texts; }

    // The creator criterion: "创建者ID: " + each distinct id, ascending.
    static FilterCriterion creatorCriterion(QList<qint64> userIds);

private:
    void _buildUi();
    QWidget *_buildBottomBar();
    QCoro::Task<> _fetchData(bool isRefresh);
    QCoro::Task<> _fetchSeparately(bool isRefresh);
    // Sets the flags of loading `load` (the spinner, or the pull of a refresh) and readies the
    // list for its parts; gives the report its parts go through.
    PartReport _beginLoading(quint64 load, bool isRefresh);
    // Shows the lists stored last, built off the UI thread: their rows (unless `withRows` is
    // false: the rows shown stay) and criteria, and searches again. False when a later showing
    // has overtaken it or the screen is gone.
    QCoro::Task<bool> _showStored(bool withRows);
    QCoro::Task<bool> _showPart(quint64 load, LoadedPart part);
    // Hands the rows held back from the list (see _showPart) to it.
    void _releaseHeldRows();
    QCoro::Task<std::optional<HighlightInfo>> _loadHighlightedIds();
    void _startLoading();
    // Ends the newest loading as failed with `text` (the error snack bar and the failure state).
    void _failLoading(quint64 load, const QString &text);
    void _filterRecords();
    void _updateActiveFilters();
    void _updateListArea();
    void _resetFilters();
    void _toggleRecordIdMode();
    void _toggleDeleteMode();
    void _updateDeleteModeButton();
    QCoro::Task<> _showAdvancedSearchDialog();
    QCoro::Task<> _pickRange(QPointer<RecordFilterSheet> sheet);
    QCoro::Task<> _runFlow(Flow flow, std::function<QCoro::Task<bool>()> body);
    QCoro::Task<bool> _save(Flow flow, std::function<QCoro::Task<>()> write,
                            std::function<bool(const ApiError &)> saidByForm = {});
    // The edit's write, noting what the user entered in `refused` when another member's change
    // refused it.
    template <typename Entries, typename Record, typename Write>
    static QCoro::Task<> _writeKeepingRefused(Write write, Record opened, std::optional<qint64> listIndex, Json entered,
                                              std::shared_ptr<std::optional<Entries>> refused);
    void _setSaving(bool saving);
    // False, after saying that the list is still loading, when record `id` is not loaded yet.
    bool _isLoaded(qint64 id);
    QCoro::Task<> _deleteFlow(qint64 id);
    void _showRecordDetail(qint64 id);
    void _dropSearchFocus();
    bool eventFilter(QObject *watched, QEvent *event) override;

    const Texts _texts;
    const Look _look;
    const ListScreenOpener _opener;
    const Clock _clock;

    bool _separateLoads = false;
    ListLoadState _state;
    LoadGeneration _highlightLoads;
    LoadGeneration _shows;
    bool _saving = false;
    bool _deleteMode = false;
    bool _filtered = false;
    QString _recordIdText;
    QList<FilterCriterion> _criteria;
    QList<std::optional<QString>> _chosen;
    std::optional<DayRange> _range;
    QStringList _chips;

    // The rows of the newest loading's parts that came in but are not in the list yet.
    QList<QList<RecordRow>> _heldParts;
    qsizetype _heldRows = 0;
    RecordListModel *_model;
    RecordFilterProxy *_proxy;
    RecordCardDelegate *_delegate;
    QToolButton *_deleteModeButton = nullptr;
    QToolButton *_addButton = nullptr;
    QLabel *_count = nullptr;
    QStackedWidget *_area = nullptr;
    QListView *_list = nullptr;
    QScrollArea *_empty = nullptr;
    LoadStateView *_failed = nullptr;
    LoadFailureBar *_failureBar = nullptr;
    QLabel *_emptyTitle = nullptr;
    QLabel *_emptyHint = nullptr;
    QFrame *_chipRow = nullptr;
    QHBoxLayout *_chipLayout = nullptr;
    RecordSearchField *_searchField = nullptr;
    PullToRefresh *_pull = nullptr;
};

template <typename Record>
std::optional<qint64> RecordListScreen::listIndexIn(const QList<Record> &records, qint64 id) {
    for (qsizetype i = 0; i < records.size(); ++i)
        if (records[i].id == id)
            return qint64(i);
    return std::nullopt;
}

template <typename Record>
std::optional<Record> RecordListScreen::recordIn(const QList<Record> &records, qint64 id) {
    if (const std::optional<qint64> index = listIndexIn(records, id))
        return records.at(*index);
    return std::nullopt;
}

template <typename Record, typename Remove>
std::function<QCoro::Task<>()> RecordListScreen::deleteShown(const QList<Record> &records, qint64 id, Remove remove) {
    const std::optional<qint64> listIndex = listIndexIn(records, id);
    if (!listIndex)
        return {};
    return [remove, record = records.at(*listIndex), listIndex] { return remove(record, listIndex); };
}

template <typename Entries, typename Find, typename IndexOf, typename Write, typename Open>
QCoro::Task<bool> RecordListScreen::editKeepingRefused(qint64 id, Find find, IndexOf indexOf, Write write, Open open) {
    const PageGuard self(this);
    auto record = find(id);
    if (!record)
        co_return false;
    std::optional<Entries> entries;
    for (;;) {
        const auto refused = std::make_shared<std::optional<Entries>>();
        // Asked once the list has reloaded: the form opens again when the record is still there.
        const auto reopens = [find, id](const ApiError &e) { return StaleEdit::isChanged(e) && find(id).has_value(); };
        const RecordSave save = flowSave(
            Flow::edit,
            [write, opened = *record, listIndex = indexOf(id), refused](Json result) {
                return _writeKeepingRefused(write, opened, listIndex, std::move(result), refused);
            },
            reopens);
        const std::optional<Json> result = co_await open(record, save, entries);
        if (!self || !*refused)
            co_return result.has_value();
        record = find(id);
        if (!record)
            co_return true;
        entries = std::move(*refused);
    }
}

template <typename Entries, typename Record, typename Write>
QCoro::Task<> RecordListScreen::_writeKeepingRefused(Write write, Record opened, std::optional<qint64> listIndex, Json entered,
                                                     std::shared_ptr<std::optional<Entries>> refused) {
    try {
        co_await write(opened, entered, listIndex);
    } catch (const ApiError &e) {
        if (StaleEdit::isChanged(e))
            *refused = Entries{std::move(entered), std::move(opened), StaleEdit::userText(e)};
        throw;
    }
}
