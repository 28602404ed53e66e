/*
 * Picks the dropdown corner radius from the current style at each call.
 */
#include "widgets/dropdown_border_radius.h"

#include "services/app_style_service.h"

int getDropdownBorderRadius() { return AppStyleService::instance().currentStyle() == AppStyle::cupertino ? 14 : 8; }
