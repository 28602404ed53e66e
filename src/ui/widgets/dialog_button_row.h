#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The last row of a form or question dialog: one button at the left end (the main action:
// "保存", "确认", "应用") and one at the right end ("取消", "清空"), of one height and width.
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

DialogButtonRow makeDialogButtonRow(QWidget *parent, const DialogButton &left, const DialogButton &right);
