/*
 * Supplies the building blocks of the record and statement screens: picking a date range, running
 * a load with its failure handling, and the widgets and cell looks of the page. The build
 * functions create widgets and return structs of pointers; the show functions later write state
 * into those same structs, so a build call comes first. Widgets belong to the parent passed in,
 * and the structs own nothing. ListLoadState carries a load's outcome: runRecordsLoad() starts it
 * and marks failures, while showContent(), countText() and shownFigures() read it to decide what
 * is displayed.
 */
#include "views/statements/record_screen_parts.h"

#include "books/statements/statement_rows.h"
#include "feedback/screen_action.h"
#include "feedback/snack_bar_extension.h"
#include "styling/material_icons.h"
#include "utils/text/code_point_text.h"
#include "views/records/list_load_state.h"
#include "views/statements/statement_columns.h"
#include "views/statements/statement_delegate.h"
#include "widgets/busy_spinner.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/lists/spread_columns.h"
#include "widgets/lists/summary_strip.h"
#include "widgets/page_frame/page_app_bar.h"
#include "widgets/pickers/date_range_picker.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

// The request is taken by value, so the coroutine holds its own copy while the picker is open.
QCoro::Task<std::optional<DayRange>> pickRangeWithPicker(QWidget *context, DateRangeRequest request) {
    co_return co_await DateRangePicker::pick(context, request.earliest, request.latest, request.initial, request.accent,
                                             request.clock);
}

// An empty std::function tests false, so a caller that passes no opener gets the real picker, and
// one that passes its own replaces it.
DateRangeOpener dateRangeOpenerOr(DateRangeOpener opener) {
    return opener ? std::move(opener) : DateRangeOpener(pickRangeWithPicker);
}

// Days from 2000-01-01 up to today are offered. Today comes from the given clock, which also
// travels in the request so that the opener reckons with the same day. `open` is a by-value
// parameter and so lives in the coroutine until the awaited pick has finished.
QCoro::Task<std::optional<DayRange>> pickRecordRange(DateRangeOpener open, QWidget *context,
                                                     std::optional<DayRange> current, QColor accent, Clock clock) {
    DateRangeRequest request;
    request.earliest = QDate(2000, 1, 1);
    request.latest = DayRange::today(clock);
    request.initial = current;
    request.accent = accent;
    request.clock = clock;
    co_return co_await open(context, request);
}

namespace RecordScreenParts {

namespace {


// Any failure of a load as an ApiError, so the snack bar names what went wrong.
QCoro::Task<> failingAsApiError(std::function<QCoro::Task<>()> action) {
    // A task's exception surfaces at co_await, so the await has to stand inside the try. ApiError
    // is caught first to pass through unchanged; other standard exceptions are wrapped with their
    // what() text, and anything not derived from std::exception goes on as it is.
    try {
        co_await action();
    } catch (const ApiError &) {
        throw;
    } catch (const std::exception &e) {
        throw ApiError(QString::fromUtf8(e.what()));
    }
}

} // namespace

// Starts a load in `state`, redraws so that the page shows it, then runs `action` with the load's
// number. The action itself has to report success to the state; only failure is handled here.
// `state` is held by reference across the awaits and must belong to `page`.
QCoro::Task<> runRecordsLoad(QWidget *page, ListLoadState &state, QString prefix, std::function<void()> redraw,
                             std::function<QCoro::Task<>(quint64 load)> action) {
    const quint64 load = state.start(false, false);
    redraw();
    ScreenActionOptions options;
    // Cuts the two-character separator off the end: "加载失败: " becomes "加载失败". The prefix must
    // therefore have at least two characters.
    options.failureText = prefix.chopped(2);
    // Called only while the page is shown, so the state (the page's) is still there.
    options.showApiError = [page, &state, load, prefix, redraw](const ApiError &e) {
        // When the state does not accept the failure for this load number, neither the page nor
        // the snack bar shows it.
        if (!state.fail(load, prefix + e.message))
            return;
        redraw();
        showErrorSnackBar(page, prefix + e.message);
    };
    // Neither lambda is a coroutine; each only returns a task. The inner one, with its copy of
    // `action`, is kept in the frame of failingAsApiError(), so what the action captured lives
    // until the load ends.
    const std::function<QCoro::Task<>()> guarded = [action, load] {
        return failingAsApiError([action, load] { return action(load); });
    };
    co_await runScreenAction(page, options, guarded);
}

// The label gets a finished pixmap, so it does not follow later changes of the icon or its colour.
QLabel *iconLabel(const QIcon &icon, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    return label;
}

// Leaves icon, text and tooltip to the caller. The 22 pixel icon size suits the app bar; the date
// box and the summary card lower it to 18 afterwards.
QToolButton *actionButton(const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    return button;
}

QToolButton *addBarAction(PageAppBar *bar, const QString &name, const QString &toolTip, std::function<void()> onClick) {
    QToolButton *button = actionButton(name, bar);
    button->setToolTip(toolTip);
    QObject::connect(button, &QToolButton::clicked, bar, std::move(onClick));
    bar->addTrailingWidget(button);
    return button;
}

QFrame *divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    return line;
}

// Adding `content` to the layout makes `host` its parent, whatever parent it was built with.
QWidget *padded(QWidget *content, int left, int top, int right, int bottom, QWidget *parent) {
    auto *host = new QWidget(parent);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(left, top, right, bottom);
    layout->addWidget(content);
    return host;
}

QFrame *band(const QString &name, const QColor &background, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the frame itself, as in "QFrame#filterBar", so the background does not
    // spread to the widgets inside it. QColor::name() gives #RRGGBB, so any transparency of the
    // colour is lost.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; }").arg(name, background.name()));
    return frame;
}

void styleTable(QTableView *table, const QColor &heading, int rowHeight) {
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    table->setMouseTracking(true);
    table->setWordWrap(false);
    // The vertical header is hidden but still sets the row heights, so fixing its section size
    // gives every row the same height. The delegate below gets the same rowHeight, and the two
    // must stay equal.
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setStyleSheet(QStringLiteral("QTableView { background: white; gridline-color: %1; border: 1px solid %1; }"
                                        "QHeaderView::section { background: %2; color: #424242; font-weight: bold;"
                                        " padding: 6px 8px; border: none; border-bottom: 1px solid %1;"
                                        " border-right: 1px solid %1; }")
                             .arg(MaterialColors::grey.shade(300).name(), heading.name()));
    table->setItemDelegate(new StatementDelegate(table, rowHeight));
}

// Takes a whole code point, not one QChar, because a character outside the basic plane fills two
// and half of it would not draw. "anna" gives "A", and an empty name gives "?".
QString badgeLetter(const QString &name) {
    return name.isEmpty() ? QStringLiteral("?") : codePointPrefix(name, 1).toUpper();
}

// The release goes to the widget that took the press, so the rect test lets the user cancel by
// dragging off the frame. A frame without a handler ignores clicks.
void ClickableFrame::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

// The text is still empty and the clear button not yet hidden when this returns; showRange() has
// to be called to bring both in line with the chosen range.
DateBox buildDateBox(const QString &name, const QColor &border, QWidget *parent) {
    DateBox parts;
    parts.box = new ClickableFrame(parent);
    parts.box->setObjectName(name);
    parts.box->setCursor(Qt::PointingHandCursor);
    parts.box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; border-radius: 6px; }").arg(name, border.name()));
    auto *row = new QHBoxLayout(parts.box);
    row->setContentsMargins(12, 6, 8, 6);
    parts.text = plainLabel(QString(), QString(), parts.box);
    parts.text->setObjectName(QStringLiteral("dateRangeText"));
    row->addWidget(parts.text, 1);
    parts.clear = actionButton(QStringLiteral("clearDateRangeButton"), parts.box);
    parts.clear->setIconSize(QSize(18, 18));
    parts.clear->setIcon(MaterialIcons::icon("clear", MaterialColors::grey.shade(600), 18));
    parts.clear->setToolTip(QStringLiteral("清除日期范围"));
    row->addWidget(parts.clear);
    row->addWidget(iconLabel(MaterialIcons::icon("arrow_drop_down", MaterialColors::grey.shade(700), 20), 20, parts.box));
    return parts;
}

void showRange(const DateBox &box, const std::optional<DayRange> &range, const QString &hint) {
    if (range) {
        // An end without a day leaves its side of " 至 " blank, so a range open at one end still
        // reads as a range.
        const auto day = [](const std::optional<QDate> &d) {
            return d ? StatementRows::formatDate(d->toString(Qt::ISODate)) : QString();
        };
        box.text->setText(day(range->first()) + QStringLiteral(" 至 ") + day(range->last()));
        box.text->setStyleSheet(QStringLiteral("color: #212121; font-size: 14px;"));
    } else {
        box.text->setText(hint);
        box.text->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 14px;"));
    }
    // There is something to clear only while a range is set.
    box.clear->setVisible(range.has_value());
}

// The toggle has no arrow and the body is not collapsed yet; showSummaryExpanded() sets both.
// `thumb` goes to the strip for its scroll thumb.
SummaryCard buildSummaryCard(const MaterialSwatch &swatch, const QIcon &icon, const QString &title, const QColor &thumb,
                             QWidget *parent) {
    SummaryCard parts;
    parts.card = new QFrame(parent);
    parts.card->setObjectName(QStringLiteral("summaryCard"));
    parts.card->setStyleSheet(QStringLiteral("QFrame#summaryCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                  .arg(swatch.shade(50).name(), swatch.shade(100).name()));
    auto *column = new QVBoxLayout(parts.card);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    auto *header = new QHBoxLayout();
    header->addWidget(iconLabel(icon, 20, parts.card));
    parts.title = plainLabel(title, QStringLiteral("color: %1; font-size: 15px; font-weight: bold;").arg(swatch.shade(800).name()),
                             parts.card);
    parts.title->setObjectName(QStringLiteral("summaryTitle"));
    // The stretch keeps the toggle at the right edge even when the title is empty, as buildPage()
    // passes it.
    header->addWidget(parts.title, 1);
    parts.toggle = actionButton(QStringLiteral("summaryToggle"), parts.card);
    parts.toggle->setText(QStringLiteral("汇总信息"));
    parts.toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A tool button puts its icon before the text; the reversed direction moves the arrow behind
    // it.
    parts.toggle->setLayoutDirection(Qt::RightToLeft);
    parts.toggle->setIconSize(QSize(18, 18));
    parts.toggle->setStyleSheet(QStringLiteral("color: %1;").arg(swatch.shade(700).name()));
    header->addWidget(parts.toggle);
    column->addLayout(header);

    // The dividing line and the strip share this one widget, so hiding it collapses the card down
    // to its header.
    parts.body = new QWidget(parts.card);
    auto *body = new QVBoxLayout(parts.body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    auto *line = new QFrame(parts.body);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(swatch.shade(100).name()));
    body->addWidget(line);
    parts.strip = new SummaryStrip(thumb, parts.body);
    parts.strip->setObjectName(QStringLiteral("summaryStrip"));
    body->addWidget(parts.strip);
    column->addWidget(parts.body);
    return parts;
}

// Only displays the given state; whoever handles the toggle's click has to remember it and call
// this again.
void showSummaryExpanded(const SummaryCard &card, const MaterialSwatch &swatch, bool expanded) {
    card.toggle->setIcon(expanded ? MaterialIcons::icon("keyboard_arrow_down", swatch.shade(700), 18)
                                  : MaterialIcons::icon("keyboard_arrow_up", swatch.shade(700), 18));
    card.body->setVisible(expanded);
}

// `label` is an optional out parameter: a caller whose text changes later receives the text label
// through it, and one with fixed text passes nullptr.
QFrame *buildInfoStrip(const MaterialSwatch &swatch, const QString &text, QLabel **label, QWidget *parent) {
    QFrame *strip = band(QStringLiteral("infoStrip"), swatch.shade(50), parent);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 6, 16, 6);
    row->addWidget(iconLabel(MaterialIcons::icon("info", swatch.shade(800), 16), 16, strip));
    QLabel *info = plainLabel(text, QStringLiteral("color: %1; font-size: 12px;").arg(swatch.shade(800).name()), strip);
    info->setObjectName(QStringLiteral("infoText"));
    row->addWidget(info, 1);
    if (label)
        *label = info;
    return strip;
}

ListHeading buildListHeading(const QString &letter, const QString &title, const QColor &badge, QWidget *parent) {
    ListHeading parts;
    parts.line = new QWidget(parent);
    auto *row = new QHBoxLayout(parts.line);
    row->setContentsMargins(16, 8, 16, 8);
    auto *avatar = plainLabel(letter,
                             QStringLiteral("background: %1; color: white; border-radius: 14px; font-weight: bold;")
                                 .arg(badge.name()),
                             parts.line);
    avatar->setObjectName(QStringLiteral("avatarLetter"));
    // A side of 28 with the 14 pixel radius above makes the badge a circle, so size and radius
    // have to change together.
    avatar->setFixedSize(28, 28);
    avatar->setAlignment(Qt::AlignCenter);
    row->addWidget(avatar);
    row->addWidget(plainLabel(title, QStringLiteral("font-size: 15px; font-weight: bold; color: #212121;"), parts.line));
    row->addStretch();
    // Starts empty; the screen fills it once it knows the count, with countText() giving for 12
    // rows "共 12 条记录".
    parts.countChip = plainLabel(QString(),
                                 QStringLiteral("background: #EEEEEE; color: #616161; border-radius: 10px; padding: 2px 10px;"
                                                " font-size: 12px;"),
                                 parts.line);
    parts.countChip->setObjectName(QStringLiteral("recordCount"));
    row->addWidget(parts.countChip);
    return parts;
}

QString countText(qsizetype count) { return QStringLiteral("共 ") + QString::number(count) + QStringLiteral(" 条记录"); }

// Creates the loading, empty and failed pages; the table joins them through addTable(). The
// loading page is added first, and a QStackedWidget makes its first page current, so the spinner
// is what shows before any state is applied.
ContentPages buildContentPages(const QColor &accent, const QIcon &emptyIcon, QWidget *parent) {
    ContentPages parts;
    parts.area = new QWidget(parent);
    auto *area = new QVBoxLayout(parts.area);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    // The bar sits above the stack, not in it, so it can be visible together with a page such as
    // the table.
    parts.failureBar = new LoadFailureBar(parts.area);
    area->addWidget(parts.failureBar);
    parts.stack = new QStackedWidget(parts.area);
    area->addWidget(parts.stack, 1);

    parts.loading = new QWidget(parts.stack);
    auto *loading = new QVBoxLayout(parts.loading);
    auto *spinner = new BusySpinner(accent, 36, parts.loading, 3);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    parts.stack->addWidget(parts.loading);

    parts.empty = new QWidget(parts.stack);
    parts.empty->setObjectName(QStringLiteral("emptyState"));
    auto *empty = new QVBoxLayout(parts.empty);
    empty->addStretch();
    empty->addWidget(iconLabel(emptyIcon, 64, parts.empty), 0, Qt::AlignHCenter);
    auto *title = plainLabel(QStringLiteral("暂无交易记录"), QStringLiteral("color: #757575; font-size: 16px;"), parts.empty);
    title->setObjectName(QStringLiteral("emptyTitle"));
    parts.emptyTitle = title;
    empty->addWidget(title, 0, Qt::AlignHCenter);
    parts.emptyHint = plainLabel(QString(), QStringLiteral("color: #9E9E9E; font-size: 13px;"), parts.empty);
    parts.emptyHint->setObjectName(QStringLiteral("emptyHint"));
    parts.emptyHint->setAlignment(Qt::AlignCenter);
    empty->addWidget(parts.emptyHint, 0, Qt::AlignHCenter);
    empty->addStretch();
    parts.stack->addWidget(parts.empty);
    parts.failed = new LoadStateView(parts.stack);
    parts.failed->setObjectName(QStringLiteral("loadFailedState"));
    parts.stack->addWidget(parts.failed);
    // The bar's retry is passed on as the failed page's signal, so a screen connects to `failed`
    // alone and hears both.
    QObject::connect(parts.failureBar, &LoadFailureBar::retryRequested, parts.failed, &LoadStateView::retryRequested);
    return parts;
}

// The model is set before the widths are spread because the horizontal header has no sections
// until it knows the model's columns.
QTableView *addTable(const ContentPages &pages, const QString &name, QAbstractItemModel *model, const QColor &heading,
                     const QList<int> &widths, int rowHeight) {
    auto *table = new QTableView(pages.stack);
    table->setObjectName(name);
    table->setModel(model);
    styleTable(table, heading, rowHeight);
    spreadColumns(table->horizontalHeader(), widths);
    pages.stack->addWidget(table);
    return table;
}

void showContent(const ContentPages &pages, QTableView *table, const ListLoadState &state, qsizetype rows,
                 const QString &hint) {
    // The empty page is handed over through a callback, so its hint is written only when that page
    // is asked for. The callback holds references to this call's arguments and must not be kept
    // beyond it.
    showListArea({pages.failureBar, pages.stack, pages.loading, table, pages.failed}, state, rows, rows,
                 [&pages, &hint] {
                     pages.emptyHint->setText(hint);
                     return pages.empty;
                 });
}

// The plain count is only a proposal; the load state decides whether it or another text is shown.
QString countText(const ListLoadState &state, qsizetype rows) { return state.countText(rows, countText(rows)); }

// Only the values pass through the state; labels and colours stay, so the strip keeps its layout
// whatever the load's outcome.
QList<SummaryStrip::Item> shownFigures(const ListLoadState &state, QList<SummaryStrip::Item> items) {
    for (SummaryStrip::Item &item : items)
        item.value = state.figureText(item.value);
    return items;
}

QFont cellFont(bool bold, bool italic) {
    QFont font;
    font.setPixelSize(13);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Gives the look that total rows have in common, for each role except the text, which the caller
// has to answer before coming here. `typeColumn` matters only for the chip colour; kind,
// background and bold font are the same across the row.
QVariant totalRowLook(int role, bool typeColumn) {
    switch (role) {
    case StatementView::KindRole:
        return int(StatementView::RowKind::subtotal);
    case Qt::BackgroundRole:
        return MaterialColors::grey.shade(100);
    case StatementView::ChipColourRole:
        return typeColumn ? QVariant(MaterialColors::blue.primary()) : QVariant();
    case Qt::FontRole:
        return cellFont(true);
    default:
        return {};
    }
}

} // namespace RecordScreenParts
