#include "screens/data_assistant/clear_chat_dialog.h"

#include "app/component_styles.h"

#include <QHBoxLayout>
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

    auto *actions = new QHBoxLayout;
    auto *confirm = new QPushButton(QStringLiteral("确认"), this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setCursor(Qt::PointingHandCursor);
    confirm->setFlat(true);
    confirm->setStyleSheet(QStringLiteral("color: %1;").arg(ComponentStyles::brand().error.name()));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFlat(true);
    actions->addWidget(confirm);
    actions->addStretch(1);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QSize ClearChatDialog::maximumSizeFor(const QSize &windowSize) const {
    return QSize(qMin(360, int(windowSize.width() * 0.9)), qMax(180, windowSize.height() - 48));
}
