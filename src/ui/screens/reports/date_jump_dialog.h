#pragma once

// The date jump of the financial statistics: a day picked on a month calendar (daily page) or
// a month picked on a grid of 36 months (monthly page); days and months with records carry a
// green outline. "跳转" with nothing picked asks for a pick and stays open.

#include "widgets/dialogs/overlay_dialog.h"

#include <QCalendarWidget>
#include <QDate>
#include <QSet>

#include <functional>
#include <optional>

class QToolButton;

// The month calendar with the marked days drawn by hand: the selected day as an amber disc,
// today as a half-transparent one, and each day of the shown month whose key is in the marked
// set with a green outline and a bold green number.
class MarkedCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    MarkedCalendar(QSet<QString> markedDays, QDate today, QWidget *parent = nullptr);

    // Whether `date` is drawn with the green outline in the month shown.
    bool isMarked(const QDate &date) const;
    // The day picked, none before the first pick.
    std::optional<QDate> picked() const { return _picked; }

protected:
    void paintCell(QPainter *painter, const QRect &rect, QDate date) const override;

private:
    QSet<QString> _marked;
    QDate _today;
    std::optional<QDate> _picked;
};

class DateJumpDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Mode { Day, Month };

    // `today` comes from the screen's clock: the calendar opens on its month and the grid runs
    // from January of its year less one to December of its year plus one.
    DateJumpDialog(QWidget *context, Mode mode, QSet<QString> availableDates, QSet<QString> availableMonths, QDate today);

    Mode mode() const { return _mode; }
    // The day picked (in the month mode the first day of the month picked), none before a pick.
    std::optional<QDate> selectedDay() const { return _selected; }
    MarkedCalendar *calendar() const { return _calendar; }
    // The 36 month cells, January of last year first.
    const QList<QToolButton *> &monthCells() const { return _cells; }
    // Whether month cell `index` carries the green outline.
    bool isMonthMarked(int index) const;

private:
    void _selectMonth(int index);
    void _styleCells();
    void _confirm();

    const Mode _mode;
    const QSet<QString> _availableMonths;
    const QDate _today;
    std::optional<QDate> _selected;
    MarkedCalendar *_calendar = nullptr;
    QList<QToolButton *> _cells;
};

// Opens the dialog; the real one shows it over its window, tests may hold on to it.
using DateJumpOpener = std::function<void(DateJumpDialog *dialog)>;
