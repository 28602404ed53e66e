#pragma once

#include "widgets/overlay_dialog.h"

#include <QPointer>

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

// Shows a progress dialog for as long as it lives: the work that holds it closes the dialog
// on every path out, a failure included, or earlier with `close()`.
class ScopedProgressDialog {
public:
    ScopedProgressDialog(QWidget *context, const QString &text) : _dialog(showProgressDialog(context, text)) {}
    ~ScopedProgressDialog() { close(); }
    ScopedProgressDialog(const ScopedProgressDialog &) = delete;
    ScopedProgressDialog &operator=(const ScopedProgressDialog &) = delete;

    void close() {
        if (_dialog)
            _dialog->accept();
        _dialog = nullptr;
    }

private:
    QPointer<ProgressDialog> _dialog;
};
