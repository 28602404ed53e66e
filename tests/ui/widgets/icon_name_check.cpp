// Compiled, never run, by the tests "icon_name_known" and "icon_name_misspelt" (tests/CMakeLists.txt):
// an icon name that the Material Icons font lacks must stop the build.
#include "styling/material_icon_glyph.h"

#ifdef VALDRIN_MISSPELT_ICON
constexpr MaterialIcons::Glyph glyph("inbx");
#else
constexpr MaterialIcons::Glyph glyph("inbox");
#endif

static_assert(glyph.codePoint() != 0);
