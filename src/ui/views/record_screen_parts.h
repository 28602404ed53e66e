#pragma once

// The parts that the statement and record screens of parties and products share: app-bar
// action buttons, tinted bands, the clickable date box and its picker seam, the summary card
// with its sideways strip of figures, the list heading with its badge and count chip, the
// loading / empty / table pages, and the look of their flat tables.

#include "utils/day_range.h"
#include "views/list_screen_opener.h"
#include "widgets/material_colors.h"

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
class SummaryStrip;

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

class LoadGeneration;
class LoadStateView;

namespace RecordScreenParts {

// Runs one load of a records screen through the screen-action helper. When it fails while it
// is still the newest load and the page is still shown, `stopLoading` runs with the failure's
// text, `prefix` + the ApiError's message (or + the failure's own text for any other failure),
// which the snack bar says too; the screen keeps it for its failure state (showContent). The
// failure of a load that a newer one has overtaken is dropped. Never throws.
QCoro::Task<> runRecordsLoad(QWidget *page, const LoadGeneration &loads, quint64 load, QString prefix,
                             std::function<void(const QString &failure)> stopLoading,
                             std::function<QCoro::Task<>()> action);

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
// the failure of a load with "重试" (`failed`: the screen connects its retry), and the pages
// the screen adds.
struct ContentPages {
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
// The table while there are rows; else the busy page while a load runs; else the failure of
// the latest load when it failed (never the empty page: nothing was read); else the empty page
// with `hint`.
void showContent(const ContentPages &pages, QTableView *table, bool hasRows, bool loading, const QString &hint,
                 const std::optional<QString> &failure = std::nullopt);
// A bold or italic cell font of the record tables.
QFont cellFont(bool bold, bool italic = false);
// The look every "总计" row of the record tables shares: the subtotal kind, a light grey fill,
// a blue badge in the type column and bold text. Empty for the roles the row's figures carry.
QVariant totalRowLook(int role, bool typeColumn);

} // namespace RecordScreenParts
