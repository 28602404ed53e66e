/*
 * Builds the filter sheet and keeps its controls in line with `_filter`. A chip, the order switch
 * or the reset button writes into `_filter` and calls `_changed`, which runs `onChanged` and then
 * `refresh`; `refresh` sets the controls from the filter, never the other way round. The two date
 * buttons take another path: `_selectDate` awaits `onSelectDate` and refreshes afterwards. Since
 * the height varies with the custom range, `refresh` also resizes and places a visible sheet
 * again, while `showEvent` does the placing on each show.
 */
#include "views/statements/dealings_filter_sheet.h"

#include "app/page_guard.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/dialogs/bottom_sheet_placement.h"
#include "widgets/dialogs/dialog_button_row.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/flow_layout.h"
#include "widgets/pickers/date_picker_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {


QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QPushButton *chip(const QString &label, const QString &name, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    // `markChecked` gets nothing but the button, so the colour travels with it as a property.
    button->setProperty("chipColour", colour);
    QColor tint = colour;
    // The alpha survives because the names below are written as HexArgb; a plain `name()` gives
    // #RRGGBB and would make the tint opaque.
    tint.setAlphaF(0.2);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 12px; padding: 4px 12px; }"
                                         "QPushButton:checked { background: %4; color: %5; border-color: %5; }")
                              .arg(MaterialColors::grey.shade(100).name(QColor::HexArgb),
                                   MaterialColors::grey.shade(800).name(QColor::HexArgb),
                                   MaterialColors::grey.shade(300).name(QColor::HexArgb), tint.name(QColor::HexArgb),
                                   colour.darker(115).name(QColor::HexArgb)));
    return button;
}

// A checked chip shows a check mark in its colour.
void markChecked(QAbstractButton *button) {
    const QColor colour = button->property("chipColour").value<QColor>();
    button->setIcon(button->isChecked() ? MaterialIcons::icon("check", colour, 16) : QIcon());
}

void checkValue(QButtonGroup *group, const QString &value) {
    for (QAbstractButton *button : group->buttons()) {
        // Setting the state from the filter stays silent on the button, so a listener can't take
        // it for a user's toggle.
        const QSignalBlocker block(button);
        button->setChecked(button->property("value").toString() == value);
        // No connection updates the icon, so it is set by hand, after the state it reads.
        markChecked(button);
    }
}

} // namespace

// An empty `opener` is replaced by one that opens DatePickerDialog, so the result can be called
// without a check; a filled one comes back unchanged.
DealingsDayOpener dealingsDayOpenerOr(DealingsDayOpener opener) {
    if (opener)
        return opener;
    return [](QWidget *parent, QDate initialDay, QDate firstDay, QDate lastDay, QColor accent) {
        return DatePickerDialog::pick(parent, initialDay, firstDay, lastDay, accent);
    };
}

// The parent is the whole window of `context`, because `placeAcrossBottom` later takes the parent
// as its reference. `Qt::Popup` lets a press outside close the sheet.
DealingsFilterSheet::DealingsFilterSheet(QWidget *context, Dealings::Filter &filter,
                                         const QList<DealingsTypeChip> &typeChips, QColor accent)
    : QDialog(context ? context->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint), _filter(filter),
      _accent(accent) {
    setObjectName(QStringLiteral("dealingsFilterSheet"));
    setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and the round corners to the sheet; a rule without a
    // selector would reach its child widgets too.
    setStyleSheet(QStringLiteral("#dealingsFilterSheet { background: white; border-top-left-radius: 16px;"
                                 " border-top-right-radius: 16px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("筛选选项"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = title->font();
    font.setPixelSize(18);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);

    _types = _chipGroup(QStringLiteral("按类型筛选:"), QStringLiteral("typeChip_"), typeChips, accent, layout);
    const QColor blue = MaterialColors::blue.primary();
    // The first strings are stored in `_filter.dateFilter` as they stand. "custom" is also
    // compared literally in the click handler below and in `refresh`, so renaming it means
    // changing all three places.
    _dates = _chipGroup(QStringLiteral("按日期筛选:"), QStringLiteral("dateChip_"),
                        {{"all", QStringLiteral("全部"), blue},
                         {"today", QStringLiteral("今天"), blue},
                         {"week", QStringLiteral("本周"), blue},
                         {"month", QStringLiteral("本月"), blue},
                         {"custom", QStringLiteral("指定日期"), blue}},
                        blue, layout);

    // The custom range, only while "指定日期" is chosen.
    _customBox = new QWidget(this);
    _customBox->setObjectName(QStringLiteral("customRangeBox"));
    _customBox->setAttribute(Qt::WA_StyledBackground);
    _customBox->setStyleSheet(QStringLiteral("#customRangeBox { background: %1; border-radius: 8px; }")
                                  .arg(MaterialColors::blue.shade(50).name(QColor::HexArgb)));
    auto *custom = new QVBoxLayout(_customBox);
    custom->setContentsMargins(12, 10, 12, 10);
    custom->addWidget(heading(QStringLiteral("选择日期范围:"), _customBox));
    auto *buttons = new QHBoxLayout;
    _startButton = new QPushButton(_customBox);
    _startButton->setObjectName(QStringLiteral("startDateButton"));
    _endButton = new QPushButton(_customBox);
    _endButton->setObjectName(QStringLiteral("endDateButton"));
    for (QPushButton *button : {_startButton, _endButton}) {
        button->setIcon(MaterialIcons::icon("calendar_today", blue, 16));
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid %1;"
                                             " border-radius: 6px; padding: 6px 10px; }")
                                  .arg(blue.name(QColor::HexArgb)));
    }
    buttons->addWidget(_startButton, 1);
    buttons->addWidget(new QLabel(QStringLiteral("至"), _customBox));
    buttons->addWidget(_endButton, 1);
    custom->addLayout(buttons);
    _chosenRange = new QLabel(_customBox);
    _chosenRange->setObjectName(QStringLiteral("chosenRangeLabel"));
    _chosenRange->setTextFormat(Qt::PlainText);
    custom->addWidget(_chosenRange);
    layout->addWidget(_customBox);
    // The returned task is dropped here as well; the coroutine carries on by itself and guards
    // against the sheet's end.
    connect(_startButton, &QPushButton::clicked, this, [this] { _selectDate(true); });
    connect(_endButton, &QPushButton::clicked, this, [this] { _selectDate(false); });

    const QColor orange = MaterialColors::orange.primary();
    _sorts = _chipGroup(QStringLiteral("排序方式:"), QStringLiteral("sortChip_"),
                        {{"date", QStringLiteral("按日期"), orange}, {"amount", QStringLiteral("按金额"), orange}},
                        orange, layout);

    auto *order = new QHBoxLayout;
    order->addWidget(heading(QStringLiteral("排序顺序: "), this));
    _order = new ToggleSwitch(this);
    _order->setObjectName(QStringLiteral("orderSwitch"));
    _order->setActiveColour(orange);
    order->addWidget(_order);
    _orderText = new QLabel(this);
    _orderText->setObjectName(QStringLiteral("orderText"));
    order->addWidget(_orderText);
    order->addStretch();
    layout->addLayout(order);
    connect(_order, &ToggleSwitch::clicked, this, [this](bool on) {
        _filter.ascending = on;
        _changed();
    });

    const DialogButtonRow row = makeDialogButtonRow(this, {QStringLiteral("重置"), "resetButton", "outlinedAccentButton"},
                                                    {QStringLiteral("完成"), "doneButton", "orangeButton"});
    layout->addWidget(row.row);
    // The sheet stays open after a reset, and the controls take their state from the default
    // values of `Dealings::Filter`.
    connect(row.left, &QPushButton::clicked, this, [this] {
        _filter = Dealings::Filter{};
        _changed();
    });
    // Closing has nothing left to apply: each change was written and announced when it was made.
    connect(row.right, &QPushButton::clicked, this, &QDialog::accept);

    // `buttonClicked` comes from clicks, not from `setChecked`, so `refresh` can't start these
    // handlers again. A click on the chip already chosen does arrive, and runs `onChanged` once
    // more with the same value.
    connect(_types, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        _filter.type = button->property("value").toString();
        _changed();
    });
    connect(_dates, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        _filter.dateFilter = button->property("value").toString();
        // Both days are dropped before `_changed` runs, so `onChanged` never sees a leftover range
        // beside another date choice. Going from "custom" to "week" and back therefore starts with
        // two empty dates.
        if (_filter.dateFilter != QLatin1String("custom")) {
            _filter.customStart.reset();
            _filter.customEnd.reset();
        }
        _changed();
    });
    connect(_sorts, &QButtonGroup::buttonClicked, this, [this](QAbstractButton *button) {
        _filter.sortBy = button->property("value").toString();
        _changed();
    });
    // Must stay last, as it touches widgets from the whole constructor.
    refresh();
}

// Adds a heading and a wrapping row of chips to `layout`. The group is exclusive, so checking one
// chip unchecks the one before. A chip without a colour of its own takes `tint`, and the object
// name joins prefix and value, as in "dateChip_week".
QButtonGroup *DealingsFilterSheet::_chipGroup(const QString &title, const QString &namePrefix,
                                              const QList<DealingsTypeChip> &chips, const QColor &tint,
                                              QVBoxLayout *layout) {
    layout->addWidget(heading(title, this));
    auto *box = new QWidget(this);
    auto *flow = new FlowLayout(8, 8, false, box);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    for (const DealingsTypeChip &c : chips) {
        QPushButton *button = chip(c.label, namePrefix + c.value, c.colour.value_or(tint), box);
        // The click handlers and `checkValue` read this property back; it is the only link between
        // a chip and its filter value.
        button->setProperty("value", c.value);
        group->addButton(button);
        flow->addWidget(button);
    }
    layout->addWidget(box);
    return group;
}

void DealingsFilterSheet::refresh() {
    checkValue(_types, _filter.type);
    checkValue(_dates, _filter.dateFilter);
    checkValue(_sorts, _filter.sortBy);
    _customBox->setVisible(_filter.dateFilter == QLatin1String("custom"));
    // `Dealings::formatDate` is given text, so the day goes through its ISO form first; a missing
    // day is passed on as nullopt.
    const auto dayText = [](const std::optional<QDate> &day) {
        return Dealings::formatDate(day ? std::optional<QString>(day->toString(Qt::ISODate)) : std::nullopt);
    };
    _startButton->setText(_filter.customStart ? dayText(_filter.customStart) : QStringLiteral("开始日期"));
    _endButton->setText(_filter.customEnd ? dayText(_filter.customEnd) : QStringLiteral("结束日期"));
    // With only one day chosen its button shows it, but the summary line stays hidden.
    const bool both = _filter.customStart && _filter.customEnd;
    _chosenRange->setVisible(both);
    _chosenRange->setText(both ? QStringLiteral("已选择: ") + dayText(_filter.customStart) + QStringLiteral(" 到 ") +
                                     dayText(_filter.customEnd)
                               : QString());
    {
        // Keeps this programmatic change from being signalled as if the user had moved the switch.
        const QSignalBlocker block(_order);
        _order->setChecked(_filter.ascending);
    }
    _orderText->setText(_filter.ascending ? QStringLiteral("升序") : QStringLiteral("降序"));
    // Showing or hiding the custom range changes the height. A resized window keeps its top edge,
    // so it has to be placed at the bottom again. While the sheet is hidden this is left to
    // `showEvent`.
    if (isVisible()) {
        adjustSize();
        placeAcrossBottom(this, parentWidget());
    }
}

// `onChanged` may be unset. `refresh` follows it, so the controls show the filter as the callback
// left it.
void DealingsFilterSheet::_changed() {
    if (onChanged)
        onChanged();
    refresh();
}

// Stores no day itself: once the callback is done, `refresh` shows whatever `_filter` then holds.
// Without a callback the date buttons do nothing.
QCoro::Task<> DealingsFilterSheet::_selectDate(bool isStart) {
    if (!onSelectDate)
        co_return;
    // The sheet can be destroyed while the date is being chosen; the pointer is then null and the
    // refresh is skipped.
    const QPointer<DealingsFilterSheet> self(this);
    co_await onSelectDate(isStart);
    if (self)
        self->refresh();
}

void DealingsFilterSheet::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    placeAcrossBottom(this, parentWidget());
}
