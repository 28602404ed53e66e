// The supplier and employee dialogs as their user meets them: each dialog's titles, label and
// refusal, the trimmed result, the length limits and the ways of leaving without saving. The
// form itself is the customer dialog's (tst_customer_dialog covers its limits in depth). Opened
// by their lists, they add and edit a supplier and an employee on a business server.
#include "goods_dialog_driver.h"
#include "party_dialog_driver.h"
#include "party_list_driver.h"
#include "screens/employees/employee_dialog.h"
#include "screens/employees/employee_screen.h"
#include "screens/suppliers/supplier_dialog.h"
#include "screens/suppliers/supplier_screen.h"
#include "services/app_style_service.h"
#include "type_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Exactly one of the two branches runs, so `party` is moved from once. Every kind other than
// "supplier" gives the employee dialog, so a data row has to spell the kind exactly. An empty
// `party` opens the dialog for adding, a filled one for editing.
PartyDialog *make(const QString &kind, QWidget *window, std::optional<Json> party) {
    if (kind == QLatin1String("supplier"))
        return new SupplierDialog(window, std::move(party));
    return new EmployeeDialog(window, std::move(party));
}

// Opens the dialog the way a list does and keeps its result when it closes.
auto open(const QString &kind, QWidget *window, std::optional<Json> party = std::nullopt) {
    // The result kept here is an optional inside an optional. The outer one stays empty while the
    // dialog is open and is filled when it closes; the inner one is empty after leaving without
    // saving and holds the map after a save. The tests therefore wait on the outer and then judge
    // the inner.
    return openPartyDialog(make(kind, window, std::move(party)));
}

QString title(PartyDialog *d) { return d->findChild<QLabel *>(QStringLiteral("dialogTitle"))->text(); }

// Builds the record through `Party::toJson()`, so the dialogs receive the same shape as a
// serialised party. The ids 7 and 1 are arbitrary, and no test expects them back from a dialog.
Json stored(const QString &name, const std::optional<QString> &note) {
    Party party;
    party.id = 7;
    party.userId = 1;
    party.name = name;
    party.note = note;
    return party.toJson();
}

// Shared by the tests whose steps are the same for both dialogs. A test that fetches further
// columns declares its own data instead.
void addKinds() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("supplier") << "supplier";
    QTest::newRow("employee") << "employee";
}

} // namespace

// Qt Test pairs each `_data` slot with the test of the same name and runs `init()` and `cleanup()`
// around every data row, so each row starts with its own host window.
class TstSupplierEmployeeDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { _window.reset(); }

    void textsOfEachDialog_data();
    void textsOfEachDialog();
    void blankNameIsRefused_data() { addKinds(); }
    void blankNameIsRefused();
    void savedResult_data();
    void savedResult();
    void lengthLimitsAndCounters_data() { addKinds(); }
    void lengthLimitsAndCounters();
    void unchangedEditStillReturnsTheMap_data() { addKinds(); }
    void unchangedEditStillReturnsTheMap();
    void leavingWithoutSaving_data();
    void leavingWithoutSaving();
    void savedThroughItsList_data();
    void savedThroughItsList();

private:
    // Owned here from `init()` to `cleanup()`; the tests only lend the raw pointer to the dialogs
    // and to the mouse click.
    std::unique_ptr<QWidget> _window;
};

void TstSupplierEmployeeDialogs::init() {
    // Comes before the window is shown, so the window and the dialogs opened on it are all created
    // after the reset.
    AppStyleService::resetForTests();
    _window = showHostWindow();
}

void TstSupplierEmployeeDialogs::textsOfEachDialog_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("addTitle");
    QTest::addColumn<QString>("editTitle");
    QTest::addColumn<QString>("nameLabel");
    // Qt Test turns narrow literals streamed into a row into QString from UTF-8, which is why the
    // Chinese texts need no wrapper to match the QString columns.
    QTest::newRow("supplier") << "supplier" << "添加供应商" << "编辑供应商" << "供应商名称";
    QTest::newRow("employee") << "employee" << "添加员工" << "编辑员工" << "员工姓名";
}

void TstSupplierEmployeeDialogs::textsOfEachDialog() {
    QFETCH(QString, kind);
    QFETCH(QString, addTitle);
    QFETCH(QString, editTitle);
    QFETCH(QString, nameLabel);
    auto added = open(kind, _window.get());
    QCOMPARE(title(added->dialog), addTitle);
    QCOMPARE(added->dialog->nameField()->findChild<QLabel *>("fieldLabel")->text(), nameLabel);
    QCOMPARE(added->dialog->noteField()->findChild<QLabel *>("fieldLabel")->text(), QStringLiteral("备注"));
    QVERIFY(nameEdit(added->dialog)->text().isEmpty());
    click(added->dialog, "cancelButton");
    // The macro runs the event loop until the close has delivered its result, so the first dialog
    // is finished before the second one opens on the same window.
    QTRY_VERIFY(added->result.has_value());

    // A record whose note is none opens with an empty note field.
    auto edited = open(kind, _window.get(), stored(QStringLiteral("王五"), std::nullopt));
    QCOMPARE(title(edited->dialog), editTitle);
    QCOMPARE(nameEdit(edited->dialog)->text(), QStringLiteral("王五"));
    QCOMPARE(noteEdit(edited->dialog)->toPlainText(), QString());
    click(edited->dialog, "cancelButton");
    QTRY_VERIFY(edited->result.has_value());
}

void TstSupplierEmployeeDialogs::blankNameIsRefused() {
    QFETCH(QString, kind);
    const QString refusal = kind == QLatin1String("supplier") ? QStringLiteral("请输入供应商名称")
                                                              : QStringLiteral("请输入员工姓名");
    auto opened = open(kind, _window.get());
    typeText(nameEdit(opened->dialog), QStringLiteral("   "));
    // Validation waits for "保存": nothing is said while typing.
    QCOMPARE(opened->dialog->nameField()->errorText(), QString());
    click(opened->dialog, "saveButton");
    // An empty outer optional means that the refused save did not close the dialog; the cancel
    // below then fills it with an empty inner one.
    QVERIFY(!opened->result);
    QVERIFY(opened->dialog->isVisible());
    QCOMPARE(opened->dialog->nameField()->errorText(), refusal);
    click(opened->dialog, "cancelButton");
    QTRY_VERIFY(opened->result.has_value());
    QVERIFY(!opened->result->has_value());
}

void TstSupplierEmployeeDialogs::savedResult_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    for (const char *kind : {"supplier", "employee"}) {
        // The name "  甲  " must come back as "甲". An untouched note and one of three spaces both
        // become JSON null, not an empty string, while " 化肥 " keeps its text without the outer
        // spaces.
        QTest::addRow("%s, trimmed name", kind) << kind << "  甲  " << "" << R"({"name":"甲","note":null})";
        QTest::addRow("%s, note of spaces", kind) << kind << "甲" << "   " << R"({"name":"甲","note":null})";
        QTest::addRow("%s, note trimmed", kind) << kind << "乙" << " 化肥 " << R"({"name":"乙","note":"化肥"})";
    }
}

void TstSupplierEmployeeDialogs::savedResult() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(QString, expected);
    auto opened = open(kind, _window.get());
    typeText(nameEdit(opened->dialog), name);
    typeText(noteEdit(opened->dialog), note);
    click(opened->dialog, "saveButton");
    QTRY_VERIFY(opened->result.has_value());
    // Must stay ahead of the double dereference: on failure it returns from the test, whereas
    // dereferencing an empty inner optional would be undefined behaviour.
    QVERIFY(opened->result->has_value());
    // Compares the serialised text, so an additional or missing key fails as well as a wrong
    // value.
    QCOMPARE(JsonUtils::dump(**opened->result), expected);
}

void TstSupplierEmployeeDialogs::lengthLimitsAndCounters() {
    QFETCH(QString, kind);
    auto opened = open(kind, _window.get());
    QLineEdit *name = nameEdit(opened->dialog);
    name->setFocus();
    // One insertion of 20 characters is cut to what fits, not refused as a whole. Each 农 counts as
    // 2, so the limit of 30 leaves 15 characters and the counter reads 30/30.
    name->insert(QString(20, QChar(0x519C))); // 20 × 农, pasted
    QCOMPARE(name->text(), QString(15, QChar(0x519C)));
    QLabel *nameCounter = opened->dialog->nameField()->counterLabel();
    QCOMPARE(nameCounter->text(), QStringLiteral("30/30"));
    // At the limit the counter turns red. The comparison ignores case because a hex colour may be
    // written either way in a style sheet.
    QVERIFY2(nameCounter->styleSheet().contains(QStringLiteral("#ef5350"), Qt::CaseInsensitive),
             qPrintable(nameCounter->styleSheet()));

    QLabel *noteCounter = opened->dialog->noteField()->counterLabel();
    QCOMPARE(noteCounter->text(), QStringLiteral("0/200"));
    typeText(noteEdit(opened->dialog), QStringLiteral("化"));
    // The same double weight applies to the note: a single 化 moves the counter from 0 to 2.
    QCOMPARE(noteCounter->text(), QStringLiteral("2/200"));
    QCOMPARE(opened->dialog->noteField()->maxLength(), 200);
    click(opened->dialog, "cancelButton");
    QTRY_VERIFY(opened->result.has_value());
}

void TstSupplierEmployeeDialogs::unchangedEditStillReturnsTheMap() {
    QFETCH(QString, kind);
    auto opened = open(kind, _window.get(), stored(QStringLiteral("甲"), QStringLiteral("老朋友")));
    click(opened->dialog, "saveButton");
    QTRY_VERIFY(opened->result.has_value());
    QVERIFY(opened->result->has_value());
    // Saving without a change still gives a map, not the empty result of a cancel. It holds just
    // the name and the note; the id and userId of the opened record are not in it.
    QCOMPARE(JsonUtils::dump(**opened->result), QStringLiteral(R"({"name":"甲","note":"老朋友"})"));
}

void TstSupplierEmployeeDialogs::leavingWithoutSaving_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("how");
    for (const char *kind : {"supplier", "employee"}) {
        QTest::addRow("%s, 取消", kind) << kind << "cancel";
        QTest::addRow("%s, press outside", kind) << kind << "outside";
    }
}

void TstSupplierEmployeeDialogs::leavingWithoutSaving() {
    QFETCH(QString, kind);
    QFETCH(QString, how);
    auto opened = open(kind, _window.get(), stored(QStringLiteral("甲"), QStringLiteral("老朋友")));
    // The name is changed first, so the empty result below shows that an edit under way is
    // dropped.
    typeText(nameEdit(opened->dialog), QStringLiteral("改"));
    // Every value but "cancel" takes the other way out: a press sent to the host window itself, 5
    // pixels in from its top left corner.
    if (how == QLatin1String("cancel"))
        click(opened->dialog, "cancelButton");
    else
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(opened->result.has_value());
    QVERIFY(!opened->result->has_value());
}

void TstSupplierEmployeeDialogs::savedThroughItsList_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<StorageMode>("mode");
    // Two kinds in two storage modes give four rows, each named after both.
    for (const char *kind : {"supplier", "employee"})
        for (StorageMode mode : {StorageMode::Local, StorageMode::Server})
            QTest::addRow("%s %s", kind, qPrintable(storageModeName(mode))) << QString::fromLatin1(kind) << mode;
}

// The dialogs each list opens save through its repository, with the ids the server hands out:
// this case follows the suite's server.
void TstSupplierEmployeeDialogs::savedThroughItsList() {
    QFETCH(QString, kind);
    QFETCH(StorageMode, mode);
    DualModeWorkspace ws(mode);
    // The helper takes the screen and dialog as template arguments, which are fixed at compile
    // time, so the kind read at run time has to be mapped to types by a branch.
    if (kind == QLatin1String("supplier"))
        addAndEditThroughTheListDialog<SupplierScreen, SupplierDialog>(ws, QStringLiteral("suppliers"), QStringLiteral("供应商"));
    else
        addAndEditThroughTheListDialog<EmployeeScreen, EmployeeDialog>(ws, QStringLiteral("employees"), QStringLiteral("员工"));
}

// Supplies `main()` with an application object. The moc include after it is needed because the
// `Q_OBJECT` class is defined in a source file, not a header.
QTEST_MAIN(TstSupplierEmployeeDialogs)
#include "tst_supplier_employee_dialogs.moc"
