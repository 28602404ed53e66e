#pragma once

#include "widgets/stand_in_page.h"

// The personalization settings, until the personal center's own screens come.
class PersonalizationSettingsScreen : public StandInPage {
    Q_OBJECT
public:
    explicit PersonalizationSettingsScreen(QWidget *parent = nullptr);
};
