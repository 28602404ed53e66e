#pragma once

#include "widgets/stand_in_page.h"

// The version information, until the personal center's own screens come.
class VersionInfoScreen : public StandInPage {
    Q_OBJECT
public:
    explicit VersionInfoScreen(QWidget *parent = nullptr);
};
