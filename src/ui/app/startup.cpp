#include "app/startup.h"

#include "app/main_window.h"
#include "app/navigator.h"
#include "app/route_table.h"
#include "backup/auto_backup_service.h"
#include "database/database_helper.h"
#include "feedback/snack_bar_extension.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "services/auth_service.h"
#include "services/server_addresses.h"
#include "styling/app_theme_applier.h"
#include "styling/drop_down_placement.h"
#include "styling/keyboard_activation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QStackedWidget>
#include <QTranslator>


namespace {

std::optional<UserInfo> &parkedUser() {
    static std::optional<UserInfo> user;
    return user;
}

QStringList fontFolders() {
    const QString appDir = QCoreApplication::applicationDirPath();
    QStringList folders{appDir + QStringLiteral("/assets/fonts"), appDir + QStringLiteral("/../assets/fonts")};
#ifdef VALDRIN_SOURCE_ASSETS
    folders << QStringLiteral(VALDRIN_SOURCE_ASSETS) + QStringLiteral("/fonts");
#endif
    return folders;
}

// The few texts of Qt's own that its translation file lacks: the file dialog's type of a
// folder (and of a drive) was moved to a new context that the Chinese file does not cover.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        if (qstrcmp(sourceText, "Folder") == 0)
            return QStringLiteral("文件夹");
        if (qstrcmp(sourceText, "Drive") == 0)
            return QStringLiteral("驱动器");
        return {};
    }
};

// Qt's own texts (the file dialog, context menus of text fields, standard buttons) in Chinese:
// qtbase_zh_CN from Qt's translations folder (Debian's qt6-translations-l10n), else from a
// "translations" folder beside the application, where a Windows package ships it.
void installQtTranslations() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Asked last: a translator installed later is asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(QCoreApplication::instance()));
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")}) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    qInfo().noquote() << QStringLiteral("未找到 Qt 的中文翻译 qtbase_zh_CN，Qt 自带的文字将显示为英文");
    delete translator;
}

} // namespace

void Startup::useChineseSystemLocale() {
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    qputenv("LC_ALL", "zh_CN.UTF-8");
    qputenv("LANGUAGE", "zh_CN");
#endif
}

std::optional<UserInfo> Startup::autoLoginUser() { return parkedUser(); }

std::optional<UserInfo> Startup::takeAutoLoginUser() { return std::exchange(parkedUser(), std::nullopt); }

void Startup::setAutoLoginUserForTests(std::optional<UserInfo> user) { parkedUser() = std::move(user); }

QCoro::Task<> Startup::prepare() {
    // The local database engine: an in-memory database opened and closed. The database file
    // itself is opened on first use.
    const QString version = co_await DatabaseHelper::checkEngine();
    qInfo().noquote() << QStringLiteral("SQLite 引擎可用，版本: ") + version;
    co_await AppStyleService::instance().initialize();
    co_await initializeApiService();
}

QCoro::Task<> Startup::initializeApiService() {
    ApiService &api = ApiService::instance();
    bool configured = false;
    const QString base = ServerAddresses::startupBaseUrl(&configured);
    api.setBaseUrl(base);
    if (configured)
        qInfo().noquote() << QStringLiteral("API 服务已初始化，优先使用配置的服务器地址: ") + base;
    else if (!base.isEmpty())
        qInfo().noquote() << QStringLiteral("API 服务已初始化，使用保存的 HTTPS 地址: ") + base;
    else
        qInfo().noquote() << QStringLiteral("API 服务已初始化，尚未设置服务器地址");

    if (!api.getToken())
        co_return;
    qInfo().noquote() << QStringLiteral("检测到已保存的 Token，尝试自动登录（将尝试多个服务器地址）...");
    try {
        const std::optional<UserInfo> user = co_await AuthService::instance().autoLogin();
        if (user) {
            qInfo().noquote() << QStringLiteral("自动登录成功，用户: ") + user->username;
            parkedUser() = user;
        } else {
            // A refused token is already gone (autoLogin removes it); one that no server could be
            // asked about stays for the next start.
            qInfo().noquote() << QStringLiteral("自动登录失败：Token 无效或所有服务器地址都不可用");
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("自动登录失败: ") + QString::fromUtf8(e.what());
    }
}

QStringList Startup::loadBundledFonts() {
    QStringList families;
    for (const QString &folder : fontFolders()) {
        const QDir dir(folder);
        const QStringList files =
            dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files);
        for (const QString &file : files) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id >= 0)
                families << QFontDatabase::applicationFontFamilies(id);
        }
        if (!files.isEmpty())
            break;
    }
    families.removeDuplicates();
    return families;
}

std::unique_ptr<MainWindow> Startup::createApplicationWindow() {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installQtTranslations();
    static const QStringList bundled = loadBundledFonts();
    if (!bundled.isEmpty())
        qInfo().noquote() << QStringLiteral("已加载字体: ") + bundled.join(QStringLiteral(", "));
    // The theme of the current style, with the Noto Sans SC typeface; applied again at every
    // change of style, to the open window in place.
    AppThemeApplier::install();
    DropDownPlacement::install();
    KeyboardActivation::install();

    auto window = std::make_unique<MainWindow>();
    window->setWindowTitle(QStringLiteral("Valdrin"));
    window->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto *navigator = new Navigator(window->pages(), RouteTable::application());
    navigator->pushNamed(QStringLiteral("/"));
    // An automatic backup that cannot run says so over whatever screen is shown, once per cause
    // (the backup screen keeps saying it until a run goes through).
    QStackedWidget *pages = window->pages();
    QObject::connect(&AutoBackupService::instance(), &AutoBackupService::runProblemRaised, window.get(),
                     [pages](const QString &problem) {
                         if (QWidget *shown = pages->currentWidget())
                             showErrorSnackBar(shown, problem);
                     });
    return window;
}
