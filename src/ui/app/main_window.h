#pragma once

#include <QMainWindow>

class QStackedWidget;

// The application window: one page stack that the navigator drives.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    QStackedWidget *pages() const { return _pages; }

private:
    QStackedWidget *_pages;
};
