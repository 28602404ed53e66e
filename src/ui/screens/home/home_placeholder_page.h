#pragma once

#include <QWidget>

// The page of route "/home" until the home screen is built: a plain notice.
class HomePlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit HomePlaceholderPage(QWidget *parent = nullptr);
};
