/*
 * Tracks the loadings of one list and derives from them what its body, count and failure line
 * show. Each loading gets a number from start, and progress, finish and fail act only while that
 * number is the newest. The static rules take plain values, so showListArea serves screens with
 * and without a ListLoadState.
 */
#include "views/records/list_load_state.h"

#include "books/entity_list_core.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QStackedWidget>

#include <algorithm>

quint64 ListLoadState::start(bool isRefresh, bool listEmpty) {
    const quint64 load = _loads.start();
    // A refresh leaves `_loading` as it is: one that overtakes a first loading keeps the spinner
    // over an empty list until its own finish or fail.
    if (isRefresh)
        ++_refreshes;
    else
        _loading = true;
    // Rows a user is looking at stay until the whole loading replaces them.
    _partsLoad = listEmpty || _partsLoad != 0 ? load : 0;
    _partsShown = 0;
    _progressText.clear();
    _failure.reset();
    return load;
}

void ListLoadState::partShown(quint64 load, qsizetype rows, qsizetype loaded, qsizetype total) {
    // A loading whose rows wait until it is whole reports through setProgress instead, as nothing
    // is counted here for it.
    if (!showsParts(load))
        return;
    _partsShown += rows;
    setProgress(load, loaded, total);
}

void ListLoadState::setProgress(quint64 load, qsizetype loaded, qsizetype total) {
    if (!isCurrent(load))
        return;
    // The total never falls below what is in: 120 loaded of a stated 100 reads as 120 of 120.
    _progressText = loadProgressText(loaded, std::max(loaded, total));
}

// Refreshes are counted because they can overlap: with two running, the first end gives false and
// the second true. An overtaken refresh must end here too, since start counted it and finish or
// fail does not lower the count.
bool ListLoadState::endRefresh() {
    if (_refreshes == 0)
        return false;
    return --_refreshes == 0;
}

void ListLoadState::_endLoading() {
    _loading = false;
    _partsLoad = 0;
    _progressText.clear();
}

bool ListLoadState::finish(quint64 load) {
    if (!isCurrent(load))
        return false;
    _endLoading();
    _hadWholeLoad = true;
    return true;
}

bool ListLoadState::fail(quint64 load, const QString &text) {
    if (!isCurrent(load))
        return false;
    // The rows shown stay: an earlier loading's, or the parts that came in.
    _endLoading();
    _failure = text;
    return true;
}

// `loadedRows` decides between spinner, failure and the rest, `shownRows` only between rows and
// empty. So 12 loaded rows that a filter hides give the empty page, even during a loading or after
// a failure.
ListLoadState::Body ListLoadState::bodyOf(bool loading, const std::optional<QString> &failure, qsizetype loadedRows,
                                          qsizetype shownRows) {
    if (loading && loadedRows == 0)
        return Body::spinner;
    if (failure && loadedRows == 0)
        return Body::failed;
    return shownRows > 0 ? Body::rows : Body::empty;
}

QString ListLoadState::countText(qsizetype loadedRows, const QString &count) const {
    if (!_progressText.isEmpty())
        return _progressText;
    if (_failure && loadedRows == 0)
        return QStringLiteral("加载失败");
    return count;
}

std::optional<QString> ListLoadState::failureOverRows(const std::optional<QString> &failure, qsizetype loadedRows) {
    // The counterpart of Body::failed: a failure with 0 rows takes the whole page, with 3 rows it
    // goes on the line above them.
    if (failure && loadedRows > 0)
        return failure;
    return std::nullopt;
}

QString ListLoadState::figureText(const QString &figure) const {
    return _hadWholeLoad ? figure : QStringLiteral("—");
}

void showListArea(const ListAreaPages &pages, const ListLoadState &state, qsizetype loadedRows, qsizetype shownRows,
                  const std::function<QWidget *()> &emptyPage) {
    showListArea(pages, state.loading(), state.failure(), loadedRows, shownRows, emptyPage);
}

void showListArea(const ListAreaPages &pages, bool loading, const std::optional<QString> &failure, qsizetype loadedRows,
                  qsizetype shownRows, const std::function<QWidget *()> &emptyPage) {
    // Runs before the switch, whose cases all return, so a bar left from an earlier failure is
    // hidden whichever page follows.
    pages.failureBar->showFailureOrHide(ListLoadState::failureOverRows(failure, loadedRows));
    switch (ListLoadState::bodyOf(loading, failure, loadedRows, shownRows)) {
    case ListLoadState::Body::spinner:
        pages.stack->setCurrentWidget(pages.spinner);
        return;
    case ListLoadState::Body::failed:
        pages.failed->showError(failure.value_or(QString()));
        pages.stack->setCurrentWidget(pages.failed);
        return;
    case ListLoadState::Body::rows:
        pages.stack->setCurrentWidget(pages.rows);
        return;
    case ListLoadState::Body::empty:
        // emptyPage runs before the switch of pages, so its texts are set when the page appears.
        pages.stack->setCurrentWidget(emptyPage());
        return;
    }
}
