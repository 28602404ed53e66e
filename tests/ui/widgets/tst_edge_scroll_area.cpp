// A scrolling form ends between its controls, never through one, and content scrolls beneath
// what is laid over the area's corner, never under it.
#include "widgets/dialogs/overlay_dialog.h"
#include "widgets/edge_scroll_area.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// A column of `count` buttons 40 px high, 10 px apart.
QWidget *formOfButtons(int count, QList<QPushButton *> &buttons) {
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (int i = 0; i < count; ++i) {
        auto *button = new QPushButton(QStringLiteral("按钮 %1").arg(i + 1), form);
        button->setFixedHeight(40);
        column->addWidget(button);
        buttons << button;
    }
    return form;
}

// A window 300 px wide filled by an edge scroll area (no frame, its form resized with it) over
// a form of `count` buttons.
struct FormWindow {
    explicit FormWindow(int count) {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new EdgeScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(formOfButtons(count, buttons));
        layout->addWidget(area);
    }
    // Shows the window `height` px high; false when it never came on screen.
    bool show(int height) {
        window.resize(300, height);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    EdgeScrollArea *area = nullptr;
    QList<QPushButton *> buttons;
};

// The part of `w` its area's viewport shows, in the viewport's coordinates.
QRect shownPart(QAbstractScrollArea *area, QWidget *w) {
    return QRect(w->mapTo(area->viewport(), QPoint(0, 0)), w->size()).intersected(area->viewport()->rect());
}
} // namespace

class TstEdgeScrollArea : public QObject {
    Q_OBJECT
private slots:
    void endsBetweenControls_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("shownHeight"); // of the viewport, at rest
        // 10 buttons take 490 px: 40 each, 10 between.
        QTest::newRow("edge through the fourth button") << 170 << 150;
        QTest::newRow("edge in a gap") << 145 << 145;
        QTest::newRow("edge on a button's lower edge") << 140 << 140;
        QTest::newRow("room for all") << 600 << 600;
    }
    void endsBetweenControls() {
        QFETCH(int, height);
        QFETCH(int, shownHeight);
        FormWindow form(10);
        QVERIFY(form.show(height));
        EdgeScrollArea *area = form.area;
        const QList<QPushButton *> &buttons = form.buttons;
        QTRY_COMPARE(area->viewport()->height(), shownHeight);
        for (QPushButton *button : std::as_const(buttons)) {
            const QRect shown = shownPart(area, button);
            QVERIFY2(shown.isEmpty() || shown.height() == button->height(), qPrintable(button->text()));
        }
        // Scrolled to the end, the last button shows whole.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCOMPARE(shownPart(area, buttons.last()).height(), buttons.last()->height());
    }

    // A page scrolled through as a whole is cut anywhere, but never leaves a caption at its
    // foot over a field beyond the edge.
    void wholePageStopsOnlyAboveACaptionAlone_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("shownHeight");
        // Buttons at 0, 50 and 100 (40 px each), the caption at 150-170, its button at 180.
        QTest::newRow("edge through a button") << 120 << 120;
        QTest::newRow("edge through the caption") << 160 << 150;
        QTest::newRow("caption whole, its field beyond") << 175 << 150;
        QTest::newRow("the top of its field shown") << 185 << 185;
    }
    void wholePageStopsOnlyAboveACaptionAlone() {
        QFETCH(int, height);
        QFETCH(int, shownHeight);
        FormWindow form(6);
        form.area->setEndsBetweenControls(false);
        auto *caption = new QLabel(QStringLiteral("基础信息"), form.area->widget());
        caption->setFixedHeight(20);
        static_cast<QVBoxLayout *>(form.area->widget()->layout())->insertWidget(3, caption);
        QVERIFY(form.show(height));
        QTRY_COMPARE(form.area->viewport()->height(), shownHeight);
        // Scrolled to the end, nothing is held back.
        form.area->verticalScrollBar()->setValue(form.area->verticalScrollBar()->maximum());
        QTRY_COMPARE(form.area->viewport()->height(), height);
    }

    // The form grows (a warning shown): the edge is found again.
    void followsTheFormAsItGrows() {
        FormWindow form(3);
        QVERIFY(form.show(170));
        EdgeScrollArea *area = form.area;
        QTRY_COMPARE(area->viewport()->height(), 170);
        auto *warning = new QLabel(QStringLiteral("产品已不存在"), area->widget());
        warning->setFixedHeight(40);
        static_cast<QVBoxLayout *>(area->widget()->layout())->insertWidget(0, warning);
        warning->show();
        QTRY_COMPARE(area->viewport()->height(), 150);
    }

    // A chip over the top-right corner: the rows start below it and scroll beneath its lower
    // edge; hidden, it keeps no room.
    // A dialog whose form is taller than its window ends the view above the field its edge would
    // cut: the dialog gives up the blank that left over its buttons, and the view's foot is shaded
    // while more lies below (and only then).
    void aDialogGivesUpTheBlankAboveItsButtons() {
        QWidget host;
        host.resize(420, 420);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        OverlayDialog dialog(&host, true);
        auto *outer = new QVBoxLayout(&dialog);
        outer->setSpacing(14);
        outer->addWidget(new QLabel(QStringLiteral("添加销售"), &dialog));
        auto *area = new EdgeScrollArea(&dialog);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        QList<QPushButton *> fields;
        QWidget *form = formOfButtons(6, fields);
        // The note at the foot, taller than the room its edge leaves it.
        fields.last()->setFixedHeight(120);
        area->setWidget(form);
        outer->addWidget(area, 1);
        auto *save = new QPushButton(QStringLiteral("保存"), &dialog);
        outer->addWidget(save);
        dialog.showOverWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QTRY_COMPARE(area->bottomBand(), 0);
        QPushButton *note = fields.last();
        QVERIFY2(shownPart(area, note).isEmpty(), "the note is below the edge, not cut by it");
        // The last field shown ends no further from the view's foot than the gap between fields.
        const QRect before = shownPart(area, fields.at(fields.size() - 2));
        QVERIFY2(area->viewport()->height() - before.bottom() - 1 <= 10 + 1,
                 qPrintable(QStringLiteral("%1 px of blank").arg(area->viewport()->height() - before.bottom() - 1)));
        auto *mark = area->findChild<QWidget *>(QStringLiteral("moreBelowMark"));
        QVERIFY(mark && mark->isVisible());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QTRY_VERIFY(!mark->isVisible());
        dialog.reject();
    }

    void keepsTheTopClearOfWhatLiesOverIt() {
        FormWindow form(10);
        EdgeScrollArea *area = form.area;
        QWidget &window = form.window;
        auto *chip = new QLabel(QStringLiteral("成员: 1"), &window);
        chip->setGeometry(200, 8, 80, 28);
        area->keepTopClearOf(chip);
        QVERIFY(form.show(300));
        const auto viewportTop = [&] { return area->viewport()->mapTo(&window, QPoint(0, 0)).y(); };
        QTRY_VERIFY(viewportTop() >= chip->geometry().bottom() + 1);
        area->verticalScrollBar()->setValue(75);
        QCOMPARE(area->verticalScrollBar()->value(), 75);
        QVERIFY(viewportTop() >= chip->geometry().bottom() + 1);

        chip->move(200, 30);
        QTRY_VERIFY(viewportTop() >= chip->geometry().bottom() + 1);
        chip->hide();
        QTRY_COMPARE(viewportTop(), 0);
    }
};

QTEST_MAIN(TstEdgeScrollArea)
#include "tst_edge_scroll_area.moc"
