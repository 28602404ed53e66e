/*
 * Drives a searchable dropdown field and the dialog it opens with simulated clicks and keys, then
 * checks which rows are shown or marked, where the focus sits and which value comes back. A
 * typical test builds a field with makeField, opens its dialog with open, takes a row with pick
 * and reads the result from the field and from _changes, which the field's callback fills. The
 * dialog is looked up among the children of the test window, so the field has to live there. The
 * field may take the answer only after the dialog has finished, so tests wait before they read it.
 */
#include "dropdown_labels.h"
#include "services/app_style_service.h"
#include "test_support.h"
#include "type_text.h"
#include "widgets/pickers/searchable_dropdown_dialog.h"
#include "widgets/pickers/searchable_dropdown_form_field.h"
#include "widgets/pickers/searchable_dropdown_model.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

// Each value equals its label, so results can be compared as text. "xabcx" holds "abc" in its
// middle while "a bc" holds it only with a blank inside, which lets one search tell trimming apart
// from ignoring inner blanks.
SearchableDropdownItems textItems() {
    return {{QStringLiteral("复合肥"), QStringLiteral("复合肥")},
            {QStringLiteral("xabcx"), QStringLiteral("xabcx")},
            {QStringLiteral("a bc"), QStringLiteral("a bc")},
            {QStringLiteral("尿素"), QStringLiteral("尿素")}};
}

// Ids differ from labels here, so a test notices if the label travels back in place of the value.
SearchableDropdownItems customerItems() {
    return {{1, QStringLiteral("张三")}, {2, QStringLiteral("李四")}, {3, QStringLiteral("王五")}};
}

} // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each run and each data
// row; a slot ending in _data supplies the rows for its namesake. Helpers stay outside the slots
// section, otherwise they would be run as tests too.
class TstSearchableDropdown : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void filterTrimsAndIgnoresCase();
    void emptyListShowsNoMatchAtOnce();
    void clearButtonShowsAllAgain();
    void unmatchedValueShowsEmptyAndMarksNoRow();
    void equalLabelsBothListed();
    void pickingSelectedItemFiresAgain();
    void integerValues();
    void dismissChangesNothing();
    void rebuildKeepsOrReplacesPick();
    void dialogSizeLimits_data();
    void dialogSizeLimits();
    void searchDoesNotTakeFocus();
    void modelIsConsistent();
    void keyboardPicks_data();
    void keyboardPicks();
    void escapeClosesFromEveryPart();
    void clearButtonOnlyWithText();
    void toolTipsShowNamesAsWritten();
    void chosenNameFitsEveryWidth();

private:
    // The returned field belongs to the window and dies in cleanup, so callers must not delete it.
    SearchableDropdownFormField *makeField(SearchableDropdownItems items, QVariant initial = {});
    SearchableDropdownDialog *open(SearchableDropdownFormField *field);
    void pick(SearchableDropdownDialog *dialog, const QString &label);

    // Declared before _window because members are destroyed in reverse order: the widgets go first
    // and the environment outlives them.
    std::unique_ptr<TestEnvironment> _env;
    std::unique_ptr<QWidget> _window;
    // Owned by _window, so it is valid only between init and cleanup. It serves as a bystander
    // that shows whether clicks get past the dialog.
    QPushButton *_other = nullptr;
    // Values passed to the field's callback, in order of arrival. A repeated value is appended
    // again, so the size counts the calls.
    QList<QVariant> _changes;
};

// Everything is made anew, so no value, style setting or widget carries over from one test or data
// row to the next.
void TstSearchableDropdown::init() {
    _env = std::make_unique<TestEnvironment>();
    AppStyleService::resetForTests();
    _changes.clear();
    _window = std::make_unique<QWidget>();
    _window->setObjectName(QStringLiteral("window"));
    // A layout constructed with a widget as parent installs itself there, which is why
    // _window->layout() can be used from here on.
    new QVBoxLayout(_window.get());
    _other = new QPushButton(QStringLiteral("其他"), _window.get());
    _window->layout()->addWidget(_other);
    _window->resize(1000, 800);
}

// Deleting the window takes the field and its dialog along, even when a failed check left a test
// early with the dialog still open.
void TstSearchableDropdown::cleanup() { _window.reset(); }

SearchableDropdownFormField *TstSearchableDropdown::makeField(SearchableDropdownItems items, QVariant initial) {
    // The callback captures this and records each value it is given; that is safe to rely on
    // because the field is deleted with the window, before the test object.
    auto *field = new SearchableDropdownFormField(InputDecoration{QStringLiteral("产品")}, QStringLiteral("选择产品"),
                                                  std::move(items), [this](const QVariant &v) { _changes << v; },
                                                  initial, {}, _window.get());
    _window->layout()->addWidget(field);
    _window->show();
    // Clicks and geometry need a window that is really on screen. A timeout only warns, and the
    // test goes on to fail at its own checks if exposure mattered.
    if (!QTest::qWaitForWindowExposed(_window.get()))
        qWarning("window not exposed");
    return field;
}

// Clicks the field and polls until a dialog is visible. The lookup is repeated at each poll, so an
// earlier dialog that is hidden and waiting for deletion does not end the wait.
SearchableDropdownDialog *TstSearchableDropdown::open(SearchableDropdownFormField *field) {
    QTest::mouseClick(field, Qt::LeftButton);
    SearchableDropdownDialog *dialog = nullptr;
    const bool opened = QTest::qWaitFor([&] {
        dialog = _window->findChild<SearchableDropdownDialog *>();
        return dialog && dialog->isVisible();
    }, kPatientWaitMs);
    if (!opened)
        failCase(QStringLiteral("the search dialog did not open"));
    return dialog;
}

// Finds the row by its exact label in the list as currently filtered, stopping at the first hit,
// so of two equal labels the upper one is clicked. The QVERIFY leaves only this helper; the
// calling test carries on and fails at its next check.
void TstSearchableDropdown::pick(SearchableDropdownDialog *dialog, const QString &label) {
    auto *list = dialog->findChild<QListView *>(QStringLiteral("resultList"));
    const QModelIndexList hits =
        list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, label, 1, Qt::MatchExactly);
    QVERIFY(!hits.isEmpty());
    // Item views receive the mouse on their viewport, and visualRect is given in viewport
    // coordinates, so the two belong together.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits.first()).center());
}

void TstSearchableDropdown::filterTrimsAndIgnoresCase() {
    auto *dialog = open(makeField(textItems()));
    QCOMPARE(shownLabels(dialog), (QStringList{QStringLiteral("复合肥"), QStringLiteral("xabcx"), QStringLiteral("a bc"),
                                               QStringLiteral("尿素")}));
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("searchInput"));
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索..."));
    // Trimmed to "ABC" and compared without case, this matches "xabcx". It misses "a bc" because
    // the blank inside that label still counts.
    QTest::keyClicks(search, QStringLiteral("  ABC "));
    QCOMPARE(shownLabels(dialog), QStringList{QStringLiteral("xabcx")});
    // Only outer blanks are dropped: "a b" keeps its inner one and so finds "a bc" but not
    // "xabcx".
    search->setText(QStringLiteral("a b"));
    QCOMPARE(shownLabels(dialog), QStringList{QStringLiteral("a bc")});
    search->setText(QStringLiteral("磷肥"));
    QCOMPARE(shownLabels(dialog), QStringList());
    auto *noMatch = dialog->findChild<QLabel *>(QStringLiteral("noMatchLabel"));
    // isVisible also requires every ancestor to be visible, so this proves the label is on screen
    // and not merely present.
    QVERIFY(noMatch->isVisible());
    QCOMPARE(noMatch->text(), QStringLiteral("无匹配结果"));
    dialog->reject();
}

void TstSearchableDropdown::emptyListShowsNoMatchAtOnce() {
    // With no items at all the dialog must open on the message, before anything has been typed.
    auto *dialog = open(makeField({}));
    QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("noMatchLabel"))->isVisible());
    QVERIFY(dialog->findChild<QListView *>(QStringLiteral("resultList"))->isHidden());
    dialog->reject();
}

void TstSearchableDropdown::clearButtonShowsAllAgain() {
    auto *dialog = open(makeField(textItems()));
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("searchInput"));
    auto *clear = dialog->findChild<QToolButton *>(QStringLiteral("clearSearchButton"));
    QVERIFY(!clear->isVisible());
    search->insert(QStringLiteral("尿"));
    QVERIFY(clear->isVisible());
    // Only one of the four labels contains the typed character, so the cross and the filter are
    // seen to react to the same edit.
    QCOMPARE(shownLabels(dialog).size(), 1);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(shownLabels(dialog).size(), 4);
    QVERIFY(!clear->isVisible());
    dialog->reject();
}

// A value that no item holds is accepted, but it yields an empty label and no marked row instead
// of falling back to some item.
void TstSearchableDropdown::unmatchedValueShowsEmptyAndMarksNoRow() {
    auto *field = makeField(textItems(), QStringLiteral("已删除的产品"));
    QCOMPARE(field->displayedLabel(), QString());
    auto *dialog = open(field);
    auto *model = dialog->findChild<QListView *>(QStringLiteral("resultList"))->model();
    for (int r = 0; r < model->rowCount(); ++r)
        QVERIFY(!model->index(r, 0).data(SearchableDropdownModel::IsSelectedRole).toBool());
    dialog->reject();
}

void TstSearchableDropdown::equalLabelsBothListed() {
    // Value 11 belongs to the second of two equal labels. Marking by label would mark row 0 as
    // well, so this separates comparison by value from comparison by text.
    auto *field = makeField({{10, QStringLiteral("同名客户")}, {11, QStringLiteral("同名客户")}, {12, QStringLiteral("其他")}}, 11);
    QCOMPARE(field->displayedLabel(), QStringLiteral("同名客户"));
    auto *dialog = open(field);
    auto *model = dialog->findChild<QListView *>(QStringLiteral("resultList"))->model();
    QCOMPARE(shownLabels(dialog), (QStringList{QStringLiteral("同名客户"), QStringLiteral("同名客户"), QStringLiteral("其他")}));
    // Only the row holding the value is marked.
    QVERIFY(!model->index(0, 0).data(SearchableDropdownModel::IsSelectedRole).toBool());
    QVERIFY(model->index(1, 0).data(SearchableDropdownModel::IsSelectedRole).toBool());
    QCOMPARE(model->index(1, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(QStringLiteral("#28A745")));
    QCOMPARE(model->index(1, 0).data(Qt::FontRole).value<QFont>().weight(), QFont::DemiBold);
    QCOMPARE(model->index(0, 0).data(Qt::FontRole).value<QFont>().weight(), QFont::Normal);
    dialog->reject();
}

// What a tooltip shows: Qt renders it as markup when it looks like markup.
static QString shownToolTip(const QString &tip) {
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

void TstSearchableDropdown::toolTipsShowNamesAsWritten() {
    // Text that looks like markup: shown unescaped, the tags would vanish and the tip would read
    // "x & 尿素". Both the field's tip and the row's tip have to give the name back character for
    // character.
    const QString name = QStringLiteral("<b>x</b> & 尿素");
    auto *field = makeField({{1, name}}, 1);
    QCOMPARE(shownToolTip(field->findChild<QLabel *>(QStringLiteral("selectedLabel"))->toolTip()), name);
    auto *dialog = open(field);
    auto *model = dialog->findChild<QListView *>(QStringLiteral("resultList"))->model();
    QCOMPARE(shownToolTip(model->index(0, 0).data(Qt::ToolTipRole).toString()), name);
}

// The chosen name is cut with "…" only while the field is too narrow for it, and shown whole
// again once the field has room, however the width came (a dialog laid out after the pick).
void TstSearchableDropdown::chosenNameFitsEveryWidth() {
    const QString name = QStringLiteral("复合肥 50kg 装（高氮型）");
    auto *field = makeField({{1, name}}, 1);
    auto *label = field->findChild<QLabel *>(QStringLiteral("selectedLabel"));
    // The label's text depends on the width the layout hands out, which may settle only after
    // events have run, so it is polled and not read once.
    QTRY_COMPARE(label->text(), name);
    field->setFixedWidth(120);
    // 0x2026 is the single ellipsis character, not three full stops.
    QTRY_VERIFY(label->text().endsWith(QChar(0x2026)));
    // The ellipsis alone does not prove a fit; the shortened text must also measure no wider than
    // the room inside the label.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    // setFixedWidth set both the minimum and the maximum, so both have to be lifted before the
    // layout can widen the field again.
    field->setMinimumWidth(0);
    field->setMaximumWidth(QWIDGETSIZE_MAX);
    QTRY_COMPARE(label->text(), name);
}

void TstSearchableDropdown::pickingSelectedItemFiresAgain() {
    auto *field = makeField(textItems());
    // The field reports a pick in two ways, by callback and by signal. The spy counts the signal
    // while _changes counts the callback, and both must reach two.
    QSignalSpy spy(field, &SearchableDropdownFormField::valueChanged);
    auto *dialog = open(field);
    pick(dialog, QStringLiteral("尿素"));
    QTRY_COMPARE(_changes.size(), 1);
    QCOMPARE(field->value(), QVariant(QStringLiteral("尿素")));
    QCOMPARE(field->displayedLabel(), QStringLiteral("尿素"));
    QCOMPARE(field->findChild<QLabel *>(QStringLiteral("selectedLabel"))->text(), QStringLiteral("尿素"));

    // The second dialog must start with an empty search, and taking the row that is already chosen
    // must still count as a pick: _changes grows from 1 to 2 though the value stays the same.
    dialog = open(field);
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("searchInput"))->text(), QString());
    pick(dialog, QStringLiteral("尿素"));
    QTRY_COMPARE(_changes.size(), 2);
    QCOMPARE(_changes.at(1), QVariant(QStringLiteral("尿素")));
    QCOMPARE(spy.count(), 2);
}

void TstSearchableDropdown::integerValues() {
    auto *field = makeField(customerItems(), 2);
    QCOMPARE(field->displayedLabel(), QStringLiteral("李四"));
    auto *dialog = open(field);
    // The filter leaves one row, so the pick lands on row 0 of the list although the item stands
    // third in the full one. A mix-up of the two positions would return 1 instead of 3.
    dialog->findChild<QLineEdit *>(QStringLiteral("searchInput"))->insert(QStringLiteral("王"));
    pick(dialog, QStringLiteral("王五"));
    QTRY_COMPARE(_changes.size(), 1);
    QCOMPARE(_changes.first().toInt(), 3);
    QCOMPARE(field->value().toInt(), 3);
    // An id of another integer type names the same item.
    field->setInitialValue(qint64(1));
    QCOMPARE(field->displayedLabel(), QStringLiteral("张三"));
}

void TstSearchableDropdown::dismissChangesNothing() {
    auto *field = makeField(customerItems(), 1);
    QSignalSpy otherClicked(_other, &QPushButton::clicked);

    auto *dialog = open(field);
    // The spy must be connected before the key is sent, since the dialog can finish while keyClick
    // is still running.
    QSignalSpy finished(dialog, &QDialog::finished);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_COMPARE(finished.count(), 1);

    // A tap on the window outside the dialog closes it and goes no further.
    dialog = open(field);
    QSignalSpy finishedAgain(dialog, &QDialog::finished);
    // The click is aimed at the button itself, so a dialog that closed but let the event through
    // would show up as a count of 1 below.
    QTest::mouseClick(_other, Qt::LeftButton);
    QTRY_COMPARE(finishedAgain.count(), 1);
    QCOMPARE(otherClicked.count(), 0);

    QCoreApplication::processEvents(); // the field takes the dialog's answer
    // processEvents can leave objects handed to deleteLater alive. Asking for that event type by
    // name deletes them now, so nothing of the dialogs lingers for the last click.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(_changes.isEmpty());
    QCOMPARE(field->value().toInt(), 1);
    // With the dialog gone, the window takes clicks again.
    QTest::mouseClick(_other, Qt::LeftButton);
    QCOMPARE(otherClicked.count(), 1);
}

void TstSearchableDropdown::rebuildKeepsOrReplacesPick() {
    auto *field = makeField(customerItems(), 1);
    auto *dialog = open(field);
    pick(dialog, QStringLiteral("李四"));
    QTRY_COMPARE(field->value().toInt(), 2);

    // Imitates a form that is rebuilt with the data it had before. The initial value is 1 both
    // times, so the user's pick of 2 stands; only a differing initial value, the 3 below, replaces
    // it.
    field->setItems(customerItems());
    field->setInitialValue(1);
    QCOMPARE(field->value().toInt(), 2);
    field->setInitialValue(3);
    QCOMPARE(field->value().toInt(), 3);
    QCOMPARE(field->displayedLabel(), QStringLiteral("王五"));
}

// The expected numbers fit a width of the window less 32, kept between 280 and 320, and a height
// cap of 55 percent. A window 330 wide gives 298, one 300 wide gives 268 and is raised to 280, and
// a height of 600 gives 330.
void TstSearchableDropdown::dialogSizeLimits_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maxHeight");
    QTest::newRow("1000x800, many") << QSize(1000, 800) << 100 << 320 << 440;
    QTest::newRow("1000x800, few") << QSize(1000, 800) << 3 << 320 << 440;
    QTest::newRow("narrow window") << QSize(300, 600) << 100 << 280 << 330;
    QTest::newRow("middle width") << QSize(330, 600) << 2 << 298 << 330;
}

void TstSearchableDropdown::dialogSizeLimits() {
    QFETCH(QSize, window);
    QFETCH(int, items);
    QFETCH(int, width);
    QFETCH(int, maxHeight);
    SearchableDropdownItems list;
    for (int i = 0; i < items; ++i)
        list.append({i, QStringLiteral("产品 %1").arg(i)});
    _window->setMinimumSize(0, 0);
    // The size is set before makeField shows the window, and the dialog is opened only once that
    // size has taken effect, because its limits are measured against the window.
    _window->resize(window);
    auto *field = makeField(list);
    QTRY_COMPARE(_window->size(), window);
    auto *dialog = open(field);
    QCOMPARE(dialog->width(), width);
    QVERIFY2(dialog->height() <= maxHeight, qPrintable(QString::number(dialog->height())));
    auto *view = dialog->findChild<QListView *>(QStringLiteral("resultList"));
    // The table uses either 100 items or at most 3, so 20 merely separates the two kinds. A long
    // list must reach the cap exactly and scroll; a short one must stay below it and have nothing
    // to scroll.
    if (items > 20) {
        QCOMPARE(dialog->height(), maxHeight);
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
    } else {
        QVERIFY(dialog->height() < maxHeight);
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    }
    dialog->reject();
}

// The keyboard rows depend on this start: the first Tab in the dialog goes to the list and the
// second to the search.
void TstSearchableDropdown::searchDoesNotTakeFocus() {
    auto *dialog = open(makeField(textItems()));
    QVERIFY(!dialog->findChild<QLineEdit *>(QStringLiteral("searchInput"))->hasFocus());
    dialog->reject();
}

void TstSearchableDropdown::modelIsConsistent() {
    SearchableDropdownModel model(textItems(), QStringLiteral("尿素"), Qt::green, Qt::black);
    // The tester listens to the model's signals and checks them against its contents, so it has to
    // exist before the searches below shrink and regrow the rows. Its findings are reported as
    // test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSearchText(QStringLiteral("x"));
    QCOMPARE(model.rowCount(), 1);
    model.setSearchText(QString());
    QCOMPARE(model.rowCount(), 4);
    // The mark follows the value through a filter that had removed its row, and returns at row 3.
    QVERIFY(model.index(3, 0).data(SearchableDropdownModel::IsSelectedRole).toBool());
}

// The dialog's keyboard, from the key that opens it to the row taken: the keys go to whatever
// holds the focus, as a user's do. "<" stands for Tab, "v" for Down, "^" for Up, "_" for Space,
// "!" for Enter; any other character is typed.
void TstSearchableDropdown::keyboardPicks_data() {
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QVariant>("picked"); // none: the dialog stays open, nothing chosen
    QTest::newRow("down, enter: the first row") << QVariant() << "v!" << QVariant(1);
    // Rows 1, 2, 1, 2 are marked in turn, so Enter takes 2.
    QTest::newRow("down twice, up, down") << QVariant() << "vv^v!" << QVariant(2);
    // The first Down marks the chosen row itself and does not step past it, hence 2 here and 3
    // only after a second Down.
    QTest::newRow("down starts at the chosen row") << QVariant(2) << "v!" << QVariant(2);
    QTest::newRow("down past the chosen row") << QVariant(2) << "vv!" << QVariant(3);
    QTest::newRow("enter with no row marked") << QVariant() << "!" << QVariant();
    QTest::newRow("tab to the list, space") << QVariant() << "<_" << QVariant(1);
    QTest::newRow("tab to the list marks the chosen row") << QVariant(3) << "<_" << QVariant(3);
    // Space takes a row in the list, but after a second Tab the focus is in the search, where it
    // is an ordinary character.
    QTest::newRow("a space in the search is text") << QVariant() << "<<_" << QVariant();
    QTest::newRow("typed search, enter: the first match") << QVariant() << "<<五!" << QVariant(3);
    // The first Tab marks row 1 in the list. From the search, two Downs then move that mark to 2
    // and 3, so moving the focus does not reset it.
    QTest::newRow("arrows in the search go on from the marked row") << QVariant() << "<<vv!" << QVariant(3);
    // Filtering leaves only the second customer. The next Tab returns to the list and marks that
    // row, though the chosen value 1 is no longer among the rows.
    QTest::newRow("search, then back into the list") << QVariant(1) << "<<李<_" << QVariant(2);
    QTest::newRow("no match: enter takes nothing") << QVariant() << "<<赵!" << QVariant();
}

void TstSearchableDropdown::keyboardPicks() {
    QFETCH(QVariant, initial);
    QFETCH(QString, keys);
    QFETCH(QVariant, picked);
    auto *field = makeField(customerItems(), initial);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Space);
    SearchableDropdownDialog *dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = _window->findChild<SearchableDropdownDialog *>()) && dialog->isVisible(); }, kPatientWaitMs));
    // Keyboard focus works only in an active window, so typing before activation could miss its
    // target.
    QTRY_VERIFY(dialog->isActiveWindow());
    QSignalSpy finished(dialog, &QDialog::finished);
    for (const QChar key : keys) {
        // Once the dialog has finished it must not be touched again, so any remaining keys are
        // dropped.
        if (finished.count())
            break;
        // Looked up anew for each key, because a Tab just sent may have moved the focus. When
        // nothing in the dialog has it, the dialog itself receives the key.
        QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        switch (key.unicode()) {
        case '<': QTest::keyClick(target, Qt::Key_Tab); break;
        case 'v': QTest::keyClick(target, Qt::Key_Down); break;
        case '^': QTest::keyClick(target, Qt::Key_Up); break;
        case '_': QTest::keyClick(target, Qt::Key_Space, Qt::NoModifier); break;
        case '!': QTest::keyClick(target, Qt::Key_Return); break;
        default: typeText(target, QString(key));
        }
    }
    // An invalid QVariant in the table means that nothing may be picked: the dialog is still open,
    // no callback has come, and the test has to close it.
    if (!picked.isValid()) {
        QCOMPARE(finished.count(), 0);
        QVERIFY(dialog->isVisible());
        QVERIFY(_changes.isEmpty());
        dialog->reject();
        return;
    }
    QCOMPARE(finished.count(), 1);
    QTRY_COMPARE(_changes.size(), 1);
    QCOMPARE(_changes.first().toInt(), picked.toInt());
    QCOMPARE(field->value().toInt(), picked.toInt());
    // The field has the focus again, so Tab goes on to the next control of the form.
    QTRY_VERIFY(field->hasFocus());
}

void TstSearchableDropdown::escapeClosesFromEveryPart() {
    auto *field = makeField(customerItems(), 1);
    for (const char *part : {"dialog", "searchInput", "resultList"}) {
        field->setFocus(Qt::TabFocusReason);
        // Down opens the dialog from the focused field just as Space does in keyboardPicks.
        QTest::keyClick(field, Qt::Key_Down);
        SearchableDropdownDialog *dialog = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            // Dialogs of earlier rounds may still exist while hidden, so all are searched and only
            // a visible one counts. The reset keeps a stale pointer from an earlier poll from
            // passing.
            dialog = nullptr;
            for (auto *d : _window->findChildren<SearchableDropdownDialog *>())
                if (d->isVisible())
                    dialog = d;
            return dialog != nullptr;
        }));
        QWidget *target = dialog;
        // For "dialog" the key goes to the dialog itself. The other names are object names of its
        // children, which are given the focus first because each could swallow Escape.
        if (qstrcmp(part, "dialog") != 0) {
            target = dialog->findChild<QWidget *>(QString::fromLatin1(part));
            target->setFocus(Qt::TabFocusReason);
        }
        QSignalSpy finished(dialog, &QDialog::finished);
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY2(finished.count() == 1, part);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // The field must get the focus back after each round. The text after the condition names
        // the part that failed.
        QTRY_VERIFY2(field->hasFocus(), part);
    }
    QVERIFY(_changes.isEmpty());
    QCOMPARE(field->value().toInt(), 1);
}

// The clear cross shows only while the search holds more than blanks: a blank typed after Tab
// searches for nothing and has nothing to clear.
void TstSearchableDropdown::clearButtonOnlyWithText() {
    auto *dialog = open(makeField(textItems()));
    auto *clear = dialog->findChild<QToolButton *>(QStringLiteral("clearSearchButton"));
    auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("searchInput"));
    QVERIFY(!clear->isVisible());
    search->setFocus(Qt::TabFocusReason);
    // The blank stays in the text, but the filter trims it to nothing, so all four rows remain.
    QTest::keyClick(search, Qt::Key_Space);
    QCOMPARE(search->text(), QStringLiteral(" "));
    QVERIFY(!clear->isVisible());
    QCOMPARE(shownLabels(dialog).size(), 4);
    // The text is now " a", trimmed to "a", which two labels contain. Backspace leaves the blank
    // alone again, and the cross must disappear with it.
    QTest::keyClick(search, Qt::Key_A);
    QVERIFY(clear->isVisible());
    QCOMPARE(shownLabels(dialog), (QStringList{QStringLiteral("xabcx"), QStringLiteral("a bc")}));
    QTest::keyClick(search, Qt::Key_Backspace);
    QVERIFY(!clear->isVisible());
    dialog->reject();
}

// Supplies main with an application object. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TstSearchableDropdown)
#include "tst_searchable_dropdown.moc"
