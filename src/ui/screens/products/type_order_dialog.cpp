/*
 * Lets the user give each transaction type a display position from 1 to 3. The working order is
 * filled before the boxes are built, because each box takes its starting entry from it. A choice
 * goes through choosePosition into that order, and all boxes are then set again from it, so they
 * only mirror it.
 */
#include "screens/products/type_order_dialog.h"

#include "screens/products/product_record_look.h"
#include "styling/dropdown_border_radius.h"
#include "widgets/plain_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace ProductRecords;

TypeOrderDialog::TypeOrderDialog(QWidget *context, TypeOrder order)
    : FormDialog(context, QStringLiteral("设置交易类型顺序"), QStringLiteral("确定")) {
    setObjectName(QStringLiteral("typeOrderDialog"));
    // The three types in their fixed order, at the positions they hold now.
    for (const QString &type : types())
        _working.insert(type, positionOf(order, type));
    addMessage(QStringLiteral("请为每种交易类型选择显示顺序："));
    const int radius = getDropdownBorderRadius();
    for (const QString &type : types()) {
        const QColor colour = ProductRecordLook::typeColour(type);
        auto *line = new QHBoxLayout();
        auto *icon = new QLabel(this);
        icon->setPixmap(ProductRecordLook::typeIcon(type, colour, 20).pixmap(20, 20));
        line->addWidget(icon);
        line->addWidget(plainLabel(type, QStringLiteral("font-weight: bold; font-size: 14px;"), this), 1);
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("typePosition_") + ProductRecordLook::typeKey(type));
        // The popup's own view, so its corners take the radius too.
        box->setView(new QListView(box));
        box->setMinimumWidth(100);
        box->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView { border: 1px solid #BDBDBD; border-radius: %1px;"
                                          " background: white; }")
                               .arg(radius));
        for (int position = 1; position <= 3; ++position)
            box->addItem(QStringLiteral("第%1位").arg(position), position);
        // The lookup goes by the stored number, not the label: position 2 finds index 1.
        box->setCurrentIndex(box->findData(_working.value(type)));
        // Connected only after the box is filled and set, since the first addItem already moves
        // the index from -1 to 0 and would call _choose with position 1.
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, type, box](int index) { _choose(type, box->itemData(index).toInt()); });
        line->addWidget(box);
        body()->addLayout(line);
        _boxes.insert(type, box);
    }
}

void TypeOrderDialog::_choose(const QString &type, int position) {
    _working = choosePosition(_working, type, position);
    for (auto it = _boxes.cbegin(); it != _boxes.cend(); ++it) {
        // Without the blocker, setCurrentIndex would emit currentIndexChanged and re-enter _choose
        // in the middle of this loop, with some boxes still showing the old order.
        const QSignalBlocker block(it.value());
        it.value()->setCurrentIndex(it.value()->findData(_working.value(it.key())));
    }
}
