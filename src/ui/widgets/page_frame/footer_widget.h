#pragma once

#include <QLabel>

// The footer line at the bottom of most screens: the product's rights notice, centred, grey.
class FooterWidget : public QLabel {
    Q_OBJECT
public:
    explicit FooterWidget(QWidget *parent = nullptr);
};
