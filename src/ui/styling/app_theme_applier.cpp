#include "styling/app_theme_applier.h"

#include "services/app_style_service.h"
#include "styling/component_styles.h"
#include "styling/focus_ring_style.h"
#include "styling/material_icons.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>

#include <tuple>

namespace {

QString css(const QColor &c) {
    if (c.alpha() == 255)
        return c.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString orDefault(const QColor &c, const QColor &fallback) { return css(c.isValid() ? c : fallback); }

QString padding(const QMargins &m, int shrink = 0) {
    return QStringLiteral("padding: %1px %2px %3px %4px;")
        .arg(qMax(0, m.top() - shrink))
        .arg(qMax(0, m.right() - shrink))
        .arg(qMax(0, m.bottom() - shrink))
        .arg(qMax(0, m.left() - shrink));
}

QString font(const ThemeTextStyle &s) {
    QString out;
    if (s.size > 0)
        out += QStringLiteral("font-size: %1px;").arg(s.size);
    if (s.weight > 0)
        out += QStringLiteral("font-weight: %1;").arg(s.weight);
    return out;
}

QString colour(const ThemeTextStyle &s) {
    return s.color.isValid() ? QStringLiteral("color: %1;").arg(css(s.color)) : QString();
}

QString radius(int r) { return r >= 0 ? QStringLiteral("border-radius: %1px;").arg(r) : QString(); }

// Style sheet lines are collected as "selector { declarations }" blocks.
void block(QString &out, const QString &selector, const QString &declarations) {
    if (!declarations.isEmpty())
        out += selector + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
}

void appBarAndCards(QString &out, const AppTheme &t) {
    block(out, QStringLiteral("*[role=\"appBar\"]"),
          QStringLiteral("background-color: %1; color: %2;").arg(css(t.appBar.background), css(t.appBar.foreground)));
    block(out, QStringLiteral("QLabel[role=\"appBarTitle\"]"),
          colour(t.appBar.title) + font(t.appBar.title));
    QString card = QStringLiteral("background-color: %1;").arg(orDefault(t.card.color, t.colorScheme.surface));
    card += radius(t.card.radius);
    block(out, QStringLiteral("*[role=\"card\"]"), card);
}

void buttons(QString &out, const AppTheme &t) {
    const auto &r = t.elevatedButton;
    // Only the buttons that ask for the filled look get it: a rule for every QPushButton would
    // also reach Qt's own dialogs (the file dialog) and the text buttons that set a colour only.
    // The border, in the fill's colour until the button has the keyboard's focus, shows where
    // the focus is without changing the button's size.
    const QColor raisedBackground = r.background.isValid() ? r.background : t.colorScheme.primary;
    QString raised = QStringLiteral("background-color: %1; color: %2; border: 2px solid %1;")
                         .arg(css(raisedBackground), orDefault(r.foreground, t.colorScheme.onPrimary));
    raised += padding(r.padding.value_or(themeInsets(16, 8)), 2) + radius(r.radius >= 0 ? r.radius : 4) + font(r.text);
    const QString filled = QStringLiteral("QPushButton[role=\"filledButton\"], QPushButton[role=\"fixedHeightButton\"]");
    const auto each = [&filled](const char *pseudo) {
        QStringList out;
        for (const QString &selector : filled.split(QStringLiteral(", ")))
            out << selector + QLatin1String(pseudo);
        return out.join(QStringLiteral(", "));
    };
    block(out, filled, raised);
    const QColor hover = raisedBackground.darker(108);
    block(out, each(":hover"), QStringLiteral("background-color: %1; border-color: %1;").arg(css(hover)));
    block(out, each(":focus"), QStringLiteral("border-color: %1; outline: none;").arg(css(raisedBackground.darker(170))));
    block(out, each(":disabled"),
          QStringLiteral("background-color: rgba(0, 0, 0, 31); border-color: transparent; color: rgba(0, 0, 0, 97);"));

    const auto &b = t.textButton;
    QString flat = QStringLiteral("background-color: transparent; border: none; color: %1;")
                       .arg(orDefault(b.foreground, t.colorScheme.primary));
    flat += padding(b.padding.value_or(themeInsets(8, 8)));
    block(out, QStringLiteral("QPushButton[role=\"textButton\"], QPushButton:flat"), flat);
    // The font only by role: a font under the pseudo-state ":flat" is drawn but never given to
    // the widget, which then measures its text in its own smaller font and cuts it.
    block(out, QStringLiteral("QPushButton[role=\"textButton\"]"), font(b.text));

    const auto &o = t.outlinedButton;
    QString outlined = QStringLiteral("background-color: transparent; border: 1px solid %1; color: %2;")
                           .arg(orDefault(o.border, QColor(0, 0, 0, 31)), orDefault(o.foreground, t.colorScheme.primary));
    outlined += padding(o.padding.value_or(themeInsets(16, 8)), 1) + radius(o.radius >= 0 ? o.radius : 4) + font(o.text);
    block(out, QStringLiteral("QPushButton[role=\"outlinedButton\"]"), outlined);
}

void dropDownLists(QString &out, const AppTheme &t);

void inputs(QString &out, const AppTheme &t) {
    const auto &in = t.input;
    const QString editors = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, "
                                           "QDateEdit, QTimeEdit, QDateTimeEdit, QComboBox");
    const int width = int(in.borderWidth);
    const int focusWidth = qMax(width, int(in.focusedBorderWidth));
    const QMargins pad = in.padding.value_or(themeInsets(12, 8));
    QString base = QStringLiteral("background-color: %1; border: %2px solid %3;")
                       .arg(in.filled ? css(in.fill) : QStringLiteral("transparent"))
                       .arg(width)
                       .arg(in.border.isValid() ? css(in.border) : QStringLiteral("transparent"));
    base += radius(in.radius) + padding(pad);
    block(out, editors, base);
    QString focused = QStringLiteral("border: %1px solid %2;").arg(focusWidth).arg(orDefault(in.focusedBorder, t.colorScheme.primary));
    focused += padding(pad, focusWidth - width);
    QStringList focusSelectors;
    for (const QString &e : editors.split(QStringLiteral(", ")))
        focusSelectors << e + QStringLiteral(":focus");
    block(out, focusSelectors.join(QStringLiteral(", ")), focused);
    // Read-only texts (Markdown of notifications, help, answers) are no input boxes: the box's
    // padding and border around their viewport cut the text that their height was fitted to.
    block(out, QStringLiteral("QTextBrowser, QTextBrowser:focus"),
          QStringLiteral("border: none; padding: 0px; background-color: transparent;"));
    // A drop-down list opens below (or above) its box and shows up to its maximum of entries,
    // then scrolls; the style's own pop-up over the box was cut to a row or two near the edges.
    block(out, QStringLiteral("QComboBox"), QStringLiteral("combobox-popup: 0;"));
    // The arrow sits in the box itself, without a frame of its own.
    block(out, QStringLiteral("QComboBox::drop-down"),
          QStringLiteral("subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none; "
                         "background: transparent;"));
    // The application's own arrow, compiled into its resources: a style sheet takes a picture
    // only from a file, and one written to a shared folder could be planted by someone else.
    block(out, QStringLiteral("QComboBox::down-arrow"),
          QStringLiteral("image: url(:/assets/images/dropdown-arrow.png); width: 20px; height: 20px;"));
    dropDownLists(out, t);
}

// The open list of a drop-down: a white menu with a hairline edge (a pop-up window has no
// shadow of its own to show, and no see-through corners to round), its chosen row tinted in the
// primary colour with dark text, so that the row stays readable in every style.
void dropDownLists(QString &out, const AppTheme &t) {
    const auto &menu = t.dropdownMenu;
    const QColor surface = menu.background.isValid() ? menu.background : t.colorScheme.surface;
    QColor selected = t.colorScheme.primary;
    selected.setAlpha(51);
    // The padding above the first row and below the last is the list's own (DropDownPlacement).
    block(out, QStringLiteral("QComboBoxPrivateContainer"),
          QStringLiteral("background-color: %1; border: 1px solid %2;")
              .arg(css(surface), css(menu.shadow.isValid() ? menu.shadow : QColor(0, 0, 0, 66))));
    block(out, QStringLiteral("QComboBox QAbstractItemView"),
          QStringLiteral("background-color: %1; border: none; outline: none; color: %2; "
                         "selection-background-color: %3; selection-color: %2;")
              .arg(css(surface), css(t.colorScheme.onSurface), css(selected)));
    block(out, QStringLiteral("QComboBox QAbstractItemView::item"), QStringLiteral("min-height: 32px; padding: 0px 12px;"));
}

// One scroll bar everywhere: a grey thumb on a clear track, wide enough to find and to grab.
void scrollBars(QString &out) {
    for (const auto &[orientation, across, along] : {std::tuple{"vertical", "width", "min-height"},
                                                      std::tuple{"horizontal", "height", "min-width"}}) {
        block(out, QStringLiteral("QScrollBar:%1").arg(QLatin1String(orientation)),
              QStringLiteral("background: transparent; %1: 10px; margin: 0px; border: none;").arg(QLatin1String(across)));
        block(out, QStringLiteral("QScrollBar::handle:%1").arg(QLatin1String(orientation)),
              QStringLiteral("background: rgba(0, 0, 0, 97); border-radius: 3px; %1: 32px; margin: 2px;").arg(QLatin1String(along)));
    }
    block(out, QStringLiteral("QScrollBar::handle:hover, QScrollBar::handle:pressed"),
          QStringLiteral("background: rgba(0, 0, 0, 138);"));
    block(out, QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line"),
          QStringLiteral("width: 0px; height: 0px; border: none; background: none;"));
    block(out, QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page"), QStringLiteral("background: none;"));
}

void listsAndTables(QString &out, const AppTheme &t) {
    QString row;
    if (t.listTile.padding)
        row += padding(*t.listTile.padding);
    row += radius(t.listTile.radius);
    if (t.listTile.color.isValid())
        row += QStringLiteral("background-color: %1;").arg(css(t.listTile.color));
    block(out, QStringLiteral("QListView[role=\"listTile\"]::item"), row);
    block(out, QStringLiteral("QHeaderView::section"),
          QStringLiteral("background-color: %1; border: none; border-bottom: %2px solid %3; padding: 6px 8px;")
              .arg(orDefault(t.dataTable.headingBackground, t.colorScheme.surfaceContainerHighest))
              .arg(qMax(1, qRound(t.dataTable.dividerThickness)))
              .arg(orDefault(t.divider.color, QColor(0, 0, 0, 31))));
    block(out, QStringLiteral("QTableView"), QStringLiteral("gridline-color: %1;").arg(orDefault(t.divider.color, QColor(0, 0, 0, 31))));
    block(out, QStringLiteral("QFrame[role=\"divider\"]"),
          QStringLiteral("background-color: %1; border: none; max-height: %2px; min-height: %2px;")
              .arg(orDefault(t.divider.color, QColor(0, 0, 0, 31)))
              .arg(qMax(1, qRound(t.divider.thickness))) +
              (t.divider.indent >= 0 ? QStringLiteral("margin-left: %1px;").arg(t.divider.indent) : QString()));
}

void dialogsMenusTabs(QString &out, const AppTheme &t) {
    block(out, QStringLiteral("QDialog"), QStringLiteral("background-color: %1;").arg(orDefault(t.dialog.background, t.colorScheme.surface)));
    block(out, QStringLiteral("QLabel[role=\"dialogTitle\"]"), colour(t.dialog.title) + font(t.dialog.title));
    block(out, QStringLiteral("QLabel[role=\"dialogContent\"]"), colour(t.dialog.content) + font(t.dialog.content));
    block(out, QStringLiteral("QMenu"),
          QStringLiteral("background-color: %1; border: 1px solid rgba(0, 0, 0, 31); padding: 4px 0px;")
              .arg(orDefault(t.menu.background, t.colorScheme.surface)));
    block(out, QStringLiteral("QMenu::item"), QStringLiteral("padding: 8px 24px 8px 16px;"));
    block(out, QStringLiteral("QMenu::item:selected"),
          QStringLiteral("background-color: %1;").arg(css(t.colorScheme.surfaceContainerHighest)));

    const auto &tab = t.tabBar;
    block(out, QStringLiteral("QTabBar::tab"),
          QStringLiteral("background: transparent; border: none; border-bottom: 2px solid transparent; padding: 8px 16px;") +
              QStringLiteral("color: %1;").arg(orDefault(tab.unselectedLabel.color, QColor(0, 0, 0, 153))) + font(tab.unselectedLabel));
    block(out, QStringLiteral("QTabBar::tab:selected"),
          QStringLiteral("border-bottom: 2px solid %1; color: %2;")
                  .arg(orDefault(tab.indicator, t.colorScheme.primary), orDefault(tab.label.color, t.colorScheme.primary)) +
              font(tab.label));
    block(out, QStringLiteral("*[role=\"chip\"]"),
          QStringLiteral("background-color: %1; border: none;").arg(orDefault(t.chip.background, QColor(0xE0, 0xE0, 0xE0))) +
              radius(t.chip.radius >= 0 ? t.chip.radius : 8) + colour(t.chip.label) + font(t.chip.label));
}

} // namespace

namespace AppThemeApplier {

QPalette paletteFor(const AppTheme &t) {
    const auto &s = t.colorScheme;
    QPalette p;
    const QColor window = t.scaffoldBackground.isValid() ? t.scaffoldBackground : s.background;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, s.surface);
        p.setColor(group, QPalette::AlternateBase, s.surfaceContainerHighest);
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::Button, s.surface);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::Link, s.primary);
        p.setColor(group, QPalette::BrightText, s.error);
        p.setColor(group, QPalette::ToolTipBase, QColor(0x61, 0x61, 0x61));
        p.setColor(group, QPalette::ToolTipText, QColor(Qt::white));
        p.setColor(group, QPalette::PlaceholderText,
                   t.input.hint.color.isValid() ? t.input.hint.color : QColor(0, 0, 0, 153));
    }
    const QColor disabledText(0, 0, 0, 97);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

QString styleSheetFor(const AppTheme &t) {
    QString out;
    appBarAndCards(out, t);
    buttons(out, t);
    inputs(out, t);
    listsAndTables(out, t);
    scrollBars(out);
    dialogsMenusTabs(out, t);
    // Last, so that a component's look wins over the plain widget rules above.
    out += ComponentStyles::styleSheetFor(t);
    return out;
}

void apply(const AppTheme &theme) {
    // Style sheets draw most faithfully over Fusion; it is set once, with the one focus ring.
    if (!qobject_cast<FocusRingStyle *>(QApplication::style()))
        QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans SC"), QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(font);
    QApplication::setPalette(paletteFor(theme));
    qApp->setStyleSheet(styleSheetFor(theme));
}

void install() {
    auto &service = AppStyleService::instance();
    apply(service.getCurrentTheme());
    static bool connected = false;
    if (connected)
        return;
    connected = true;
    QObject::connect(&service, &AppStyleService::styleChanged, qApp,
                     [] { apply(AppStyleService::instance().getCurrentTheme()); });
}

} // namespace AppThemeApplier
