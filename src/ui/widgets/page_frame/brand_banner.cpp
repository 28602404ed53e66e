/*
 * Builds a coloured strip with a logo and the product name side by side, taking its background
 * from the palette.
 */
#include "widgets/page_frame/brand_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

BrandBanner::BrandBanner(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("brandBanner"));
    setFixedHeight(56);
    setAutoFillBackground(true);
    // Auto-fill paints with the Window colour, so that role is replaced by the highlight colour,
    // read once here.
    QPalette p = palette();
    p.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    setPalette(p);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    // This stretch and the equal one at the end centre logo and name as a group.
    row->addStretch(1);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("brandLogo"));
    logo->setFixedSize(36, 36);
    logo->setScaledContents(true);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/images/background-white.png")));
    row->addWidget(logo);
    row->addSpacing(8);
    auto *name = new QLabel(QStringLiteral("Valdrin"), this);
    name->setObjectName(QStringLiteral("brandName"));
    name->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 20px;"));
    row->addWidget(name);
    row->addStretch(1);
}
