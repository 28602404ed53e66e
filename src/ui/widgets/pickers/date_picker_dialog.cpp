/*
 * Shows a calendar dialog and gives the chosen day back to a coroutine. `pick` creates the dialog
 * and waits for it; the constructor fills it with the calendar and the buttons, and the OK button
 * and the calendar's own activation both end in `_pick`, which stores the day and closes the
 * dialog. The calendar's look, its arrows and the button row are free functions that take the
 * widgets they work on, so they do not depend on this dialog class.
 */
#include "widgets/pickers/date_picker_dialog.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "widgets/tab_chain.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget *context, const QDate &initialDay, const QDate &firstDay,
                                   const QDate &lastDay, const QColor &accent)
    : OverlayDialog(context, true), _calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("datePickerDialog"));
    setWindowTitle(QStringLiteral("选择日期"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("选择日期"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);

    _calendar->setObjectName(QStringLiteral("calendar"));
    setUpPickerCalendar(_calendar, firstDay, lastDay, accent);
    // Outside the range the calendar shows the nearest bound.
    _calendar->setSelectedDate(initialDay);
    _calendar->setMinimumSize(300, 240);
    layout->addWidget(_calendar, 1);

    const auto [cancel, ok] = addPickerButtons(this, layout);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The selected day is read at the click, not when the connection is made. The calendar's
    // `activated`, sent on Enter or a double-click, brings its day along and needs no OK.
    connect(ok, &QPushButton::clicked, this, [this] { _pick(_calendar->selectedDate()); });
    connect(_calendar, &QCalendarWidget::activated, this, &DatePickerDialog::_pick);
    setTabChain({_calendar, cancel, ok});
    setInitialFocus(_calendar);
}

void setUpPickerCalendar(QCalendarWidget *calendar, const QDate &firstDay, const QDate &lastDay, const QColor &accent) {
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    calendar->setGridVisible(false);
    calendar->setDateRange(firstDay, lastDay);
    QPalette palette = calendar->palette();
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    calendar->setPalette(palette);
    // The day grid keeps a palette of its own.
    if (auto *grid = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_calendarview")))
        grid->setPalette(palette);
    // The month bar in the accent colour, as the light scheme of the picker has it.
    calendar->setStyleSheet(QStringLiteral("#qt_calendar_navigationbar { background-color: %1; }"
                                           "#qt_calendar_navigationbar QToolButton { color: white; font-weight: 600; }"
                                           "#qt_calendar_navigationbar QSpinBox { color: black; }"
                                           // The month opens its list on a click; its small arrow read as a stray comma.
                                           "#qt_calendar_monthbutton::menu-indicator { image: none; width: 0px; }")
                                .arg(accent.name()));
    // The month arrows white on the bar, as its texts.
    setCalendarArrows(calendar, Qt::white);
    // QCalendarWidget draws weekends in red by default; this gives them the ordinary text colour.
    // It is read from the palette set above.
    QTextCharFormat weekend;
    weekend.setForeground(palette.color(QPalette::Text));
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    // Days outside the range cannot be picked: they are drawn faint, not as the days that can.
    // The calendar shows no month beyond the range, so six weeks on either side cover every
    // grid it can show.
    QTextCharFormat outside;
    outside.setForeground(QColor(0xBD, 0xBD, 0xBD));
    // With a last day of 31 March this marks 1 April to 12 May. The same pass marks the 42 days
    // before the first day.
    for (int day = 1; day <= 42; ++day) {
        // Each bound is checked by itself. Adding days to an invalid date gives a null date, and
        // `setDateTextFormat` with a null date clears all the date formats, including those just
        // set for the other bound.
        if (lastDay.isValid())
            calendar->setDateTextFormat(lastDay.addDays(day), outside);
        if (firstDay.isValid())
            calendar->setDateTextFormat(firstDay.addDays(-day), outside);
    }
}

void setCalendarArrows(QCalendarWidget *calendar, const QColor &colour) {
    // These are the object names Qt gives the buttons inside its calendar. A button that is not
    // found under its name is passed over, and keeps the icon it has.
    for (const auto &[name, glyph] : {std::pair{"qt_calendar_prevmonth", MaterialIcons::Glyph("chevron_left")},
                                      std::pair{"qt_calendar_nextmonth", MaterialIcons::Glyph("chevron_right")}})
        if (auto *arrow = calendar->findChild<QToolButton *>(QString::fromLatin1(name))) {
            arrow->setIcon(MaterialIcons::icon(glyph, colour, 24));
            arrow->setIconSize(QSize(24, 24));
        }
}

std::pair<QPushButton *, QPushButton *> addPickerButtons(QWidget *dialog, QBoxLayout *layout) {
    auto *actions = new QHBoxLayout();
    actions->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    for (QPushButton *button : {cancel, ok}) {
        // In a QDialog push buttons are auto-default, so Enter pressed elsewhere could trigger one
        // of them.
        button->setAutoDefault(false);
        button->setFixedHeight(36);
        button->setCursor(Qt::PointingHandCursor);
        actions->addWidget(button);
    }
    ComponentStyles::setRole(cancel, "outlinedAccentButton");
    ComponentStyles::setRole(ok, "accentButton");
    layout->addLayout(actions);
    // Cancel first, then OK: both have the same type, so a caller that unpacks them in the wrong
    // order would still compile.
    return {cancel, ok};
}

// The width is nine tenths of the window's, held between 320 and 400: a window 400 wide gives 360,
// one 1000 wide gives 400. The height leaves 48 pixels of the window free but does not go below
// 320, even if the window is smaller.
QSize DatePickerDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qBound(320, int(windowSize.width() * 0.9), 400), qMax(320, windowSize.height() - 48));
}

void DatePickerDialog::_pick(const QDate &day) {
    // An invalid day leaves the dialog open.
    if (!day.isValid())
        return;
    // Stored before `accept`, so that the day is in place by the time the dialog's end is noticed.
    // Cancelling does not come through here and leaves `_picked` as it was.
    _picked = day;
    accept();
}

// The dates and the colour are taken by value because a coroutine can outlive the caller's
// temporaries; references could dangle once it is suspended.
QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget *context, QDate initialDay, QDate firstDay,
                                                         QDate lastDay, QColor accent) {
    co_return co_await showAndTake(new DatePickerDialog(context, initialDay, firstDay, lastDay, accent),
                                   [](DatePickerDialog &dialog) { return dialog.pickedDay(); });
}
