/*
 * Lays out the question shown before the conversation is cleared and limits its size to the window
 * it covers.
 */
#include "screens/data_assistant/clear_chat_dialog.h"

#include "styling/component_styles.h"
#include "widgets/dialogs/dialog_button_row.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ClearChatDialog::ClearChatDialog(QWidget *context) : OverlayDialog(context, true) {
    setObjectName(QStringLiteral("clearChatDialog"));
    setWindowTitle(QStringLiteral("确认清空"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("确认清空"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "overlayTitle");
    layout->addWidget(title);

    auto *content = new QLabel(QStringLiteral("确定要清空所有对话记录吗？此操作不可恢复。"), this);
    content->setObjectName(QStringLiteral("dialogContent"));
    content->setTextFormat(Qt::PlainText);
    content->setAlignment(Qt::AlignCenter);
    content->setWordWrap(true);
    ComponentStyles::setRole(content, "overlayMessage");
    layout->addWidget(content);

    const DialogButtonRow buttons = makeQuestionButtonRow(this, QStringLiteral("确认"), ComponentStyles::brand().error);
    layout->addWidget(buttons.row);
    // `accept` sets the result to `Accepted`, which `clearChatHistory` reads as the consent to
    // clear.
    connect(buttons.left, &QPushButton::clicked, this, &QDialog::accept);
}

QSize ClearChatDialog::maximumSizeFor(const QSize &windowSize) const {
    // A window 300 wide gives 270, and from 400 on the width stays at 360. The height leaves 48
    // pixels of the window free but does not go below 180: 600 gives 552, 200 gives 180.
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(180, windowSize.height() - 48));
}
