#pragma once

#include "models/user_info.h"

#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class MainWindow;

// Everything the first screen needs before the window is shown, in this order: the local
// database engine, the visual style, the server client's base address and the automatic
// sign-in with a stored token; then the application window at route "/".
class Startup {
public:
    // The user that the automatic sign-in at start-up found, or none. The sign-in screen takes
    // it once (`takeAutoLoginUser` reads it and sets it back to none).
    static std::optional<UserInfo> autoLoginUser();
    static std::optional<UserInfo> takeAutoLoginUser();
    static void setAutoLoginUserForTests(std::optional<UserInfo> user);

    // The steps before the window. Fails (with the engine's DatabaseError) only when the
    // SQLite engine does not work.
    static QCoro::Task<> prepare();

    // Sets the server client's base address from the preferences and signs in with a stored
    // token. Never throws: a failed automatic sign-in removes the token.
    static QCoro::Task<> initializeApiService();

    // The application window: title "Valdrin", the current style (followed at run time), the
    // Noto Sans SC typeface, Chinese locale, the navigator at route "/".
    static std::unique_ptr<MainWindow> createApplicationWindow();

    // Before the application object: the platform's own locale, which Qt's file dialog uses
    // for its dates and sizes (and a native dialog for its words), becomes Simplified Chinese.
    // Where the platform takes it from the environment (Linux), that is where it is set.
    static void useChineseSystemLocale();

    // Font files shipped in assets/fonts, when there are any; gives the families loaded.
    static QStringList loadBundledFonts();
};
