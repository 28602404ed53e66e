/*
 * Lets the user choose the first and last day of a range on two calendars and returns them as one
 * DayRange. The constructor works out the starting days, builds the calendars and hooks their
 * signals to _update, which decides from the two selected days and the two chosen flags what the
 * summary says and whether the confirm button is on. Confirming stores the range before the dialog
 * closes, and pick reads it from there once the wait is over.
 */
#include "widgets/pickers/date_range_picker.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "widgets/pickers/date_picker_dialog.h"
#include "widgets/tab_chain.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *caption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #616161; font-weight: 600;"));
    return label;
}

} // namespace

DateRangePicker::DateRangePicker(QWidget *context, const QDate &earliest, const QDate &latest,
                                 std::optional<DayRange> initial, const QColor &accent, const Clock &clock,
                                 Preselect preselect)
    : OverlayDialog(context, true), _first(new QCalendarWidget(this)), _last(new QCalendarWidget(this)),
      _summary(new QLabel(this)) {
    setObjectName(QStringLiteral("dateRangePicker"));
    setWindowTitle(QStringLiteral("选择日期范围"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("选择日期范围"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);

    QDate firstDay, lastDay;
    // `preselect` matters only when `initial` is absent or lacks an end. Otherwise the default for
    // a today of 31 March is 1 March to 31 March, 31 days with both ends counted. With
    // Preselect::nothing both calendars still sit on today, as a calendar needs some selected day,
    // and the cleared flags record that the user has not chosen it.
    if (initial && initial->first() && initial->last()) {
        firstDay = *initial->first();
        lastDay = *initial->last();
    } else {
        lastDay = DayRange::today(clock);
        firstDay = lastDay.addDays(-30);
        if (preselect == Preselect::nothing) {
            firstDay = lastDay;
            _firstChosen = _lastChosen = false;
        }
    }

    // Side by side over a wide window, one above the other over a narrow one.
    const bool sideBySide = !hostWindow() || hostWindow()->width() >= 680;
    auto *calendars = new QGridLayout();
    calendars->setHorizontalSpacing(16);
    calendars->setVerticalSpacing(6);
    int place = 0;
    for (auto [calendar, day, name, text] : {std::tuple{_first, firstDay, "firstCalendar", "开始日期"},
                                             {_last, lastDay, "lastCalendar", "结束日期"}}) {
        calendar->setObjectName(QString::fromLatin1(name));
        // The bounds go in before the day, so that setSelectedDate can bring a day outside them to
        // the nearest one.
        setUpPickerCalendar(calendar, earliest, latest, accent);
        calendar->setSelectedDate(day);
        calendar->setMinimumSize(280, 200);
        if (!sideBySide)
            calendar->setMaximumHeight(240);
        // Stacked, the first calendar takes rows 0 (caption) and 1, the second rows 2 and 3. Side
        // by side they share rows 0 and 1 in columns 0 and 1.
        const int row = sideBySide ? 0 : 2 * place;
        const int column = sideBySide ? place : 0;
        calendars->addWidget(caption(QString::fromUtf8(text), this), row, column);
        calendars->addWidget(calendar, row + 1, column);
        const auto chosen = [this, calendar = calendar] {
            (calendar == _first ? _firstChosen : _lastChosen) = true;
            _update();
        };
        // Both signals are needed: a click on the day that is already selected changes no
        // selection, yet it must count as choosing that day. They are connected after
        // setSelectedDate because the starting day is no choice of the user, and because _update
        // uses _confirm, which is still null at this point.
        connect(calendar, &QCalendarWidget::selectionChanged, this, chosen);
        connect(calendar, &QCalendarWidget::clicked, this, chosen);
        ++place;
    }
    layout->addLayout(calendars, 1);

    _summary->setObjectName(QStringLiteral("rangeSummary"));
    layout->addWidget(_summary);

    const auto [cancel, ok] = addPickerButtons(this, layout);
    _confirm = ok;
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Equal days pass and give a range of one day.
        if (_last->selectedDate() < _first->selectedDate())
            return;
        _confirmed = DayRange::custom(_first->selectedDate(), _last->selectedDate());
        accept();
    });
    setTabChain({_first, _last, cancel, ok});
    setInitialFocus(_first);
    _update();
}

void DateRangePicker::_update() {
    const QDate first = _first->selectedDate();
    const QDate last = _last->selectedDate();
    // The same day at both ends is valid; only a last day before the first is refused.
    const bool valid = first.isValid() && last.isValid() && !(last < first);
    _confirm->setEnabled(valid && _firstChosen && _lastChosen);
    // A missing choice is reported before a wrong order, since an unchosen calendar still has a
    // selected day that would otherwise be judged.
    if (!_firstChosen || !_lastChosen) {
        _summary->setText(QStringLiteral("请选择开始日期和结束日期"));
        _summary->setStyleSheet(QStringLiteral("color: #757575;"));
    } else if (valid) {
        _summary->setText(first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
                          last.toString(QStringLiteral("yyyy-MM-dd")));
        _summary->setStyleSheet(QStringLiteral("color: #424242;"));
    } else {
        _summary->setText(QStringLiteral("结束日期不能早于开始日期"));
        _summary->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    }
}

QSize DateRangePicker::maximumSizeFor(const QSize &windowSize) const {
    // The width is 95% of the window's, kept between 320 and 680: a window of 600 gives 570, one
    // of 1000 gives 680. The height leaves 48 pixels of the window free but does not go below 320.
    return QSize(qBound(320, int(windowSize.width() * 0.95), 680), qMax(320, windowSize.height() - 48));
}

int DateRangePicker::contentHeightFor(int width) const {
    // The calendars report no height for a width: their minimum is what they need.
    return qMax(OverlayDialog::contentHeightFor(width), layout()->totalMinimumSize().height());
}

// The arguments are taken by value because the coroutine can outlive the caller's own variables
// while it waits.
QCoro::Task<std::optional<DayRange>> DateRangePicker::pick(QWidget *context, QDate earliest, QDate latest,
                                                           std::optional<DayRange> initial, QColor accent,
                                                           Clock clock, Preselect preselect) {
    co_return co_await showAndTake(new DateRangePicker(context, earliest, latest, initial, accent, clock, preselect),
                                   [](DateRangePicker &picker) { return picker.confirmedRange(); });
}
