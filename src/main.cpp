#include "app/app_theme_applier.h"
#include "app/main_window.h"
#include "services/app_style_service.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <QCoroTask>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Valdrin"));
    QApplication::setOrganizationName(QStringLiteral("Valdrin"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoro::waitFor(AppStyleService::instance().initialize());
    AppThemeApplier::install();

    MainWindow window;
    window.show();
    // VALDRIN_QUIT_AFTER_MS lets a smoke test start the application and see it quit cleanly.
    const int quitAfter = qEnvironmentVariableIntValue("VALDRIN_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    return app.exec();
}
