#pragma once

#include "utils/dates/day_range.h"
#include "utils/json_utils.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QColor>
#include <QDate>

#include <QCoroTask>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// The one picker of a range of whole days: two month calendars side by side, the first day and
// the last day, limited to the days from `earliest` to `latest` and drawn in `accent`.
// "确定" gives the range of the two chosen days; it stays off while the last day lies before the
// first. "取消", Escape or a press outside gives nothing.
//
// It opens on `initial` when that has both ends, else on the 30 days before today up to today
// (today from `clock`), each end shown at the nearest bound when it lies outside them; or,
// asked for `Preselect::nothing`, with no range chosen until the user picks both days.
class DateRangePicker : public OverlayDialog {
    Q_OBJECT
public:
    enum class Preselect { last30Days, nothing };

    DateRangePicker(QWidget *context, const QDate &earliest, const QDate &latest, std::optional<DayRange> initial,
                    const QColor &accent, const Clock &clock = systemClock(),
                    Preselect preselect = Preselect::last30Days);

    QCalendarWidget *firstCalendar() const { return _first; }
    QCalendarWidget *lastCalendar() const { return _last; }
    QPushButton *confirmButton() const { return _confirm; }
    // The range confirmed; none until the picker was closed with "确定".
    std::optional<DayRange> confirmedRange() const { return _confirmed; }

    // Shows the picker over the window of `context` and waits for it to close.
    static QCoro::Task<std::optional<DayRange>> pick(QWidget *context, QDate earliest, QDate latest,
                                                    std::optional<DayRange> initial, QColor accent,
                                                    Clock clock = systemClock(),
                                                    Preselect preselect = Preselect::last30Days);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    void _update();

    QCalendarWidget *_first;
    QCalendarWidget *_last;
    QLabel *_summary;
    QPushButton *_confirm = nullptr;
    std::optional<DayRange> _confirmed;
    // Whether each end has a day chosen (opened with nothing preselected: not until picked).
    bool _firstChosen = true;
    bool _lastChosen = true;
};
