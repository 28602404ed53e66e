/*
 * Builds a wrapping row of removable chips beside a clear-all button and sends clicks back to the
 * owner. setChips keeps the chip descriptions and rebuilds the widgets from them; a click on a
 * close mark passes that chip's position to closeChip, which runs its callback. Neither the close
 * marks nor the clear-all button take chips away here: the row changes when the owner calls
 * setChips again.
 */
#include "widgets/lists/filter_strip.h"

#include "styling/material_icons.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

QFrame *makeFilterChip(const QString &text, const QColor &background, QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("filterChip"));
    // The rule names the frame's object name, so the background and rounding do not cascade to the
    // label and the button inside.
    frame->setStyleSheet(QStringLiteral("#filterChip { background: %1; border-radius: 14px; }").arg(background.name()));
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(10, 3, 4, 3);
    layout->setSpacing(2);
    auto *label = new QLabel(frame);
    label->setObjectName(QStringLiteral("chipText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("font-size: 13px; color: #212121;"));
    auto *close = new QToolButton(frame);
    close->setObjectName(QStringLiteral("chipCloseButton"));
    close->setIcon(MaterialIcons::icon("clear", QColor(0x61, 0x61, 0x61), 14));
    close->setIconSize(QSize(14, 14));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    layout->addWidget(label);
    layout->addWidget(close);
    return frame;
}

FilterStrip::FilterStrip(const QColor &band, const QColor &iconColour, QWidget *parent)
    : QFrame(parent), _chipArea(new QWidget(this)), _flow(new FlowLayout(8, 8, false)) {
    setObjectName(QStringLiteral("filterStrip"));
    setStyleSheet(QStringLiteral("#filterStrip { background: %1; }").arg(band.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    _chipArea->setLayout(_flow);
    row->addWidget(_chipArea, 1);
    auto *clear = new QToolButton(this);
    clear->setObjectName(QStringLiteral("clearAllFiltersButton"));
    clear->setIcon(MaterialIcons::icon("refresh", iconColour, 22));
    clear->setIconSize(QSize(22, 22));
    clear->setToolTip(QStringLiteral("清除所有筛选"));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QToolButton::clicked, this, &FilterStrip::clearAllRequested);
    row->addWidget(clear, 0, Qt::AlignTop);
    // Starts hidden, as there are no chips yet; setChips decides the visibility from then on.
    hide();
}

void FilterStrip::setChips(QList<FilterChip> chips) {
    _chips = std::move(chips);
    _texts.clear();
    // takeAt only detaches the layout item, so the item and its widget are freed separately. The
    // widget goes by deleteLater because this may run inside the click of a close button that sits
    // in one of these frames.
    while (QLayoutItem *item = _flow->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < _chips.size(); ++i) {
        const FilterChip &chip = _chips.at(i);
        _texts << chip.text;
        QFrame *frame = makeFilterChip(chip.text, chip.background, _chipArea);
        // The captured position matches _chips because every call replaces the list and builds all
        // the chip widgets anew.
        connect(frame->findChild<QToolButton *>(QStringLiteral("chipCloseButton")), &QToolButton::clicked, this,
                [this, i] { closeChip(i); });
        _flow->addWidget(frame);
    }
    setVisible(!_chips.isEmpty());
    updateGeometry();
}

void FilterStrip::closeChip(int index) {
    if (index < 0 || index >= _chips.size())
        return;
    // The handler may set new chips, which replaces this list.
    const std::function<void()> onClose = _chips.at(index).onClose;
    // A chip may come without a callback, and calling an empty std::function would throw.
    if (onClose)
        onClose();
}
