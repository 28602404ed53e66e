/*
 * Picks a corner radius from the app style, which AppStyleService supplies when none is passed.
 */
#include "styling/dropdown_border_radius.h"

#include "services/app_style_service.h"

int getDropdownBorderRadius() { return getDropdownBorderRadius(AppStyleService::instance().currentStyle()); }

int getDropdownBorderRadius(AppStyle style) { return style == AppStyle::cupertino ? 14 : 8; }
