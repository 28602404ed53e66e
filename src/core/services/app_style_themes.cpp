// The three themes of AppStyleService as data.
#include "services/app_style_service.h"

namespace {

const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kMaterialGreen(0x4C, 0xAF, 0x50);
const QColor kMaterialLightGreen(0x8B, 0xC3, 0x4A);

// A colour at an opacity, rounded to an alpha byte.
QColor withOpacity(QColor colour, double opacity) {
    // `colour` is a copy, so the shared constants keep their own alpha. The opacity has to lie
    // between 0 and 1: 0.87 gives 221.85 and so alpha 222, 0.38 gives 96.9 and so 97.
    colour.setAlpha(qRound(opacity * 255));
    return colour;
}

// Shortens the nested style lists below; a call that leaves out the last argument gets a letter
// spacing of 0.
ThemeTextStyle text(QColor colour, int size, int weight, double letterSpacing = 0) {
    return ThemeTextStyle{colour, size, weight, letterSpacing};
}

// Material palette colours the application's own screens keep in every style.
AppTheme::Brand brandColours() {
    // Every theme takes its `brand` from here, so a colour changed in this function changes in all
    // three styles at once.
    AppTheme::Brand b;
    // Independent of a theme's `primaryColor`: under the fluent style the primary colour is blue
    // while this accent stays green.
    b.accent = kMaterialGreen;
    b.accentHover = QColor(0x43, 0xA0, 0x47);
    b.accentDark = QColor(0x2E, 0x7D, 0x32);
    b.accentLight = QColor(0xA5, 0xD6, 0xA7);
    b.accentDisabled = QColor(0x81, 0xC7, 0x84);
    b.accentSurface = QColor(0xE8, 0xF5, 0xE9);
    b.accentHoverSurface = QColor(0xF1, 0xF8, 0xE9);
    b.warning = QColor(0xFF, 0x98, 0x00);
    b.warningSurface = QColor(0xFF, 0xF3, 0xE0);
    b.error = QColor(0xF4, 0x43, 0x36);
    // The material scheme uses this same red in its colour list; the cupertino and fluent schemes
    // use the value of `strongError` instead. Those lists repeat the numbers, so a change here
    // does not reach them.
    b.fieldError = QColor(0xD3, 0x2F, 0x2F);
    b.strongError = QColor(0xB0, 0x00, 0x20);
    b.errorDark = QColor(0xC6, 0x28, 0x28);
    b.errorMid = QColor(0xEF, 0x53, 0x50);
    b.errorLight = QColor(0xEF, 0x9A, 0x9A);
    b.errorSurface = QColor(0xFF, 0xEB, 0xEE);
    b.info = QColor(0x19, 0x76, 0xD2);
    b.infoDark = QColor(0x15, 0x65, 0xC0);
    b.infoLight = QColor(0xBB, 0xDE, 0xFB);
    b.infoSurface = QColor(0xE3, 0xF2, 0xFD);
    b.infoText = QColor(0x37, 0x47, 0x4F);
    b.text = QColor(0x21, 0x21, 0x21);
    b.strongSecondaryText = QColor(0x42, 0x42, 0x42);
    b.secondaryText = QColor(0x61, 0x61, 0x61);
    b.mutedText = QColor(0x75, 0x75, 0x75);
    b.faintText = QColor(0x9E, 0x9E, 0x9E);
    b.surface = kWhite;
    b.outline = QColor(0xBD, 0xBD, 0xBD);
    b.line = QColor(0xE0, 0xE0, 0xE0);
    b.lightLine = QColor(0xEE, 0xEE, 0xEE);
    b.fill = QColor(0xF5, 0xF5, 0xF5);
    b.disabledFill = QColor(0xFA, 0xFA, 0xFA);
    b.switchTrack = QColor(0xF1, 0xF3, 0xF1);
    return b;
}

} // namespace

// Also the answer of `getCurrentTheme()` for any value that is neither fluent nor cupertino. Parts
// not assigned here, such as the tab bar, the chip and the bottom navigation bar, keep what a
// newly made `AppTheme` holds.
AppTheme AppStyleService::getMaterialTheme() {
    AppTheme t;
    t.style = AppStyle::material;
    t.brand = brandColours();
    t.primaryColor = kMaterialGreen;
    // Made from the green swatch with light green as the secondary colour.
    t.colorScheme = {kMaterialGreen, kWhite, kMaterialLightGreen, kBlack, QColor(0xD3, 0x2F, 0x2F), kWhite,
                     kWhite,         kBlack, QColor(0xF5, 0xF5, 0xF5), QColor(0xA5, 0xD6, 0xA7), kBlack};
    t.scaffoldBackground = QColor(0xFA, 0xFA, 0xFA);

    t.appBar = {kMaterialGreen, kWhite, 0, -1, true, text(kWhite, 20, 700)};
    // Set field by field, so the card's remaining fields keep their defaults; a braced list, as
    // used for the app bar, replaces the whole part.
    t.card.elevation = 2;
    t.card.radius = 12;
    t.elevatedButton.padding = themeInsets(20, 12);
    t.elevatedButton.radius = 8;

    t.input.filled = true;
    t.input.fill = QColor(0xF5, 0xF5, 0xF5);
    t.input.padding = themeInsets(16, 12);
    t.input.radius = 8;
    t.input.border = withOpacity(kBlack, 0.38);
    t.input.focusedBorder = kMaterialGreen;
    t.input.focusedBorderWidth = 2;

    t.listTile.padding = themeInsets(20, 4);
    t.dataTable = {QColor(0xE8, 0xF5, 0xE9), 1};

    // Shared by the dialog's title and content, which differ only in size and weight.
    const QColor black87 = withOpacity(kBlack, 0.87);
    t.dialog.radius = 12;
    t.dialog.title = text(black87, 18, 700);
    t.dialog.content = text(black87, 16, 400);
    t.dialog.actionsPadding = themeInsets(16, 12);

    t.popupMenu.radius = 8;
    t.popupMenu.elevation = 4;
    // Padding, radius and border repeat those of `t.input`, so that a drop-down field lines up
    // with a text field beside it; change both together.
    t.dropdownField.padding = themeInsets(16, 12);
    t.dropdownField.radius = 8;
    t.dropdownField.border = withOpacity(kBlack, 0.38);
    t.dropdownMenu.radius = 8;
    t.menu.radius = 8;
    return t;
}

AppTheme AppStyleService::getCupertinoTheme() {
    // Not the green of `brand.accent`: parts painted from the theme and parts painted from the
    // brand colours differ slightly under this style.
    const QColor primary(0x28, 0xA7, 0x45);
    // Used for the page background, the app bar, the data table and the chip, so changing it moves
    // all of them together.
    const QColor systemGrey6(0xF2, 0xF2, 0xF7);
    const QColor inactiveGrey(0x99, 0x99, 0x99);
    const QColor black87 = withOpacity(kBlack, 0.87);

    AppTheme t;
    t.style = AppStyle::cupertino;
    t.brand = brandColours();
    t.primaryColor = primary;
    // The list is matched by position and all eleven entries are colours, so two swapped entries
    // still compile and show only on screen.
    t.colorScheme = {primary, kWhite, QColor(0x30, 0xD1, 0x58), kBlack, QColor(0xB0, 0x00, 0x20), kWhite,
                     kWhite,  kBlack, systemGrey6,                kWhite, kBlack};
    t.scaffoldBackground = systemGrey6;

    t.appBar = {systemGrey6, primary, 0, 0.5, true, text(primary, 17, 600, -0.41)};
    // A default-made `QColor()` is Qt's invalid colour, which is neither black nor transparent:
    // `isValid()` tells it apart from a chosen one.
    t.card = {kWhite, QColor(), 0, themeInsets(16, 8), 10};
    t.elevatedButton = {0, primary, kWhite, QColor(), themeInsets(20, 14), 10, text(kWhite, 17, 600, -0.41)};
    t.textButton.foreground = primary;
    t.textButton.text = text(primary, 17, 400, -0.41);

    // `border` and `focusedBorderWidth` are not assigned here and keep their defaults, whereas the
    // material and fluent themes set both.
    t.input.filled = true;
    t.input.fill = kWhite;
    t.input.padding = themeInsets(16, 12);
    t.input.radius = 10;
    t.input.focusedBorder = primary;
    t.input.hint = text(withOpacity(QColor(0x3C, 0x3C, 0x43), 0.30), 17, -1);

    t.listTile = {10, themeInsets(16, 0), kWhite, 12};
    // Same base colour as the input hint above, at a slightly different opacity: 0.29 * 255 =
    // 73.95, so alpha 74.
    t.divider = {withOpacity(QColor(0x3C, 0x3C, 0x43), 0.29), 0.5, 16, -1};
    t.switchTheme = {kWhite, kWhite, primary, QColor(0xE9, 0xE9, 0xEB), false};
    t.dataTable = {systemGrey6, 0.5};
    t.dialog = {kWhite, 0, 14, text(kBlack, 17, 600, -0.41), text(black87, 13, 400, -0.08), themeInsets(16, 12)};
    t.bottomNavigationBar = {kWhite, primary, inactiveGrey, 0, true};
    t.snackBar = {true, QColor(), 10};
    t.floatingActionButton = {kWhite, primary, 0, 16};
    t.chip = {systemGrey6, withOpacity(primary, 0.2), QColor(), 8, text(black87, 15, -1)};
    t.tabBar = {primary, false, text(primary, 15, 600), text(inactiveGrey, 15, 400)};
    t.popupMenu = {kWhite, QColor(), 0, 14, false};
    t.dropdownField = {themeInsets(16, 12), true, kWhite, QColor(), 10};
    // The one of the three menus here that is given a second colour: black at 0.26, which is 66.3
    // and so alpha 66. The popup menu and the plain menu pass an invalid colour in that place.
    t.dropdownMenu = {kWhite, withOpacity(kBlack, 0.26), 0, 14, false};
    t.menu = {kWhite, QColor(), 0, 14, false};
    t.bottomSheet = {kWhite, 0, 14};
    return t;
}

AppTheme AppStyleService::getFluentTheme() {
    const QColor primary(0x00, 0x78, 0xD4);
    // Shared by the input, the outlined button, the switch and the drop-down field, so their lines
    // change together.
    const QColor line(0xD1, 0xD1, 0xD1);
    const QColor ink(0x1A, 0x1A, 0x1A);
    const QColor secondaryText(0x76, 0x76, 0x76);

    AppTheme t;
    t.style = AppStyle::fluent;
    t.brand = brandColours();
    t.primaryColor = primary;
    t.colorScheme = {primary, kWhite, QColor(0x00, 0x67, 0xC0), kBlack, QColor(0xB0, 0x00, 0x20), kWhite,
                     kWhite,  kBlack, QColor(0xE6, 0xE6, 0xE6), kWhite, kBlack};
    t.scaffoldBackground = QColor(0xF3, 0xF3, 0xF3);

    t.appBar = {kWhite, primary, 0, 1, false, text(primary, 20, 600)};
    t.card = {kWhite, withOpacity(kBlack, 0.10), 2, themeInsets(12, 6), 4};
    t.elevatedButton = {0, primary, kWhite, QColor(), themeInsets(16, 10), 4, text(kWhite, 14, 600)};
    // Replaced as a whole, so each field is given here; the cupertino theme sets only the
    // foreground and the text of this part.
    t.textButton = {-1, QColor(), primary, QColor(), themeInsets(12, 8), -1, text(primary, 14, 500)};
    // Only this theme assigns the outlined button; under the other two it keeps its defaults.
    t.outlinedButton = {-1, QColor(), ink, line, themeInsets(16, 10), 4, text(ink, -1, -1)};

    t.input.filled = true;
    t.input.fill = kWhite;
    t.input.padding = themeInsets(12, 10);
    t.input.radius = 4;
    t.input.border = line;
    t.input.focusedBorder = primary;
    t.input.focusedBorderWidth = 2;
    t.input.hint = text(secondaryText, 14, -1);

    t.listTile = {4, themeInsets(16, 4), kWhite, -1};
    t.divider = {QColor(0xE1, 0xE1, 0xE1), 1, -1, 1};
    t.switchTheme = {kWhite, secondaryText, primary, line, false};
    t.dataTable = {QColor(0xF5, 0xF5, 0xF5), 1};
    // Written as `QMargins` (left, top, right, bottom) because the top differs from the bottom, 0
    // against 16, which the two values passed to `themeInsets` elsewhere do not spell out.
    t.dialog = {kWhite, 8, 8, text(ink, 20, 600), text(ink, 14, 400), QMargins(16, 0, 16, 16)};
    t.bottomNavigationBar = {kWhite, primary, secondaryText, 8, true};
    t.snackBar = {true, QColor(0x32, 0x32, 0x32), 4};
    t.floatingActionButton = {kWhite, primary, 4, 4};
    t.chip = {QColor(0xF0, 0xF0, 0xF0), withOpacity(primary, 0.2), QColor(), 4, text(ink, 14, -1)};
    t.tabBar = {primary, true, text(primary, 14, 600), text(secondaryText, 14, 400)};
    t.popupMenu = {kWhite, QColor(), 8, 4, false};
    // Follows `t.input` in padding, fill, border colour and radius; keep the two in step.
    t.dropdownField = {themeInsets(12, 10), true, kWhite, line, 4};
    t.dropdownMenu = {kWhite, QColor(), 8, 4, true};
    t.menu = {kWhite, QColor(), 8, 4, true};
    t.bottomSheet = {kWhite, 8, 8};
    return t;
}
