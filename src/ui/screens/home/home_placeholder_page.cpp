#include "screens/home/home_placeholder_page.h"

#include "app/component_styles.h"
#include "widgets/footer_widget.h"

#include <QLabel>
#include <QVBoxLayout>

HomePlaceholderPage::HomePlaceholderPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homePlaceholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *title = new QLabel(QStringLiteral("Valdrin"), this);
    title->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(title, "pageTitle");
    layout->addWidget(title);
    auto *text = new QLabel(QStringLiteral("已登录。首页尚在建设中。"), this);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(text, "pageText");
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(new FooterWidget(this));
}
