#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>

// How a question looks: the confirm button's text, red or in the accent colour, an orange
// warning icon before the title, and the text centred or at the start.
struct ConfirmLook {
    QString confirmText = QStringLiteral("确认");
    bool danger = true;
    bool warningIcon = false;
    bool centredText = false;
    // A "重试" button ("retryButton") between the two: the question rests on a read that failed,
    // and the caller reads again and asks anew.
    bool offersRetry = false;
};

// How a question with "重试" was answered.
enum class ConfirmAnswer { confirm, retry, cancel };

// A question the user answers yes or no before something is done that cannot be undone (the
// delete confirmation of the record lists): the title, the text as plain text, and the question
// row of `makeQuestionButtonRow`: the confirm button ("confirmButton", yes; "确认" unless the
// look names another) at the left end, "取消" ("cancelButton", no, focused at the start) at the
// right end. Closed any other way (Escape, a press outside) it answers no.
class ConfirmDialog : public OverlayDialog {
    Q_OBJECT
public:
    using Look = ConfirmLook;

    ConfirmDialog(const QString &title, const QString &text, QWidget *context, const Look &look = Look());

    // Shows the question over the window of `context` and waits for the answer: true only for
    // "确认".
    static QCoro::Task<bool> ask(QWidget *context, QString title, QString text, Look look = Look());
    // The same with all three answers, for a look that offers "重试".
    static QCoro::Task<ConfirmAnswer> askOrRetry(QWidget *context, QString title, QString text, Look look);

    // The result code "重试" closes the dialog with.
    static constexpr int retryResult = 2;

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};
