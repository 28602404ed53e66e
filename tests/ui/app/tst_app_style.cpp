/*
 * Checks how the chosen application style is stored, announced and turned into colours and layout
 * on real widgets. A test starts from a new environment and a reset service, stores a preference
 * or calls setStyle, then reads back the current style, the theme built from it, or pixels grabbed
 * from a widget. Loading and changing the style are asynchronous, so both go through await before
 * their effect is looked at. Some widget tests install the theme applier, which then follows the
 * service; others hand it a theme directly. The service and the application's look belong to the
 * whole process, so a test must not count on what an earlier one left.
 */
#include "services/app_style_service.h"
#include "services/preferences.h"
#include "styling/app_theme_applier.h"
#include "styling/component_styles.h"
#include "styling/dropdown_border_radius.h"
#include "test_support.h"
#include "widgets/fields/toggle_switch.h"
#include "widgets/page_frame/app_bar_icon_button.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

// Lets AppStyle travel in a QVariant, which the data columns, QFETCH and the argument read from
// the signal spy all need.
Q_DECLARE_METATYPE(AppStyle)

class TstAppStyle : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one, so rows do not see each other's preferences.
    void init();
    void cleanup() { _env.reset(); }

    void startsInCupertinoWithoutPreference();
    // Qt Test pairs a slot with its rows by name: the function ending in _data fills the table,
    // and the one without the ending runs once for each row.
    void initializeReadsStoredIndex_data();
    void initializeReadsStoredIndex();
    void setStyleStoresAndNotifiesOnce();
    void themeData();
    void currentThemeFollowsStyle();
    void dropdownRadiusFollowsStyle();
    void switchRestylesOpenWindow();
    void appBarTitleStandsWhereTheStyleSays();
    void componentsTakeTheirColoursFromTheTheme();
    void switchColoursFollowStyle_data();
    void switchColoursFollowStyle();
    void chipsAreTheStylesChips_data();
    void chipsAreTheStylesChips();
    void appBarIconsTakeTheBarsColour_data();
    void appBarIconsTakeTheBarsColour();

private:
    // Held by pointer so that cleanup can destroy it and init can build a new one between tests.
    std::unique_ptr<TestEnvironment> _env;
};

// The environment is replaced first and the service reset after it, so the reset happens with the
// new environment already in place.
void TstAppStyle::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
}

void TstAppStyle::startsInCupertinoWithoutPreference() {
    auto &service = AppStyleService::instance();
    // The spy is attached before initialize, because the notification expected here is sent while
    // the style loads, even though nothing was stored.
    QSignalSpy spy(&service, &AppStyleService::styleChanged);
    await(service.initialize());
    QCOMPARE(service.currentStyle(), AppStyle::cupertino);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(appStyleText(service.currentStyle()), QStringLiteral("AppStyle.cupertino"));
}

// The stored value is the index of the style, 0 to 2. A number outside that range, or text that is
// no number, falls back to cupertino; the name "fluent" is therefore refused although such a style
// exists.
void TstAppStyle::initializeReadsStoredIndex_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<AppStyle>("style");
    QTest::newRow("0") << QStringLiteral("0") << AppStyle::material;
    QTest::newRow("1") << QStringLiteral("1") << AppStyle::cupertino;
    QTest::newRow("2") << QStringLiteral("2") << AppStyle::fluent;
    QTest::newRow("out of range") << QStringLiteral("7") << AppStyle::cupertino;
    QTest::newRow("negative") << QStringLiteral("-1") << AppStyle::cupertino;
    QTest::newRow("not an integer") << QStringLiteral("fluent") << AppStyle::cupertino;
}

void TstAppStyle::initializeReadsStoredIndex() {
    QFETCH(QString, stored);
    QFETCH(AppStyle, style);
    // The preference must be there before initialize, which is the step that reads it. It is
    // written as text so that the malformed row can go the same way as the numeric ones.
    Preferences::instance().setString(QStringLiteral("app_style"), stored);
    await(AppStyleService::instance().initialize());
    QCOMPARE(AppStyleService::instance().currentStyle(), style);
}

void TstAppStyle::setStyleStoresAndNotifiesOnce() {
    auto &service = AppStyleService::instance();
    auto &prefs = Preferences::instance();
    await(service.initialize());
    // Created after initialize, whose own notification would otherwise be counted and make the
    // first expected count 2.
    QSignalSpy spy(&service, &AppStyleService::styleChanged);

    await(service.setStyle(AppStyle::fluent));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<AppStyle>(), AppStyle::fluent);
    // Fluent is stored as 2, the same index that the table of stored values maps back to it.
    QCOMPARE(prefs.getInt(QStringLiteral("app_style")), std::optional<qint64>(2));

    // The same style again writes nothing (the removed key stays absent) and notifies no one.
    prefs.remove(QStringLiteral("app_style"));
    // With the key removed just before, a needless write would show as the key coming back;
    // comparing the value alone could not tell a second write of 2 from none.
    await(service.setStyle(AppStyle::fluent));
    QCOMPARE(spy.count(), 1);
    QVERIFY(!prefs.contains(QStringLiteral("app_style")));

    // The next start opens in the stored style.
    await(service.setStyle(AppStyle::material));
    // Fluent was already current while its key was removed, so setting it directly would store
    // nothing. Going through material first makes this a real change that writes 2 again.
    await(service.setStyle(AppStyle::fluent));
    // Clears the style held in memory, so the fluent found below can only come from the
    // preference. The reference taken at the top is used again afterwards, so the reset must leave
    // the same service object in place.
    AppStyleService::resetForTests();
    await(service.initialize());
    QCOMPARE(service.currentStyle(), AppStyle::fluent);
}

// Pins the values of the three themes that tell them apart, read from the static builders without
// changing the current style.
void TstAppStyle::themeData() {
    const AppTheme cupertino = AppStyleService::getCupertinoTheme();
    QCOMPARE(cupertino.appBar.background, QColor(QStringLiteral("#F2F2F7")));
    QCOMPARE(cupertino.appBar.title.color, QColor(QStringLiteral("#28A745")));
    QVERIFY(cupertino.appBar.centerTitle);
    QCOMPARE(cupertino.appBar.title.size, 17);
    QCOMPARE(cupertino.appBar.title.weight, 600);
    QCOMPARE(cupertino.colorScheme.primary, QColor(QStringLiteral("#28A745")));
    QCOMPARE(cupertino.scaffoldBackground, QColor(QStringLiteral("#F2F2F7")));
    // The fourth number is the alpha: 77 of 255 is about 30 % opacity, so a hint colour with the
    // same red, green and blue but fully opaque would fail.
    QCOMPARE(cupertino.input.hint.color, QColor(0x3C, 0x3C, 0x43, 77));

    const AppTheme fluent = AppStyleService::getFluentTheme();
    QCOMPARE(fluent.appBar.background, QColor(Qt::white));
    QCOMPARE(fluent.appBar.title.color, QColor(QStringLiteral("#0078D4")));
    QVERIFY(!fluent.appBar.centerTitle);
    QCOMPARE(fluent.appBar.title.size, 20);
    QCOMPARE(fluent.input.border, QColor(QStringLiteral("#D1D1D1")));
    // QMargins takes left, top, right and bottom, so the row of actions has no space above it and
    // 16 on the other three sides.
    QCOMPARE(fluent.dialog.actionsPadding, std::optional<QMargins>(QMargins(16, 0, 16, 16)));

    const AppTheme material = AppStyleService::getMaterialTheme();
    QCOMPARE(material.appBar.background, QColor(QStringLiteral("#4CAF50")));
    QCOMPARE(material.appBar.title.color, QColor(Qt::white));
    QVERIFY(material.appBar.centerTitle);
    QCOMPARE(material.appBar.title.weight, 700);
    QCOMPARE(material.dataTable.headingBackground, QColor(QStringLiteral("#E8F5E9")));

    // The palette carries the scheme.
    const QPalette palette = AppThemeApplier::paletteFor(cupertino);
    QCOMPARE(palette.color(QPalette::Window), QColor(QStringLiteral("#F2F2F7")));
    QCOMPARE(palette.color(QPalette::Highlight), QColor(QStringLiteral("#28A745")));
    // Fluent separates what cupertino cannot: cupertino's bar and page are both #F2F2F7, while
    // fluent's bar is white. A palette that took its window colour from the bar would pass above
    // and fail here.
    QCOMPARE(AppThemeApplier::paletteFor(fluent).color(QPalette::Window), QColor(QStringLiteral("#F3F3F3")));
}

void TstAppStyle::currentThemeFollowsStyle() {
    auto &service = AppStyleService::instance();
    // The three bar backgrounds differ from one another, so a theme kept from the previous round
    // of the loop would be noticed.
    const QList<std::pair<AppStyle, QColor>> cases{{AppStyle::material, QColor(QStringLiteral("#4CAF50"))},
                                                   {AppStyle::cupertino, QColor(QStringLiteral("#F2F2F7"))},
                                                   {AppStyle::fluent, QColor(Qt::white)}};
    for (const auto &[style, appBar] : cases) {
        await(service.setStyle(style));
        const AppTheme theme = service.getCurrentTheme();
        QCOMPARE(theme.style, style);
        QCOMPARE(theme.appBar.background, appBar);
    }
}

void TstAppStyle::dropdownRadiusFollowsStyle() {
    auto &service = AppStyleService::instance();
    // Read before any initialize or setStyle: the reset service already answers with cupertino's
    // radius of 14.
    QCOMPARE(getDropdownBorderRadius(), 14);
    await(service.setStyle(AppStyle::material));
    QCOMPARE(getDropdownBorderRadius(), 8);
    await(service.setStyle(AppStyle::fluent));
    QCOMPARE(getDropdownBorderRadius(), 8);
    // Material and fluent share the radius 8, so the return to 14 is what shows that the value
    // still follows the style after fluent.
    await(service.setStyle(AppStyle::cupertino));
    QCOMPARE(getDropdownBorderRadius(), 14);
}

void TstAppStyle::switchRestylesOpenWindow() {
    auto &service = AppStyleService::instance();
    await(service.initialize());
    // Applies the current theme and goes on following changes. It comes after initialize so that
    // the window opens in the loaded style, and the button is expected to be green before any
    // setStyle.
    AppThemeApplier::install();

    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    auto *edit = new QLineEdit(window.get());
    edit->setText(QStringLiteral("未提交的输入"));
    auto *button = new QPushButton(QStringLiteral("保存"), window.get());
    button->setObjectName(QStringLiteral("saveButton"));
    // The filled look is asked for by role; a plain QPushButton (Qt's own dialogs) keeps the style's.
    ComponentStyles::setRole(button, "filledButton");
    layout->addWidget(edit);
    layout->addWidget(button);
    window->resize(300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A QPointer turns null when its object is destroyed, so the two guards catch a restyle that
    // rebuilds the window or the button instead of repainting them.
    QPointer<QWidget> windowGuard(window.get());
    QPointer<QPushButton> buttonGuard(button);

    // The raised button is painted in the primary colour of the current style.
    const auto buttonColour = [&] {
        // The sample is taken an eighth of the way across at mid-height, clear of the centred
        // caption and the corners. Its position comes from the image's own size, which differs
        // from the widget's on a scaled display.
        const QImage image = button->grab().toImage();
        return image.pixelColor(image.width() / 8, image.height() / 2);
    };
    QCOMPARE(buttonColour(), QColor(QStringLiteral("#28A745")));

    await(service.setStyle(AppStyle::fluent));
    // Checked before the widgets are used again, since the raw pointers would dangle if the change
    // of style had replaced them.
    QVERIFY(windowGuard && buttonGuard);
    QVERIFY(window->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("未提交的输入"));
    QCOMPARE(QApplication::palette().color(QPalette::Highlight), QColor(QStringLiteral("#0078D4")));
    QCOMPARE(buttonColour(), QColor(QStringLiteral("#0078D4")));

    await(service.setStyle(AppStyle::material));
    QCOMPARE(buttonColour(), QColor(QStringLiteral("#4CAF50")));
    // Asks the open window for its palette rather than the application, so it shows that the new
    // colours reached a widget already on screen.
    QCOMPARE(window->palette().color(QPalette::Window), QColor(QStringLiteral("#FAFAFA")));
}

// The title of a page's bar: centred in material and cupertino, at the start (after the back
// button) in fluent, following a change of style on the open bar.
void TstAppStyle::appBarTitleStandsWhereTheStyleSays() {
    auto &service = AppStyleService::instance();
    await(service.initialize());
    AppThemeApplier::install();
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    auto *bar = new PageAppBar(QStringLiteral("库存统计"), window.get());
    auto *action = new QToolButton(window.get());
    // The wide trailing widget makes the two sides of the bar unequal. A title centred only in the
    // space left between them would then miss the middle of the bar.
    action->setFixedSize(96, 40);
    bar->addTrailingWidget(action);
    layout->addWidget(bar);
    layout->addStretch(1);
    window->resize(600, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Gives the x of the middle of the text, not of the label, in the bar's coordinates. Pending
    // layout requests are delivered first so the geometry is current. In a label 300 wide, a
    // centred text of 80 starts at (300 - 80) / 2 = 110 and has its middle at 150; a text that is
    // not centred starts at 0 and has it at 40.
    const auto textCentre = [bar] {
        QLabel *title = bar->titleLabel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int text = title->fontMetrics().horizontalAdvance(title->text());
        const int inLabel = (title->alignment() & Qt::AlignHCenter) ? (title->width() - text) / 2 : 0;
        return title->mapTo(bar, QPoint(inLabel, 0)).x() + text / 2;
    };
    QVERIFY(qAbs(textCentre() - bar->width() / 2) <= 2); // cupertino: centred on the bar
    await(service.setStyle(AppStyle::fluent));
    QVERIFY(!(bar->titleLabel()->alignment() & Qt::AlignHCenter));
    // Retried until it holds, because the layout may move the label only after events are
    // processed. The 16 pixels allow for the gap after the back button.
    QTRY_VERIFY(bar->titleLabel()->x() <= bar->backButton()->geometry().right() + 16);
    await(service.setStyle(AppStyle::material));
    QTRY_VERIFY(qAbs(textCentre() - bar->width() / 2) <= 2);
}

// The application's own components are painted from the theme's colours, so a theme with
// another accent restyles them where they stand, states included.
void TstAppStyle::componentsTakeTheirColoursFromTheTheme() {
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    auto *button = new QPushButton(QStringLiteral("知道了"), window.get());
    ComponentStyles::setRole(button, "accentButton");
    auto *field = new QLineEdit(window.get());
    ComponentStyles::setRole(field, "outlinedField");
    layout->addWidget(button);
    layout->addWidget(field);
    window->resize(300, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Takes x in pixels of the grabbed image at mid-height: 0 falls on the outer line of the
    // field, 10 inside the button before its caption.
    const auto colourAt = [](QWidget *w, int x) {
        const QImage image = w->grab().toImage();
        return image.pixelColor(x, image.height() / 2);
    };

    // A local copy, changed further down and applied again; the service is not involved, so the
    // colours can only come from the theme passed in.
    AppTheme theme = AppStyleService::getCupertinoTheme();
    AppThemeApplier::apply(theme);
    // The accent #4CAF50 is not cupertino's primary #28A745, so this also shows which of the two
    // the button uses.
    QCOMPARE(colourAt(button, 10), QColor(QStringLiteral("#4CAF50")));
    QCOMPARE(colourAt(field, 0), QColor(QStringLiteral("#BDBDBD"))); // the outline

    theme.brand.accent = QColor(QStringLiteral("#1E88E5"));
    theme.brand.fieldError = QColor(QStringLiteral("#8E24AA"));
    AppThemeApplier::apply(theme);
    QCOMPARE(colourAt(button, 10), QColor(QStringLiteral("#1E88E5")));
    // Set after the theme was applied, so the error colour must appear through the change of state
    // alone, with no further apply.
    ComponentStyles::setState(field, "invalid", true);
    QCOMPARE(colourAt(field, 0), QColor(QStringLiteral("#8E24AA")));
}

void TstAppStyle::switchColoursFollowStyle_data() {
    QTest::addColumn<AppStyle>("style");
    QTest::addColumn<QColor>("trackOff");
    QTest::addColumn<QColor>("thumbOff");
    QTest::addColumn<QColor>("trackOn"); // invalid: the palette's, not the style's
    // Material leaves the switch to the toolkit: a white track ringed by its grey thumb.
    QTest::newRow("material") << AppStyle::material << QColor(Qt::white) << QColor(0x75, 0x75, 0x75) << QColor();
    QTest::newRow("cupertino") << AppStyle::cupertino << QColor(0xE9, 0xE9, 0xEB) << QColor(Qt::white)
                               << QColor(0x28, 0xA7, 0x45);
    QTest::newRow("fluent") << AppStyle::fluent << QColor(0xD1, 0xD1, 0xD1) << QColor(0x76, 0x76, 0x76)
                            << QColor(0x00, 0x78, 0xD4);
}

// The switch is drawn in the current style's colours, on and off, and a change of style repaints
// a switch already shown.
void TstAppStyle::switchColoursFollowStyle() {
    QFETCH(AppStyle, style);
    QFETCH(QColor, trackOff);
    QFETCH(QColor, thumbOff);
    QFETCH(QColor, trackOn);
    // Has no parent and no layout, so it is sized by hand; grab renders it without its being
    // shown.
    ToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    // The style changes after the switch is built, so colours read once in its constructor would
    // fail for the other styles.
    await(AppStyleService::instance().setStyle(style));
    // Off, the thumb sits at the start and the track shows at the end; on, the other way round.
    const QPoint start(14, 14), end(toggle.width() - 10, 14);
    QImage off = toggle.grab().toImage();
    QCOMPARE(off.pixelColor(end), trackOff);
    QCOMPARE(off.pixelColor(start), thumbOff);
    toggle.setChecked(true);
    QImage on = toggle.grab().toImage();
    QCOMPARE(on.pixelColor(toggle.width() - 14, 14), QColor(Qt::white));
    // Material's row carries an invalid colour and skips this check; its thumb has still been
    // checked above.
    if (trackOn.isValid())
        QCOMPARE(on.pixelColor(8, 14), trackOn);
}

// Fill and edge are equal in both rows: the outermost pixel matches the inside, which is how a
// chip without an outline is recognised.
void TstAppStyle::chipsAreTheStylesChips_data() {
    QTest::addColumn<AppStyle>("style");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("edge"); // the outermost pixel at mid-height
    QTest::newRow("cupertino: grey, no line") << AppStyle::cupertino << QColor(0xF2, 0xF2, 0xF7) << QColor(0xF2, 0xF2, 0xF7);
    QTest::newRow("fluent: grey, no line") << AppStyle::fluent << QColor(0xF0, 0xF0, 0xF0) << QColor(0xF0, 0xF0, 0xF0);
}

// A chip is drawn as its style's chips are, and its chosen state stands out from it.
void TstAppStyle::chipsAreTheStylesChips() {
    QFETCH(AppStyle, style);
    QFETCH(QColor, fill);
    QFETCH(QColor, edge);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *chip = new QPushButton(QStringLiteral("局域网"), &window);
    ComponentStyles::setRole(chip, "quickAddressChip");
    // A fixed size keeps the sampled points meaningful whatever the font: x = 8 lies inside the
    // chip before its text, x = 0 on its edge.
    chip->setFixedSize(110, 36);
    layout->addWidget(chip);
    await(AppStyleService::instance().setStyle(style));
    // Applied explicitly, so the row does not depend on an earlier test having installed the
    // applier.
    AppThemeApplier::apply(AppStyleService::instance().getCurrentTheme());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    chip->clearFocus(); // its ring would stand where the line is looked for
    QImage look = chip->grab().toImage();
    QCOMPARE(look.pixelColor(8, look.height() / 2), fill);
    QCOMPARE(look.pixelColor(0, look.height() / 2), edge);
    ComponentStyles::setState(chip, "selected", true);
    look = chip->grab().toImage();
    // Only a difference from the resting fill is required, so a theme may choose its own colour
    // for the selected state.
    QVERIFY(look.pixelColor(8, look.height() / 2) != fill);
}

void TstAppStyle::appBarIconsTakeTheBarsColour_data() {
    QTest::addColumn<AppStyle>("style");
    QTest::addColumn<QColor>("expected"); // invalid: a darker shade of the bar's foreground
    QTest::newRow("material: white, whatever its contrast") << AppStyle::material << QColor(Qt::white);
    QTest::newRow("fluent: the primary blue") << AppStyle::fluent << QColor(0x00, 0x78, 0xD4);
    QTest::newRow("cupertino: the primary green mended to 3:1") << AppStyle::cupertino << QColor();
}

// Icons of a title bar take the bar's foreground; the one colour under 3:1 that a shade can mend
// (cupertino's green on its grey bar, 2.8:1) is taken darker until it stands out.
void TstAppStyle::appBarIconsTakeTheBarsColour() {
    QFETCH(AppStyle, style);
    QFETCH(QColor, expected);
    await(AppStyleService::instance().setStyle(style));
    const auto bar = AppStyleService::instance().getCurrentTheme().appBar;
    const QColor ink = appBarIconColour();
    if (expected.isValid()) {
        QCOMPARE(ink, expected);
        return;
    }
    // The relative luminance of WCAG: each channel is made linear, then weighted. The bar #F2F2F7
    // comes to about 0.891 and the green #28A745 to about 0.285, which gives 0.941 / 0.335 = 2.8.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    // The bar's luminance is the numerator because it is the lighter of the two; with a dark bar
    // the fraction would have to be turned over.
    const double ratio = (luminance(bar.background) + 0.05) / (luminance(ink) + 0.05);
    // The lower bound is the contrast to be reached, and the upper one keeps the colour from being
    // darkened far beyond it. Against this bar the ink's luminance must lie between about 0.211
    // and 0.264.
    QVERIFY2(ratio >= 3.0 && ratio < 3.6, qPrintable(QString::number(ratio)));
    // A hue within 3 degrees shows that the green was only shaded and not swapped for another
    // colour.
    QVERIFY(qAbs(ink.hue() - bar.foreground.hue()) <= 3);
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstAppStyle)
#include "tst_app_style.moc"
