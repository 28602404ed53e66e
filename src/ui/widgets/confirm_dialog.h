#pragma once

#include "widgets/overlay_dialog.h"

#include <QCoroTask>

// A question the user answers yes or no before something is done that cannot be undone (the
// delete confirmation of the record lists): the title, the text as plain text, and one row
// with "确认" ("confirmButton", yes) at the left end and "取消" ("cancelButton", no) at the
// right end. Closed any other way (Escape, a press outside) it answers no.
class ConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    ConfirmDialog(const QString &title, const QString &text, QWidget *context);

    // Shows the question over the window of `context` and waits for the answer: true only for
    // "确认".
    static QCoro::Task<bool> ask(QWidget *context, QString title, QString text);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};
