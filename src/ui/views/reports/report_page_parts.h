#pragma once

// The parts the record reports (sales, returns, purchases, the total sales) share: the app
// bar's icon buttons, the summary card, the heading row with the sort order, the body with its
// spinner, card list and empty states, the filter chips, the filter sheet's entries and the two
// filter dialogs (a wheel of entries, the date range).

#include "styling/material_colors.h"
#include "views/records/list_screen_opener.h"
#include "views/reports/report_filter_sheet.h"
#include "widgets/lists/filter_strip.h"

#include <QColor>
#include <QDate>
#include <QIcon>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class ListLoadState;
class LoadFailureBar;
class LoadStateView;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

// An icon button of a report's title bar, with its tooltip and object name.
QToolButton *makeReportBarButton(const QIcon &icon, const QString &toolTip, const QString &name, QWidget *parent);

// A label "name" that shows its text as plain text, in `style`.
QLabel *makePlainLabel(const QString &name, const QString &style, QWidget *parent);

// The card "统计信息" on the light shade of `tone`: the count and quantity on one line, the
// amount and average on the next ("summaryCount", "summaryQuantity", "summaryAmount",
// "summaryAverage"). `holder` ("summaryCard" inside) is what is shown or hidden.
struct ReportSummaryCard {
    QWidget *holder = nullptr;
    QLabel *count = nullptr;
    QLabel *quantity = nullptr;
    QLabel *amount = nullptr;
    QLabel *average = nullptr;
};
ReportSummaryCard makeReportSummaryCard(const MaterialSwatch &tone, QWidget *parent);

// The heading row: the report's icon and heading ("heading"), then at the right "排序: " and
// the order ("sortText") with its arrow ("sortIcon"). Not interactive.
struct ReportHeading {
    QWidget *row = nullptr;
    QLabel *sortText = nullptr;
    QLabel *sortIcon = nullptr;
};
ReportHeading makeReportHeading(const QIcon &icon, const QString &text, const QColor &colour, QWidget *parent);
// "排序: 最新在前" with a downward arrow, or "排序: 最早在前" with an upward one.
void showSortOrder(const ReportHeading &heading, bool descending, const QColor &accent);

// The body under the heading ("content"): a spinner page, the card list ("recordList") and
// the empty state ("emptyState": "emptyTitle", "emptyHint" and the button "emptyClearButton"
// "清除筛选条件"). The caller sets the list's model and delegate.
struct ReportBody {
    QStackedWidget *stack = nullptr;
    QListView *list = nullptr;
    QLabel *emptyTitle = nullptr;
    QLabel *emptyHint = nullptr;
    QPushButton *emptyClear = nullptr;
    LoadStateView *failed = nullptr; // the screen connects its retry
};
ReportBody makeReportBody(const QColor &accent, const QIcon &emptyIcon, QWidget *parent);
// What `state` says the body shows (see showListArea), `failureBar` over kept records; its
// empty state says "没有符合条件的记录" with the clear button when the filters hide every
// loaded record, else the report's own empty texts without a button.
void showReportBody(const ReportBody &body, LoadFailureBar *failureBar, const ListLoadState &state, bool anyLoaded,
                    bool anyShown, const QString &emptyTitle, const QString &emptyHint);

// The chips of the filters set, in order: "产品: P" on light green, "<party>: name" on light
// orange (`partyName` "未知" when the party has gone), "时间: a 至 b" ("无限制" for an open end)
// on `dateChip`. Each close mark runs its clear function.
struct ReportChips {
    std::optional<QString> product;
    QString partyLabel; // "客户", "供应商"
    std::optional<QString> partyName; // none: no party filter
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    QColor dateChip;
};
QList<FilterChip> reportFilterChips(const ReportChips &chips, std::function<void()> clearProduct,
                                    std::function<void()> clearParty, std::function<void()> clearDates);

// The entries of the sheet "筛选与刷新": the product, the party (`partyEntry`, "按客户筛选"),
// the date range, and "切换排序顺序" with the current order.
namespace ReportSheetEntries {
inline constexpr const char *product = "productFilterEntry";
inline constexpr const char *party = "customerFilterEntry";
inline constexpr const char *dates = "dateFilterEntry";
inline constexpr const char *sort = "sortEntry";
} // namespace ReportSheetEntries
QList<ReportFilterSheet::Entry> reportFilterEntries(const QString &partyEntry, bool descending, const MaterialSwatch &tone);

// Why a filter's choices cannot be offered, or none when they can: `what` ("产品列表") was never
// read, because its first read failed (`failure`) or is still on its way. A picker opened then
// would offer only "所有…", as though the workspace held none.
std::optional<QString> unreadChoicesText(const QString &what, bool everRead, const std::optional<QString> &failure);

// A wheel of `allLabel` (no key) and the entries' labels, starting on the first entry whose key
// is `current` (0 when none is). The key confirmed when it differs from `current` (an inner
// none for `allLabel`); none when the dialog was cancelled or the same entry was confirmed.
template <typename Key>
QCoro::Task<std::optional<std::optional<Key>>>
pickFilterKey(std::function<QCoro::Task<std::optional<int>>(QWidget *, WheelPickRequest)> pickWheel, QWidget *context,
              QString title, QString allLabel, QList<std::pair<Key, QString>> entries, std::optional<Key> current,
              QColor accent) {
    QStringList labels{allLabel};
    QList<std::optional<Key>> keys{std::nullopt};
    for (const auto &[key, label] : entries) {
        keys << key;
        labels << label;
    }
    const int start = int(std::max<qsizetype>(0, keys.indexOf(current)));
    const std::optional<int> picked = co_await pickWheel(context, WheelPickRequest{title, labels, start, accent});
    if (!picked || *picked < 0 || *picked >= keys.size() || keys.at(*picked) == current)
        co_return std::nullopt;
    co_return std::optional<std::optional<Key>>(keys.at(*picked));
}

// The date-range picker from 2020-01-01 to today, on the current range when both days are
// set and on nothing otherwise, in `accent`. The confirmed range, or none.
QCoro::Task<std::optional<DayRange>>
pickReportRange(std::function<QCoro::Task<std::optional<DayRange>>(QWidget *, DateRangeRequest)> pickRange,
                QWidget *context, std::optional<QDate> start, std::optional<QDate> end, QColor accent, Clock clock);
