/*
 * Builds a page from an app bar and one centred notice. The notice's stretch of 1 gives it the
 * height left over, so it sits mid-page.
 */
#include "widgets/stand_in_page.h"

#include "app/component_styles.h"
#include "widgets/page_app_bar.h"

#include <QLabel>
#include <QVBoxLayout>

StandInPage::StandInPage(const QString &title, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PageAppBar(title, this));
    auto *text = new QLabel(QStringLiteral("此功能即将推出"), this);
    text->setObjectName(QStringLiteral("standInText"));
    text->setAlignment(Qt::AlignCenter);
    ComponentStyles::setRole(text, "pageText");
    layout->addWidget(text, 1);
}
