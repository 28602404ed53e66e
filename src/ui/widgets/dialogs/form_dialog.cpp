/*
 * Lays out a title, a body for the caller to fill and a question row, and decides when confirming
 * may go ahead. A press on the confirm button passes through _confirmPressed and the optional
 * check to acceptThroughSave, which accepts at once or runs the save first. The height is measured
 * on showing, so the body should be filled before that.
 */
#include "widgets/dialogs/form_dialog.h"

#include "styling/component_styles.h"
#include "widgets/dialogs/dialog_button_row.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FormDialog::FormDialog(QWidget *context, const QString &title, const QString &confirmText, const QColor &confirmColour,
                       QWidget *titleWidget)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("formDialog"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);
    if (titleWidget) {
        // The dialog takes ownership of the widget. `title` then serves only as the window title.
        titleWidget->setParent(this);
        layout->addWidget(titleWidget);
    } else {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        heading->setAlignment(Qt::AlignCenter);
        ComponentStyles::setRole(heading, "overlayTitle");
        layout->addWidget(heading);
    }
    // Added ahead of the buttons, so whatever the caller puts in later still appears above them.
    _body = new QVBoxLayout;
    _body->setSpacing(10);
    layout->addLayout(_body);

    const DialogButtonRow buttons =
        makeQuestionButtonRow(this, confirmText, confirmColour.isValid() ? confirmColour : ComponentStyles::brand().accent);
    _confirm = buttons.left;
    _cancel = buttons.right;
    layout->addWidget(buttons.row);
    connect(_confirm, &QPushButton::clicked, this, &FormDialog::_confirmPressed);
}

QLabel *FormDialog::addMessage(const QString &text, bool centred) {
    auto *message = new QLabel(this);
    message->setObjectName(QStringLiteral("dialogContent"));
    message->setTextFormat(Qt::PlainText);
    message->setText(text);
    message->setWordWrap(true);
    if (centred)
        message->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(message, "overlayMessage");
    _body->addWidget(message);
    return message;
}

void FormDialog::_confirmPressed() {
    // Visibility is tested too because a rejected dialog has result 0, the same as one still open.
    if (result() == QDialog::Accepted || !isVisible())
        return;
    // The saving test comes first so that the check, which may show a message, does not run during
    // a save. No check counts as passed.
    if (isSaving() || (_check && !_check()))
        return;
    acceptThroughSave();
}

void FormDialog::setSave(std::function<QCoro::Task<bool>()> save, const QString &savingText) {
    // The row is not kept as a member, so only the two buttons are handed on.
    OverlayDialog::setSave(DialogButtonRow{nullptr, _confirm, _cancel}, std::move(save), savingText);
}

QSize FormDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(440, int(windowSize.width() * 0.92)), qMax(200, windowSize.height() - 48));
}
