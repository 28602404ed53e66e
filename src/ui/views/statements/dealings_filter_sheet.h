#pragma once

// The filter sheet of a dealings screen ("筛选选项"), across the bottom of the window: the type
// chips, the date chips with the custom range box, the sort chips and the order switch,
// "重置" and "完成". Every control changes the screen's filter at once and the sheet stays
// open; "完成" closes it, and closing it any other way keeps every setting too.

#include "books/statements/dealings.h"

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QWidget;
class ToggleSwitch;

// One type chip: the filter value, its label, its own colour (none: the accent).
struct DealingsTypeChip {
    QString value;
    QString label;
    std::optional<QColor> colour;
};

// How a dealings screen asks for one day: the day shown first, the earliest and latest days
// and the accent; none on cancel. Tests hand in their own.
using DealingsDayOpener = std::function<QCoro::Task<std::optional<QDate>>(QWidget *parent, QDate initialDay,
                                                                          QDate firstDay, QDate lastDay, QColor accent)>;
// `opener`, or the shared DatePickerDialog when it is empty.
DealingsDayOpener dealingsDayOpenerOr(DealingsDayOpener opener);

class DealingsFilterSheet : public QDialog {
    Q_OBJECT
public:
    // `filter` belongs to the screen, which closes the sheet before it goes away.
    DealingsFilterSheet(QWidget *context, Dealings::Filter &filter, const QList<DealingsTypeChip> &typeChips,
                        QColor accent);

    // Runs after every change of the filter by a control of the sheet.
    std::function<void()> onChanged;
    // Runs "开始日期" (true) or "结束日期" (false): the screen's own date selection.
    std::function<QCoro::Task<>(bool isStart)> onSelectDate;

    // Shows the filter as it now is.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *_chipGroup(const QString &heading, const QString &namePrefix,
                             const QList<DealingsTypeChip> &chips, const QColor &tint, class QVBoxLayout *layout);
    void _changed();
    QCoro::Task<> _selectDate(bool isStart);

    Dealings::Filter &_filter;
    QColor _accent;
    QButtonGroup *_types = nullptr;
    QButtonGroup *_dates = nullptr;
    QButtonGroup *_sorts = nullptr;
    QWidget *_customBox = nullptr;
    QPushButton *_startButton = nullptr;
    QPushButton *_endButton = nullptr;
    QLabel *_chosenRange = nullptr;
    ToggleSwitch *_order = nullptr;
    QLabel *_orderText = nullptr;
};
