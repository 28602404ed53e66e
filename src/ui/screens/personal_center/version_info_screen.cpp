#include "screens/personal_center/version_info_screen.h"

VersionInfoScreen::VersionInfoScreen(QWidget *parent) : StandInPage(QStringLiteral("关于"), parent) { setObjectName(QStringLiteral("versionInfoScreen")); }
