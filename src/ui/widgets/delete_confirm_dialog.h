#pragma once

#include "widgets/overlay_dialog.h"

#include <QCoroTask>

class QLabel;
class QPushButton;

// What a delete confirmation says: the question (plain text), and whether the deletion touches
// other records, which adds an orange warning icon to the title and turns the confirm button
// into a red "确认删除" (else a plain "确认").
struct DeleteConfirmation {
    QString message;
    bool warning = false;
};

// "确认删除": the question, the confirm button at the left and "取消" at the right. Confirming
// accepts; "取消", Escape or a press outside reject.
class DeleteConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    DeleteConfirmDialog(QWidget *context, const DeleteConfirmation &confirmation);

    QPushButton *confirmButton() const { return _confirm; }
    QLabel *messageLabel() const { return _message; }

    // Shows the confirmation over the window of `context`: true only when confirmed.
    static QCoro::Task<bool> ask(QWidget *context, DeleteConfirmation confirmation);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    QLabel *_message;
    QPushButton *_confirm;
};
