/*
 * Puts up a spinner and a line of text over a window while work runs. Passing false to the base
 * class turns off dismissal by an outside press and, with it, by Escape, so closing is left to the
 * work. Deletion is tied to `finished` before the dialog is shown, so a pointer to it must not be
 * used once it has closed and control has returned to the event loop.
 */
#include "widgets/dialogs/progress_dialog.h"

#include "styling/component_styles.h"
#include "widgets/busy_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(const QString &text, QWidget *context) : OverlayDialog(context, false) {
    setObjectName(QStringLiteral("progressDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 22, 24, 22);
    outer->setSpacing(16);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    outer->addLayout(layout);

    auto *spinner = new BusySpinner(ComponentStyles::brand().accent, 28, this, 3.0);
    spinner->setObjectName(QStringLiteral("progressSpinner"));
    layout->addWidget(spinner, 0, Qt::AlignVCenter);

    _label = new QLabel(this);
    _label->setObjectName(QStringLiteral("progressText"));
    _label->setTextFormat(Qt::PlainText);
    _label->setWordWrap(true);
    ComponentStyles::setRole(_label, "overlayMessage");
    _label->setText(text);
    layout->addWidget(_label, 1, Qt::AlignVCenter);
}

void ProgressDialog::setText(const QString &text) { _label->setText(text); }

QString ProgressDialog::text() const { return _label->text(); }

void ProgressDialog::addCancelButton() {
    // A second call keeps the first button, so one click never emits twice.
    if (_cancel)
        return;
    _cancel = new QPushButton(QStringLiteral("取消"), this);
    _cancel->setObjectName(QStringLiteral("cancelButton"));
    _cancel->setCursor(Qt::PointingHandCursor);
    _cancel->setFixedHeight(40);
    ComponentStyles::setRole(_cancel, "outlinedAccentButton");
    // The cast holds because the constructor installs a QVBoxLayout on the dialog; the button
    // becomes a row beneath the spinner and text.
    static_cast<QVBoxLayout *>(layout())->addWidget(_cancel, 0, Qt::AlignRight);
    connect(_cancel, &QPushButton::clicked, this, [this] {
        // Off before the signal goes out, so the request is made once even if the work takes long
        // to stop.
        _cancel->setEnabled(false);
        emit cancelRequested();
    });
    setInitialFocus(_cancel);
}

QSize ProgressDialog::maximumSizeFor(const QSize &windowSize) const {
    // A window 300 wide allows 270, one 800 wide 360; a height of 150 gives 120, not 102.
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(120, windowSize.height() - 48));
}

ProgressDialog *showProgressDialog(QWidget *context, const QString &text) {
    auto *dialog = new ProgressDialog(text, context);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}
