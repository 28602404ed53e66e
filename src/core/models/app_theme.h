#pragma once

#include "models/app_style.h"

#include <QColor>
#include <QMargins>

#include <optional>

// The look of one visual style as plain data: colours, corner radii, insets and text sizes.
// The widgets layer turns it into a palette and a style sheet.
//
// Conventions: sizes are logical pixels; an invalid QColor, a negative number and an absent
// inset mean "the toolkit's own default"; a border colour that is invalid means "no line".
struct ThemeTextStyle {
    QColor color;
    int size = -1;
    int weight = -1;
    double letterSpacing = 0;
};

inline QMargins themeInsets(int horizontal, int vertical) {
    return QMargins(horizontal, vertical, horizontal, vertical);
}

struct AppTheme {
    AppStyle style = AppStyle::cupertino;

    struct ColorScheme {
        QColor primary, onPrimary, secondary, onSecondary, error, onError;
        QColor surface, onSurface, surfaceContainerHighest, background, onBackground;
    } colorScheme;
    QColor primaryColor;
    QColor scaffoldBackground;

    struct AppBar {
        QColor background, foreground;
        double elevation = -1;
        double scrolledUnderElevation = -1;
        bool centerTitle = true;
        ThemeTextStyle title;
    } appBar;

    struct Card {
        QColor color, shadow;
        double elevation = -1;
        std::optional<QMargins> margin;
        int radius = -1;
    } card;

    struct Button {
        double elevation = -1;
        QColor background, foreground, border;
        std::optional<QMargins> padding;
        int radius = -1;
        ThemeTextStyle text;
    } elevatedButton, textButton, outlinedButton;

    struct Input {
        bool filled = false;
        QColor fill;
        std::optional<QMargins> padding;
        int radius = -1;
        QColor border;
        double borderWidth = 1;
        QColor focusedBorder;
        double focusedBorderWidth = 1;
        ThemeTextStyle hint;
    } input;

    struct ListRow {
        int radius = -1;
        std::optional<QMargins> padding;
        QColor color;
        int minVerticalPadding = -1;
    } listTile;

    struct Divider {
        QColor color;
        double thickness = -1;
        int indent = -1;
        int space = -1;
    } divider;

    struct Switch {
        QColor thumbOn, thumbOff, trackOn, trackOff;
        bool trackOutline = true;
    } switchTheme;

    struct DataTable {
        QColor headingBackground;
        double dividerThickness = -1;
    } dataTable;

    struct Dialog {
        QColor background;
        double elevation = -1;
        int radius = -1;
        ThemeTextStyle title, content;
        std::optional<QMargins> actionsPadding;
    } dialog;

    struct BottomNavigationBar {
        QColor background, selected, unselected;
        double elevation = -1;
        bool fixed = false;
    } bottomNavigationBar;

    struct SnackBar {
        bool floating = false;
        QColor background;
        int radius = -1;
    } snackBar;

    struct FloatingActionButton {
        QColor foreground, background;
        double elevation = -1;
        int radius = -1;
    } floatingActionButton;

    struct Chip {
        QColor background, selected, border;
        int radius = -1;
        ThemeTextStyle label;
    } chip;

    struct TabBar {
        QColor indicator;
        bool indicatorAsWideAsLabel = false;
        ThemeTextStyle label, unselectedLabel;
    } tabBar;

    struct Menu {
        QColor background, shadow;
        double elevation = -1;
        int radius = -1;
        bool surfaceTint = true;
    } popupMenu, dropdownMenu, menu;

    struct DropdownField {
        std::optional<QMargins> padding;
        bool filled = false;
        QColor fill, border;
        int radius = -1;
    } dropdownField;

    struct BottomSheet {
        QColor background;
        double elevation = -1;
        int topRadius = -1;
    } bottomSheet;

    // The application's own colours, the same in every style (the sign-in screen is green on
    // white whatever the style): the green accent with its shades, the warning, error and
    // information colours of messages and status lines, and the greys of texts and lines.
    struct Brand {
        QColor accent, accentHover, accentDark, accentLight, accentDisabled, accentSurface, accentHoverSurface;
        QColor warning, warningSurface;
        QColor error, fieldError, strongError, errorDark, errorMid, errorLight, errorSurface;
        QColor info, infoDark, infoLight, infoSurface, infoText;
        QColor text, strongSecondaryText, secondaryText, mutedText, faintText;
        QColor surface, outline, line, lightLine, fill, disabledFill, switchTrack;
    } brand;
};
