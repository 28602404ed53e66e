#pragma once

#include "utils/load_generation.h"

#include <QString>

#include <functional>
#include <optional>

class LoadFailureBar;
class LoadStateView;
class QStackedWidget;
class QWidget;

// Where a list's loading stands, kept in one place for every list screen: which loading is the
// newest (a later one overtakes an earlier, whose parts, end and failure are then dropped),
// whether a first loading or refreshes are running, what the newest loading's parts have shown
// and how far it has come, and why it failed. From that and the rows the screen holds it
// answers what the list's body and count show, so that no list tells a failed or unfinished
// loading apart from its books in a way of its own:
// - a first loading into an empty list shows the spinner; rows already shown stay meanwhile;
// - while parts come in, the count's place says how far ("正在加载 35,000 / 100,000");
// - a failed loading keeps the rows shown under a line that says why; with no rows it shows the
//   failure in place of the empty state, and the count says "加载失败", never "共 0";
// - only when the newest loading succeeded with nothing to show is the list empty.
//
//   const quint64 load = _state.start(isRefresh, rowCount == 0);
//   ... each part: if (!_state.isCurrent(load)) drop; if (_state.showsParts(load)) show it
//   ... at the end: _state.finish(load) or _state.fail(load, text), then show what body() says
//
// A screen of one read (a statement, a party's or a product's records) uses it alike, without
// parts: its summary figures are sums of a whole loading, so they show only once one ended
// whole (figureText), never a "¥0.00" beside a failed first loading.
class ListLoadState {
public:
    enum class Body { spinner, failed, rows, empty };

    // Starts a loading and answers its number; every loading started before is overtaken. A
    // refresh shows its own indicator (its end: endRefresh()) and leaves the spinner off. The parts
    // of this loading are shown when the list shows nothing else (`listEmpty`) or still shows
    // the parts of the loading it overtakes; otherwise the rows stay until the loading is whole.
    // The last loading's failure and progress are cleared.
    quint64 start(bool isRefresh, bool listEmpty);
    bool isCurrent(quint64 load) const { return _loads.isCurrent(load); }

    // Whether the parts of `load` are shown as they come in; how many rows its parts have shown.
    bool showsParts(quint64 load) const { return _partsLoad != 0 && _partsLoad == load; }
    qsizetype partsShown() const { return _partsShown; }
    // Whether any loading's parts are on the screen in place of a whole loading's rows.
    bool showingParts() const { return _partsLoad != 0; }
    // A part of `load` was shown (`rows` more rows): `loaded` of `total` records are in.
    void partShown(quint64 load, qsizetype rows, qsizetype loaded, qsizetype total);
    // `loaded` of `total` records of `load` are in, shown or not.
    void setProgress(quint64 load, qsizetype loaded, qsizetype total);

    // A refresh's own end: true when it was the last refresh running (its indicator then goes).
    bool endRefresh();

    // The end of `load`: false (and nothing changes) when a later loading overtook it.
    bool finish(quint64 load);
    bool fail(quint64 load, const QString &text);

    bool loading() const { return _loading; }
    // Whether a loading has ended whole since the screen opened: the rows and the figures summed
    // from them stand for a whole read (a later failed loading keeps them under its failure).
    bool hasWholeLoad() const { return _hadWholeLoad; }
    // `figure` once a loading ended whole; before that (loading, or a failed first loading) "—".
    QString figureText(const QString &figure) const;
    const std::optional<QString> &failure() const { return _failure; }

    // What the list's body shows with `loadedRows` rows in the list, `shownRows` of them passing
    // the filter in force.
    Body body(qsizetype loadedRows, qsizetype shownRows) const { return bodyOf(_loading, _failure, loadedRows, shownRows); }
    // The rule itself, for whether a loading runs and why the newest one failed.
    static Body bodyOf(bool loading, const std::optional<QString> &failure, qsizetype loadedRows, qsizetype shownRows);
    // The count's text: the progress while parts come in, "加载失败" when a failed loading left
    // no row, else `count` (the screen's own "共 N 条记录").
    QString countText(qsizetype loadedRows, const QString &count) const;
    // The failure to show over the rows kept, when there are rows and the newest loading failed.
    std::optional<QString> failureOverRows(qsizetype loadedRows) const { return failureOverRows(_failure, loadedRows); }
    static std::optional<QString> failureOverRows(const std::optional<QString> &failure, qsizetype loadedRows);

private:
    void _endLoading();

    LoadGeneration _loads;
    bool _loading = false;
    bool _hadWholeLoad = false;
    int _refreshes = 0;
    quint64 _partsLoad = 0;
    qsizetype _partsShown = 0;
    QString _progressText;
    std::optional<QString> _failure;
};

// The pages of a list's area: the line over rows kept from an earlier loading that says why the
// newest one failed, and the stack that shows the spinner, the rows or the failure with "重试"
// (or an empty state, which the screen names when it is due).
struct ListAreaPages {
    LoadFailureBar *failureBar = nullptr;
    QStackedWidget *stack = nullptr;
    QWidget *spinner = nullptr;
    QWidget *rows = nullptr;
    LoadStateView *failed = nullptr;
};

// Shows in `pages` what `state` says the list's area shows with `loadedRows` rows in the list,
// `shownRows` of them passing the filter in force: the failure line over kept rows, and the
// spinner, the rows, the failure with its reason, or the empty state. Every list screen shows
// its area through this one rule. Only for the empty state is `emptyPage` called: it sets the
// empty state's texts and answers the page to show (a screen may have one for a list with no
// records and one for a filter that matches none).
void showListArea(const ListAreaPages &pages, const ListLoadState &state, qsizetype loadedRows, qsizetype shownRows,
                  const std::function<QWidget *()> &emptyPage);
// The same for a screen that keeps whether its newest loading runs and why it failed itself.
void showListArea(const ListAreaPages &pages, bool loading, const std::optional<QString> &failure, qsizetype loadedRows,
                  qsizetype shownRows, const std::function<QWidget *()> &emptyPage);
