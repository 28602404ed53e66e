#include "screens/data_assistant/model_settings_screen.h"

ModelSettingsScreen::ModelSettingsScreen(QWidget *parent) : StandInPage(QStringLiteral("模型设置"), parent) {
    setObjectName(QStringLiteral("modelSettingsScreen"));
}
