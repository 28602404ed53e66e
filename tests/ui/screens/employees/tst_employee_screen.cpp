// The employee list read and used as its user does, against a local workspace file and a
// business server (the cases that only read and write through the API meet the suite's server,
// the others the fake): what the employee configuration of the party list adds to the shared
// page (tst_customer_screen covers that in depth): the employee texts in purple, the sort menu,
// the real employee dialog behind "添加员工", the edit that empties a note, the deletion warning
// with incomes, refusals, the tint of employee notifications only, and the handled-records page
// over the detail dialog.
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "list_screen_fixture.h"
#include "party_list_driver.h"
#include "screens/employees/employee_dialog.h"
#include "screens/employees/employee_records_screen.h"
#include "screens/employees/employee_screen.h"
#include "stub_routes.h"
#include "test_support.h"
#include "views/details/entity_detail_dialog.h"
#include "views/parties/entity_filter_panel.h"
#include "views/parties/party_card_delegate.h"
#include "views/parties/positioned_list_view.h"
#include "widgets/fields/text_form_field_with_counter.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Starts from the screen's default openers, and the member pointer names the opener that belongs
// to this screen alone. The script is shared because a test keeps its own pointer and later reads
// from it what the dialogs were shown and asked.
EmployeeScreen::Openers scripted(std::shared_ptr<PartyDialogScript> script) {
    return scriptedPartyOpeners(EmployeeScreen::defaultOpeners(), std::move(script), &EmployeeScreen::Openers::employeeDialog);
}

// A visible widget of type T anywhere: the overlay dialogs live inside the window.
template <typename T>
T *shown() {
    // Takes the first visible match in an unspecified order, so it suits cases where one such
    // dialog is open. Hidden widgets of the type are skipped, and null means that nothing is
    // showing yet, which lets a caller poll with QTRY_VERIFY.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// Whether the icon paints any pixel in `colour`, opaque.
bool paintsIn(const QIcon &icon, const QColor &colour) {
    // Partly transparent edge pixels mix with the background, so a match needs full alpha and the
    // exact colour. One such pixel is enough, because the question is which colour the icon is
    // drawn in and not what its shape is.
    const QImage image = icon.pixmap(18, 18).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() == 255 && c.rgb() == colour.rgb())
                return true;
    return false;
}

} // namespace

// The cases with a _data function run once per storage mode, and the rest fix the mode themselves.
// In both kinds the workspace is created before the screen, because the screen starts loading from
// it as soon as it opens. QtTest runs init() and cleanup() around each data row, so no row sees
// the records of another.
class TstEmployeeScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { _fixture.init(); }
    void cleanup();

    void textsSearchAndSort_data() { addStorageModes(); }
    void textsSearchAndSort();
    void addThroughTheEmployeeDialog_data() { addStorageModes(); }
    void addThroughTheEmployeeDialog();
    void editEmptiesTheNote_data() { addStorageModes(); }
    void editEmptiesTheNote();
    void deleteWarnsOfIncomes_data() { addStorageModes(); }
    void deleteWarnsOfIncomes();
    void deleteWithoutRelatedRecords_data() { addStorageModes(); }
    void deleteWithoutRelatedRecords();
    void failedCountSaysSoAndRetries();
    void refusals_data();
    void refusals();
    void tintOfEmployeeNotifications();
    void detailDialogLeadsToTheHandledRecords();
    void tenThousandRowsOpenWithoutWidgets();
    void closedWhileLoading();

private:
    // A default argument is evaluated anew at each call, so tests that pass no script don't share
    // one. A test that wants to script answers or read the questions back makes its own and keeps
    // the pointer.
    EmployeeScreen *open(std::shared_ptr<PartyDialogScript> script = std::make_shared<PartyDialogScript>());
    // The count is a running total since the screen opened, not a number of further loads: 1 is
    // the opening load, 2 the reload after a first write, 3 the one after a second.
    void waitLoaded(EmployeeScreen *screen, int loads = 1) { _fixture.waitLoaded(screen, loads); }

    std::unique_ptr<DualModeWorkspace> _ws;
    // Declared after the workspace, so it is destroyed first and the screen doesn't outlive the
    // data it reads.
    ListScreenFixture<EmployeeScreen> _fixture;
};

void TstEmployeeScreen::cleanup() {
    // The workspace is released through a callback, which leaves it to the fixture to place that
    // step within its own teardown. Resetting it here beforehand could pull the data from under a
    // screen that is still open.
    _fixture.cleanup([this] { _ws.reset(); });
}

EmployeeScreen *TstEmployeeScreen::open(std::shared_ptr<PartyDialogScript> script) {
    return _fixture.show(new EmployeeScreen(scripted(std::move(script))));
}

void TstEmployeeScreen::textsSearchAndSort() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    EmployeeScreen *screen = open();
    waitLoaded(screen);
    // The empty texts have to be read before the first insert, since they give way to rows
    // afterwards.
    QCOMPARE(label(screen, "appBarTitle"), QStringLiteral("员工"));
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("暂无员工"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("点击下方 + 按钮添加员工"));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 0 位员工"));
    QCOMPARE(screen->findChild<QToolButton *>("addButton")->toolTip(), QStringLiteral("添加员工"));
    QCOMPARE(screen->findChild<QToolButton *>("filterButton")->toolTip(), QStringLiteral("筛选"));

    // Made in this order, so the ids the server hands out rise: 张三, ABC, 阿宝.
    _ws->insertRecord("employees", {{"name", "张三"}, {"note", "abc 会计"}});
    // This id is kept for the search by employee ID further down.
    const qint64 abc = _ws->insertRecord("employees", {{"name", "ABC"}, {"note", nullptr}});
    _ws->insertRecord("employees", {{"name", "阿宝"}, {"note", nullptr}});
    // The inserts go straight to the workspace and not through the screen, so the list has to be
    // fetched again before it can show them.
    await(screen->fetchEmployees(true));
    // Ascending by name follows the reading (abao, abc, zhangsan). Plain code-point order would
    // give ABC, 张三, 阿宝 instead, so this line catches a fall back to ordinary string comparison.
    QCOMPARE(shownNames(screen), (QStringList{"阿宝", "ABC", "张三"}));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 3 位员工"));
    auto *menu = screen->findChild<QMenu *>("sortMenu");
    QVERIFY(menu->findChild<QAction *>("name_asc")->isChecked());
    const QColor purple(0x9C, 0x27, 0xB0);
    // The checked entry is drawn in the employee purple and the unchecked one is not, so both
    // halves are needed to show that the colour marks the selection.
    QVERIFY(paintsIn(menu->findChild<QAction *>("name_asc")->icon(), purple));
    QVERIFY(!paintsIn(menu->findChild<QAction *>("name_desc")->icon(), purple));
    // Neither key is a field followed by a direction: the first lacks the direction and the second
    // has a part too many. Both must leave the current sort alone, which the check mark on
    // name_asc shows.
    screen->applySortSelection(QStringLiteral("name"));
    screen->applySortSelection(QStringLiteral("id_desc_x"));
    QVERIFY(menu->findChild<QAction *>("name_asc")->isChecked());
    menu->findChild<QAction *>("id_asc")->trigger();
    QCOMPARE(shownNames(screen), (QStringList{"张三", "ABC", "阿宝"}));
    // Back to name order, because the search results below are compared in that order.
    menu->findChild<QAction *>("name_asc")->trigger();

    auto *search = screen->findChild<QLineEdit *>("searchEdit");
    auto *idMode = screen->findChild<QToolButton *>("recordIdButton");
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索员工..."));
    QCOMPARE(idMode->toolTip(), QStringLiteral("按员工ID查找"));
    search->setText(QStringLiteral("abc"));
    // One search text hits two fields: ABC matches by name despite the different case, and 张三
    // matches by the note "abc 会计".
    QCOMPARE(shownNames(screen), (QStringList{"ABC", "张三"}));
    QTest::mouseClick(idMode, Qt::LeftButton);
    QCOMPARE(search->placeholderText(), QStringLiteral("输入员工ID..."));
    QCOMPARE(idMode->toolTip(), QStringLiteral("退出ID查找"));
    // The padded id shows that surrounding spaces are ignored. "1.5" must match nothing and not be
    // cut down to 1. It comes last because the no-match texts checked after the loop need an empty
    // result.
    for (const auto &[text, names] :
         QList<std::pair<QString, QStringList>>{{QStringLiteral(" %1 ").arg(abc), {"ABC"}}, {"1.5", {}}}) {
        search->setText(text);
        QCOMPARE(shownNames(screen), names);
    }
    // Records exist here but are filtered out, so the page words it differently from the empty
    // list at the start and doesn't suggest adding an employee.
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("没有匹配的员工"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("请尝试其他搜索条件"));

    // A creator id that is not a whole number is refused in the sheet.
    QTest::mouseClick(screen->findChild<QToolButton *>("filterButton"), Qt::LeftButton);
    EntityFilterPanel *panel = nullptr;
    // The assignment sits inside the condition because QTRY_VERIFY evaluates it repeatedly until
    // the panel is up, and the last evaluation leaves the pointer set.
    QTRY_VERIFY((panel = shownTopLevel<EntityFilterPanel>()));
    panel->creatorField()->setText(QStringLiteral("1.5"));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    // The message is looked for in the panel and not in the window. The refused value must not
    // reach the screen's filter, and the panel stays open, which is why Escape has to close it
    // afterwards.
    QCOMPARE(snackText(panel), QStringLiteral("创建者ID必须是整数"));
    QVERIFY(!screen->creatorIdFilter());
    QTest::keyClick(panel->creatorField(), Qt::Key_Escape);
    QTRY_VERIFY(!shownTopLevel<EntityFilterPanel>());
}

void TstEmployeeScreen::addThroughTheEmployeeDialog() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    // Built without scripted openers, unlike open(), so the add button leads to the real dialog.
    EmployeeScreen *screen = _fixture.show(new EmployeeScreen());
    waitLoaded(screen);
    QTest::mouseClick(screen->findChild<QToolButton *>("addButton"), Qt::LeftButton);
    EmployeeDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shown<EmployeeDialog>()));
    auto *save = dialog->findChild<QPushButton *>("saveButton");
    QTest::mouseClick(save, Qt::LeftButton);
    // An empty name is caught in the field itself and the dialog stays up, so the same dialog
    // object can be filled in next.
    QCOMPARE(dialog->nameField()->errorText(), QStringLiteral("请输入员工姓名"));
    QVERIFY(dialog->isVisible());

    // Both fields carry stray spaces. The name is sent trimmed, and a note of nothing but spaces
    // counts as no note, so its key is left out of the body.
    dialog->nameField()->lineEdit()->setText(QStringLiteral(" 王五 "));
    dialog->noteField()->plainTextEdit()->setPlainText(QStringLiteral("  "));
    // Several presses in quick succession, before the first save has been answered. They must
    // still add one employee, as the single name in the list and the single POST show.
    QTest::mouseDClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("员工添加成功"));
    waitLoaded(screen, 2);
    QCOMPARE(shownNames(screen), QStringList{"王五"});
    // A request log exists on the fake alone. In the other modes the checks above still cover the
    // outcome, and the text tells what was not compared.
    if (onFakeServer(*_ws, "the body as sent, from the fake's request log")) {
        const auto posts = _ws->server().requestsTo("POST", "/api/employees");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromUtf8(posts.first().body), QStringLiteral(R"({"name":"王五"})"));
    }
}

void TstEmployeeScreen::editEmptiesTheNote() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 jia = _ws->insertRecord("employees", {{"name", "甲"}, {"note", "出纳"}});
    const qint64 yi = _ws->insertRecord("employees", {{"name", "乙"}, {"note", nullptr}});
    auto script = std::make_shared<PartyDialogScript>();
    // The answers are used in order, one per edit, and neither contains a note. The two records
    // differ in what was stored before: 甲 has a note to clear, 乙 has none.
    script->dialogResults = {partyDialogAnswer(QStringLiteral("甲")), partyDialogAnswer(QStringLiteral("乙"))};
    EmployeeScreen *screen = open(script);
    waitLoaded(screen);
    clickRowButton(screen, rowOf(screen, "甲"), QStringLiteral("edit"));
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("员工更新成功"));
    waitLoaded(screen, 2);
    // The dialog was opened with the old note, so its absence in the row afterwards comes from the
    // save and not from a record that was read without it.
    QCOMPARE(JsonUtils::optString(*script->dialogShown.first(), {"note"}).value_or(QString()), QStringLiteral("出纳"));
    QCOMPARE(screen->model()->index(rowOf(screen, "甲")).data(PartyListModel::NoteRole).toString(), QString());
    clickRowButton(screen, rowOf(screen, "乙"), QStringLiteral("edit"));
    // Waits for the third load and not for the message, because the text would be the same as
    // after the first edit and could not tell the two apart.
    waitLoaded(screen, 3);
    if (onFakeServer(*_ws, "the bodies as sent, from the fake's request log")) {
        // The same kind of answer gives two bodies. Clearing a stored note needs an explicit empty
        // string, since a missing key would leave the old note in place; where there was no note,
        // the key is omitted.
        QCOMPARE(QString::fromUtf8(_ws->server().requestsTo("PUT", QStringLiteral("/api/employees/%1").arg(jia)).last().body),
                 QStringLiteral(R"({"name":"甲","note":""})"));
        QCOMPARE(QString::fromUtf8(_ws->server().requestsTo("PUT", QStringLiteral("/api/employees/%1").arg(yi)).last().body),
                 QStringLiteral(R"({"name":"乙"})"));
    }
}

void TstEmployeeScreen::deleteWarnsOfIncomes() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 id = _ws->addParty("employees", QStringLiteral("甲"));
    QList<qint64> incomes;
    // Four incomes refer to the employee, and this number must come back in both the warning and
    // the final message.
    for (int i = 0; i < 4; ++i)
        incomes << _ws->insertRecord("income", {{"incomeDate", "2024-05-10"}, {"amount", 10}, {"discount", 0},
                                                {"employeeId", id}, {"paymentMethod", "现金"}});
    EmployeeScreen *screen = open();
    waitLoaded(screen);
    QTest::mouseClick(screen->findChild<QToolButton *>("deleteModeButton"), Qt::LeftButton);

    // Dismissed: no DELETE.
    clickRowButton(screen, 0, QStringLiteral("delete"));
    ConfirmDialog *dialog = confirmation();
    QCOMPARE(label(dialog, "dialogContent"),
             QStringLiteral("您确定要删除员工 \"甲\" 吗？\n\n⚠️ 警告：该员工有以下关联记录：\n• 进账记录: 4 条\n\n"
                            "删除后，这些记录的经办人将显示为\"未知员工\"。"));
    // The button says more than the plain "确认" used when nothing refers to the employee.
    QCOMPARE(dialog->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认删除"));
    // A press outside the confirmation.
    QTest::mouseClick(_fixture.window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!shownTopLevel<ConfirmDialog>());
    if (onFakeServer(*_ws, "no DELETE after a cancel, from the fake's request log"))
        QVERIFY(_ws->server().requestsTo("DELETE", QStringLiteral("/api/employees/%1").arg(id)).isEmpty());
    QCOMPARE(screen->model()->rowCount(), 1);

    // Delete mode survives the dismissed question, so the row's delete button is pressed again
    // without switching the mode on a second time.
    clickRowButton(screen, 0, QStringLiteral("delete"));
    QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("已删除员工\"甲\"，4 条关联记录的经办人已设为\"未知员工\""));
    waitLoaded(screen, 2);
    QVERIFY(_ws->record("employees", id).is_null());
    // The income outlives its employee and its employeeId becomes 0. The fallback of -1 keeps a
    // missing key from passing as that 0.
    QCOMPARE(_ws->record("income", incomes.first()).value("employeeId", Json(-1)), Json(0));
}

void TstEmployeeScreen::deleteWithoutRelatedRecords() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    _ws->addParty("employees", QStringLiteral("乙"));
    EmployeeScreen *screen = open();
    waitLoaded(screen);
    // With no incomes the question has no warning part, and the success message mentions no
    // related records.
    deletePlainly(screen, _fixture.window.get(), QStringLiteral("您确定要删除员工 \"乙\" 吗？"),
                  QStringLiteral("员工删除成功"));
    waitLoaded(screen, 2);
    QCOMPARE(screen->model()->rowCount(), 0);
}

void TstEmployeeScreen::failedCountSaysSoAndRetries() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a failed count");
    const qint64 id = _ws->addParty("employees", QStringLiteral("甲"));
    // The reply stands in for one count, so the count after the retry gets the fake's ordinary
    // answer, which is that nothing refers to 甲.
    _ws->server().script("GET", QStringLiteral("/api/employees/%1/related-records").arg(id),
                         FakeReply::error(400, QStringLiteral("统计失败")));
    auto script = std::make_shared<PartyDialogScript>();
    // The two kinds of question draw on separate answers: retryAnswers serves the one that offers
    // a retry, confirmations the plain one that follows.
    script->useRealConfirmation = false;
    // The count fails once: "重试" reads it (nothing names the employee) and asks the plain question.
    script->retryAnswers = {ConfirmAnswer::retry};
    script->confirmations = {true};
    EmployeeScreen *screen = open(script);
    waitLoaded(screen);
    // Must be announced before the click that causes it. QtTest also fails the case when an
    // announced message doesn't appear, so this checks that the failure is logged.
    QTest::ignoreMessage(QtInfoMsg, "查询关联记录失败: 统计失败");
    QTest::mouseClick(screen->findChild<QToolButton *>("deleteModeButton"), Qt::LeftButton);
    clickRowButton(screen, 0, QStringLiteral("delete"));
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("员工删除成功"));
    // Exactly two questions: the failed count with its reason and the offer to retry, then the
    // plain one. The failure must not be taken for "no related records" without telling the user.
    QCOMPARE(script->asked.size(), 2);
    QVERIFY2(script->asked.first().first.contains(QStringLiteral("无法读取关联记录: 统计失败")),
             qPrintable(script->asked.first().first));
    QVERIFY(script->asked.first().second.offersRetry);
    QCOMPARE(script->asked.last().first, QStringLiteral("您确定要删除员工 \"甲\" 吗？"));
    QCOMPARE(script->asked.last().second.confirmText, QStringLiteral("确认"));
    waitLoaded(screen, 2);
}

void TstEmployeeScreen::refusals_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("message");
    QTest::newRow("duplicate on add") << QByteArray("POST") << "员工名称已存在";
    QTest::newRow("duplicate on edit") << QByteArray("PUT") << "员工名称已存在";
    QTest::newRow("403 on delete") << QByteArray("DELETE") << "无权限操作员工";
}

void TstEmployeeScreen::refusals() {
    QFETCH(QByteArray, method);
    QFETCH(QString, message);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refusal");
    const qint64 id = _ws->addParty("employees", QStringLiteral("甲"));
    _ws->addParty("employees", QStringLiteral("乙"));
    // Deletion needs a scripted refusal, while the add and the edit run into the fake's own check
    // for duplicate names. The message in the body is the text the user has to see.
    if (method == "DELETE") {
        FakeJson body = FakeJson::object();
        body["success"] = false;
        body["message"] = JsonUtils::toStd(message);
        _ws->server().script(method, QStringLiteral("/api/employees/%1").arg(id), FakeReply::json(403, body));
    }
    auto script = std::make_shared<PartyDialogScript>();
    // "乙" is taken: adding it, or renaming "甲" to it.
    script->dialogResults = {partyDialogAnswer(QStringLiteral("乙"))};
    script->useRealConfirmation = false;
    script->confirmations = {true};
    EmployeeScreen *screen = open(script);
    waitLoaded(screen);
    startWrite(screen, method);
    expectRefused(_fixture.window.get(), message);
    // Not reloaded, nothing changed.
    QCOMPARE(_ws->server().requestsTo("GET", "/api/employees/all").size(), 1);
    QCOMPARE(shownNames(screen), (QStringList{"甲", "乙"}));
}

void TstEmployeeScreen::tintOfEmployeeNotifications() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "writes notifications into the fake's store");
    // The ids are fixed because the notifications below refer to employees by number.
    for (const auto &[id, name] : QList<std::pair<int, const char *>>{{5, "甲"}, {6, "乙"}, {8, "丁"}})
        _ws->insertRecord("employees", {{"id", id}, {"name", name}, {"created_at", "2024-05-01T09:00:00"},
                                        {"updated_at", "2024-05-01T09:00:00"}});
    // 5 created, 6 changed, 8 only a supplier of that id changed.
    for (const auto &[type, id, op] : QList<std::tuple<const char *, int, const char *>>{
             {"employee", 5, "CREATE"}, {"employee", 6, "UPDATE"}, {"supplier", 8, "UPDATE"}}) {
        FakeJson n = FakeJson::parse(R"({"operatorUsername":"bob","entityName":"x","operationTime":"2024-05-01 10:00:00",
            "note":null,"isNew":true})");
        n["entityType"] = type;
        n["entityId"] = id;
        n["operationType"] = op;
        // Addressed to the current user and workspace, so that the screen counts them as its own.
        // They must be stored before the screen opens, since the tints are read after its first
        // load.
        n["userId"] = _ws->userId();
        n["workspaceId"] = _ws->workspaceId();
        _ws->server().state().addNotification(n);
    }
    EmployeeScreen *screen = open();
    waitLoaded(screen);
    const auto tint = [screen](const char *name) {
        // Looks the row up by name, so the checks don't depend on the sort order.
        return screen->model()->index(rowOf(screen, QString::fromUtf8(name))).data(PartyListModel::TintRole).value<QColor>();
    };
    QCOMPARE(tint("甲"), QColor(QStringLiteral("#E8F5E9")));
    QCOMPARE(tint("乙"), QColor(QStringLiteral("#E3F2FD")));
    // An invalid colour means no tint. Employee 8 shares its number with the changed supplier, so
    // a match on the id without the entity type would colour this row.
    QVERIFY(!tint("丁").isValid());
}

void TstEmployeeScreen::detailDialogLeadsToTheHandledRecords() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const qint64 id = _ws->addParty("employees", QStringLiteral("甲"));
    // A navigator is needed here because the records page is pushed on top of the list, so the
    // screen goes into the shell and not through the fixture.
    StubShell shell;
    auto *screen = new EmployeeScreen(scripted(std::make_shared<PartyDialogScript>()));
    shell.navigator->push(screen);
    QTRY_COMPARE(screen->filteredEmployees().size(), 1);
    PositionedListView *list = screen->listView();
    const QRect card = list->visualRect(screen->model()->index(0));
    // visualRect() gives viewport coordinates, so the click goes to the viewport. It lands 40
    // pixels in from the card's left edge, on the card itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 40, card.center().y()));
    EntityDetailDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shownTopLevel<EntityDetailDialog>()) != nullptr);
    QCOMPARE(label(dialog, "dialogTitle"), QStringLiteral("员工详情"));
    QCOMPARE(dialog->actionRow()->buttons().size(), 1);
    QCOMPARE(dialog->actionRow()->buttons().first()->accessibleName(), QStringLiteral("经办记录"));

    // Twice: each visit starts afresh; the dialog waits beneath and comes back.
    for (int visit = 0; visit < 2; ++visit) {
        QTest::mouseClick(dialog->actionRow()->buttons().first(), Qt::LeftButton);
        auto *records = qobject_cast<EmployeeRecordsScreen *>(shell.navigator->top());
        QVERIFY(records);
        QCOMPARE(records->employeeId(), id);
        QCOMPARE(records->employeeName(), QStringLiteral("甲"));
        QCOMPARE(records->selectedType(), QStringLiteral("所有类型"));
        QVERIFY(records->sortDescending() && records->incomeFirst() && !records->dateRange());
        // The page finishes loading before it is popped, so no work of one visit runs on into the
        // next.
        QTRY_VERIFY(!records->isLoading());
        QVERIFY(!dialog->isVisible());
        QVERIFY(shell.navigator->pop());
        // The same dialog object is shown again, and the second round presses its button once
        // more.
        QVERIFY(dialog->isVisible());
    }
    dialog->reject();
}

void TstEmployeeScreen::tenThousandRowsOpenWithoutWidgets() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->addParty("employees", QStringLiteral("员工"));
    EmployeeScreen *screen = open();
    waitLoaded(screen);
    // Measured with a single row, as the figure that ten thousand rows must not exceed.
    const qsizetype fewChildren = screen->listView()->viewport()->findChildren<QWidget *>().size();
    const qint64 user = _ws->userId(), workspace = _ws->workspaceId();
    // Adds 9999 rows (1 to 9999) to the one already there, which makes 10000. One transaction
    // holds them together, since a commit per row would make the seeding very slow.
    const auto seed = [user, workspace](Db &d) {
        for (int i = 1; i < 10000; ++i)
            d.exec(QStringLiteral("INSERT INTO employees (userId, workspaceId, name) VALUES (?, ?, ?)"),
                   {user, workspace, QStringLiteral("员工%1").arg(i)});
    };
    await(DatabaseHelper::instance().transaction(seed));
    await(screen->fetchEmployees(true));
    QCOMPARE(screen->model()->rowCount(), 10000);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 10000 位员工"));
    screen->listView()->scrollToBottom();
    // Lets the scrolled view handle its pending events before the count, so that widgets created
    // for the last rows would show up in it.
    QCoreApplication::processEvents();
    QCOMPARE(screen->listView()->viewport()->findChildren<QWidget *>().size(), fewChildren);
}

void TstEmployeeScreen::closedWhileLoading() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "delays the list");
    _ws->addParty("employees", QStringLiteral("甲"));
    _ws->server().fault("GET", QStringLiteral("/api/employees/all"), FakeFault::slow(200));
    EmployeeScreen *screen = open();
    // Waits until the request has reached the server. Deleting the screen earlier might cancel the
    // load before it began, and the late reply would go untested.
    QTRY_COMPARE(_ws->server().requestsTo("GET", "/api/employees/all").size(), 1);
    delete screen;
    // The delayed reply arrives during this wait and finds its screen gone. It must neither touch
    // it nor leave a message in the window.
    QVERIFY(waitForNoWorkInFlight());
    QCOMPARE(snackText(_fixture.window.get()), QString());
}

QTEST_MAIN(TstEmployeeScreen)
#include "tst_employee_screen.moc"
