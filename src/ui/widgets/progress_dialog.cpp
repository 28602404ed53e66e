/*
 * Lays a spinner beside a wrapping line of text that the caller may replace while the work runs.
 * showProgressDialog ties deletion to closing, so the pointer it returns is good only until the
 * dialog finishes; whoever keeps it longer needs a QPointer, as ScopedProgressDialog has.
 */
#include "widgets/progress_dialog.h"

#include "app/component_styles.h"
#include "widgets/busy_spinner.h"

#include <QHBoxLayout>
#include <QLabel>

ProgressDialog::ProgressDialog(const QString &text, QWidget *context) : OverlayDialog(context, false) {
    setObjectName(QStringLiteral("progressDialog"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(16);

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

// A window 300 wide allows 270, one 1000 wide allows 360. The height is the window's less 48, but
// at least 120.
QSize ProgressDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(120, windowSize.height() - 48));
}

ProgressDialog *showProgressDialog(QWidget *context, const QString &text) {
    auto *dialog = new ProgressDialog(text, context);
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}
