// The application's controls as a user finds them: a drop-down list opens inside its window and
// draws its arrow from the application's own resources; a switch set by the page shows its state
// at once; Enter presses the focused button as Qt's dialog buttons take it, once.
#include "services/app_style_service.h"
#include "styling/app_theme_applier.h"
#include "styling/drop_down_placement.h"
#include "styling/keyboard_activation.h"
#include "widgets/fields/toggle_switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The placement rule is tested twice, first as plain arithmetic on rectangles and then on a real
// drop-down list; the other tests drive real widgets or read the style sheets.
class TstControlsByEyeAndKey : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. The three installs act on the whole application and stay in
    // force, so the tests below need no setup of their own.
    void initTestCase() {
        AppThemeApplier::install();
        DropDownPlacement::install();
        KeyboardActivation::install();
    }
    void listPlacement_data();
    void listPlacement();
    void dropDownListStaysInsideItsWindow();
    void arrowComesFromTheResources();
    void switchSetByThePageShowsAtOnce();
    void enterPressesTheFocusedButtonOnce();
};

// Rectangles are x, y, width and height in a window of 400 by 400. An empty label or actions
// rectangle means the form has none.
void TstControlsByEyeAndKey::listPlacement_data() {
    QTest::addColumn<QRect>("list");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("actions");
    const QRect box(20, 100, 200, 40); // rows 100..139 of a window 0..399
    QTest::newRow("room below") << QRect(20, 140, 200, 100) << box << QRect(20, 140, 200, 100) << QRect() << QRect();
    // The box covers rows 300..339 and leaves 60 below, too few for 300, so the list moves up to
    // 0..299 and ends right above the box.
    QTest::newRow("no room below, room above") << QRect(20, 140, 200, 300) << QRect(20, 300, 200, 40)
                                               << QRect(20, 0, 200, 300) << QRect() << QRect();
    // There are 260 rows below the box and 100 above, and the list wants 500: it stays below and
    // is cut to 260.
    QTest::newRow("neither: the roomier side, shortened") << QRect(20, 140, 200, 500) << box << QRect(20, 140, 200, 260) << QRect() << QRect();
    // From x = 300 a width of 200 would end at 500, so the list moves left to 200 and keeps its
    // width.
    QTest::newRow("past the right edge") << QRect(300, 140, 200, 100) << QRect(300, 100, 80, 40)
                                         << QRect(200, 140, 200, 100) << QRect() << QRect();
    QTest::newRow("wider than the window") << QRect(0, 140, 600, 100) << box << QRect(0, 140, 400, 100) << QRect() << QRect();
    // A dialog's foot: the row of answers at 340..379 leaves 200 below the box, the caption at
    // 76..95 ends the room above at 71.
    const QRect answers(0, 340, 400, 40);
    const QRect caption(20, 76, 80, 20);
    QTest::newRow("below, clear of the answers") << QRect(20, 140, 200, 190) << box << QRect(20, 140, 200, 190) << caption
                                                 << answers;
    // Only rows 330..349 are free between the box and the answers, too few for 60. Above, the list
    // ends at 271, four rows clear of the caption at 276, so it starts at 212.
    QTest::newRow("too long for below: above the caption") << QRect(20, 140, 200, 60) << QRect(20, 300, 200, 30)
                                                          << QRect(20, 212, 200, 60) << QRect(20, 276, 80, 20)
                                                          << QRect(0, 350, 400, 40);
    // Below there are 200 rows up to the answers and above only 72. The list stays below, cut to
    // 196 so that four rows remain free before the answers.
    QTest::newRow("neither: shortened above the answers") << QRect(20, 140, 200, 300) << box << QRect(20, 140, 200, 196)
                                                         << caption << answers;
    // These answers share the rows 100..139 with the box, so they take nothing from the room below
    // it.
    QTest::newRow("answers beside the box count for nothing") << QRect(20, 140, 200, 100) << box
                                                             << QRect(20, 140, 200, 100) << caption << QRect(0, 100, 10, 40);
}

void TstControlsByEyeAndKey::listPlacement() {
    QFETCH(QRect, list);
    QFETCH(QRect, box);
    QFETCH(QRect, expected);
    QFETCH(QRect, label);
    QFETCH(QRect, actions);
    QCOMPARE(DropDownPlacement::placeInside(list, box, QRect(0, 0, 400, 400), label, actions), expected);
}

void TstControlsByEyeAndKey::dropDownListStaysInsideItsWindow() {
    QWidget window;
    window.resize(360, 260);
    auto *layout = new QVBoxLayout(&window);
    // The stretch pushes the box to the bottom of the window, which leaves the list no room below
    // and forces it to open upward.
    layout->addStretch(1);
    auto *combo = new QComboBox(&window);
    for (int i = 0; i < 12; ++i)
        combo->addItem(QStringLiteral("经办人 %1").arg(i + 1));
    layout->addWidget(combo);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QWidget *list = nullptr;
    // Qt keeps the popup in a private container class that can only be recognised by its class
    // name. The search comes after showPopup, when the container exists.
    for (QWidget *child : combo->findChildren<QWidget *>())
        if (child->inherits("QComboBoxPrivateContainer"))
            list = child;
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    // The popup is a window of its own with its geometry in screen coordinates, so the window and
    // the box are mapped to the screen before they are compared with it.
    const QRect windowRect(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect comboRect(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    QVERIFY2(windowRect.contains(list->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(list->x())
                                                                   .arg(list->y())
                                                                   .arg(list->width())
                                                                   .arg(list->height())));
    QVERIFY(list->geometry().bottom() < comboRect.top()); // opened upward: no room below the box
    combo->hidePopup();
}

void TstControlsByEyeAndKey::arrowComesFromTheResources() {
    QVERIFY(QFile::exists(QStringLiteral(":/assets/images/dropdown-arrow.png")));
    for (const AppTheme &theme : {AppStyleService::getMaterialTheme(), AppStyleService::getCupertinoTheme(),
                                  AppStyleService::getFluentTheme()}) {
        const QString sheet = AppThemeApplier::styleSheetFor(theme);
        QVERIFY(sheet.contains(QStringLiteral("url(:/assets/images/dropdown-arrow.png)")));
        // The arrow must be named by its resource path; a sheet that pointed to a picture written
        // to the temporary folder would fail here.
        QVERIFY(!sheet.contains(QDir::tempPath()));
    }
}

void TstControlsByEyeAndKey::switchSetByThePageShowsAtOnce() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *toggle = new ToggleSwitch(&window);
    toggle->setFixedSize(toggle->sizeHint());
    layout->addWidget(toggle);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Reads the pixel at x at mid-height, which is thumb or track depending on the state of the
    // switch.
    const auto thumbAt = [&](int x) { return toggle->grab().toImage().pixelColor(x, toggle->height() / 2); };
    // While the switch is off its thumb is at the left, so this point near the right end shows the
    // bare track; the colour is kept for the comparison after switching back.
    const QColor offTrack = thumbAt(toggle->width() - 8);
    toggle->setChecked(true);
    // No animation frame in between: the thumb is at the "on" end at once.
    QCOMPARE(thumbAt(toggle->width() - 10), QColor(Qt::white));
    QCOMPARE(thumbAt(8), toggle->palette().color(QPalette::Highlight));
    toggle->setChecked(false);
    QCOMPARE(thumbAt(toggle->width() - 8), offTrack);
}

void TstControlsByEyeAndKey::enterPressesTheFocusedButtonOnce() {
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *tool = new QToolButton(&dialog);
    tool->setFocusPolicy(Qt::StrongFocus);
    auto *push = new QPushButton(QStringLiteral("保存"), &dialog);
    auto *check = new QCheckBox(QStringLiteral("记住"), &dialog);
    auto *toggle = new ToggleSwitch(&dialog);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget *w : {static_cast<QWidget *>(tool), static_cast<QWidget *>(push), static_cast<QWidget *>(check),
                       static_cast<QWidget *>(toggle)})
        layout->addWidget(w);
    dialog.show();
    // Waits for the window to be active, not merely exposed, because keyboard focus takes effect
    // only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QSignalSpy toolClicks(tool, &QToolButton::clicked);
    QSignalSpy pushClicks(push, &QPushButton::clicked);

    tool->setFocus();
    QTest::keyClick(tool, Qt::Key_Return);
    QCOMPARE(toolClicks.count(), 1);
    // In a dialog Qt lets Enter press an auto-default push button. A count of 0 shows that the key
    // stopped at the tool button and did not go on to the dialog.
    QCOMPARE(pushClicks.count(), 0);
    // The Enter key of the number pad has its own key code and a modifier, so it is tested apart
    // from Return.
    QTest::keyClick(tool, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(toolClicks.count(), 2);

    push->setFocus();
    QTest::keyClick(push, Qt::Key_Return);
    QCOMPARE(pushClicks.count(), 1); // Qt's own handling, not a second press of ours

    check->setFocus();
    QTest::keyClick(check, Qt::Key_Return);
    QVERIFY(!check->isChecked()); // a check box keeps Space

    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Return);
    // One press turns the switch on; a second one from the same key would have turned it off
    // again.
    QVERIFY(toggle->isChecked());
    dialog.reject();
}

// The class carries Q_OBJECT inside this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TstControlsByEyeAndKey)
#include "tst_controls_by_eye_and_key.moc"
