#include "app/main_window.h"

#include <QStackedWidget>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), _pages(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Valdrin"));
    setCentralWidget(_pages);
    resize(1200, 800);
}
