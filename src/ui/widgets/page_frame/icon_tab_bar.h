#pragma once

#include <QTabBar>

// A tab bar whose tabs show their icon right before their text, the two centred together in
// the tab; the style alone puts the icon at the tab's left edge, far from a centred text in
// a wide tab.
class IconTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit IconTabBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
