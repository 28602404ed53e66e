/*
 * Asks a question in an overlay, with an optional third answer, retry. The constructor builds the
 * dialog from the look and gives each outcome a result code; `ask` reduces the code to a bool,
 * while `askOrRetry` switches the retry button on and maps the code to one of three answers.
 */
#include "widgets/dialogs/confirm_dialog.h"

#include "feedback/dialog_waiter.h"
#include "styling/component_styles.h"
#include "styling/material_colors.h"
#include "styling/material_icons.h"
#include "widgets/dialogs/dialog_button_row.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(const QString &title, const QString &text, QWidget *context, const Look &look)
    : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setClosesOnEscape(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(14);

    if (look.warningIcon) {
        addTitleRow(layout, MaterialIcons::icon("warning", MaterialColors::orange.primary(), 26), title);
    } else {
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        heading->setTextFormat(Qt::PlainText);
        ComponentStyles::setRole(heading, "overlayTitle");
        layout->addWidget(heading);
    }

    // The text names records, parties and notes: never rendered as markup.
    auto *content = new QLabel(this);
    content->setObjectName(QStringLiteral("dialogContent"));
    content->setTextFormat(Qt::PlainText);
    content->setText(text);
    content->setWordWrap(true);
    if (look.centredText)
        content->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(content, "overlayMessage");
    layout->addWidget(content);

    // Red for a dangerous action, else the brand's accent; the shared button row takes it as the
    // action's colour.
    const QColor ink = look.danger ? MaterialColors::red.shade(700) : ComponentStyles::brand().accent;
    const DialogButtonRow buttons = makeQuestionButtonRow(this, look.confirmText, ink);
    buttons.left->setProperty("danger", look.danger);
    layout->addWidget(buttons.row);
    connect(buttons.left, &QPushButton::clicked, this, &QDialog::accept);
    // The retry button is added to the finished row afterwards, because that row comes with two
    // buttons only.
    if (look.offersRetry) {
        auto *retry = new QPushButton(QStringLiteral("重试"), buttons.row);
        retry->setObjectName(QStringLiteral("retryButton"));
        retry->setAutoDefault(false);
        retry->setDefault(false);
        // Height, minimum width and style are taken from the right button, so the two look alike.
        retry->setFixedHeight(buttons.right->height());
        retry->setMinimumWidth(buttons.right->minimumWidth());
        retry->setCursor(Qt::PointingHandCursor);
        retry->setStyleSheet(buttons.right->styleSheet());
        // Inserting at the right button's index puts retry directly before it.
        if (auto *row = qobject_cast<QBoxLayout *>(buttons.row->layout()))
            row->insertWidget(row->indexOf(buttons.right), retry);
        // Retry was created last and would come last in the tab order; these two calls make the
        // order follow the row: action, retry, right button.
        QWidget::setTabOrder(buttons.left, retry);
        QWidget::setTabOrder(retry, buttons.right);
        // `retryResult` has to differ from `Accepted` and `Rejected`, or the answers could not be
        // told apart.
        connect(retry, &QPushButton::clicked, this, [this] { done(retryResult); });
    }
}

QSize ConfirmDialog::maximumSizeFor(const QSize &windowSize) const {
    // A window of 400 by 600 allows 360 by 552; the width stops at 400, and the height does not
    // fall below 200.
    return QSize(qMin(400, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *context, QString title, QString text, Look look) {
    // A yes or no answer has no room for retry: any code but `Accepted` gives false.
    co_return co_await showAndTake(new ConfirmDialog(title, text, context, look),
                                   [](ConfirmDialog &dialog) { return dialog.result() == QDialog::Accepted; });
}

QCoro::Task<ConfirmAnswer> ConfirmDialog::askOrRetry(QWidget *context, QString title, QString text, Look look) {
    // `look` is this coroutine's own copy, so the caller's is left unchanged.
    look.offersRetry = true;
    co_return co_await showAndTake(new ConfirmDialog(title, text, context, look), [](ConfirmDialog &dialog) {
        if (dialog.result() == QDialog::Accepted)
            return ConfirmAnswer::confirm;
        // Every code other than the two known ones, such as that of a rejected dialog, counts as
        // cancel.
        return dialog.result() == retryResult ? ConfirmAnswer::retry : ConfirmAnswer::cancel;
    });
}
