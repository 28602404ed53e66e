#include "app/main_window.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Valdrin"));
    QApplication::setOrganizationName(QStringLiteral("Valdrin"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    MainWindow window;
    window.show();
    // VALDRIN_QUIT_AFTER_MS lets a smoke test start the application and see it quit cleanly.
    const int quitAfter = qEnvironmentVariableIntValue("VALDRIN_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
