/*
 * Asks whether something may be deleted and answers with a bool. The `warning` flag of the
 * confirmation picks between two looks, a strong one with an icon and a danger button and a plain
 * one with an accent button. Both share the same layout and the same accept and reject wiring,
 * which `ask` reads back once the dialog closes.
 */
#include "widgets/delete_confirm_dialog.h"

#include "app/component_styles.h"
#include "app/dialog_waiter.h"
#include "widgets/dialog_button_row.h"
#include "widgets/material_colors.h"
#include "widgets/painted_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeleteConfirmDialog::DeleteConfirmDialog(QWidget *context, const DeleteConfirmation &confirmation)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("deleteConfirmDialog"));
    setWindowTitle(QStringLiteral("确认删除"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);
    // Without a warning an empty icon is passed, and the title stays the same.
    addTitleRow(layout, confirmation.warning ? PaintedIcons::warning(MaterialColors::orange.primary(), 26) : QIcon(),
                QStringLiteral("确认删除"));

    // The message names records by their names, which other users typed.
    _message = new QLabel(this);
    _message->setObjectName(QStringLiteral("dialogContent"));
    _message->setTextFormat(Qt::PlainText);
    _message->setText(confirmation.message);
    _message->setWordWrap(true);
    ComponentStyles::setRole(_message, "overlayMessage");
    layout->addWidget(_message);

    // Both variants keep the object name "confirmButton", so code that looks the button up by name
    // need not know which one is shown.
    const DialogButtonRow buttons = makeDialogButtonRow(
        this,
        confirmation.warning ? DialogButton{QStringLiteral("确认删除"), "confirmButton", "dangerButton"}
                             : DialogButton{QStringLiteral("确认"), "confirmButton", "accentButton"},
        {QStringLiteral("取消"), "cancelButton", "outlinedAccentButton"});
    _confirm = buttons.left;
    _confirm->setProperty("danger", confirmation.warning);
    QPushButton *cancel = buttons.right;
    layout->addWidget(buttons.row);
    connect(_confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter does not delete: the focus starts on "取消".
    setInitialFocus(cancel);
}

QSize DeleteConfirmDialog::maximumSizeFor(const QSize &windowSize) const {
    // 90 % of the window's width up to 420: 400 gives 360, 600 gives 420. A window 220 high still
    // allows 200.
    return QSize(qMin(420, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

QCoro::Task<bool> DeleteConfirmDialog::ask(QWidget *context, DeleteConfirmation confirmation) {
    auto *dialog = new DeleteConfirmDialog(context, confirmation);
    // The result is read from the dialog inside the callback, and anything but `Accepted` gives
    // false.
    co_return co_await showAndTake(dialog, [](DeleteConfirmDialog &d) { return d.result() == QDialog::Accepted; });
}
