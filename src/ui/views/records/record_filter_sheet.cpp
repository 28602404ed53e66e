/*
 * Builds the advanced filter sheet once, in its constructor, from the criteria and the choices
 * already made. The sheet filters nothing itself: each pick in a drop-down goes out at once
 * through onChoice, and a click on the date box through onDateBox, after which the owner hands the
 * new range back with setRange(). The apply and reset buttons only record how the sheet ended and
 * then accept it, so the owner reads ending() afterwards. A criterion is known by its index, which
 * is the same in the criteria, the chosen keys, the callbacks and comboBox().
 */
#include "views/records/record_filter_sheet.h"

#include "styling/component_styles.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/dialogs/bottom_sheet_placement.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The small coloured dot before an item ("收款" behind green).
QIcon dotIcon(const QColor &colour) {
    QPixmap pixmap(12, 12);
    // A new QPixmap holds undefined pixels; without this fill, the corners around the dot could
    // show anything.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return QIcon(pixmap);
}
} // namespace

QString rangeText(const std::optional<DayRange> &range) {
    // The optional itself is tested before its ends are read. The empty result is what makes
    // setRange() show its prompt.
    if (!range || !range->first() || !range->last())
        return {};
    return range->first()->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ") +
           range->last()->toString(QStringLiteral("yyyy-MM-dd"));
}

RecordFilterSheet::RecordFilterSheet(QWidget *context, const QList<FilterCriterion> &criteria,
                                     const QList<std::optional<QString>> &chosen, std::optional<DayRange> range,
                                     const QColor &accent)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("advancedSearchSheet"));
    setWindowTitle(QStringLiteral("高级搜索"));
    setClosesOnEscape(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(8);

    auto *titleRow = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("高级搜索"), this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    auto *reset = new QPushButton(QStringLiteral("重置"), this);
    reset->setObjectName(QStringLiteral("resetButton"));
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter could then press
    // this one and drop the user's filters.
    reset->setAutoDefault(false);
    reset->setCursor(Qt::PointingHandCursor);
    reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 8px; }")
                             .arg(accent.name()));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(reset);
    layout->addLayout(titleRow);

    const int radius = getDropdownBorderRadius();
    const QString comboStyle =
        QStringLiteral("QComboBox { border: 1px solid #BDBDBD; border-radius: %1px; padding: 6px 10px; min-height: 24px; }"
                       "QComboBox:focus { border: 2px solid %2; }"
                       "QComboBox::drop-down { border: none; width: 28px; }")
            .arg(radius)
            .arg(accent.name());
    for (int i = 0; i < criteria.size(); ++i) {
        const FilterCriterion &criterion = criteria.at(i);
        auto *label = new QLabel(criterion.label, this);
        label->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 6px;"));
        layout->addWidget(label);
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("criterion%1").arg(i));
        combo->setPlaceholderText(criterion.hint);
        combo->setStyleSheet(comboStyle);
        combo->addItem(criterion.allText);
        // Item 0 is the "all" item, so 0 also means that no option has matched the chosen key yet.
        int current = 0;
        // value() gives an empty optional past the end of the list, so `chosen` may be shorter
        // than `criteria`.
        const std::optional<QString> key = chosen.value(i);
        for (const FilterCriterion::Option &option : criterion.options) {
            if (option.dot.isValid())
                combo->addItem(dotIcon(option.dot), option.text, option.key);
            else
                combo->addItem(option.text, option.key);
            // The item was just added, so count() - 1 is its index. Once current has left 0 no
            // later option can replace it: of two options with the same key, the first is
            // selected.
            if (key && current == 0 && option.key == *key)
                current = combo->count() - 1;
        }
        // A choice no loaded item bears any more still shows what is chosen.
        if (key && current == 0) {
            // With the key "5" chosen and only "1" and "2" on offer, "5" becomes item 3 and is
            // selected. The key serves as text too, since no option supplies one.
            combo->addItem(*key, *key);
            current = combo->count() - 1;
        }
        combo->setCurrentIndex(current);
        // activated comes only from the user, so the selection set above does not call onChoice.
        // It also comes when the same item is picked again, so the owner may get an unchanged key.
        connect(combo, &QComboBox::activated, this, [this, i, combo](int index) {
            if (onChoice)
                onChoice(i, index <= 0 ? std::nullopt : std::optional<QString>(combo->itemData(index).toString()));
        });
        // Added in the order of the criteria, which is what lets comboBox(i) find the drop-down of
        // criterion i.
        _combos << combo;
        layout->addWidget(combo);
    }

    auto *dateLabel = new QLabel(QStringLiteral("按日期筛选:"), this);
    dateLabel->setStyleSheet(QStringLiteral("font-weight: 600; margin-top: 6px;"));
    layout->addWidget(dateLabel);
    _dateBox = new QPushButton(this);
    _dateBox->setObjectName(QStringLiteral("dateRangeBox"));
    _dateBox->setAutoDefault(false);
    _dateBox->setCursor(Qt::PointingHandCursor);
    _dateBox->setIcon(MaterialIcons::icon("calendar_today", MaterialColors::grey.shade(700), 20));
    _dateBox->setLayoutDirection(Qt::RightToLeft); // the calendar icon at the right end
    connect(_dateBox, &QPushButton::clicked, this, [this] {
        if (onDateBox)
            onDateBox();
    });
    layout->addWidget(_dateBox);
    // Must come after _dateBox is created, because setRange() writes to it directly.
    setRange(range);

    auto *apply = new QPushButton(QStringLiteral("应用筛选"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setAutoDefault(false);
    apply->setCursor(Qt::PointingHandCursor);
    apply->setFixedHeight(48);
    apply->setStyleSheet(ComponentStyles::filledButtonSheet(accent, QStringLiteral("border-radius: 8px; font-size: 15px; font-weight: 600;")));
    layout->addSpacing(12);
    layout->addWidget(apply);

    // The drop-downs and the date box keep what they show; clearing the choices is left to the
    // owner, who sees Ending::reset.
    connect(reset, &QPushButton::clicked, this, [this] {
        _ending = Ending::reset;
        accept();
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that code run by the closing of the dialog already reads the
        // right ending.
        _ending = Ending::apply;
        accept();
    });
}

// Changes only what the box shows. It does not call onDateBox, so the owner can call it from
// within that callback without a loop.
void RecordFilterSheet::setRange(const std::optional<DayRange> &range) {
    const QString text = rangeText(range);
    _dateBox->setText(text.isEmpty() ? QStringLiteral("选择日期范围") : text);
    _dateBox->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid #BDBDBD;"
                                           " border-radius: %1px; background: white; color: %2; }")
                                .arg(getDropdownBorderRadius())
                                .arg(text.isEmpty() ? QStringLiteral("#9E9E9E") : QStringLiteral("#000000")));
}

// The sheet may fill the window's width but leaves 24 pixels of height free: 776 in a window of
// 800. The lower bound takes over in small windows, where 250 gives 240 and not 226.
QSize RecordFilterSheet::maximumSizeFor(const QSize &windowSize) const {
    return QSize(windowSize.width(), qMax(240, windowSize.height() - 24));
}

QPoint RecordFilterSheet::topLeftOver(const QRect &window, const QSize &size) const {
    return bottomSheetTopLeft(window, size);
}
