/*
 * Fills a label with the fixed rights text, centred inside margins of 8, and gives it the "footer"
 * role.
 */
#include "widgets/page_frame/footer_widget.h"

#include "styling/component_styles.h"

FooterWidget::FooterWidget(QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("footer"));
    setTextFormat(Qt::PlainText);
    setText(QStringLiteral("© Valdrin 保留所有权利"));
    setAlignment(Qt::AlignCenter);
    setContentsMargins(8, 8, 8, 8);
    ComponentStyles::setRole(this, "footer");
}
