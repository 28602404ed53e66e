#pragma once

#include <QFrame>

// The strip at the top of the home screen's tool and personal tabs: the product name in white
// bold on the theme's primary colour, 56 high.
class BrandBanner : public QFrame {
    Q_OBJECT
public:
    explicit BrandBanner(QWidget *parent = nullptr);
};
