/*
 * Builds the shell of a record dialog in steps that must run in order. makeRecordFormFrame lays
 * out the title and an empty form, the caller then adds its fields to `column` with the note last,
 * and finishRecordForm puts the form and the buttons below the title. RecordFormFrame only carries
 * raw pointers between the steps; the widgets belong to the dialog through their Qt parents.
 */
#include "widgets/fields/record_form_frame.h"

#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "widgets/edge_scroll_area.h"
#include "widgets/fields/input_decoration.h"
#include "widgets/fields/text_form_field_with_counter.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kNoteMaxLength = 200;
}

RecordFormFrame makeRecordFormFrame(QDialog *dialog, const QString &title) {
    dialog->setWindowTitle(title);
    RecordFormFrame frame;
    frame.outer = new QVBoxLayout(dialog);
    frame.outer->setContentsMargins(24, 20, 24, 16);
    frame.outer->setSpacing(14);
    frame.title = new QLabel(title, dialog);
    frame.title->setObjectName(QStringLiteral("dialogTitle"));
    ComponentStyles::setRole(frame.title, "overlayTitle");
    frame.outer->addWidget(frame.title);

    frame.scroll = new EdgeScrollArea(dialog);
    // Not a Tab stop of its own: Tab goes through the fields, which the area scrolls to.
    frame.scroll->setFocusPolicy(Qt::NoFocus);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ComponentStyles::setRole(frame.scroll, "transparentScroll");
    // The body is not yet the area's widget, nor is the area in `outer`: finishRecordForm does
    // both once the fields are in.
    frame.body = new QWidget(frame.scroll);
    frame.body->setObjectName(QStringLiteral("dialogBody"));
    ComponentStyles::setRole(frame.body, "whiteSurface");
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(0, 0, 4, 0);
    frame.column->setSpacing(12);
    return frame;
}

TextFormFieldWithCounter *addNoteField(const RecordFormFrame &frame, const QString &text, const QColor &iconColour) {
    auto *note = new TextFormFieldWithCounter(kNoteMaxLength, InputDecoration{QStringLiteral("备注")}, {}, {}, 2);
    note->setParent(frame.body);
    note->setObjectName(QStringLiteral("noteField"));
    note->setText(text);
    note->setLeadingIcon(MaterialIcons::icon("note", iconColour, 20));
    ComponentStyles::setRole(note->editor(), "outlinedText");
    // Without a label of that name only the caption's role is skipped; the note is still added.
    if (auto *label = note->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        ComponentStyles::setRole(label, "fieldCaption");
    frame.column->addWidget(note);
    return note;
}

DialogButtonRow finishRecordForm(QDialog *dialog, const RecordFormFrame &frame) {
    // Takes the spare height so the fields stay together at the top; a field added after this
    // would land below the gap.
    frame.column->addStretch(1);
    frame.scroll->setWidget(frame.body);
    frame.outer->addWidget(frame.scroll, 1);
    const DialogButtonRow actions =
        makeDialogButtonRow(dialog, {QStringLiteral("保存"), "saveButton", "accentButton"},
                            {QStringLiteral("取消"), "cancelButton", "outlinedAccentButton"});
    actions.left->setDefault(true);
    frame.outer->addWidget(actions.row);
    // reject goes through the dialog's `done`, so a dialog that must stay open during a save can
    // refuse it there.
    QObject::connect(actions.right, &QPushButton::clicked, dialog, &QDialog::reject);
    return actions;
}
