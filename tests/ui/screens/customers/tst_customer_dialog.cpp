// The customer dialog as its user meets it: the length limits of the name and the note, the
// refused blank name, the trimmed result, the title, the prefill, and every way of leaving it
// without saving; opened by the customer list, adding and editing a customer on a business server.
#include "goods_dialog_driver.h"
#include "party_dialog_driver.h"
#include "party_list_driver.h"
#include "screens/customers/customer_dialog.h"
#include "screens/customers/customer_screen.h"
#include "services/app_style_service.h"
#include "type_text.h"
#include "widgets/fields/form_boxes.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// One repeated character, a single UTF-16 unit that the length counters weigh as 2: n of them
// count 2n, so 15 show as "30/30".
QString ideographs(int n) { return QString(n, QChar(0x519C)); } // 农

// Opens the dialog the way the list does and keeps its result when it closes.
auto open(QWidget *window, std::optional<Json> customer = std::nullopt) {
    // The result is an optional inside an optional. The outer one stays empty while the dialog is
    // open; once it closes, the inner one holds the saved map, or is empty after a cancel, Escape
    // or a press outside. No customer means adding, a given one editing.
    return openPartyDialog(new CustomerDialog(window, std::move(customer)));
}

QString nameError(CustomerDialog *d) { return d->nameField()->errorText(); }

} // namespace

// QtTest runs init() and cleanup() around each data row, so a row never types into a dialog that
// another row left open.
class TstCustomerDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nameLength_data();
    void nameLength();
    void noteTakesTwoHundredUnits();
    void blankNameIsRefused_data();
    void blankNameIsRefused();
    void savedResult_data();
    void savedResult();
    void leavingWithoutSaving_data();
    void leavingWithoutSaving();
    void titleAndPrefill();
    void restoredEntriesAreMarked();
    void markupNameIsPlainText();
    void savedThroughItsList_data() { addStorageModes(); }
    void savedThroughItsList();

private:
    // Host of the dialogs and the target of the press outside them. It is made anew for each row.
    std::unique_ptr<QWidget> _window;
};

void TstCustomerDialog::init() {
    // The reset comes before the window is built, so that the window is not shown in a style left
    // by an earlier row.
    AppStyleService::resetForTests();
    _window = showHostWindow();
}

// Deleting the host deletes the child widgets it still has, also when a failed check ended the row
// early.
void TstCustomerDialog::cleanup() { _window.reset(); }

// The limit is 30 by weight, not by characters: an ideograph weighs 2, a latin letter or an emoji
// 1. A character that would pass 30 is left out whole.
void TstCustomerDialog::nameLength_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("counter");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("15 ideographs fit") << ideographs(15) << false << ideographs(15) << "30/30";
    QTest::newRow("a 16th is cut") << ideographs(16) << false << ideographs(15) << "30/30";
    // 1 + 14 x 2 = 29; the 15th ideograph would make 31, so the count stops one short of the
    // limit.
    QTest::newRow("a + 15 ideographs stop at 29") << "a" + ideographs(15) << false << "a" + ideographs(14) << "29/30";
    QTest::newRow("30 latin letters") << QString(31, 'x') << false << QString(30, 'x') << "30/30";
    // 29 letters and one emoji make 30. The emoji is two UTF-16 units, so a cut by units could
    // leave half a pair; the second one must go with both its units.
    QTest::newRow("emoji counts 1, never split") << QString(29, 'x') + emoji + emoji << true
                                                 << QString(29, 'x') + emoji << "30/30";
    // The paste weighs 2 + 20 x 2 = 42 and is shortened, not refused: 2 + 14 x 2 = 30 stays.
    QTest::newRow("paste keeps the longest prefix") << "ab" + ideographs(20) << true << "ab" + ideographs(14)
                                                    << "30/30";
}

void TstCustomerDialog::nameLength() {
    QFETCH(QString, typed);
    QFETCH(bool, paste);
    QFETCH(QString, kept);
    QFETCH(QString, counter);
    auto opened = open(_window.get());
    QLineEdit *edit = nameEdit(opened->dialog);
    edit->setFocus();
    // insert() hands over the whole text as one edit, as a paste does, so the cut has to work
    // inside a single change too.
    if (paste)
        edit->insert(typed);
    else
        typeText(edit, typed);
    QCOMPARE(edit->text(), kept);
    // The counter is checked beside the text because it shows the weight, which differs from the
    // text's length: 15 characters, "30/30".
    QCOMPARE(opened->dialog->nameField()->counterLabel()->text(), counter);
}

void TstCustomerDialog::noteTakesTwoHundredUnits() {
    auto opened = open(_window.get());
    QPlainTextEdit *note = noteEdit(opened->dialog);
    note->setFocus();
    // The note weighs ideographs as the name does: 101 would make 202, so the last one goes and
    // 100 fill the limit of 200.
    note->insertPlainText(ideographs(101));
    QCOMPARE(note->toPlainText(), ideographs(100));
    QCOMPARE(opened->dialog->noteField()->counterLabel()->text(), QStringLiteral("200/200"));
    QCOMPARE(opened->dialog->noteField()->maxLength(), 200);
}

void TstCustomerDialog::blankNameIsRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "   ";
}

void TstCustomerDialog::blankNameIsRefused() {
    QFETCH(QString, name);
    auto opened = open(_window.get());
    typeText(nameEdit(opened->dialog), name);
    // The note is filled in so that the refusal can only come from the blank name.
    typeText(noteEdit(opened->dialog), QStringLiteral("备注"));
    click(opened->dialog, "saveButton");
    // Even the outer optional is empty: the dialog has not closed at all, which is different from
    // closing without a result.
    QVERIFY(!opened->result);
    QVERIFY(opened->dialog->isVisible());
    QCOMPARE(nameError(opened->dialog), QStringLiteral("请输入客户名称"));
    // The refusal leaves the entry as typed; the spaces are not trimmed away in the field.
    QCOMPARE(nameEdit(opened->dialog)->text(), name);
    // A name typed afterwards saves, and the message goes.
    typeText(nameEdit(opened->dialog), QStringLiteral("张三"));
    click(opened->dialog, "saveButton");
    QTRY_VERIFY(opened->result.has_value());
    QVERIFY(opened->result->has_value());
}

// Trimming works on the result, and a note with nothing left after it becomes null, not an empty
// string.
void TstCustomerDialog::savedResult_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed, no note") << " 张三 " << "" << R"({"name":"张三","note":null})";
    QTest::newRow("note of spaces") << "张三" << "   " << R"({"name":"张三","note":null})";
    QTest::newRow("note trimmed") << "李四" << " 老客户 " << R"({"name":"李四","note":"老客户"})";
}

void TstCustomerDialog::savedResult() {
    QFETCH(QString, name);
    QFETCH(QString, note);
    QFETCH(QString, expected);
    auto opened = open(_window.get());
    typeText(nameEdit(opened->dialog), name);
    typeText(noteEdit(opened->dialog), note);
    click(opened->dialog, "saveButton");
    QTRY_VERIFY(opened->result.has_value());
    QVERIFY(opened->result->has_value());
    // The first star opens the outer optional, the second the saved map. Comparing the dumped text
    // also catches an extra key, such as an id.
    QCOMPARE(JsonUtils::dump(**opened->result), expected);
}

void TstCustomerDialog::leavingWithoutSaving_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("press outside") << "outside";
}

void TstCustomerDialog::leavingWithoutSaving() {
    QFETCH(QString, how);
    auto opened = open(_window.get(), Json{{"id", 1}, {"userId", 1}, {"name", "张三"}, {"note", "老客户"}});
    // Something is changed first, so that each way out has an edit to throw away.
    typeText(nameEdit(opened->dialog), QStringLiteral("改"));
    // A row other than "cancel" and "escape" falls to the last branch, a press near the corner of
    // the host window.
    if (how == "cancel")
        click(opened->dialog, "cancelButton");
    else if (how == "escape")
        QTest::keyClick(nameEdit(opened->dialog), Qt::Key_Escape);
    else
        QTest::mouseClick(_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(opened->result.has_value());
    // Closed, but with no map: the caller can tell this from a save.
    QVERIFY(!opened->result->has_value());
}

// Reopened after another member's change refused a save: the user's own note, put back over
// the reloaded customer, is marked; the name, B's, is not. Saved, the form gives both.
void TstCustomerDialog::restoredEntriesAreMarked() {
    Json customer = Json::parse(R"({"id":4,"name":"张三丰","note":"A 的备注"})");
    // The key travels inside the customer map and lists the fields to mark, here only the note.
    customer[PartyDialog::kRestoredKey] = Json::array({"note"});
    auto opened = open(_window.get(), customer);
    // The mark is a dynamic property of the editor. A property that was never set reads as false,
    // which is what the name field must give.
    QVERIFY(opened->dialog->noteField()->editor()->property("restored").toBool());
    QVERIFY(!opened->dialog->nameField()->editor()->property("restored").toBool());
    QCOMPARE(warningBoxText(opened->dialog->findChild<QFrame *>("restoredEntriesWarning")),
             QStringLiteral("已按其他人修改后的记录重新打开，您改过的内容已放回并标出，请核对后再保存"));
    QCOMPARE(noteEdit(opened->dialog)->toPlainText(), QStringLiteral("A 的备注"));
    click(opened->dialog, "saveButton");
    QTRY_VERIFY(opened->result.has_value());
    // Neither the id nor the list of restored fields reaches the saved map.
    QCOMPARE(JsonUtils::dump(**opened->result), QStringLiteral(R"({"name":"张三丰","note":"A 的备注"})"));
}

void TstCustomerDialog::titleAndPrefill() {
    auto added = open(_window.get());
    QCOMPARE(added->dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("添加客户"));
    QCOMPARE(added->dialog->nameField()->findChild<QLabel *>("fieldLabel")->text(), QStringLiteral("客户名称"));
    QVERIFY(nameEdit(added->dialog)->text().isEmpty());
    // The first dialog is closed and waited for before the next one opens over the same window.
    click(added->dialog, "cancelButton");
    QTRY_VERIFY(added->result.has_value());

    // Any map means editing, even one without an id; a null note opens as an empty field and
    // an unchanged save returns a null note.
    Customer customer;
    customer.id = 4;
    customer.userId = 1;
    customer.name = QStringLiteral("王五");
    auto edited = open(_window.get(), customer.toJson());
    QCOMPARE(edited->dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("编辑客户"));
    QCOMPARE(nameEdit(edited->dialog)->text(), QStringLiteral("王五"));
    QCOMPARE(noteEdit(edited->dialog)->toPlainText(), QString());
    // Without the restored key there is no warning text.
    QCOMPARE(warningBoxText(edited->dialog->findChild<QFrame *>("restoredEntriesWarning")), QString());
    click(edited->dialog, "saveButton");
    QTRY_VERIFY(edited->result.has_value());
    QCOMPARE(JsonUtils::dump(edited->result->value()), QStringLiteral(R"({"name":"王五","note":null})"));

    // An empty map still counts as a customer, because the optional holds a value; only a missing
    // one gives the title for adding.
    auto bare = open(_window.get(), Json::object());
    QCOMPARE(bare->dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("编辑客户"));
    click(bare->dialog, "cancelButton");
    QTRY_VERIFY(bare->result.has_value());
}

void TstCustomerDialog::markupNameIsPlainText() {
    auto opened = open(_window.get(), Json{{"id", 1}, {"userId", 1}, {"name", "<b>x</b>"}, {"note", nullptr}});
    QCOMPARE(nameEdit(opened->dialog)->text(), QStringLiteral("<b>x</b>"));
    click(opened->dialog, "saveButton");
    QTRY_VERIFY(opened->result.has_value());
    // The tags are plain characters on the way in and out. A missing name would read as an empty
    // string and fail here.
    QCOMPARE(JsonUtils::optString(opened->result->value(), {"name"}).value_or(QString()), QStringLiteral("<b>x</b>"));
}

// The dialogs the customer list opens save through its repository, with the ids the server
// hands out: this case follows the suite's server.
void TstCustomerDialog::savedThroughItsList() {
    QFETCH(StorageMode, mode);
    DualModeWorkspace ws(mode);
    // The shared driver is given the screen and dialog types, the "customers" resource and the
    // noun its texts use, and runs once for each storage mode.
    addAndEditThroughTheListDialog<CustomerScreen, CustomerDialog>(ws, QStringLiteral("customers"), QStringLiteral("客户"));
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(TstCustomerDialog)
#include "tst_customer_dialog.moc"
