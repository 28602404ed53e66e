#include "screens/personal_center/account_settings_screen.h"

AccountSettingsScreen::AccountSettingsScreen(QWidget *parent) : StandInPage(QStringLiteral("账户设置"), parent) { setObjectName(QStringLiteral("accountSettingsScreen")); }
