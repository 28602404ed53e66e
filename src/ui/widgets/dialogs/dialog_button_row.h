#pragma once

#include <QColor>
#include <QString>

class OverlayDialog;
class QPushButton;
class QWidget;

// The last row of every dialog that ends in one main action and "取消": the action ("保存",
// "确认", "删除", "应用") at the left end and "取消" at the right end, the one order of the
// application's dialogs. Pickers (a day, a month, a wheel) keep their own "取消" / "确定" pair at
// the right end, and a dialog with more than two answers lays out its own row.

struct DialogButtonRow {
    QWidget *row;
    QPushButton *left;
    QPushButton *right;
};

struct DialogButton {
    QString text;
    const char *objectName;
    const char *role; // the ComponentStyles role
};

// A form's row: two buttons of one height and width, each with its ComponentStyles role.
DialogButtonRow makeDialogButtonRow(QWidget *parent, const DialogButton &left, const DialogButton &right);

// A question's row: the action ("confirmButton") as a text button in `ink` (or, `filled`, white
// on `ink`) at the left end and "取消" ("cancelButton", grey, rejects the dialog) at the right
// end. Neither is a default button, so Enter answers nothing by itself; "取消" takes the focus
// when the dialog opens (a key pressed by mistake never confirms), and the focus shows as a ring
// in the button's ink, never as a fill. The caller connects the action; a dialog with a field
// may give the first focus to the field instead.
DialogButtonRow makeQuestionButtonRow(OverlayDialog *dialog, const QString &actionText, const QColor &ink,
                                      bool filled = false);
