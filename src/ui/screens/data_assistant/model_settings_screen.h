#pragma once

#include "widgets/stand_in_page.h"

// The data assistant's model settings, until the assistant's screens come.
class ModelSettingsScreen : public StandInPage {
    Q_OBJECT
public:
    explicit ModelSettingsScreen(QWidget *parent = nullptr);
};
