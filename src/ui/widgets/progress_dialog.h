#pragma once

#include "widgets/overlay_dialog.h"

class QLabel;

// The progress dialog of long work (exports, imports, backups): a spinner beside a line of
// text. The user cannot dismiss it: neither Escape nor a press outside closes it; the work
// that opened it closes it with `accept()` when it ends.
class ProgressDialog : public OverlayDialog {
    Q_OBJECT
public:
    ProgressDialog(const QString &text, QWidget *context);

    void setText(const QString &text);
    QString text() const;

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    QLabel *_label;
};

// Shows a progress dialog over the window of `context`; it deletes itself once closed.
ProgressDialog *showProgressDialog(QWidget *context, const QString &text);
