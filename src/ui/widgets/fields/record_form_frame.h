#pragma once

#include "widgets/dialogs/dialog_button_row.h"

#include <QString>

class QColor;
class QDialog;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TextFormFieldWithCounter;

// The frame the record dialogs (goods, money) share: the bold title over a scrolling form
// whose fields stack in `column`, the note at the form's end, and "保存" / "取消" below.
struct RecordFormFrame {
    QVBoxLayout *outer = nullptr;
    QLabel *title = nullptr;
    QScrollArea *scroll = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *column = nullptr;
};

// Lays out `dialog` with `title` and an empty form.
RecordFormFrame makeRecordFormFrame(QDialog *dialog, const QString &title);
// Adds the note ("备注", at most 200, two lines) holding `text` as the form's last field, with a
// note icon in `iconColour` at its start.
TextFormFieldWithCounter *addNoteField(const RecordFormFrame &frame, const QString &text, const QColor &iconColour);
// Closes the form and adds the action row, "保存" ("saveButton", the default: Enter in a field
// saves) at its start and "取消" ("cancelButton") at its end.
DialogButtonRow finishRecordForm(QDialog *dialog, const RecordFormFrame &frame);
