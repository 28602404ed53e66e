#include "screens/home/home_placeholder_page.h"

#include "widgets/footer_widget.h"

#include <QLabel>
#include <QVBoxLayout>

HomePlaceholderPage::HomePlaceholderPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homePlaceholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *title = new QLabel(QStringLiteral("Valdrin"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #4CAF50; font-size: 28px; font-weight: 700;"));
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("已登录。首页尚在建设中。"), this);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #757575; font-size: 15px;"));
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(new FooterWidget(this));
}
