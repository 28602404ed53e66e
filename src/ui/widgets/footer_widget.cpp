#include "widgets/footer_widget.h"

FooterWidget::FooterWidget(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("footer"));
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("© Valdrin 保留所有权利"));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(8, 8, 8, 8);
    setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
}
