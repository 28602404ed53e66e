#include "app/main_window.h"
#include "app/startup.h"
#include "constants/app_version.h"
#include "export/chinese_font_loader.h"
#include "export/export_files.h"
#include "files/owner_only_files.h"
#include "services/api_service.h"
#include "services/keychain_secret_store.h"
#include "services/preferences.h"
#include "utils/background_work.h"

#include <QApplication>
#include <QTimer>

#include <QCoroTask>

#include <memory>

namespace {

// The start-up, run on the event loop: the protected storage (the sign-in token lives there),
// the steps before the window, then the window. The window shows only once they have ended;
// a database engine that does not work ends the application before any window.
QCoro::Task<> startApplication(std::unique_ptr<MainWindow> &window) {
    // The PDF typeface is read while the user signs in, not at the first export.
    ChineseFontLoader::startLoadingShippedFonts(ChineseFontLoader::Options::fromSettings().assetDirs);
    try {
        auto store = std::make_unique<KeychainSecretStore>();
        const QStringList keys{ApiService::tokenKey()};
        co_await store->load(keys);
        SecretStore::install(std::move(store));
        co_await Startup::prepare();
    } catch (const std::exception &e) {
        qCritical().noquote() << QStringLiteral("启动失败: ") + QString::fromUtf8(e.what());
        QCoreApplication::exit(1);
        co_return;
    }
    window = Startup::createApplicationWindow();
    window->placeOnScreen();
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.get(), &MainWindow::rememberPlacement);
    window->show();
}

} // namespace

int main(int argc, char *argv[]) {
    OwnerOnlyFiles::ownerOnlyFromNowOn();
    setUpHeap();
    Startup::useChineseSystemLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Valdrin"));
    QApplication::setOrganizationName(QStringLiteral("Valdrin"));
    QApplication::setApplicationVersion(QStringLiteral(VALDRIN_APP_VERSION));
    app.setProperty(AppVersion::buildNumberProperty, QStringLiteral(VALDRIN_BUILD_NUMBER));
    ExportFiles::removeTempFiles(); // what a previous run left behind

    std::unique_ptr<MainWindow> window;
    QTimer::singleShot(0, &app, [&window] { startApplication(window); });

    // VALDRIN_QUIT_AFTER_MS lets a smoke test start the application and see it quit cleanly.
    const int quitAfter = qEnvironmentVariableIntValue("VALDRIN_QUIT_AFTER_MS");
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int code = app.exec();
    window.reset();
    // The settings' and conversations' files are written on threads of their own: what is still on
    // its way is written here, once, while the application is whole, and the writers end; a write
    // the disk refuses is printed, and the exit code stays the application's.
    Preferences::instance().close();
    return code;
}
