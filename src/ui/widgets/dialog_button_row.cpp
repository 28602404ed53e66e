/*
 * Builds a row with one button at each end, both of the same height and minimum width. The buttons
 * are not connected here; the caller does that through the returned pointers.
 */
#include "widgets/dialog_button_row.h"

#include "app/component_styles.h"

#include <QHBoxLayout>
#include <QPushButton>

DialogButtonRow makeDialogButtonRow(QWidget *parent, const DialogButton &left, const DialogButton &right) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto make = [row](const DialogButton &spec) {
        auto *button = new QPushButton(spec.text, row);
        button->setObjectName(QString::fromLatin1(spec.objectName));
        ComponentStyles::setRole(button, spec.role);
        button->setFixedHeight(38);
        button->setMinimumWidth(88);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    // Braced initialisers run in order, so the left button is created first and comes first in the
    // default tab order.
    DialogButtonRow out{row, make(left), make(right)};
    layout->addWidget(out.left);
    layout->addStretch(1);
    layout->addWidget(out.right);
    return out;
}
