/*
 * Lets the user pick a day or a month and confirm it. The mode decides in the constructor which
 * picker is built, and the other one stays null or empty. Either picker writes its choice to the
 * same _selected, so confirming works alike for both, and the caller reads the result from
 * selectedDay(). The available days and months only steer the green outlines: a date without
 * records can be picked as well.
 */
#include "screens/reports/date_jump_dialog.h"

#include "styling/component_styles.h"

#include "feedback/snack_bar_extension.h"
#include "reports/financial_statistics.h"
#include "styling/material_colors.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/pickers/date_picker_dialog.h"
#include "widgets/plain_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kAmber = MaterialColors::amber.shade(700);
const QColor kGreen = MaterialColors::green.shade(700);
// Three years of twelve months, the span that cellMonth counts through.
constexpr int kMonthCells = 36;

// With a `today` in 2024, index 0 is January 2023, 14 is March 2024 (2023 + 1, 2 + 1) and 35 is
// December 2025.
QDate cellMonth(const QDate &today, int index) { return QDate(today.year() - 1 + index / 12, index % 12 + 1, 1); }

} // namespace

// --- calendar ---------------------------------------------------------------------------------

MarkedCalendar::MarkedCalendar(QSet<QString> markedDays, QDate today, QWidget *parent)
    : QCalendarWidget(parent), _marked(std::move(markedDays)), _today(today) {
    setObjectName(QStringLiteral("jumpCalendar"));
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    setDateRange(QDate(2020, 1, 1), QDate(2030, 12, 31));
    setFirstDayOfWeek(Qt::Sunday);
    setNavigationBarVisible(true);
    // The month bar is drawn in the highlight colour, its texts in the highlighted text's.
    setCalendarArrows(this, palette().color(QPalette::HighlightedText));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    // No day is selected until the user picks one.
    setSelectionMode(QCalendarWidget::SingleSelection);
    setCurrentPage(today.year(), today.month());
    // QCalendarWidget has a selected date from the start, so the user's pick is kept separately
    // and the painting goes by it. All cells are redrawn because the day picked before has to lose
    // its disc.
    connect(this, &QCalendarWidget::clicked, this, [this](QDate date) {
        _picked = date;
        updateCells();
    });
}

// The grid also shows days of the neighbouring months. With May shown, 30 April gets no outline
// even if it has records. The marked set must hold keys in the form dayKeyOf gives.
bool MarkedCalendar::isMarked(const QDate &date) const {
    return date.year() == yearShown() && date.month() == monthShown() &&
           _marked.contains(FinancialStatistics::dayKeyOf(date));
}

// Draws each cell completely without calling the base class. A pick goes before today and today
// before a mark, so a picked day with records shows only the amber disc.
void MarkedCalendar::paintCell(QPainter *painter, const QRect &rect, QDate date) const {
    const bool selected = _picked && *_picked == date;
    const bool today = date == _today;
    const bool marked = !selected && !today && isMarked(date);
    if (!selected && !today && !marked) {
        // The plain look, without the widget's own selection highlight.
        painter->save();
        painter->fillRect(rect, palette().base());
        // Comparing the month number is enough, as the few weeks shown never reach the same month
        // of another year.
        const bool inMonth = date.month() == monthShown();
        painter->setPen(inMonth ? palette().color(QPalette::Text) : palette().color(QPalette::Disabled, QPalette::Text));
        painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
        painter->restore();
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(rect, palette().base());
    // The shorter side sets the diameter, less 6 px so that neighbouring discs do not touch: a
    // cell of 44 by 36 gets a disc of 30.
    const int d = std::min(rect.width(), rect.height()) - 6;
    const QRectF disc(rect.center().x() - d / 2.0, rect.center().y() - d / 2.0, d, d);
    QFont font = painter->font();
    if (selected || today) {
        QColor fill = kAmber;
        // Only today without a pick is half transparent; once today is picked it has the full
        // colour.
        if (!selected)
            fill.setAlphaF(0.5);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(disc);
        painter->setPen(Qt::white);
    } else {
        painter->setPen(QPen(kGreen, 1.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(disc);
        font.setBold(true);
        painter->setPen(kGreen);
    }
    painter->setFont(font);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

// --- dialog -----------------------------------------------------------------------------------

DateJumpDialog::DateJumpDialog(QWidget *context, Mode mode, QSet<QString> availableDates, QSet<QString> availableMonths,
                               QDate today)
    : OverlayDialog(context, true), _mode(mode), _availableMonths(std::move(availableMonths)), _today(today) {
    setObjectName(QStringLiteral("dateJumpDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    const bool day = mode == Mode::Day;
    auto *title = plainLabel(day ? QStringLiteral("选择日期") : QStringLiteral("选择月份"),
                             QStringLiteral("font-size: 18px; font-weight: bold; color: #212121;"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(title);

    auto *scroll = new EdgeScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (day) {
        _calendar = new MarkedCalendar(std::move(availableDates), today, body);
        _calendar->setMinimumSize(320, 260);
        // The calendar notes the pick for its painting, and the dialog keeps its own copy for the
        // result.
        connect(_calendar, &QCalendarWidget::clicked, this, [this](QDate date) { _selected = date; });
        column->addWidget(_calendar);
    } else {
        auto *grid = new QWidget(body);
        auto *cells = new QGridLayout(grid);
        cells->setContentsMargins(0, 0, 0, 0);
        cells->setSpacing(10);
        for (int i = 0; i < kMonthCells; ++i) {
            const QDate month = cellMonth(today, i);
            auto *cell = new QToolButton(grid);
            cell->setObjectName(QStringLiteral("monthCell%1").arg(i));
            cell->setFixedSize(96, 64);
            // The year in small grey type above the month in large bold type.
            auto *texts = new QVBoxLayout(cell);
            texts->setContentsMargins(4, 6, 4, 6);
            texts->setSpacing(0);
            // The year label must be created before the month label, because _styleCells tells
            // them apart by that order.
            for (const QString &text : {QStringLiteral("%1年").arg(month.year()), QStringLiteral("%1月").arg(month.month())}) {
                auto *label = plainLabel(text, QString(), cell);
                label->setAlignment(Qt::AlignCenter);
                // Without this the labels would take the clicks and the button beneath would not
                // get them.
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
                texts->addWidget(label);
            }
            cell->setCursor(Qt::PointingHandCursor);
            connect(cell, &QToolButton::clicked, this, [this, i] { _selectMonth(i); });
            // Three cells to a row: index 13 goes to row 4, column 1, counted from 0.
            cells->addWidget(cell, i / 3, i % 3);
            _cells.append(cell);
        }
        auto *gridScroll = new EdgeScrollArea(body);
        gridScroll->setWidget(grid);
        gridScroll->setAlignment(Qt::AlignHCenter);
        gridScroll->setFrameShape(QFrame::NoFrame);
        gridScroll->setFixedHeight(300);
        gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Three cells of 96 and two gaps of 10 make 308, and the extra 20 leave room for the
        // vertical scroll bar. The horizontal bar is off, so a narrower area would cut off the
        // last column.
        gridScroll->setMinimumWidth(grid->sizeHint().width() + 20);
        column->addWidget(gridScroll);
        // Gives the cells their first look, so that the outlines are there before any click.
        _styleCells();
    }
    auto *hint = plainLabel(day ? QStringLiteral("绿色边框表示有交易记录") : QStringLiteral("绿色边框表示该月有交易记录"),
                            QStringLiteral("color: #9E9E9E; font-style: italic; font-size: 12px;"), body);
    hint->setObjectName(QStringLiteral("jumpHint"));
    column->addWidget(hint);
    scroll->setWidget(body);
    // The scroll area takes the spare height and shrinks first, which keeps the title and the
    // buttons in view.
    layout->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ComponentStyles::setRole(cancel, "outlinedAccentButton");
    cancel->setMinimumHeight(36);
    // Cancelling does not clear _selected, so a caller has to look at the dialog's result as well
    // as at selectedDay().
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    auto *jump = new QPushButton(QStringLiteral("跳转"), this);
    jump->setObjectName(QStringLiteral("jumpButton"));
    ComponentStyles::setRole(jump, "accentButton");
    jump->setMinimumHeight(36);
    connect(jump, &QPushButton::clicked, this, &DateJumpDialog::_confirm);
    actions->addWidget(jump);
    layout->addLayout(actions);
}

// The key is made through the day key of the month's first day, and the available months must hold
// keys of the same form.
bool DateJumpDialog::isMonthMarked(int index) const {
    const QDate month = cellMonth(_today, index);
    const QString key = FinancialStatistics::monthKey(FinancialStatistics::dayKeyOf(month));
    return _availableMonths.contains(key);
}

// Stores the first day of the month. All cells are styled again because the one picked before must
// lose its amber fill.
void DateJumpDialog::_selectMonth(int index) {
    _selected = cellMonth(_today, index);
    _styleCells();
}

void DateJumpDialog::_styleCells() {
    for (int i = 0; i < _cells.size(); ++i) {
        const QDate month = cellMonth(_today, i);
        const bool selected = _selected && _selected->year() == month.year() && _selected->month() == month.month();
        // A picked month is not drawn as marked, so its outline gives way to the amber fill and
        // comes back when another month is picked.
        const bool marked = !selected && isMonthMarked(i);
        QString box;
        QString monthColour = QStringLiteral("#212121");
        if (selected) {
            box = QStringLiteral("background: %1; border: none;").arg(kAmber.name());
            monthColour = QStringLiteral("white");
        } else if (marked) {
            box = QStringLiteral("background: rgba(255, 160, 0, 26); border: 1.5px solid %1;").arg(kGreen.name());
            monthColour = kGreen.name();
        } else {
            box = QStringLiteral("background: #F5F5F5; border: 1px solid #BDBDBD;");
        }
        // The QToolButton selector keeps the box off the labels inside, which would otherwise each
        // take on the fill and border.
        _cells[i]->setStyleSheet(QStringLiteral("QToolButton { %1 border-radius: 8px; }").arg(box));
        // Found in the order of their creation: the year first, then the month.
        const QList<QLabel *> labels = _cells[i]->findChildren<QLabel *>();
        labels.at(0)->setStyleSheet(QStringLiteral("background: transparent; border: none; font-size: 11px; color: %1;")
                                        .arg(selected ? QStringLiteral("white") : QStringLiteral("#9E9E9E")));
        labels.at(1)->setStyleSheet(
            QStringLiteral("background: transparent; border: none; font-size: 17px; font-weight: bold; color: %1;").arg(monthColour));
    }
}

// Without a pick the dialog stays open and a message appears for two seconds. With one it is
// accepted, and _selected holds the result.
void DateJumpDialog::_confirm() {
    if (!_selected) {
        // Over the page beneath, as the jump's own messages are.
        showSnackBar(hostWindow(), QStringLiteral("请先选择一个") + (_mode == Mode::Day ? QStringLiteral("日期") : QStringLiteral("月份")),
                     std::nullopt, std::chrono::milliseconds(2000));
        return;
    }
    accept();
}
