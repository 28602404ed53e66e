#pragma once

#include "widgets/stand_in_page.h"

// The account settings, until the personal center's own screens come.
class AccountSettingsScreen : public StandInPage {
    Q_OBJECT
public:
    explicit AccountSettingsScreen(QWidget *parent = nullptr);
};
