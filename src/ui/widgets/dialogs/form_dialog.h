#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A dialog asking for a decision or a few values: a title, a body the caller fills, and one row
// of two actions (`makeQuestionButtonRow`), the confirming one at the left and "取消" at the
// right; "取消" has the first focus unless the caller gives it to a field. Confirming runs the
// check first and accepts only when it passes (a check that fails shows its own message and
// keeps the dialog); "取消" rejects, and so does a press outside. Once accepted the dialog is
// closed, so a second press or Enter reaches nothing. With a save (`setSave`) confirming runs
// it and the dialog stays open until it went through.
class FormDialog : public OverlayDialog {
    Q_OBJECT
public:
    FormDialog(QWidget *context, const QString &title, const QString &confirmText,
               const QColor &confirmColour = QColor(), QWidget *titleWidget = nullptr);

    QVBoxLayout *body() const { return _body; }
    // A wrapped message in the body, as plain text.
    QLabel *addMessage(const QString &text, bool centred = false);
    void setCheck(std::function<bool()> check) { _check = std::move(check); }
    QPushButton *confirmButton() const { return _confirm; }
    QPushButton *cancelButton() const { return _cancel; }
    // OverlayDialog::setSave with this dialog's two buttons.
    void setSave(std::function<QCoro::Task<bool>()> save, const QString &savingText = QStringLiteral("保存中..."));

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    void _confirmPressed();

    QVBoxLayout *_body;
    QPushButton *_confirm;
    QPushButton *_cancel;
    std::function<bool()> _check;
};
