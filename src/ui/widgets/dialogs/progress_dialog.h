#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QPointer>

class QLabel;
class QPushButton;

// The progress dialog of long work (exports, imports, backups): a spinner beside a line of
// text. The user cannot dismiss it: neither Escape nor a press outside closes it; the work
// that opened it closes it with `accept()` when it ends. Work that can be stopped adds a
// "取消" button, which asks the work to stop and leaves the closing to it.
class ProgressDialog : public OverlayDialog {
    Q_OBJECT
public:
    ProgressDialog(const QString &text, QWidget *context);

    void setText(const QString &text);
    QString text() const;

    // Adds the "取消" button ("cancelButton"), before the dialog is shown: a click turns it off
    // and emits cancelRequested.
    void addCancelButton();

signals:
    void cancelRequested();

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    QLabel *_label;
    QPushButton *_cancel = nullptr;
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
