#include "styling/app_bar_colours.h"

#include "services/app_style_service.h"
#include "styling/material_icons.h"

#include <cmath>

namespace {

double luminance(const QColor &c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

QColor appBarIconColour() { return appBarIconColour(AppStyleService::instance().getCurrentTheme().appBar); }

QColor appBarIconColour(const AppTheme::AppBar &bar) {
    // An icon must stand out 3:1 from its bar: the primary green of the light grey cupertino bar
    // reaches 2.8:1 only, so it is taken a shade darker until it does. A shade goes the way the
    // colour already stands from the bar: white on material's green (2.8:1, as white as an icon
    // can be) stays white rather than turning grey.
    QColor ink = bar.foreground;
    const bool lighter = luminance(ink) > luminance(bar.background);
    for (int step = 0; step < 20 && contrast(ink, bar.background) < 3.0; ++step)
        ink = lighter ? ink.lighter(110) : ink.darker(108);
    return ink;
}

QIcon appBarIcon(MaterialIcons::Glyph glyph, int size) { return MaterialIcons::icon(glyph, appBarIconColour(), size); }
