#pragma once

#include <QWidget>

// A page whose screen comes with a later part of the application: its title bar and a short
// notice, so the routes and buttons that lead to it already work.
class StandInPage : public QWidget {
    Q_OBJECT
public:
    explicit StandInPage(const QString &title, QWidget *parent = nullptr);
};
