#pragma once

#include "models/app_style.h"

// The corner radius (all four corners) of drop-down fields: 14 in the cupertino style, 8 in the
// others. It reads the current style at each call, so fields built after a switch follow it.
int getDropdownBorderRadius();
// The same for `style`.
int getDropdownBorderRadius(AppStyle style);
