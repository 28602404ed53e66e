#include "screens/personal_center/personalization_settings_screen.h"

PersonalizationSettingsScreen::PersonalizationSettingsScreen(QWidget *parent) : StandInPage(QStringLiteral("个性化设置"), parent) { setObjectName(QStringLiteral("personalizationSettingsScreen")); }
