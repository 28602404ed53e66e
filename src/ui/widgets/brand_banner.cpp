/*
 * Paints a 56-pixel strip in the palette's highlight colour and centres the optional logo and the
 * name between two equal stretches.
 */
#include "widgets/brand_banner.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

BrandBanner::BrandBanner(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("brandBanner"));
    setFixedHeight(56);
    setAutoFillBackground(true);
    QPalette p = palette();
    // `autoFillBackground` paints with the window role, so the highlight colour is copied into it.
    p.setColor(QPalette::Window, palette().color(QPalette::Highlight));
    setPalette(p);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch(1);
    // The white logo ships with the product's images when it is there; the name stands alone
    // otherwise.
    const QString logoPath = QStringLiteral(":/assets/images/background-white.png");
    if (QFile::exists(logoPath)) {
        auto *logo = new QLabel(this);
        // Fits the picture into 36 by 36 with its proportions kept: 200 by 100 becomes 36 by 18.
        logo->setPixmap(QPixmap(logoPath).scaled(36, 36, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(logo);
        row->addSpacing(8);
    }
    auto *name = new QLabel(QStringLiteral("Valdrin"), this);
    name->setObjectName(QStringLiteral("brandName"));
    name->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 20px;"));
    row->addWidget(name);
    row->addStretch(1);
}
