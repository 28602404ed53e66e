#pragma once

// The parts that the statement and record screens of parties and products share: app-bar
// action buttons, tinted bands, the clickable date box and its picker seam, the summary card
// with its sideways strip of figures, the list heading with its badge and count chip, the
// loading / empty / table pages, and the look of their flat tables.

#include "styling/material_colors.h"
#include "utils/dates/day_range.h"
#include "views/records/list_screen_opener.h"
#include "widgets/lists/summary_strip.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

class PageAppBar;
class QAbstractItemModel;
class QLabel;
class QStackedWidget;
class QTableView;
class QToolButton;

// How a screen opens its date-range picker: what it asks (earliest and latest day, the range
// it starts with, the accent colour, the clock of the 30-day preset) and the confirmed range,
// none on cancel. Tests hand in their own.
using DateRangeOpener = std::function<QCoro::Task<std::optional<DayRange>>(QWidget *parent, DateRangeRequest request)>;
// The shared DateRangePicker.
QCoro::Task<std::optional<DayRange>> pickRangeWithPicker(QWidget *context, DateRangeRequest request);
// `opener`, or the shared picker when it is empty.
DateRangeOpener dateRangeOpenerOr(DateRangeOpener opener);
// Asks `open` for a range of the days from 2000-01-01 to today, starting on `current` (the
// picker's last 30 days without one), drawn in `accent`.
QCoro::Task<std::optional<DayRange>> pickRecordRange(DateRangeOpener open, QWidget *context,
                                                     std::optional<DayRange> current, QColor accent, Clock clock);

class ListLoadState;
class LoadFailureBar;
class LoadStateView;

namespace RecordScreenParts {

// Runs one load of a records screen through the screen-action helper: starts it in `state`
// (every earlier load is overtaken), redraws, and runs `action` with the load's number; the
// action ends a whole load itself (`state.finish(load)`) before it shows the rows. When the
// load fails while it is still the newest and the page is still shown, `state` keeps the
// failure's text, `prefix` + the ApiError's message (or + the failure's own text for any other
// failure), which the snack bar says too, and the screen redraws. Never throws.
QCoro::Task<> runRecordsLoad(QWidget *page, ListLoadState &state, QString prefix, std::function<void()> redraw,
                             std::function<QCoro::Task<>(quint64 load)> action);

QLabel *iconLabel(const QIcon &icon, int size, QWidget *parent);
// A flat icon button of the app bar.
QToolButton *actionButton(const QString &name, QWidget *parent);
// An action button at the right of the app bar that runs `onClick`.
QToolButton *addBarAction(PageAppBar *bar, const QString &name, const QString &toolTip, std::function<void()> onClick);
// A frame filled with `background`.
QFrame *band(const QString &name, const QColor &background, QWidget *parent);
// A thin grey line across.
QFrame *divider(QWidget *parent);
// `content` inside a plain widget with these margins.
QWidget *padded(QWidget *content, int left, int top, int right, int bottom, QWidget *parent);
// A flat table: fixed row heights, no selection, white rows that turn light grey under the
// pointer, grey dividers and the heading tint; cells painted by StatementDelegate.
void styleTable(QTableView *table, const QColor &heading, int rowHeight);
// "?" for an empty name, else its first character in upper case.
QString badgeLetter(const QString &name);

// A frame that reports a left click released inside it.
class ClickableFrame : public QFrame {
public:
    std::function<void()> onClick;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The date bar's box: the range text, a clear button shown while a range is set, the drop-down
// arrow. A click on it (not on the clear button) runs `onClick`.
struct DateBox {
    ClickableFrame *box = nullptr;
    QLabel *text = nullptr;
    QToolButton *clear = nullptr;
};
DateBox buildDateBox(const QString &name, const QColor &border, QWidget *parent);
// Shows the range as "first 至 last" in dark text, or the hint in grey, and the clear button
// while a range is set.
void showRange(const DateBox &box, const std::optional<DayRange> &range, const QString &hint);

// The summary card: a header of an icon, the title and "汇总信息" with its arrow, and the body
// (a divider and the strip of figures with its indicator in `thumb`).
struct SummaryCard {
    QFrame *card = nullptr;
    QLabel *title = nullptr;
    QToolButton *toggle = nullptr;
    QWidget *body = nullptr;
    SummaryStrip *strip = nullptr;
};
SummaryCard buildSummaryCard(const MaterialSwatch &swatch, const QIcon &icon, const QString &title, const QColor &thumb,
                             QWidget *parent);
// The arrow (down while open) and the body's visibility.
void showSummaryExpanded(const SummaryCard &card, const MaterialSwatch &swatch, bool expanded);

// A tinted line with an info icon and a small text ("infoText") in the swatch's dark shade.
QFrame *buildInfoStrip(const MaterialSwatch &swatch, const QString &text, QLabel **label, QWidget *parent);

// The list heading: a round badge with a letter, the title and a grey chip at the right.
struct ListHeading {
    QWidget *line = nullptr;
    QLabel *countChip = nullptr;
};
ListHeading buildListHeading(const QString &letter, const QString &title, const QColor &badge, QWidget *parent);
QString countText(qsizetype count); // "共 N 条记录"

// The body of a records screen: a busy page, the empty page (icon, "暂无交易记录" and a hint),
// the failure of a load with "重试" (`failed`: the screen connects its retry, which the failure
// line's "重试" raises too), and the pages the screen adds; over them, the line that says why
// the latest load failed while the rows of an earlier one stay. The screen lays out `area`.
struct ContentPages {
    QWidget *area = nullptr;
    LoadFailureBar *failureBar = nullptr;
    QStackedWidget *stack = nullptr;
    QWidget *loading = nullptr;
    QWidget *empty = nullptr;
    LoadStateView *failed = nullptr;
    QLabel *emptyTitle = nullptr; // "暂无交易记录" until a screen names its own
    QLabel *emptyHint = nullptr;
};
ContentPages buildContentPages(const QColor &accent, const QIcon &emptyIcon, QWidget *parent);
// A flat table over `model` added to the pages, with its column widths (the last one stretches).
QTableView *addTable(const ContentPages &pages, const QString &name, QAbstractItemModel *model, const QColor &heading,
                     const QList<int> &widths, int rowHeight);
// What the load state says of `rows` loaded rows: the table while there are rows (under the
// failure line when the latest load failed); else the busy page while a load runs; else the
// failure of the latest load (never the empty page: nothing was read); else the empty page
// with `hint`.
void showContent(const ContentPages &pages, QTableView *table, const ListLoadState &state, qsizetype rows,
                 const QString &hint);
// The count chip's text: "加载失败" when a failed load left no row, else "共 N 条记录".
QString countText(const ListLoadState &state, qsizetype rows);
// The summary figures as the load state allows them: each value "—" until a load ended whole.
QList<SummaryStrip::Item> shownFigures(const ListLoadState &state, QList<SummaryStrip::Item> items);
// A bold or italic cell font of the record tables.
QFont cellFont(bool bold, bool italic = false);
// The look every "总计" row of the record tables shares: the subtotal kind, a light grey fill,
// a blue badge in the type column and bold text. Empty for the roles the row's figures carry.
QVariant totalRowLook(int role, bool typeColumn);

} // namespace RecordScreenParts
