/*
 * Turns the tone and icon kind of a dealings entry into what gets painted: the primary colour of a
 * swatch and a tinted icon of the asked size. Neither function keeps state or calls the other, so
 * a caller resolves the tone first and passes the colour on, as the list model does.
 */
#include "views/statements/dealings_look.h"

#include "styling/material_colors.h"
#include "styling/material_icons.h"

namespace DealingsLook {

QColor colour(Dealings::Tone tone) {
    switch (tone) {
    case Dealings::Tone::green:
        return MaterialColors::green.primary();
    case Dealings::Tone::red:
        return MaterialColors::red.primary();
    case Dealings::Tone::amber:
        return MaterialColors::amber.primary();
    case Dealings::Tone::blue:
        return MaterialColors::blue.primary();
    }
    // Reached only by a tone outside the four cases. With no default label above, a compiler that
    // checks enum switches can point out a new tone without a case.
    return MaterialColors::grey.primary();
}

QIcon icon(Dealings::Icon icon, const QColor &colour, int size) {
    switch (icon) {
    case Dealings::Icon::sell:
        return MaterialIcons::icon("sell", colour, size);
    case Dealings::Icon::keyboardReturn:
        return MaterialIcons::icon("keyboard_return", colour, size);
    case Dealings::Icon::payment:
        return MaterialIcons::icon("payment", colour, size);
    case Dealings::Icon::moneyOff:
        return MaterialIcons::icon("money_off", colour, size);
    case Dealings::Icon::shoppingCart:
        return MaterialIcons::icon("shopping_cart", colour, size);
    case Dealings::Icon::undo:
        return MaterialIcons::icon("undo", colour, size);
    }
    // A value outside the cases gives a null icon, which paints nothing.
    return {};
}

} // namespace DealingsLook
