#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QColor>
#include <QDate>

#include <QCoroTask>

#include <optional>
#include <utility>

class QBoxLayout;
class QCalendarWidget;
class QPushButton;

// The look every picker calendar shares: Chinese day names from Monday, the days from
// `firstDay` to `lastDay` only, the chosen day and the month bar in `accent`.
void setUpPickerCalendar(QCalendarWidget *calendar, const QDate &firstDay, const QDate &lastDay, const QColor &accent);
// The calendar's month arrows as chevrons in `colour` (white on a coloured month bar): the
// style's own arrows take its highlight colour and all but vanish on a bar of a like colour.
void setCalendarArrows(QCalendarWidget *calendar, const QColor &colour);
// The "取消" ("cancelButton") and "确定" ("okButton") buttons of a picker, at the right end of a
// row added to `layout`; nothing is connected.
std::pair<QPushButton *, QPushButton *> addPickerButtons(QWidget *dialog, QBoxLayout *layout);

// The one single-day picker: a month calendar over the window, limited to the days from
// `firstDay` to `lastDay` and drawn in `accent`. "确定" or a double-click on a day picks that
// day; "取消", Escape or a press outside picks nothing.
//
// The bounds belong to the picker alone: an initial day outside them is shown at the nearest
// bound, and the caller's own day is left as it is unless a day is picked.
class DatePickerDialog : public OverlayDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget *context, const QDate &initialDay, const QDate &firstDay, const QDate &lastDay,
                     const QColor &accent);

    QCalendarWidget *calendar() const { return _calendar; }
    // The day picked; none until the dialog was closed by picking one.
    std::optional<QDate> pickedDay() const { return _picked; }

    // Shows the picker over the window of `context` and waits for it to close.
    static QCoro::Task<std::optional<QDate>> pick(QWidget *context, QDate initialDay, QDate firstDay, QDate lastDay,
                                                  QColor accent);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    void _pick(const QDate &day);

    QCalendarWidget *_calendar;
    std::optional<QDate> _picked;
};
