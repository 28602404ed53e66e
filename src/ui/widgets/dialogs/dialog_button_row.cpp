/*
 * Builds the two-button last row of a dialog in two flavours that share one layout step. The form
 * flavour takes its look from ComponentStyles roles and connects nothing. The question flavour
 * writes a style sheet from one ink colour and also sets up rejection, tab order and first focus.
 * Both hand back plain pointers to widgets owned through the parent passed in, and the caller
 * still has to place the row in its own layout and connect the left button.
 */
#include "widgets/dialogs/dialog_button_row.h"

#include "styling/component_styles.h"
#include "styling/drop_down_placement.h"
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/tab_chain.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

void layOutDialogButtonRow(const DialogButtonRow &buttons) {
    // Open drop-down lists keep clear of the dialog's answers.
    buttons.row->setProperty(kDialogActionsProperty, true);
    auto *layout = new QHBoxLayout(buttons.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buttons.left);
    // The stretch takes all the spare width, which is what holds the two buttons at opposite ends.
    layout->addStretch(1);
    layout->addWidget(buttons.right);
}

// A text button of a question: `ink` text, a light wash of it under the pointer, and a ring of it
// while it has the focus (the border is there, transparent, at all times, so nothing moves).
QString questionButtonStyle(const QColor &ink, bool filled, bool bold) {
    QColor wash = ink;
    wash.setAlphaF(filled ? 0.85 : 0.1);
    const QString weight = bold ? QStringLiteral(" font-weight: 600;") : QString();
    // A filled button has the ink as its background, where a ring of the same ink would not show,
    // so its ring is a fixed dark grey.
    if (filled)
        return QStringLiteral("QPushButton { color: white; background: %1; border: 2px solid transparent;"
                              " border-radius: 6px; padding: 0px 16px;%3 }"
                              "QPushButton:hover { background: %2; }"
                              "QPushButton:focus { border-color: #212121; }")
            .arg(ink.name(), wash.name(QColor::HexArgb), weight);
    // A light ink (orange, amber) makes a ring that hardly shows on white: it is taken darker.
    QColor ring = ink;
    // Each step divides the lightness by about 1.1: an ink at 0.5 goes to 0.455, still too light,
    // then stops at 0.413. Even white is dark enough after nine steps, so the cap of twelve is
    // only a backstop.
    for (int step = 0; step < 12 && ring.lightnessF() > 0.45; ++step)
        ring = ring.darker(110);
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: 2px solid transparent;"
                          " border-radius: 6px; padding: 0px 16px;%3 }"
                          "QPushButton:hover { background: %2; }"
                          "QPushButton:focus { border-color: %4; }")
        .arg(ink.name(), wash.name(QColor::HexArgb), weight, ring.name());
}

} // namespace

DialogButtonRow makeDialogButtonRow(QWidget *parent, const DialogButton &left, const DialogButton &right) {
    auto *row = new QWidget(parent);
    const auto make = [row](const DialogButton &spec) {
        auto *button = new QPushButton(spec.text, row);
        button->setObjectName(QString::fromLatin1(spec.objectName));
        ComponentStyles::setRole(button, spec.role);
        button->setFixedHeight(38);
        button->setMinimumWidth(88);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    // A braced list is evaluated left to right, so the left button is created first and comes
    // first in the default tab order.
    DialogButtonRow out{row, make(left), make(right)};
    layOutDialogButtonRow(out);
    return out;
}

DialogButtonRow makeQuestionButtonRow(OverlayDialog *dialog, const QString &actionText, const QColor &ink, bool filled) {
    auto *row = new QWidget(dialog);
    const auto make = [row](const QString &text, const char *name, const QString &style) {
        auto *button = new QPushButton(text, row);
        button->setObjectName(QString::fromLatin1(name));
        // A push button inside a QDialog is auto-default unless told otherwise, so clearing the
        // default flag alone would still let Enter press one.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFixedHeight(38);
        button->setMinimumWidth(72);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(style);
        return button;
    };
    DialogButtonRow out{row, make(actionText, "confirmButton", questionButtonStyle(ink, filled, true)),
                        make(QStringLiteral("取消"), "cancelButton", questionButtonStyle(QColor(0x61, 0x61, 0x61), false, false))};
    layOutDialogButtonRow(out);
    QObject::connect(out.right, &QPushButton::clicked, dialog, &QDialog::reject);
    setTabChain({out.left, out.right});
    dialog->setInitialFocus(out.right);
    return out;
}
