/*
 * Asks a yes or no question in an overlay and hands the answer back through a coroutine. The
 * constructor lays out title, text and buttons and ties the buttons to accept and reject; `ask`
 * shows the dialog, waits for it to close and turns its result code into a bool. The look decides
 * the icon, the confirm button's text and its colour.
 */
#include "widgets/confirm_dialog.h"

#include "app/component_styles.h"
#include "app/dialog_waiter.h"
#include "widgets/material_colors.h"
#include "widgets/material_icons.h"
#include "widgets/tab_chain.h"

#include <QHBoxLayout>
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
        // Plain text here too, so a title with angle brackets shows as it was typed.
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
    ComponentStyles::setRole(content, "overlayMessage");
    layout->addWidget(content);

    auto *row = new QHBoxLayout();
    auto *confirm = new QPushButton(look.confirmText, this);
    // The colours below come from `look.danger` itself, not from this property.
    confirm->setProperty("danger", look.danger);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *button : {confirm, cancel}) {
        // Without this, a push button in a QDialog is an auto-default one, which Enter can press.
        button->setAutoDefault(false);
        button->setFixedHeight(38);
        button->setCursor(Qt::PointingHandCursor);
    }
    const QColor ink = look.danger ? MaterialColors::red.shade(700) : ComponentStyles::brand().accent;
    QColor wash = ink;
    // The hover and focus background is the text colour at 10 % opacity. It is written with
    // `HexArgb` below because the plain `name()` drops the alpha and would give a solid block.
    wash.setAlphaF(0.1);
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                          " padding: 0px 16px; font-weight: 600; }"
                                          "QPushButton:hover, QPushButton:focus { background: %2; border-radius: 6px; }")
                               .arg(ink.name(), wash.name(QColor::HexArgb)));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #616161; background: transparent; border: none;"
                                         " padding: 0px 16px; }"
                                         "QPushButton:hover, QPushButton:focus { background: #F5F5F5; border-radius: 6px; }"));
    row->addWidget(confirm);
    row->addStretch(1);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setTabChain({confirm, cancel});
    // The focus starts on the button that changes nothing, so a stray key press does not confirm.
    setInitialFocus(cancel);
}

QSize ConfirmDialog::maximumSizeFor(const QSize &windowSize) const {
    // The width is 90 % of the window up to 400: a window of 300 gives 270, and from 445 on it
    // stays at 400. The height leaves 48 free but does not go below 200.
    return QSize(qMin(400, int(windowSize.width() * 0.9)), qMax(200, windowSize.height() - 48));
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *context, QString title, QString text, Look look) {
    // Only `Accepted` gives true, so every other way of closing counts as no. The strings and the
    // look are taken by value, so the coroutine keeps its own copies while it waits.
    co_return co_await showAndTake(new ConfirmDialog(title, text, context, look),
                                   [](ConfirmDialog &dialog) { return dialog.result() == QDialog::Accepted; });
}
