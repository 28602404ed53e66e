/*
 * Builds the widgets that the record reports have in common and puts state into them. The
 * `make...` functions create a part under a given parent and return a plain struct of pointers;
 * the Qt parent owns the widgets, so copying or dropping the struct frees nothing. The `show...`
 * functions take such a struct later and update its labels, icons and visible page. The rest turns
 * filter state into chips, sheet entries, a message for choices not yet read, and a request for
 * the date-range picker.
 */
#include "views/reports/report_page_parts.h"

#include "styling/component_styles.h"

#include "reports/record_report_table.h"
#include "styling/material_icons.h"
#include "views/records/list_load_state.h"
#include "widgets/lists/list_page_parts.h"
#include "widgets/lists/load_state_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The values are page indexes in the stack that `makeReportBody` fills, so they must follow the
// order of its `addWidget` calls: spinner 0, list 1, empty 2. The failure page comes after them at
// index 3 and is reached through `ReportBody::failed` instead.
enum class ReportPage { spinner, list, empty };
const QDate kEarliestReportDay(2020, 1, 1);
} // namespace

// One successful read settles the matter: with `everRead` true the result is none even if
// `failure` is set, because the choices read earlier can still be offered. Only before that does a
// failure, or else a pending read, produce a text.
std::optional<QString> unreadChoicesText(const QString &what, bool everRead, const std::optional<QString> &failure) {
    if (everRead)
        return std::nullopt;
    // The two-argument `arg()` fills both places in a single pass, so a "%2" that happened to
    // stand in `what` would stay as it is. Chained calls would substitute into it.
    if (failure)
        return QStringLiteral("%1未能读取，暂不能按它筛选（%2）").arg(what, *failure);
    return QStringLiteral("%1仍在读取，请稍候再选").arg(what);
}

QToolButton *makeReportBarButton(const QIcon &icon, const QString &toolTip, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QLabel *makePlainLabel(const QString &name, const QString &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // By default a QLabel guesses the format, and a text that looks like HTML would be rendered as
    // markup. Names and messages set here later must appear as they are.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

// The four figure labels come back empty; the caller sets their texts and shows or hides the whole
// card through `holder`.
ReportSummaryCard makeReportSummaryCard(const MaterialSwatch &tone, QWidget *parent) {
    ReportSummaryCard parts;
    parts.holder = new QWidget(parent);
    auto *holderLayout = new QVBoxLayout(parts.holder);
    holderLayout->setContentsMargins(12, 10, 12, 4);
    auto *summary = new QFrame(parts.holder);
    summary->setObjectName(QStringLiteral("summaryCard"));
    // The `#summaryCard` selector keeps the background and rounding on the frame itself. Without a
    // selector the rules would also apply to the labels inside it.
    summary->setStyleSheet(QStringLiteral("#summaryCard { background: %1; border-radius: 10px; }").arg(tone.shade(50).name()));
    auto *card = new QVBoxLayout(summary);
    card->setContentsMargins(16, 12, 16, 12);
    card->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("统计信息"), summary);
    title->setObjectName(QStringLiteral("summaryTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(tone.shade(700).name()));
    card->addWidget(title);
    const QString figure = QStringLiteral("font-size: 14px; color: #212121;");
    parts.count = makePlainLabel(QStringLiteral("summaryCount"), figure, summary);
    parts.quantity = makePlainLabel(QStringLiteral("summaryQuantity"), figure, summary);
    parts.amount = makePlainLabel(QStringLiteral("summaryAmount"), figure + QStringLiteral(" font-weight: 700;"), summary);
    parts.average = makePlainLabel(QStringLiteral("summaryAverage"), figure, summary);
    // Each pair becomes one row, with the stretch between pushing the second label to the right
    // edge. Naming `std::pair` once is enough: the element type is deduced from the first item and
    // the second is converted to it.
    for (auto [left, right] : {std::pair{parts.count, parts.quantity}, {parts.amount, parts.average}}) {
        auto *row = new QHBoxLayout();
        row->addWidget(left);
        row->addStretch(1);
        row->addWidget(right);
        card->addLayout(row);
    }
    holderLayout->addWidget(summary);
    return parts;
}

// `sortText` and `sortIcon` are created empty, so `showSortOrder` has to run once after this
// before the row tells any order, and again after each change of it.
ReportHeading makeReportHeading(const QIcon &icon, const QString &text, const QColor &colour, QWidget *parent) {
    ReportHeading parts;
    parts.row = new QWidget(parent);
    auto *headerRow = new QHBoxLayout(parts.row);
    headerRow->setContentsMargins(16, 10, 16, 8);
    auto *headerIcon = new QLabel(parts.row);
    headerIcon->setPixmap(icon.pixmap(22, 22));
    auto *heading = new QLabel(text, parts.row);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(colour.name()));
    parts.sortText = makePlainLabel(QStringLiteral("sortText"), QStringLiteral("color: #616161;"), parts.row);
    parts.sortIcon = new QLabel(parts.row);
    parts.sortIcon->setObjectName(QStringLiteral("sortIcon"));
    headerRow->addWidget(headerIcon);
    headerRow->addWidget(heading);
    headerRow->addStretch(1);
    headerRow->addWidget(parts.sortText);
    headerRow->addWidget(parts.sortIcon);
    return parts;
}

void showSortOrder(const ReportHeading &heading, bool descending, const QColor &accent) {
    heading.sortText->setText(QStringLiteral("排序: ") + (descending ? QStringLiteral("最新在前") : QStringLiteral("最早在前")));
    heading.sortIcon->setPixmap(
        MaterialIcons::sortOrderIcon(descending, accent, 18).pixmap(18, 18));
}

ReportBody makeReportBody(const QColor &accent, const QIcon &emptyIcon, QWidget *parent) {
    ReportBody body;
    body.stack = new QStackedWidget(parent);
    body.stack->setObjectName(QStringLiteral("content"));
    // This page has to be added first. The struct keeps no pointer to it, and `showReportBody`
    // fetches it by its index in `ReportPage`.
    body.stack->addWidget(makeSpinnerPage(accent, body.stack));

    body.list = new QListView(body.stack);
    body.list->setObjectName(QStringLiteral("recordList"));
    setUpCardList(body.list);
    body.stack->addWidget(body.list);

    // The empty page is fetched by index too, although its labels and button are also handed out
    // so that `showReportBody` can reword them.
    auto *empty = new QWidget(body.stack);
    empty->setObjectName(QStringLiteral("emptyState"));
    const EmptyStateParts emptyParts = makeEmptyStateBody(empty, emptyIcon);
    body.emptyTitle = emptyParts.title;
    body.emptyHint = emptyParts.hint;
    body.emptyClear = new QPushButton(MaterialIcons::icon("clear", Qt::white, 18), QStringLiteral("清除筛选条件"), empty);
    body.emptyClear->setObjectName(QStringLiteral("emptyClearButton"));
    body.emptyClear->setCursor(Qt::PointingHandCursor);
    body.emptyClear->setStyleSheet(ComponentStyles::filledButtonSheet(accent, QStringLiteral("border-radius: 8px; padding: 6px 14px;")));
    emptyParts.layout->addSpacing(8);
    emptyParts.layout->addWidget(body.emptyClear, 0, Qt::AlignCenter);
    emptyParts.layout->addStretch(1);
    body.stack->addWidget(empty);
    // Added last, so that the indexes in `ReportPage` stay valid.
    body.failed = new LoadStateView(body.stack);
    body.failed->setObjectName(QStringLiteral("loadFailedState"));
    body.stack->addWidget(body.failed);
    return body;
}

// `anyLoaded` is about the records before filtering and `anyShown` about those left after it.
// Loaded but not shown therefore means that the filters hide everything, which is when the clear
// button is of use.
void showReportBody(const ReportBody &body, LoadFailureBar *failureBar, const ListLoadState &state, bool anyLoaded,
                    bool anyShown, const QString &emptyTitle, const QString &emptyHint) {
    const ListAreaPages pages{failureBar, body.stack, body.stack->widget(int(ReportPage::spinner)), body.list, body.failed};
    // The counts matter here only as zero or not, so each flag is passed as 1 or 0. The callback
    // prepares the empty page just when it is wanted; it captures by reference and so must be
    // called before this function returns.
    showListArea(pages, state, anyLoaded ? 1 : 0, anyShown ? 1 : 0, [&]() -> QWidget * {
        body.emptyTitle->setText(anyLoaded ? QStringLiteral("没有符合条件的记录") : emptyTitle);
        body.emptyHint->setText(anyLoaded ? QStringLiteral("请尝试更改筛选条件") : emptyHint);
        body.emptyClear->setVisible(anyLoaded);
        return body.stack->widget(int(ReportPage::empty));
    });
}

// The clear functions are moved into the chips. One whose filter is not set is simply dropped, and
// with no filter set the list is empty.
QList<FilterChip> reportFilterChips(const ReportChips &chips, std::function<void()> clearProduct,
                                    std::function<void()> clearParty, std::function<void()> clearDates) {
    QList<FilterChip> out;
    if (chips.product)
        out.append(FilterChip{QStringLiteral("产品: ") + *chips.product, MaterialColors::green.shade(100), std::move(clearProduct)});
    if (chips.partyName)
        out.append(FilterChip{chips.partyLabel + QStringLiteral(": ") + *chips.partyName, MaterialColors::orange.shade(100),
                              std::move(clearParty)});
    // One chip covers both ends, and one clear function serves both. With a start day and no end
    // day it reads "时间: ", the start day, then " 至 无限制".
    if (chips.startDate || chips.endDate) {
        const auto day = [](const std::optional<QDate> &d) {
            return d ? RecordReportTable::formatDate(*d) : QStringLiteral("无限制");
        };
        out.append(FilterChip{QStringLiteral("时间: ") + day(chips.startDate) + QStringLiteral(" 至 ") + day(chips.endDate),
                              chips.dateChip, std::move(clearDates)});
    }
    return out;
}

// The names given here are what the sheet hands back through `chosen()`, so callers compare
// against the same `ReportSheetEntries` constants. The sort entry has no chevron because it opens
// no dialog, and its second line, the current order, makes its button the taller kind.
QList<ReportFilterSheet::Entry> reportFilterEntries(const QString &partyEntry, bool descending, const MaterialSwatch &tone) {
    return {
        {QString::fromLatin1(ReportSheetEntries::product), MaterialIcons::icon("inventory_2", MaterialColors::green.shade(500), 24),
         QStringLiteral("按产品筛选"), {}, true},
        {QString::fromLatin1(ReportSheetEntries::party), MaterialIcons::icon("person", MaterialColors::orange.shade(500), 24),
         partyEntry, {}, true},
        {QString::fromLatin1(ReportSheetEntries::dates), MaterialIcons::icon("calendar_today", tone.shade(500), 24),
         QStringLiteral("按日期范围筛选"), {}, true},
        {QString::fromLatin1(ReportSheetEntries::sort), MaterialIcons::icon("sort", tone.shade(500), 24), QStringLiteral("切换排序顺序"),
         descending ? QStringLiteral("当前: 最新在前") : QStringLiteral("当前: 最早在前"), false},
    };
}

// The parameters are taken by value because this is a coroutine: its frame keeps the copies across
// the `co_await`, while a reference could outlive what it refers to.
QCoro::Task<std::optional<DayRange>>
pickReportRange(std::function<QCoro::Task<std::optional<DayRange>>(QWidget *, DateRangeRequest)> pickRange,
                QWidget *context, std::optional<QDate> start, std::optional<QDate> end, QColor accent, Clock clock) {
    DateRangeRequest request;
    request.earliest = kEarliestReportDay;
    request.latest = DayRange::today(clock);
    // A filter with just one end set cannot be shown as a range, so a start day without an end day
    // leaves `initial` unset.
    if (start && end)
        request.initial = DayRange::custom(start, end);
    request.accent = accent;
    request.clock = clock;
    // Turned off so that a picker without an initial range does not open on days the user never
    // chose.
    request.preselectLast30Days = false;
    co_return co_await pickRange(context, request);
}
