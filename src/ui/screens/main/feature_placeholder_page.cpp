#include "screens/main/feature_placeholder_page.h"

#include "app/component_styles.h"
#include "widgets/page_app_bar.h"

#include <QLabel>
#include <QVBoxLayout>

FeaturePlaceholderPage::FeaturePlaceholderPage(const QString &title, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("featurePlaceholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageAppBar(title, this));
    layout->addStretch(1);
    auto *text = new QLabel(QStringLiteral("此功能尚在建设中。"), this);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(text, "pageText");
    layout->addWidget(text);
    layout->addStretch(1);
}
