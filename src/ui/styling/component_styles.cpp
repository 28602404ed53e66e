#include "styling/component_styles.h"

#include "services/app_style_service.h"
#include "styling/app_bar_colours.h"
#include "styling/dropdown_border_radius.h"
#include "styling/material_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QStyle>
#include <QWidget>

namespace {

QString colourCss(const QColor &c) {
    if (c.alpha() == 255)
        return c.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString role(const char *widgetClass, const char *name) {
    return QStringLiteral("%1[role=\"%2\"]").arg(QLatin1String(widgetClass), QLatin1String(name));
}

QString state(const QString &selector, const char *name, const char *value) {
    return selector + QStringLiteral("[%1=\"%2\"]").arg(QLatin1String(name), QLatin1String(value));
}

// Collects "selector { declarations }" blocks.
class Sheet {
public:
    Sheet &add(const QString &selector, const QString &declarations) {
        _out += selector + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
        return *this;
    }
    QString text() const { return _out; }

private:
    QString _out;
};

QString textStyle(const QColor &colour, int size, int weight = -1) {
    QString out = QStringLiteral("color: %1; font-size: %2px;").arg(colourCss(colour)).arg(size);
    if (weight > 0)
        out += QStringLiteral(" font-weight: %1;").arg(weight);
    return out;
}

QString box(const QColor &background, const QColor &border, int radius) {
    return QStringLiteral("background-color: %1; border: %2; border-radius: %3px;")
        .arg(colourCss(background), border.isValid() ? QStringLiteral("1px solid ") + colourCss(border) : QStringLiteral("none"))
        .arg(radius);
}

// The focus mark of every control that takes the keyboard focus: a 2 px ring in `colour`, the
// accent where the control has no green edge of its own, else the text colour (a darker green
// would barely show). A control without a border of its own keeps a transparent one
// (`clearBorder`), so the ring moves nothing when it appears.
QString clearBorder() { return QStringLiteral(" border: 2px solid transparent;"); }

void focusRing(Sheet &s, const QString &selector, const QColor &colour) {
    // The ring replaces the style's own focus rectangle, which would be drawn inside it.
    s.add(selector + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1; outline: none;").arg(colourCss(colour)));
}

// A button filled with the accent colour, white text.
void filledAccentButton(Sheet &s, const QString &selector, const AppTheme::Brand &b, int radius, int fontSize,
                        const QString &padding) {
    s.add(selector, box(b.accent, QColor(), radius) + clearBorder() +
                        QStringLiteral(" color: %1; padding: %2; font-size: %3px; font-weight: 600;")
                            .arg(colourCss(b.surface), padding)
                            .arg(fontSize));
    s.add(selector + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(b.accentHover)));
    focusRing(s, selector, b.text);
}

// A white button with accent text and outline.
void outlinedAccentButton(Sheet &s, const QString &selector, const AppTheme::Brand &b, int radius, int fontSize,
                          const QString &padding) {
    s.add(selector, box(b.surface, b.accent, radius) + QStringLiteral(" color: %1; padding: %2; font-size: %3px; font-weight: 600;")
                                                         .arg(colourCss(b.accent), padding)
                                                         .arg(fontSize));
    s.add(selector + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(b.accentHoverSurface)));
    focusRing(s, selector, b.text);
}

void buttons(Sheet &s, const AppTheme &t) {
    const auto &b = t.brand;
    filledAccentButton(s, role("QPushButton", "accentButton"), b, 8, 15, QStringLiteral("0px 16px"));

    // The sign-in action: white on green in the cupertino style, green on white otherwise.
    const QString action = role("QPushButton", "signInAction");
    filledAccentButton(s, state(action, "filled", "true"), b, 10, 16, QStringLiteral("0px"));
    outlinedAccentButton(s, state(action, "filled", "false"), b, 10, 16, QStringLiteral("0px"));

    const QString outlined = role("QPushButton", "outlinedAccentButton");
    outlinedAccentButton(s, outlined, b, 8, 15, QStringLiteral("0px 12px"));
    s.add(outlined + QStringLiteral(":disabled"), QStringLiteral("background-color: %1; color: %2; border-color: %3;")
                                                      .arg(colourCss(b.surface), colourCss(b.accentDisabled), colourCss(b.accentLight)));

    // The two halves of the sign-in mode switch.
    const QString tab = role("QPushButton", "modeTab");
    s.add(state(tab, "current", "true"), box(b.accent, QColor(), 18) + clearBorder() +
                                             QStringLiteral(" color: %1; padding: 0px; font-size: 15px; font-weight: 600;")
                                                 .arg(colourCss(b.surface)));
    s.add(state(tab, "current", "false"),
          QStringLiteral("background-color: transparent; border-radius: 18px; padding: 0px;") + clearBorder() +
              textStyle(b.mutedText, 15, 400));
    s.add(state(tab, "current", "false") + QStringLiteral(":hover"), QStringLiteral("color: %1;").arg(colourCss(b.strongSecondaryText)));
    focusRing(s, state(tab, "current", "true"), b.text);
    focusRing(s, state(tab, "current", "false"), b.accent);

    // Quick addresses of the server dialog, and the chips of the server screen, which mark the
    // chosen one with the style's primary colour.
    const QString quick = role("QPushButton", "quickAddressButton");
    s.add(state(quick, "selected", "true"),
          box(b.accentSurface, b.accent, 8) + QStringLiteral(" padding: 0px 8px;") + textStyle(b.accentDark, 14, 600));
    s.add(state(quick, "selected", "false"),
          box(b.surface, b.outline, 8) + QStringLiteral(" padding: 0px 8px;") + textStyle(b.mutedText, 14, 400));
    focusRing(s, state(quick, "selected", "true"), b.text);
    focusRing(s, state(quick, "selected", "false"), b.accent);
    // A chip is drawn as the style's chips are: cupertino's and fluent's filled grey without a
    // line, each with its own corner and label; material keeps the toolkit's outlined chip.
    const auto &c = t.chip;
    QColor chosen = c.selected.isValid() ? c.selected : t.colorScheme.primary;
    if (!c.selected.isValid())
        chosen.setAlpha(51);
    const QString chip = role("QPushButton", "quickAddressChip");
    const QString chipBox = c.background.isValid() ? box(c.background, c.border, c.radius >= 0 ? c.radius : 8) + clearBorder()
                                                   : box(Qt::transparent, b.line, 8);
    s.add(chip, chipBox + QStringLiteral(" padding: 0px 8px;") +
                    textStyle(c.label.color.isValid() ? c.label.color : b.text, c.label.size > 0 ? c.label.size : 14));
    s.add(state(chip, "selected", "true"), QStringLiteral("background-color: %1;").arg(colourCss(chosen)));
    focusRing(s, chip, b.accent);

    // Theme buttons of a fixed height: no vertical inset.
    s.add(role("QPushButton", "fixedHeightButton"), QStringLiteral("padding: 0px 16px;"));
    // A row of a sheet of choices: a list row's text, not a text button's colour.
    const QString sheetRow = role("QPushButton", "sheetRow");
    s.add(sheetRow, QStringLiteral("text-align: left; padding: 12px 16px; background: transparent;") + clearBorder() +
                        textStyle(b.text, 16));
    s.add(sheetRow + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(b.fill)));
    focusRing(s, sheetRow, b.accent);
    // The "取消" that ends a sheet of choices: centred, grey, apart from the choices above it.
    const QString sheetCancel = role("QPushButton", "sheetCancelRow");
    s.add(sheetCancel, QStringLiteral("padding: 12px 16px; margin-top: 4px; background: transparent;") + clearBorder() +
                           textStyle(b.secondaryText, 15));
    s.add(sheetCancel + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(b.fill)));
    focusRing(s, sheetCancel, b.accent);
    // Icons alone: a close cross, a help mark, the eye inside a password field.
    for (const char *name : {"iconButton", "fieldIconButton"}) {
        const QString icon = role("QToolButton", name);
        s.add(icon, QStringLiteral("background: transparent; border-radius: 6px; padding: 0px;") + clearBorder());
        focusRing(s, icon, b.accent);
    }
    // On a title bar the ring takes the bar's icon colour: an accent ring on material's green
    // bar would not show.
    focusRing(s, QStringLiteral("*[role=\"appBar\"] ") + role("QToolButton", "iconButton"), appBarIconColour(t.appBar));
    const QString floating = role("QToolButton", "floatingButton");
    // A radius past half the button's side draws no border at all, and so no focus ring: 24
    // fits the 48 of a list's "+" and rounds the 56 of the sign-in screen's button.
    s.add(floating, box(b.surface, QColor(), 24) + clearBorder());
    s.add(floating + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(b.accentHoverSurface)));
    focusRing(s, floating, b.accent);
}

void fields(Sheet &s, const AppTheme &t) {
    const auto &b = t.brand;
    // An outlined text field that stands out whatever the style: grey, accent when focused,
    // red while invalid.
    const QString field = role("QLineEdit", "outlinedField");
    s.add(field, box(b.surface, b.outline, 8) + QStringLiteral(" padding: 8px 10px;") + textStyle(b.text, 15));
    s.add(field + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1; padding: 7px 9px;").arg(colourCss(b.accent)));
    s.add(field + QStringLiteral(":disabled"), QStringLiteral("background-color: %1; color: %2; border-color: %3;")
                                                   .arg(colourCss(b.disabledFill), colourCss(b.faintText), colourCss(b.line)));
    s.add(state(field, "invalid", "true"), QStringLiteral("border: 1px solid %1;").arg(colourCss(b.fieldError)));
    s.add(state(field, "invalid", "true") + QStringLiteral(":focus"),
          QStringLiteral("border: 2px solid %1; padding: 7px 9px;").arg(colourCss(b.fieldError)));
    s.add(role("QLabel", "fieldCaption"), textStyle(b.secondaryText, 13));
    s.add(state(role("QLabel", "fieldCaption"), "invalid", "true"), QStringLiteral("color: %1;").arg(colourCss(b.fieldError)));
    s.add(role("QLabel", "fieldError"), textStyle(b.fieldError, 12) + QStringLiteral(" padding-left: 12px;"));
}

void surfaces(Sheet &s, const AppTheme &t) {
    const auto &b = t.brand;
    s.add(QStringLiteral("*[role=\"whiteSurface\"]"), QStringLiteral("background-color: %1;").arg(colourCss(b.surface)));
    s.add(role("QScrollArea", "transparentScroll"), QStringLiteral("background: transparent;"));
    s.add(role("QFrame", "signInCard"), box(b.surface, b.lightLine, 16));
    s.add(role("QFrame", "modeSwitch"), box(b.switchTrack, QColor(), 22));
    s.add(role("QFrame", "dialogHeader"),
          QStringLiteral("background: transparent; border: none; border-bottom: 1px solid %1;").arg(colourCss(b.line)));
    s.add(role("QFrame", "currentServerBox"), box(b.fill, b.line, 8));
    s.add(role("QFrame", "infoCard"), box(b.infoSurface, b.infoLight, 12));
    const QString result = role("QFrame", "testResult");
    s.add(state(result, "success", "true"), box(b.accentSurface, b.accentLight, 8));
    s.add(state(result, "success", "false"), box(b.errorSurface, b.errorLight, 8));
    s.add(role("QLabel", "accentBadge"), box(b.accent, QColor(), 20));
    s.add(role("QLabel", "warningBadge"), box(b.warningSurface, QColor(), 32));
}

void texts(Sheet &s, const AppTheme &t) {
    const auto &b = t.brand;
    s.add(role("QLabel", "productName"), textStyle(b.accent, 32, 700));
    s.add(role("QLabel", "pageTitle"), textStyle(b.accent, 28, 700));
    s.add(role("QLabel", "pageText"), textStyle(b.mutedText, 15));
    s.add(role("QLabel", "overlayTitle"), textStyle(b.text, 18, 700) + QStringLiteral(" border: none;"));
    s.add(role("QLabel", "overlayText"), textStyle(b.secondaryText, 14));
    s.add(role("QLabel", "overlayMessage"), textStyle(b.strongSecondaryText, 14));
    s.add(role("QLabel", "versionNote"), QStringLiteral("background-color: %1; border-radius: 8px; padding: 10px 12px;")
                                             .arg(colourCss(b.infoSurface)) +
                                             textStyle(b.infoDark, 14, 600));
    s.add(role("QLabel", "sectionHeading"), textStyle(b.text, 15, 600));
    s.add(role("QLabel", "currentServerText"), textStyle(b.strongSecondaryText, 14));
    s.add(role("QLabel", "infoTitle"), textStyle(b.infoDark, 15, 600));
    s.add(role("QLabel", "infoLine"), textStyle(b.infoText, 13));
    s.add(role("QLabel", "footer"), textStyle(b.faintText, 12));
    const QString resultText = role("QLabel", "testResultText");
    s.add(state(resultText, "success", "true"), textStyle(b.accentDark, 14));
    s.add(state(resultText, "success", "false"), textStyle(b.errorDark, 14));

    // The reachability line: a dot and a text of one colour.
    const std::pair<const char *, QColor> statuses[] = {{"checking", b.warning}, {"connected", b.accent}, {"disconnected", b.error}};
    for (const auto &[name, colour] : statuses) {
        s.add(state(role("QLabel", "statusDot"), "status", name),
              QStringLiteral("background-color: %1; border-radius: 4px;").arg(colourCss(colour)));
        s.add(state(role("QLabel", "statusText"), "status", name), textStyle(colour, 12));
    }
}

// The searchable drop-down: its field, supporting text and dialog.
void dropdowns(Sheet &s, const AppTheme &t) {
    const auto &b = t.brand;
    const auto &field = t.dropdownField;
    s.add(role("QLabel", "dropdownCaption"), textStyle(b.mutedText, 12));
    const QString fieldBox = role("QFrame", "dropdownBox");
    s.add(fieldBox, box(field.filled && field.fill.isValid() ? field.fill : QColor(Qt::transparent),
                        field.border.isValid() ? field.border : QColor(Qt::transparent), getDropdownBorderRadius(t.style)));
    s.add(fieldBox + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(b.fill)));
    s.add(state(fieldBox, "focused", "true"), QStringLiteral("border: 2px solid %1;").arg(colourCss(b.accent)));
    const QString value = role("QLabel", "dropdownValue");
    s.add(state(value, "empty", "true"), textStyle(QColor(0, 0, 0, 153), 16, 500));
    s.add(state(value, "empty", "false"), textStyle(t.colorScheme.onSurface, 16, 500));
    const QString support = role("QLabel", "supportingText");
    s.add(state(support, "error", "false"), textStyle(b.mutedText, 12));
    s.add(state(support, "error", "true"), textStyle(t.colorScheme.error, 12));

    s.add(role("QLabel", "dropdownTitle"), textStyle(t.colorScheme.onSurface, 17, 700));
    const QString search = role("QFrame", "searchBox");
    s.add(search, box(b.disabledFill, QColor(0, 0, 0, 97), 8));
    s.add(state(search, "focused", "true"), QStringLiteral("border: 2px solid %1;").arg(colourCss(t.colorScheme.primary)));
    s.add(search + QStringLiteral(" QLineEdit"), QStringLiteral("background: transparent; border: none; padding: 0px; font-size: 16px;"));
    s.add(search + QStringLiteral(" QToolButton"), QStringLiteral("background: transparent; border: none; padding: 0px;"));
    s.add(role("QListView", "plainList"), QStringLiteral("background: transparent; border: none; padding: 0px;"));
    s.add(role("QLabel", "noMatch"), QStringLiteral("color: %1;").arg(colourCss(b.mutedText)));
    s.add(QStringLiteral("*[role=\"scrim\"]"), QStringLiteral("background-color: rgba(0, 0, 0, 89);"));
}

// The record dialogs: warning and message boxes, the total box, the filled inputs.
void recordDialogs(Sheet &s, const AppTheme &t) {
    const auto &b = t.brand;
    using namespace MaterialColors;
    s.add(role("QFrame", "warningBox"), box(orange.shade(50), orange.shade(300), 8));
    s.add(role("QLabel", "warningBoxText"), textStyle(orange.shade(800), 13) + QStringLiteral(" border: none;"));
    s.add(role("QLabel", "warningBoxStrongText"), textStyle(orange.shade(800), 15, 700) + QStringLiteral(" border: none;"));
    s.add(role("QFrame", "alertBox"), box(red.shade(50), red.shade(100), 8));
    s.add(role("QFrame", "infoBox"), box(blue.shade(50), blue.shade(200), 8));
    s.add(role("QLabel", "infoBoxText"), textStyle(blue.shade(800), 12) + QStringLiteral(" border: none;"));
    s.add(role("QLabel", "alertBoxText"), textStyle(red.shade(800), 13) + QStringLiteral(" border: none;"));
    const QString total = role("QFrame", "totalBox");
    s.add(state(total, "tone", "green"), box(green.shade(50), green.shade(100), 8));
    s.add(state(total, "tone", "red"), box(red.shade(50), red.shade(100), 8));
    s.add(role("QLabel", "totalCaption"), textStyle(b.text, 15, 700) + QStringLiteral(" border: none;"));
    const QString amount = role("QLabel", "totalAmount");
    s.add(state(amount, "tone", "green"), textStyle(green.shade(800), 22, 700) + QStringLiteral(" border: none;"));
    s.add(state(amount, "tone", "red"), textStyle(red.shade(800), 22, 700) + QStringLiteral(" border: none;"));
    s.add(role("QLabel", "unitCaption"), textStyle(b.mutedText, 12));

    const QString orangeButton = role("QPushButton", "orangeButton");
    s.add(orangeButton, box(orange.primary(), QColor(), 8) + clearBorder() +
                            QStringLiteral(" color: white; padding: 0px 16px; font-size: 15px; font-weight: 600;"));
    s.add(orangeButton + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(orange.shade(700))));
    focusRing(s, orangeButton, b.text);
    const QString link = role("QPushButton", "orangeTextButton");
    s.add(link, QStringLiteral("background: transparent; border-radius: 6px; padding: 2px 6px;") + clearBorder() +
                    textStyle(orange.shade(700), 13, 600));
    s.add(link + QStringLiteral(":hover"), QStringLiteral("background-color: %1;").arg(colourCss(orange.shade(50))));
    focusRing(s, link, orange.primary());

    // Inputs filled light grey; the date field is a button that looks like one.
    s.add(state(role("QLineEdit", "outlinedField"), "filled", "true"), QStringLiteral("background-color: %1;").arg(colourCss(grey.shade(50))));
    const QString dateField = role("QPushButton", "dateField");
    s.add(dateField, box(grey.shade(50), b.outline, 8) + QStringLiteral(" padding: 8px 10px; text-align: left;") +
                         textStyle(b.text, 15, 400));
    s.add(dateField + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1; padding: 7px 9px;").arg(colourCss(b.accent)));
    const QString combo = role("QComboBox", "filledCombo");
    s.add(combo, box(grey.shade(50), b.outline, 8) + QStringLiteral(" padding: 8px 10px;") + textStyle(b.text, 15));
    s.add(combo + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1; padding: 7px 9px;").arg(colourCss(b.accent)));
    // Room for the arrow the field lays over its right end (trailingArrow).
    s.add(combo + QStringLiteral("::drop-down"), QStringLiteral("border: none; width: 30px;"));
    // A field with an icon laid over its left end (addFieldIcons) starts its text beside it.
    s.add(state(combo, "leadingIcon", "true"), QStringLiteral("padding-left: 40px;"));
    s.add(state(combo, "leadingIcon", "true") + QStringLiteral(":focus"), QStringLiteral("padding-left: 39px;"));
    s.add(QStringLiteral("QComboBox[ownArrow=\"true\"]::down-arrow"), QStringLiteral("image: none;"));
    // The pickers and the note of a record dialog take the same outlined, filled look.
    s.add(state(role("QFrame", "dropdownBox"), "outlined", "true"), box(grey.shade(50), b.outline, 8));
    s.add(state(state(role("QFrame", "dropdownBox"), "outlined", "true"), "focused", "true"),
          QStringLiteral("border: 2px solid %1;").arg(colourCss(b.accent)));
    // An entry put back after another member's change refused its save (GoodsDialog::
    // restoreEntries): orange, as the note above the fields that says so.
    const QString restored = box(orange.shade(50), orange.shade(600), 8);
    s.add(state(role("QLineEdit", "outlinedField"), "restored", "true"), restored);
    s.add(state(dateField, "restored", "true"), restored);
    s.add(state(combo, "restored", "true"), restored);
    s.add(QStringLiteral("SearchableDropdownFormField[restored=\"true\"] ") + role("QFrame", "dropdownBox"), restored);
    for (const char *editor : {"QPlainTextEdit", "QLineEdit"})
        s.add(state(role(editor, "outlinedText"), "restored", "true"), restored);
    // One look for the counted text fields of a form, of one line or several: outlined at rest,
    // accent while focused, red while refused.
    for (const char *editor : {"QPlainTextEdit", "QLineEdit"}) {
        const QString note = role(editor, "outlinedText");
        s.add(note, box(grey.shade(50), b.outline, 8) + QStringLiteral(" padding: 4px 6px;") + textStyle(b.text, 15));
        s.add(note + QStringLiteral(":focus"), QStringLiteral("border: 2px solid %1; padding: 3px 5px;").arg(colourCss(b.accent)));
        s.add(state(note, "invalid", "true"), QStringLiteral("border: 1px solid %1;").arg(colourCss(b.fieldError)));
        s.add(state(note, "invalid", "true") + QStringLiteral(":focus"),
              QStringLiteral("border: 2px solid %1; padding: 3px 5px;").arg(colourCss(b.fieldError)));
    }
}

} // namespace

namespace ComponentStyles {

QString styleSheetFor(const AppTheme &theme) {
    Sheet sheet;
    buttons(sheet, theme);
    fields(sheet, theme);
    surfaces(sheet, theme);
    texts(sheet, theme);
    dropdowns(sheet, theme);
    recordDialogs(sheet, theme);
    return sheet.text();
}

QString filledButtonSheet(const QColor &fill, const QString &declarations) {
    return QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid %1; %2 }"
                          "QPushButton:focus { border-color: %3; outline: none; }")
        .arg(fill.name(), declarations, fill.darker(170).name());
}

void setRole(QWidget *widget, const char *role) { widget->setProperty("role", QString::fromLatin1(role)); }

void setState(QWidget *widget, const char *name, const QVariant &value) {
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setShadow(QWidget *widget, qreal blur, QPointF offset, int alpha) {
    auto *shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur);
    shadow->setOffset(offset);
    shadow->setColor(QColor(0, 0, 0, alpha));
    widget->setGraphicsEffect(shadow);
}

AppTheme::Brand brand() { return AppStyleService::instance().getCurrentTheme().brand; }

} // namespace ComponentStyles
