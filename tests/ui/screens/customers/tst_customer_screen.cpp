// The customer list read and used as its user does, against a local workspace file and a
// business server (the cases that only read and write through the API meet the suite's server,
// the others the fake): loading and the empty view, searching, the sort menu and letter index,
// the filter panel, the add, edit and delete flows with their texts, the change tint, loads
// that overlap, refusals, a screen closed while answers are on their way, and a local list shown
// page by page (every customer in order at the end, a later page that fails, a newer load that
// overtakes one midway).
#include "database/database_error.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "goods_dialog_driver.h"
#include "list_screen_fixture.h"
#include "party_list_driver.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customer_records_screen.h"
#include "screens/customers/customer_screen.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "stub_routes.h"
#include "test_support.h"
#include "utils/detached.h"
#include "utils/read_all_pages.h"
#include "views/details/entity_detail_dialog.h"
#include "views/parties/entity_filter_panel.h"
#include "views/parties/party_card_delegate.h"
#include "views/parties/party_dialog.h"
#include "views/parties/positioned_list_view.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/fields/record_search_field.h"

#include <QPointer>
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <atomic>
#include <deque>
#include <memory>

namespace {

using DialogScript = PartyDialogScript;

// Starts from the screen's own openers and has the shared party helper put the script in their
// place; the pointer to customerDialog tells that helper which opener belongs to this screen. The
// script is shared, so a case can go on reading from it what the screen asked.
CustomerScreen::Openers scripted(std::shared_ptr<DialogScript> script) {
    return scriptedPartyOpeners(CustomerScreen::defaultOpeners(), std::move(script), &CustomerScreen::Openers::customerDialog);
}

// A form answer with no note stands for a note left empty. What is sent then depends on the stored
// customer: addCustomer expects no note key at all, while editCustomer expects "note":"" when
// there was a note to clear.
Json result(const QString &name, std::optional<QString> note = std::nullopt) {
    return partyDialogAnswer(name, std::move(note));
}

} // namespace

// Each case builds its own workspace first, then opens a screen over it and waits for the first
// load; the screen reads as soon as it opens, so anything scripted for that first load has to be
// in place before open().
class TstCustomerScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Qt Test calls the slot with the _data suffix before the case of the same name and runs the
    // case once for each row added there. Cases fed by addStorageModes() fetch the row as "mode"
    // and so run once per storage mode.
    void emptyWorkspace_data() { addStorageModes(); }
    void emptyWorkspace();
    void searchAndIdMode_data() { addStorageModes(); }
    void searchAndIdMode();
    void sortMenuAndLetters_data() { addStorageModes(); }
    void sortMenuAndLetters();
    void addCustomer_data() { addStorageModes(); }
    void addCustomer();
    void editCustomer_data() { addStorageModes(); }
    void editCustomer();
    void deleteWithRelatedRecords_data() { addStorageModes(); }
    void deleteWithRelatedRecords();
    void deleteWithoutRelatedRecords_data() { addStorageModes(); }
    void deleteWithoutRelatedRecords();
    void deleteAsksAgainWhenTheCountChanged_data() { addStorageModes(); }
    void deleteAsksAgainWhenTheCountChanged();
    void failedCountSaysSoAndRetries();
    void failedLoadKeepsTheRows();
    void refusedWrites_data();
    void refusedWrites();
    void anotherMembersWriteReloadsAndCloses_data();
    void anotherMembersWriteReloadsAndCloses();
    void tint_data();
    void tint();
    void localWorkspaceHasNoTint();
    void filterPanel_data() { addStorageModes(); }
    void filterPanel();
    void overlappingLoads_data();
    void overlappingLoads();
    void closedWhileWaiting_data();
    void closedWhileWaiting();
    void letterUpdatesCoalesce();
    void jumpToLetter();
    void pullAndKeyRefresh();
    void modelPassesTester();
    void tenThousandRowsOpenWithoutWidgets();
    void pagedLoadListsEveryCustomer_data() { addStorageModes(); }
    void pagedLoadListsEveryCustomer();
    void laterPageFailureKeepsTheShownRows();
    void newerLoadWinsOverOneMidway();
    void markupNameShowsLiterally();
    void detailDialogLeadsToTheCustomersPages();

private:
    // The default argument is evaluated at each call, so every screen opened without a script gets
    // a fresh one and no answers carry over between screens.
    CustomerScreen *open(std::shared_ptr<DialogScript> script = std::make_shared<DialogScript>());
    // The number is the total of finished loads since the screen was opened, not how many more to
    // wait for: 1 after opening, 2 after the first write that reloads, 3 after the next.
    void waitLoaded(CustomerScreen *screen, int loads = 1);

    // Held by pointer because the storage mode is known only inside the case; cleanup() resets it
    // before the next case makes its own.
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<CustomerScreen> _fixture;
};

void TstCustomerScreen::init() { _fixture.init(); }

void TstCustomerScreen::cleanup() {
    // The workspace is handed over as a callback instead of being reset before or after this call,
    // so that the fixture decides at which point of its own teardown the storage goes away.
    _fixture.cleanup([this] { _ws.reset(); });
}

CustomerScreen *TstCustomerScreen::open(std::shared_ptr<DialogScript> script) {
    return _fixture.show(new CustomerScreen(scripted(std::move(script))));
}

void TstCustomerScreen::waitLoaded(CustomerScreen *screen, int loads) { _fixture.waitLoaded(screen, loads); }

// An empty list has two wordings: no customers stored, and customers hidden by a search. Typing
// "x" over an empty workspace must switch from the first to the second although the number of rows
// stays 0.
void TstCustomerScreen::emptyWorkspace() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    CustomerScreen *screen = open();
    // Nothing loaded yet: the spinner (a local loading whose reads were all done by the time they
    // were awaited may already have ended).
    QVERIFY(screen->isLoading() || mode == StorageMode::Local);
    // The spinner is looked at only while the load is still running, since a local load may be
    // over before this line is reached.
    if (screen->isLoading())
        QVERIFY(screen->findChild<BusySpinner *>("loadingSpinner")->isVisibleTo(screen));
    waitLoaded(screen);
    QVERIFY(!screen->findChild<BusySpinner *>("loadingSpinner")->isVisibleTo(screen));
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("暂无客户"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("点击下方 + 按钮添加客户"));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 0 位客户"));
    QVERIFY(screen->findChild<QWidget *>("emptyView")->isVisible());
    screen->findChild<QLineEdit *>("searchEdit")->setText(QStringLiteral("x"));
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("没有匹配的客户"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("请尝试其他搜索条件"));
}

// The three customers differ in where "abc" occurs: in the name of the first, in the note of the
// second and nowhere in the third. One search thus shows that both fields are read and that case
// does not matter.
void TstCustomerScreen::searchAndIdMode() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 farm = _ws->insertRecord("customers", {{"name", "ABC Farm"}, {"note", nullptr}});
    const qint64 zhang = _ws->insertRecord("customers", {{"name", "张三"}, {"note", "Abc 合作社"}});
    _ws->insertRecord("customers", {{"name", "李四"}, {"note", nullptr}});
    CustomerScreen *screen = open();
    waitLoaded(screen);
    auto *search = screen->findChild<QLineEdit *>("searchEdit");
    auto *clear = screen->findChild<QToolButton *>("clearSearchButton");
    auto *idMode = screen->findChild<QToolButton *>("recordIdButton");
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 3 位客户"));
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索客户..."));
    QCOMPARE(idMode->toolTip(), QStringLiteral("按客户ID查找"));

    // Spaces alone count as no search: all three rows stay, no filter is reported and the clear
    // button stays hidden.
    search->setText(QStringLiteral("   "));
    QCOMPARE(screen->model()->rowCount(), 3);
    QVERIFY(!screen->hasActiveFilter());
    QVERIFY(clear->isHidden());

    search->setText(QStringLiteral("abc"));
    QCOMPARE(shownNames(screen), (QStringList{"ABC Farm", "张三"}));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 2 位客户"));
    QVERIFY(!clear->isHidden());
    // Names sort by pinyin but are not searched by it, so "zhang" does not find 张三.
    search->setText(QStringLiteral("zhang"));
    QCOMPARE(screen->model()->rowCount(), 0);

    // The ID mode empties the field and reads the text as an id.
    QTest::mouseClick(idMode, Qt::LeftButton);
    QVERIFY(screen->isIdSearchMode());
    QCOMPARE(search->text(), QString());
    QCOMPARE(search->placeholderText(), QStringLiteral("输入客户ID..."));
    QCOMPARE(idMode->toolTip(), QStringLiteral("退出ID查找"));
    // A leading zero keeps the id it stands before: the id is read in base 10.
    const QString farmId = QString::number(farm);
    // Blanks around the id are dropped, and a text that is not a whole number matches nothing
    // instead of being read up to its first odd character. The last text has to leave the list
    // empty, because the empty view is checked right after the loop.
    for (const auto &[text, names] : QList<std::pair<QString, QStringList>>{{QLatin1Char(' ') + farmId + QLatin1Char(' '), {"ABC Farm"}},
                                                                           {QLatin1Char('0') + QString::number(zhang), {"张三"}},
                                                                           {farmId + QLatin1Char('a'), {}},
                                                                           {"1.5", {}}}) {
        search->setText(text);
        QCOMPARE(shownNames(screen), names);
    }
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("没有匹配的客户"));
    // The clear button empties the text, brings the three rows back and leaves the field without
    // the focus.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(screen->model()->rowCount(), 3);
    QVERIFY(!search->hasFocus());
}

// The case sets ids and creation times itself and therefore runs on its own fake, which stores
// them as given. The rows are chosen so that the name order and the descending id order differ.
void TstCustomerScreen::sortMenuAndLetters() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::OwnFake);
    // The ids 9, 10 and 100 tell numbers from text: descending by number gives 100, 10, 9, whereas
    // descending as text would give 9, 100, 10.
    _ws->insertRecord("customers", {{"id", 9}, {"name", "张三"}, {"created_at", "2024-03-01T10:00:00"}});
    _ws->insertRecord("customers", {{"id", 10}, {"name", "3号店"}, {"created_at", nullptr}});
    _ws->insertRecord("customers", {{"id", 100}, {"name", "阿宝"}, {"created_at", "2024-01-01T10:00:00"}});
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // 阿 files under A and 张 under Z by pinyin; a name that begins with a digit goes under "#",
    // which comes first in ascending order.
    QCOMPARE(shownNames(screen), (QStringList{"3号店", "阿宝", "张三"}));
    QCOMPARE(screen->indexLetters(), (QStringList{"#", "A", "Z"}));
    QCOMPARE(screen->currentLetter().value_or(QString()), QStringLiteral("#"));
    QCOMPARE(screen->model()->index(0).data(PartyListModel::LetterHeadingRole).toString(), QStringLiteral("#"));

    auto *menu = screen->findChild<QMenu *>("sortMenu");
    QStringList labels;
    for (QAction *action : menu->actions())
        labels << action->text();
    QCOMPARE(labels, (QStringList{"拼音升序", "拼音降序", "创建时间升序", "创建时间降序", "更新时间升序", "更新时间降序",
                                  "序号升序", "序号降序"}));
    QVERIFY(menu->findChild<QAction *>("name_asc")->isChecked());

    // Outside the name order the letters mean nothing, so the index, the current letter and the
    // row headings must all be empty after this switch.
    menu->findChild<QAction *>("id_desc")->trigger();
    QCOMPARE(shownNames(screen), (QStringList{"阿宝", "3号店", "张三"}));
    QVERIFY(menu->findChild<QAction *>("id_desc")->isChecked());
    QVERIFY(!menu->findChild<QAction *>("name_asc")->isChecked());
    QVERIFY(screen->indexLetters().isEmpty());
    QVERIFY(!screen->currentLetter());
    QCOMPARE(screen->model()->index(0).data(PartyListModel::LetterHeadingRole).toString(), QString());

    // The customer without a creation time comes first in ascending order, then January, then
    // March. The names read the same as in the first check, but the id order in between makes sure
    // that the list really was sorted again.
    menu->findChild<QAction *>("created_asc")->trigger();
    QCOMPARE(shownNames(screen), (QStringList{"3号店", "阿宝", "张三"}));
    // The letter index follows the direction of the sort and is reversed along with the rows, "#"
    // now standing last.
    menu->findChild<QAction *>("name_desc")->trigger();
    QCOMPARE(screen->indexLetters(), (QStringList{"Z", "A", "#"}));
    // Values that are not field and direction change nothing.
    screen->applySortSelection(QStringLiteral("name"));
    // One value has no direction and the other has too many parts. The selection made before them,
    // name descending, has to survive both.
    screen->applySortSelection(QStringLiteral("a_b_c"));
    QCOMPARE(screen->sortField(), QStringLiteral("name"));
    QVERIFY(!screen->sortAscending());
}

void TstCustomerScreen::addCustomer() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    // The answers are used up in order, one per opened dialog: a confirmed add, a dismissal, and
    // the first name once more, which the store must refuse.
    auto script = std::make_shared<DialogScript>();
    // What the dialog returns for " 张三 " and a note of spaces.
    script->dialogResults = {result(QStringLiteral("张三")), std::nullopt, result(QStringLiteral("张三"))};
    CustomerScreen *screen = open(script);
    waitLoaded(screen);
    auto *add = screen->findChild<QToolButton *>("addButton");
    QCOMPARE(add->toolTip(), QStringLiteral("添加客户"));
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("客户添加成功"));
    // A successful add reloads the list, which makes this the second finished load; the new row is
    // checked only after that.
    waitLoaded(screen, 2);
    QCOMPARE(shownNames(screen), QStringList{"张三"});
    // The script records the customer each dialog was opened with. An empty optional means that
    // the form was opened to add one, not to edit.
    QCOMPARE(script->dialogShown, QList<std::optional<Json>>{std::nullopt});
    // Request bodies and counts can be read only from the fake's log, so these checks are left out
    // on other storage; the text says what goes unchecked there.
    if (onFakeServer(*_ws, "the body as sent and the reads, from the fake's request log")) {
        const auto posts = _ws->server().requestsTo("POST", "/api/customers");
        QCOMPARE(posts.size(), 1);
        // A note that was left empty is not sent as null or "" on an add: the key is absent.
        QCOMPARE(QString::fromUtf8(posts.first().body), QStringLiteral(R"({"name":"张三"})"));
        QCOMPARE(_ws->server().requestsTo("GET", "/api/customers/all").size(), 2);
    }

    // A dismissed dialog sends nothing.
    QTest::mouseClick(add, Qt::LeftButton);
    // Waits until the second dialog has been asked for, so that the third click meets the third
    // answer. That the dismissal sent nothing shows in the POST count at the end of the case.
    QTRY_COMPARE(script->dialogShown.size(), 2);
    // A taken name: the error dialog, no reload.
    QTest::mouseClick(add, Qt::LeftButton);
    ErrorDialog *error = nullptr;
    // The assignment sits inside the retried condition, so the dialog is looked up again on each
    // try until one is found; the second pair of parentheses marks the assignment as intended.
    QTRY_VERIFY((error = shownTopLevel<ErrorDialog>()));
    QCOMPARE(label(error, "dialogTitle"), QStringLiteral("操作失败"));
    QCOMPARE(label(error, "dialogContent"), QStringLiteral("客户名称已存在"));
    QTest::mouseClick(error->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    // Still the two loads from before: a refused add leaves the list as it was, with its one
    // customer.
    QCOMPARE(_fixture.loadCount(), 2);
    QCOMPARE(screen->customers().size(), 1);
    // Three clicks on the add button make two POSTs, the accepted one and the refused one.
    if (onFakeServer(*_ws, "one POST per confirmed add, from the fake's request log"))
        QCOMPARE(_ws->server().requestsTo("POST", "/api/customers").size(), 2);
}

// Two edits show which fields are sent: one clears a stored note, the other saves a customer just
// as it was. Each is followed by a reload, whether or not anything changed.
void TstCustomerScreen::editCustomer() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 zhang = _ws->insertRecord("customers", {{"name", "张三"}, {"note", "老客户"}});
    const qint64 li = _ws->insertRecord("customers", {{"name", "李四"}, {"note", nullptr}});
    auto script = std::make_shared<DialogScript>();
    // The note of 张三 emptied; 李四 saved unchanged.
    script->dialogResults = {result(QStringLiteral("张三")), result(QStringLiteral("李四"))};
    CustomerScreen *screen = open(script);
    waitLoaded(screen);
    // Rows are looked up by name at the time of the click, because the list is in pinyin order (李四
    // before 张三) and not in the order of insertion.
    clickRowButton(screen, rowOf(screen, "张三"), QStringLiteral("edit"));
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("客户更新成功"));
    waitLoaded(screen, 2);
    QCOMPARE(script->dialogShown.size(), 1);
    // The first edit must open the form over the stored customer, with the old note in it and the
    // id as the first key.
    const Json shown = *script->dialogShown.first();
    QCOMPARE(JsonUtils::optString(shown, {"note"}).value_or(QString()), QStringLiteral("老客户"));
    QCOMPARE(QString::fromStdString(shown.begin().key()), QStringLiteral("id"));
    QCOMPARE(screen->model()->index(rowOf(screen, "张三")).data(PartyListModel::NoteRole).toString(), QString());
    // An emptied note may be stored as null or as an empty string, depending on the storage; the
    // list shows both as no note.
    QVERIFY(_ws->record("customers", zhang)["note"].is_null() || _ws->record("customers", zhang)["note"] == "");

    clickRowButton(screen, rowOf(screen, "李四"), QStringLiteral("edit"));
    // The snack bar may still carry the same text from the first edit and cannot tell that the
    // second one is done; the third finished load can.
    waitLoaded(screen, 3);
    if (onFakeServer(*_ws, "the bodies as sent, from the fake's request log")) {
        const auto puts1 = _ws->server().requestsTo("PUT", QStringLiteral("/api/customers/%1").arg(zhang));
        const auto puts2 = _ws->server().requestsTo("PUT", QStringLiteral("/api/customers/%1").arg(li));
        // The name is sent either way. The note goes along as "" because 张三 had one to clear, and
        // stays out for 李四, whose note was empty before and after.
        QCOMPARE(QString::fromUtf8(puts1.last().body), QStringLiteral(R"({"name":"张三","note":""})"));
        QCOMPARE(QString::fromUtf8(puts2.last().body), QStringLiteral(R"({"name":"李四"})"));
    }
}

// Two sales and one income record give the lines "2 条" and "1 条" in the question and their sum, 3,
// in the text after the deletion. The case first dismisses the question and then confirms it.
void TstCustomerScreen::deleteWithRelatedRecords() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 id = _ws->addParty("customers", QStringLiteral("X"));
    _ws->addRecord("sales", QStringLiteral("尿素"), id);
    _ws->addRecord("sales", QStringLiteral("尿素"), id);
    _ws->insertRecord("income", {{"incomeDate", "2024-01-01"}, {"customerId", id}, {"amount", 10.0}, {"paymentMethod", "现金"}});
    CustomerScreen *screen = open();
    waitLoaded(screen);
    QTest::mouseClick(screen->findChild<QToolButton *>("deleteModeButton"), Qt::LeftButton);
    QVERIFY(screen->isDeleteMode());
    QCOMPARE(screen->findChild<QToolButton *>("deleteModeButton")->toolTip(), QStringLiteral("取消删除模式"));

    // Dismissed first: nothing deleted.
    clickRowButton(screen, 0, QStringLiteral("delete"));
    ConfirmDialog *dialog = confirmation();
    QCOMPARE(label(dialog, "dialogContent"),
             QStringLiteral("您确定要删除客户 \"X\" 吗？\n\n⚠️ 警告：该客户有以下关联记录：\n• 销售记录: 2 条\n• 进账记录: 1 条\n\n"
                            "删除后，这些记录的客户将显示为\"未知客户\"。"));
    QCOMPARE(dialog->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认删除"));
    // The danger property marks the button as one for a destructive action, so its look is checked
    // through the property and not through colours.
    QVERIFY(dialog->findChild<QPushButton *>("confirmButton")->property("danger").toBool());
    QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    QTRY_VERIFY(!shownTopLevel<ConfirmDialog>());
    QVERIFY(!_ws->record("customers", id).is_null());

    // Dismissing the question does not leave delete mode, which is why the row's delete button can
    // be clicked again without switching the mode on.
    clickRowButton(screen, 0, QStringLiteral("delete"));
    QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(snackText(_fixture.window.get()),
                 QStringLiteral("已删除客户\"X\"，3 条关联记录的客户已设为\"未知客户\""));
    waitLoaded(screen, 2);
    QVERIFY(_ws->record("customers", id).is_null());
    // Both sales outlive their customer. They were added with the customer's id and now read 0 in
    // its place.
    QCOMPARE(_ws->records("sales"), (QStringList{"尿素/0", "尿素/0"}));
    // Delete mode stays on through the reload.
    QVERIFY(screen->isDeleteMode());
}

// Member B names the customer in a new sale while A's question is open: A's "确认删除" deletes
// nothing, the question comes again with the new count, and the second "确认删除" deletes.
void TstCustomerScreen::deleteAsksAgainWhenTheCountChanged() {
    // The count that the user agreed to is part of the deletion: the question was asked with 1
    // sale, 2 are stored by the time of the answer, and that difference alone must stop the first
    // attempt.
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 id = _ws->addParty("customers", QStringLiteral("X"));
    _ws->addRecord("sales", QStringLiteral("尿素"), id);
    CustomerScreen *screen = open();
    waitLoaded(screen);
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    clickRowButton(screen, 0, QStringLiteral("delete"));
    ConfirmDialog *first = confirmation();
    QVERIFY(label(first, "dialogContent").contains(QStringLiteral("• 销售记录: 1 条")));

    _ws->addRecord("sales", QStringLiteral("尿素"), id); // B, meanwhile
    // The first question may be gone by then, and the second made where it was: its address
    // alone does not tell them apart.
    const QPointer<ConfirmDialog> firstShown(first);
    // The pointer "first" is used here for the last time; from the click on, the dialog may be
    // destroyed at any moment, and only the guarded pointer may be asked about it.
    QTest::mouseClick(first->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_VERIFY(shownTopLevel<ConfirmDialog>() && (firstShown.isNull() || shownTopLevel<ConfirmDialog>() != firstShown.data()));
    ConfirmDialog *again = confirmation();
    QCOMPARE(label(again, "dialogContent"),
             QStringLiteral("关联记录已被其他人修改，请重新确认\n\n您确定要删除客户 \"X\" 吗？\n\n⚠️ 警告：该客户有以下关联记录：\n"
                            "• 销售记录: 2 条\n\n删除后，这些记录的客户将显示为\"未知客户\"。"));
    // Checked while the second question is open, as this is the moment that shows the first
    // confirmation deleted nothing.
    QVERIFY(!_ws->record("customers", id).is_null());

    QTest::mouseClick(again->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    // The count in this text is the one from the second question, 2, not the 1 that was read
    // first.
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("已删除客户\"X\"，2 条关联记录的客户已设为\"未知客户\""));
    QVERIFY(_ws->record("customers", id).is_null());
    QCOMPARE(_ws->records("sales"), (QStringList{"尿素/0", "尿素/0"}));
}

void TstCustomerScreen::deleteWithoutRelatedRecords() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    _ws->addParty("customers", QStringLiteral("Y"));
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // With no related records the question is a single sentence without the warning block, and the
    // success text is the plain one without a count.
    deletePlainly(screen, _fixture.window.get(), QStringLiteral("您确定要删除客户 \"Y\" 吗？"), QStringLiteral("客户删除成功"));
    waitLoaded(screen, 2);
    QCOMPARE(screen->model()->rowCount(), 0);
}

// A count that can't be read must not block the deletion, but the question has to say so and offer
// another try. The case answers with a retry and then with a confirmation.
void TstCustomerScreen::failedCountSaysSoAndRetries() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refused count");
    const qint64 id = _ws->addParty("customers", QStringLiteral("X"));
    _ws->addRecord("sales", QStringLiteral("尿素"), id);
    // With -1 the refusal stands for each request to this path, so the retry fails like the first
    // read. An answer scripted without it, as in overlappingLoads, serves one request.
    _ws->server().script("GET", QStringLiteral("/api/customers/%1/related-records").arg(id),
                         FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    auto script = std::make_shared<DialogScript>();
    // The script now answers the confirmations itself and records text and look of each one in
    // "asked", so no real dialog has to be found and clicked.
    script->useRealConfirmation = false;
    // "重试" reads the count again (it fails again), then the user deletes without it.
    script->retryAnswers = {ConfirmAnswer::retry, ConfirmAnswer::confirm};
    CustomerScreen *screen = open(script);
    waitLoaded(screen);
    // Each call covers one logged message, and the count is read twice, hence the line appears
    // twice. An expected message that is not logged fails the case.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^查询关联记录失败: ")));
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^查询关联记录失败: ")));
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    clickRowButton(screen, 0, QStringLiteral("delete"));
    // No count was read: the success text names none.
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("客户删除成功"));
    // One question per failed read: the first is answered with the retry, the second with the
    // confirmation.
    QCOMPARE(script->asked.size(), 2);
    // Both questions must look alike, with the server's own words in the text, so a second failure
    // is told as fully as the first.
    for (const auto &[text, look] : script->asked) {
        QVERIFY2(text.startsWith(QStringLiteral("您确定要删除客户 \"X\" 吗？\n\n⚠️ 无法读取关联记录: ")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("服务器错误")), qPrintable(text));
        QVERIFY(look.offersRetry && look.warningIcon && look.danger);
        QCOMPARE(look.confirmText, QStringLiteral("确认删除"));
    }
}

void TstCustomerScreen::failedLoadKeepsTheRows() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refused list");
    _ws->addParty("customers", QStringLiteral("张三"));
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // Scripted only after the first load, so that there are rows on screen which the failing
    // reload could wrongly take away.
    _ws->server().script("GET", "/api/customers/all", FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    // Awaiting the reload means that its failure has been handled when the next lines run, which
    // is why they can check without retrying.
    await(screen->fetchCustomers(true));
    QCOMPARE(snackText(_fixture.window.get()), QStringLiteral("获取客户列表失败: 服务器错误"));
    QCOMPARE(shownNames(screen), QStringList{"张三"});
    // A load that fails must end both signs of waiting, the loading state and the refresh
    // indicator, just as one that succeeds.
    QVERIFY(!screen->isLoading());
    QVERIFY(!screen->findChild<BusySpinner *>("refreshIndicator")->isVisibleTo(screen));
}

void TstCustomerScreen::refusedWrites_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // The %1 stands for the customer's id, which is not known yet: the rows are made before the
    // case has a workspace to insert into.
    QTest::newRow("add") << QByteArray("POST") << "/api/customers";
    QTest::newRow("edit") << QByteArray("PUT") << "/api/customers/%1";
    QTest::newRow("delete") << QByteArray("DELETE") << "/api/customers/%1";
}

void TstCustomerScreen::refusedWrites() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refusal");
    const qint64 id = _ws->addParty("customers", QStringLiteral("张三"));
    // The id is filled in only where the path has a place for it; QString::arg() on a text without
    // a place marker logs a warning.
    _ws->server().script(method, path.contains("%1") ? path.arg(id) : path,
                         FakeReply::json(403, FakeJson::parse(R"({"success":false,"message":"无权限"})")));
    auto script = std::make_shared<DialogScript>();
    // The script holds answers for the form and for the confirmation, so the same setup serves all
    // three rows, whichever of the two the write asks for.
    script->dialogResults = {result(QStringLiteral("王五"))};
    script->useRealConfirmation = false;
    script->confirmations = {true};
    CustomerScreen *screen = open(script);
    waitLoaded(screen);
    startWrite(screen, method);
    expectRefused(_fixture.window.get(), QStringLiteral("无权限"));
    // The single request is the one from opening the screen. A write refused for lack of rights
    // does not reload, unlike one that meets another member's change.
    QCOMPARE(_ws->server().requestsTo("GET", "/api/customers/all").size(), 1);
    QCOMPARE(shownNames(screen), QStringList{"张三"});
}

void TstCustomerScreen::anotherMembersWriteReloadsAndCloses_data() { addOtherMemberWriteRows(); }

// Member B renames or deletes a customer after member A's list has loaded it (locally a second
// program on the file, on a server a session of its own); A's note-only edit or delete then
// writes nothing, the dialog closes, the list shows what is stored and A reads why.
void TstCustomerScreen::anotherMembersWriteReloadsAndCloses() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, write);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 id = _ws->insertRecord("customers", {{"name", "张三"}, {"note", nullptr}});
    auto script = std::make_shared<DialogScript>();
    // The name equals the one A's list has loaded, so A's edit changes the note only. B's rename
    // is therefore in a field that A did not touch, and A's write must be stopped all the same.
    script->dialogResults = {result(QStringLiteral("张三"), QStringLiteral("A 的备注"))};
    script->useRealConfirmation = false;
    script->confirmations = {true};
    CustomerScreen *screen = open(script);
    waitLoaded(screen);
    // The row's text has two parts: how it starts says what B did, how it ends says whether A
    // edits or deletes.
    const bool deleted = write.startsWith(QStringLiteral("deleted"));
    // B's change is given twice, as an SQL assignment and as JSON, because B writes to the file
    // directly in local mode and through a session of its own on a server.
    if (deleted)
        _ws->deleteAsOtherMember(QStringLiteral("customers"), id);
    else
        _ws->changeAsOtherMember(QStringLiteral("customers"), id, QStringLiteral("name = '张三丰'"), Json{{"name", "张三丰"}});

    startWrite(screen, write.endsWith(QStringLiteral("edit")) ? QByteArray("PUT") : QByteArray("DELETE"));
    // The closing word belongs to the changed customer only: an edit is told "请核对后再改" and a delete
    // "请核对后再删除", while a deleted customer has one text for both.
    const QString told = deleted ? QStringLiteral("该客户已被其他成员删除，列表已重新加载")
                                 : QStringLiteral("该客户已被其他人修改，已重新加载，请核对后再") +
                                       (write.endsWith(QStringLiteral("edit")) ? QStringLiteral("改") : QStringLiteral("删除"));
    // An edit whose form opens again says why there, not in a dialog beneath it.
    if (write == QStringLiteral("changed/edit"))
        QTRY_COMPARE(script->dialogShown.size(), 2);
    else
        expectRefused(_fixture.window.get(), told);
    // Here the refused write does reload, since A's list is known to be out of date.
    waitLoaded(screen, 2);
    QVERIFY(script->keptOpen.isEmpty()); // the form over the stale customer closed
    QCOMPARE(shownNames(screen), deleted ? QStringList() : QStringList{"张三丰"});
    // The stored customer must be B's in full: B's name is there, and A's note has not slipped in
    // beside it.
    if (!deleted) {
        const Json stored = _ws->record("customers", id);
        QCOMPARE(JsonUtils::dump(stored["name"]), QStringLiteral(R"("张三丰")"));
        QVERIFY(stored["note"].is_null());
    }
    // Only an edit of a customer that still exists leads back to a form; the other rows end here.
    if (write != QStringLiteral("changed/edit"))
        return;
    // The form opened again over B's name with A's own note put back and marked as A's.
    QTRY_COMPARE(script->dialogShown.size(), 2);
    // The last recorded opening is the form shown again after the reload, the first one being A's
    // original edit.
    const Json shown = *script->dialogShown.last();
    QCOMPARE(JsonUtils::dump(shown["name"]), QStringLiteral(R"("张三丰")"));
    QCOMPARE(JsonUtils::dump(shown["note"]), QStringLiteral(R"("A 的备注")"));
    // Only the note is listed as put back. The name was not changed by A, so the form takes B's
    // and does not mark it.
    QCOMPARE(JsonUtils::dump(shown[PartyDialog::kRestoredKey]), QStringLiteral(R"(["note"])"));
    // The explanation travels with the data given to the form, in a key of its own, and is the
    // same text that the other rows show in the error dialog.
    QCOMPARE(JsonUtils::optString(shown, {PartyDialog::kRefusalKey}), std::optional<QString>(told));
    QVERIFY(!shownTopLevel<ErrorDialog>());
}

// The failed load uses CREATE, which would give green if the notifications arrived. The invalid
// colour expected there means no tint at all.
void TstCustomerScreen::tint_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QColor>("tint");
    QTest::newRow("create") << "CREATE" << false << MaterialColors::green.shade(50);
    QTest::newRow("update") << "UPDATE" << false << MaterialColors::blue.shade(50);
    QTest::newRow("failed load") << "CREATE" << true << QColor();
}

// The notification names customer 5 and so must colour only that row; customer 6 has none and
// serves as the comparison. Both rows are in the list whether or not the notifications can be
// read.
void TstCustomerScreen::tint() {
    QFETCH(QString, operation);
    QFETCH(bool, fails);
    QFETCH(QColor, tint);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "writes notifications into the fake's store");
    _ws->insertRecord("customers", {{"id", 5}, {"name", "张三"}, {"created_at", "2024-05-01T09:00:00"},
                                    {"updated_at", "2024-05-01T09:00:00"}});
    _ws->insertRecord("customers", {{"id", 6}, {"name", "李四"}});
    FakeJson n = FakeJson::parse(R"({"operatorUsername":"bob","entityType":"customer","entityId":5,"entityName":"张三",
        "operationTime":"2024-05-01 10:00:00","note":null,"isNew":true})");
    // The operation comes from the data row, and the user and workspace ids exist only once the
    // workspace is made, so these are set after the fixed part has been parsed.
    n["operationType"] = JsonUtils::toStd(operation);
    n["userId"] = _ws->userId();
    n["workspaceId"] = _ws->workspaceId();
    _ws->server().state().addNotification(n);
    // Placed before open(), because the notifications are asked for with the first load.
    if (fails)
        _ws->server().script("GET", "/api/notifications", FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // In the failing row this compares with an invalid QColor, so the check also shows that no
    // colour was set.
    QCOMPARE(screen->model()->index(rowOf(screen, "张三")).data(PartyListModel::TintRole).value<QColor>(), tint);
    QVERIFY(!screen->model()->index(rowOf(screen, "李四")).data(PartyListModel::TintRole).value<QColor>().isValid());
    // Failing to read the notifications is not told to the user: the list is complete without its
    // tint.
    QCOMPARE(snackText(_fixture.window.get()), QString());
    QVERIFY(!_ws->server().requestsTo("GET", "/api/notifications").isEmpty());
    QCOMPARE(_ws->server().requestsTo("GET", "/api/notifications").first().queryValue("limit"), QStringLiteral("10000"));
}

// A customer with the same id as in the tint case must have neither a colour nor an operation to
// highlight when the workspace is a local file.
void TstCustomerScreen::localWorkspaceHasNoTint() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->insertRecord("customers", {{"id", 5}, {"name", "张三"}});
    CustomerScreen *screen = open();
    waitLoaded(screen);
    QVERIFY(!screen->model()->index(0).data(PartyListModel::TintRole).value<QColor>().isValid());
    QCOMPARE(screen->model()->index(0).data(PartyListModel::HighlightOpRole).toString(), QString());
}

void TstCustomerScreen::filterPanel() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    _ws->addParty("customers", QStringLiteral("阿宝"));
    _ws->addParty("customers", QStringLiteral("张三"));
    // An id 100 above the current user's is the creator of none of the two rows, so filtering by
    // it empties the list.
    const QString other = QString::number(_ws->userId() + 100);
    CustomerScreen *screen = open();
    waitLoaded(screen);
    auto *filter = screen->findChild<QToolButton *>("filterButton");
    QCOMPARE(filter->toolTip(), QStringLiteral("筛选"));
    // QTRY_VERIFY leaves its function with a plain return, which does not compile in a lambda that
    // returns a pointer; it therefore stands in a small lambda of its own that returns nothing.
    const auto openPanel = [&]() -> EntityFilterPanel * {
        QTest::mouseClick(filter, Qt::LeftButton);
        EntityFilterPanel *panel = nullptr;
        [&] { QTRY_VERIFY((panel = shownTopLevel<EntityFilterPanel>())); }();
        return panel;
    };
    // Asked again and again through QTRY_VERIFY, since the panel need not be gone at the moment of
    // the click.
    const auto closed = [] { return !shownTopLevel<EntityFilterPanel>(); };

    EntityFilterPanel *panel = openPanel();
    QStringList letters;
    QString current;
    // The buttons offer only letters that have rows, here A and Z, and the one that matches the
    // top row of the list is marked as current.
    for (QPushButton *b : panel->findChildren<QPushButton *>("letterButton")) {
        letters << b->text();
        if (b->property("current").toBool())
            current = b->text();
    }
    QCOMPARE(letters, (QStringList{"A", "Z"}));
    QCOMPARE(current, QStringLiteral("A"));
    // Not an integer: the plain snack bar, the panel stays, the filter is unchanged.
    panel->creatorField()->setText(QStringLiteral("abc"));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    // The message is looked up in the panel and not in the window, because the panel stays open
    // and the message has to appear on it.
    QCOMPARE(snackText(panel), QStringLiteral("创建者ID必须是整数"));
    QVERIFY(panel->isVisible());
    QVERIFY(!screen->creatorIdFilter());
    // The blanks around the number are dropped before it is read, so this is the same as typing
    // the bare id.
    panel->creatorField()->setText(QStringLiteral(" %1 ").arg(other));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    QTRY_VERIFY(closed());
    // Retried even though the panel has closed: the screen may take over the filter a little later
    // than that.
    QTRY_COMPARE(screen->creatorIdFilter().value_or(-1), other.toLongLong());
    QCOMPARE(screen->model()->rowCount(), 0);
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("没有匹配的客户"));
    QVERIFY(screen->hasActiveFilter());

    // Dismissing changes nothing; a letter jumps and keeps the creator filter.
    panel = openPanel();
    // The panel opens with the filter in force already in its field, so applying it again would
    // not lose the filter.
    QCOMPARE(panel->creatorField()->text(), other);
    QTest::keyClick(panel->creatorField(), Qt::Key_Escape);
    QTRY_VERIFY(closed());
    QCOMPARE(screen->creatorIdFilter().value_or(-1), other.toLongLong());
    // The creator's own rows, then a letter: the panel closes, the filter stays.
    panel = openPanel();
    panel->creatorField()->setText(QString::number(_ws->userId()));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    QTRY_VERIFY(closed());
    QTRY_COMPARE(screen->model()->rowCount(), 2);
    panel = openPanel();
    // The last letter button is Z, the initial of 张三, as both rows are listed again at this point.
    QTest::mouseClick(panel->findChildren<QPushButton *>("letterButton").last(), Qt::LeftButton);
    QTRY_VERIFY(closed());
    QCOMPARE(screen->creatorIdFilter().value_or(-1), _ws->userId());

    // "清空" and "应用" with an empty field both clear it.
    for (const char *button : {"clearFilterButton", "applyFilterButton"}) {
        panel = openPanel();
        if (QByteArray(button) == "applyFilterButton") {
            screen->applySortSelection(QStringLiteral("id_asc")); // no letters in other orders
            panel->creatorField()->clear();
        }
        // Both buttons must end with no creator filter and two rows: the first clears it outright,
        // the second applies a field that was emptied beforehand.
        QTest::mouseClick(panel->findChild<QPushButton *>(button), Qt::LeftButton);
        QTRY_VERIFY(closed());
        QTRY_VERIFY(!screen->creatorIdFilter());
        QCOMPARE(screen->model()->rowCount(), 2);
        // Between the rounds the panel is opened once in id order, where it has no letter buttons.
        // Then the name order and the creator filter are set again, so that the second round has
        // something to clear.
        if (QByteArray(button) == "clearFilterButton") {
            screen->applySortSelection(QStringLiteral("id_asc"));
            panel = openPanel();
            QVERIFY(panel->findChildren<QPushButton *>("letterButton").isEmpty());
            QTest::keyClick(panel->creatorField(), Qt::Key_Escape);
            QTRY_VERIFY(closed());
            screen->applySortSelection(QStringLiteral("name_asc"));
            panel = openPanel();
            panel->creatorField()->setText(QString::number(_ws->userId()));
            QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
            QTRY_VERIFY(closed());
            QTRY_VERIFY(screen->creatorIdFilter());
        }
    }
}

void TstCustomerScreen::overlappingLoads_data() {
    QTest::addColumn<int>("firstDelay");
    QTest::addColumn<int>("secondDelay");
    // Within the client's time limit of the tests (300 ms per attempt).
    QTest::newRow("older answers last") << 200 << 0;
    QTest::newRow("newer answers last") << 0 << 200;
}

// Two reloads are under way at once, and the later one must win whichever answer arrives first.
// With delays of 200 and 0 ms the older answer comes in last and has to be dropped.
void TstCustomerScreen::overlappingLoads() {
    QFETCH(int, firstDelay);
    QFETCH(int, secondDelay);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts two answers");
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // Both answers hold a customer with the same id and differ only in the name, so the name shown
    // tells which load the list was filled from.
    const auto listOf = [](const char *name, int delay) {
        FakeJson customer = {{"id", 1}, {"userId", 1}, {"name", name}, {"note", nullptr}};
        FakeReply reply = FakeReply::ok(FakeJson{{"customers", FakeJson::array({customer})}});
        reply.delayMs = delay;
        return reply;
    };
    _ws->server().script("GET", "/api/customers/all", listOf("older", firstDelay));
    _ws->server().script("GET", "/api/customers/all", listOf("newer", secondDelay));
    // The log already holds the request from opening the screen; emptied, it lets the wait below
    // count from zero.
    _ws->server().clearRequests();
    // Each request has a connection of its own: the second is asked only once the first has
    // reached the server, so the scripted answers go in the order the loads were started.
    auto first = screen->fetchCustomers(true);
    QTRY_COMPARE(_ws->server().requestsTo("GET", "/api/customers/all").size(), qsizetype(1));
    auto second = screen->fetchCustomers(true);
    // Both loads are awaited, so the older one has also had its chance to overwrite the list
    // before the rows are checked.
    await(std::move(first));
    await(std::move(second));
    QCOMPARE(shownNames(screen), QStringList{"newer"});
    QVERIFY(!screen->findChild<BusySpinner *>("refreshIndicator")->isVisible());
}

void TstCustomerScreen::closedWhileWaiting_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("load") << QByteArray("GET") << "/api/customers/all";
    QTest::newRow("tint") << QByteArray("GET") << "/api/notifications";
    QTest::newRow("write") << QByteArray("POST") << "/api/customers";
    QTest::newRow("count") << QByteArray("GET") << "/api/customers/%1/related-records";
}

// In each row the screen is deleted after its request has reached the server and before the answer
// is back. What arrives afterwards must not touch the screen or open anything.
void TstCustomerScreen::closedWhileWaiting() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a delayed answer");
    const qint64 id = _ws->addParty("customers", QStringLiteral("张三"));
    auto script = std::make_shared<DialogScript>();
    script->dialogResults = {result(QStringLiteral("李四"))};
    // True for the add and for the count of related records, which start with a click after the
    // list has loaded. The list and the notifications are read on opening.
    const bool write = method == "POST" || path.contains("%1");
    // These two requests go out as the screen opens, so their slow answer has to be scripted
    // before that. Each is an empty but well-formed list.
    if (!write) {
        FakeReply slow = method == "GET" && path.endsWith("all")
                             ? FakeReply::ok(FakeJson{{"customers", FakeJson::array()}})
                             : FakeReply::ok(FakeJson{{"notifications", FakeJson::array()}, {"total", 0}});
        slow.delayMs = 200;
        _ws->server().script(method, path, slow);
    }
    CustomerScreen *screen = open(script);
    if (write) {
        waitLoaded(screen);
        // Both answers are failures on purpose: on a living screen the taken name opens the error
        // dialog and the failed count opens a question, so the checks at the end have something
        // that could appear.
        FakeReply slow = method == "POST" ? FakeReply::error(409, QStringLiteral("客户名称已存在"), "DUPLICATE")
                                          : FakeReply::error(500, QStringLiteral("服务器错误"));
        slow.delayMs = 200;
        _ws->server().script(method, path.contains("%1") ? path.arg(id) : path, slow);
        if (method == "POST") {
            screen->findChild<QToolButton *>("addButton")->click();
        } else {
            screen->findChild<QToolButton *>("deleteModeButton")->click();
            clickRowButton(screen, 0, QStringLiteral("delete"));
        }
    }
    // The request must have arrived before the screen goes. Deleting earlier would mean that there
    // was no answer on its way to test with.
    QTRY_VERIFY(!_ws->server().requestsTo(method, path.contains("%1") ? path.arg(id) : path).isEmpty());
    delete screen;
    // The late answer has come and been taken up.
    QVERIFY(waitForNoWorkInFlight());
    // Runs whatever the late answer has queued on this thread, so that a dialog or message caused
    // by it would be up before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!shownTopLevel<ErrorDialog>());
    QVERIFY(!shownTopLevel<ConfirmDialog>());
    QCOMPARE(snackText(_fixture.window.get()), QString());
}

// While scrolling, the letter may change many times within one pass of the event loop. The screen
// collects these and reports only the last.
void TstCustomerScreen::letterUpdatesCoalesce() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    CustomerScreen *screen = open();
    waitLoaded(screen);
    QSignalSpy changes(screen, &CustomerScreen::currentLetterChanged);
    screen->scheduleVisibleLetterUpdate(QStringLiteral("A"));
    screen->scheduleVisibleLetterUpdate(QStringLiteral("B"));
    screen->scheduleVisibleLetterUpdate(QStringLiteral("C"));
    // Nothing is reported at once: the update waits for the event loop, and until that runs a
    // newer letter replaces the older one.
    QCOMPARE(changes.count(), 0);
    QCoreApplication::processEvents();
    // Three requests make one change, to C; A and B are not reported in between.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(screen->currentLetter().value_or(QString()), QStringLiteral("C"));

    // A screen deleted before its callback is not touched.
    screen->scheduleVisibleLetterUpdate(QStringLiteral("D"));
    delete screen;
    QCoreApplication::processEvents();
}

namespace {
// Rows "A000" … named so that each of 20 letters has 10 rows, as one local transaction.
void seedCustomers(DualModeWorkspace &ws, int count, const std::function<QString(int)> &name) {
    // Both ids are read before the job is made and copied into it, so that the job needs no access
    // to the workspace object when it runs.
    const qint64 user = ws.userId(), workspace = ws.workspaceId();
    const auto seed = [user, workspace, count, name](Db &d) {
        for (int i = 0; i < count; ++i)
            d.exec(QStringLiteral("INSERT INTO customers (userId, workspaceId, name, created_at, updated_at) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {user, workspace, name(i), QStringLiteral("2024-01-01T00:00:00"), QStringLiteral("2024-01-01T00:00:00")});
    };
    // A single transaction spares a commit per row, which matters with thousands of rows, and
    // either all rows are stored or none.
    await(DatabaseHelper::instance().transaction(seed));
}
} // namespace

void TstCustomerScreen::jumpToLetter() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    // Ten rows share a letter and the number is padded to three digits, so the sorted position
    // equals i: row 120 is "M120", because 120 / 10 = 12 and 'A' + 12 is 'M'. With 200 rows the
    // letters run from A to T.
    seedCustomers(*_ws, 200, [](int i) { return QString(QChar('A' + i / 10)) + QStringLiteral("%1").arg(i, 3, 10, QChar('0')); });
    // Set before the screen opens, so that the list is laid out at a height far too small for 200
    // rows and has to scroll.
    _fixture.window->resize(400, 600);
    CustomerScreen *screen = open();
    waitLoaded(screen);
    PositionedListView *list = screen->listView();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(screen->letterFirstIndex().value("M"), 120);
    QSignalSpy changes(screen, &CustomerScreen::currentLetterChanged);
    await(screen->jumpToLetter(QStringLiteral("M")));
    QTRY_COMPARE(screen->currentLetter().value_or(QString()), QStringLiteral("M"));
    const std::optional<int> top = chooseTopVisibleRow(list->visibleRows(), screen->model()->rowCount());
    QCOMPARE(top.value_or(-1), 120);
    // The row must lie exactly at the upper edge. Half hidden, it would still count as visible but
    // the jump would have missed.
    QCOMPARE(list->visualRect(screen->model()->index(120)).top(), 0);
    // A letter outside the index does nothing.
    const int scrolled = list->verticalScrollBar()->value();
    await(screen->jumpToLetter(QStringLiteral("#")));
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    QCOMPARE(screen->currentLetter().value_or(QString()), QStringLiteral("M"));

    // Scrolling by hand follows the top row's letter.
    list->verticalScrollBar()->setValue(list->visualRect(screen->model()->index(30)).top() + scrolled);
    // Row 30 is "D030", as 30 / 10 = 3. A row's visual position is relative to the viewport, so
    // the scroll value from before is added to it to get the place in the whole content.
    QTRY_COMPARE(screen->currentLetter().value_or(QString()), QStringLiteral("D"));
}

void TstCustomerScreen::pullAndKeyRefresh() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->addParty("customers", QStringLiteral("张三"));
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // Added behind the screen's back, this customer can appear only through a reload, so the row
    // count shows whether the pull worked.
    _ws->addParty("customers", QStringLiteral("李四"));
    QWidget *viewport = screen->listView()->viewport();
    auto *search = screen->findChild<QLineEdit *>("searchEdit");
    // The field gets the focus first, so that the press on the list can be seen to take it away.
    search->setFocus();
    // A press, a move of 110 pixels downwards and a release, on a list that is already at its top:
    // the gesture that pulls for a refresh.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(200, 10));
    QTest::mouseMove(viewport, QPoint(200, 120));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 120));
    QVERIFY(!search->hasFocus());
    waitLoaded(screen, 2);
    QCOMPARE(screen->model()->rowCount(), 2);
    _ws->addParty("customers", QStringLiteral("王五"));
    screen->listView()->setFocus();
    // The platform's own refresh key is used instead of a fixed one; the list has the focus, as
    // the key is meant for it.
    QTest::keySequence(screen->listView(), QKeySequence::Refresh);
    waitLoaded(screen, 3);
    QCOMPARE(screen->model()->rowCount(), 3);
}

void TstCustomerScreen::modelPassesTester() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->addParty("customers", QStringLiteral("张三"));
    CustomerScreen *screen = open();
    // Attached before the first load has been waited for, so that it can follow the rows as they
    // come in. In this mode a breach of the model rules fails the case instead of only being
    // logged.
    QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    waitLoaded(screen);
    // "李" hides the only row and clearing the field brings it back, so the tester sees the model
    // shrink and grow as well as fill.
    screen->findChild<QLineEdit *>("searchEdit")->setText(QStringLiteral("李"));
    screen->findChild<QLineEdit *>("searchEdit")->clear();
    QCOMPARE(screen->model()->rowCount(), 1);
}

// Rows are to be painted, not built from widgets. The number of child widgets in the viewport is
// taken with 10 rows and must be the same with 10000.
void TstCustomerScreen::tenThousandRowsOpenWithoutWidgets() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    seedCustomers(*_ws, 10, [](int i) { return QStringLiteral("客户%1").arg(i); });
    CustomerScreen *screen = open();
    waitLoaded(screen);
    const qsizetype fewChildren = screen->listView()->viewport()->findChildren<QWidget *>().size();
    // The names go on from where the first ten stopped, from 客户10 to 客户9999, so no name occurs
    // twice.
    seedCustomers(*_ws, 9990, [](int i) { return QStringLiteral("客户%1").arg(i + 10); });
    await(screen->fetchCustomers(true));
    QCOMPARE(screen->model()->rowCount(), 10000);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 10000 位客户"));
    QCOMPARE(screen->listView()->viewport()->findChildren<QWidget *>().size(), fewChildren);
}

void TstCustomerScreen::pagedLoadListsEveryCustomer() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    // Makes full reads go in pages of 100 while this object lives; the 250 customers then take
    // three pages, of 100, 100 and 50.
    const FullReadPageSize pages(100);
    // Neither the ids nor the creation times follow the names. Against another server the
    // customers are made through the API, which hands out both.
    const bool asStored = _ws->isLocal() || onFakeServer(*_ws, "ids and creation times out of the names' order, as stored");
    const QString surnames = QStringLiteral("张王李赵陈");
    QStringList names;
    for (int i = 0; i < 250; ++i) {
        // The product is formed first and then reduced, so i = 1 gives 993 and i = 36 gives 1000 -
        // 252 % 250 = 998. As 7 and 250 have no common factor, the 250 numbers from 751 to 1000
        // each occur once and the names are distinct.
        names << surnames.at(i % 5) + QString::number(1000 - i * 7 % 250);
        Json customer{{"name", names.last().toStdString()}};
        if (asStored) {
            customer["id"] = i + 1;
            // The day runs from 1 to 28 and so is valid in January: i = 1 gives 12, and i = 3
            // gives 1 + 33 % 28 = 6. Two digits keep the text a proper date.
            customer["created_at"] =
                QStringLiteral("2024-01-%1T10:00:00").arg(1 + i * 11 % 28, 2, 10, QChar('0')).toStdString();
        }
        _ws->insertRecord("customers", customer);
    }
    CustomerScreen *screen = open();
    waitLoaded(screen);
    QStringList shown = shownNames(screen);
    QVERIFY(inNameOrder(shown));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 250 位客户"));
    // Five surnames give four letters, since 张 and 赵 both file under Z.
    QCOMPARE(screen->indexLetters(), (QStringList{"C", "L", "W", "Z"}));
    // The order has been checked above; both lists are now sorted the same plain way, so the
    // comparison finds a customer lost or doubled where two pages meet.
    shown.sort();
    names.sort();
    QCOMPARE(shown, names);
    // A server has no paged form of the list: one request brings all of it.
    if (onFakeServer(*_ws, "one request for the whole list, from the fake's request log"))
        QCOMPARE(_ws->server().requestsTo("GET", "/api/customers/all").size(), 1);
}

void TstCustomerScreen::laterPageFailureKeepsTheShownRows() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const FullReadPageSize pages(100);
    seedCustomers(*_ws, 250, [](int i) { return QStringLiteral("客户%1").arg(i, 3, 10, QChar('0')); });
    // Every read of the rows after page 1's fails. Pages 2 and 3 are asked for together, in
    // either order; page 2's failure ends the load, whichever came first.
    auto reads = std::make_shared<std::atomic_int>(0);
    // The counter goes up only for statements that read customer rows, and fetch_add returns the
    // value from before: the first read gets 0 and passes, each later one gets 1 or more and
    // throws. It is atomic and shared because the observer is called where the statements run.
    DatabaseHelper::instance().setStatementObserverForTests([reads](const QString &sql) {
        if (sql.startsWith(QLatin1String("SELECT * FROM customers")) && reads->fetch_add(1) >= 1)
            throw DatabaseError(QStringLiteral("磁盘读取失败"), 10);
    });
    // A failed check leaves the case at once. The guard takes the observer away even then, so that
    // the cases after this one do not inherit its read errors.
    const auto noObserver = qScopeGuard([] { DatabaseHelper::instance().setStatementObserverForTests({}); });
    // Created before the screen, so that every message from the first load on is counted.
    SnackCounter snacks(_fixture.window.get());
    CustomerScreen *screen = open();
    waitLoaded(screen);
    // The failure of page 2 is told once it has come back.
    // The operation once, not "获取客户列表失败: 获取客户列表失败", with the database's cause.
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("获取客户列表失败：磁盘读取失败 (SQLite 10)"));
    // Newest first: page 1 is the last 100 made, shown in name order.
    const QStringList names = shownNames(screen);
    QCOMPARE(names.size(), 100);
    QVERIFY(inNameOrder(names));
    QCOMPARE(names.first(), QStringLiteral("客户150"));
    QCOMPARE(names.last(), QStringLiteral("客户249"));
    // The count speaks of the rows that are shown, not of the 250 that are stored.
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 100 位客户"));
    // Pages 2 and 3 can both fail, yet the load is told as failed only once.
    QCOMPARE(snacks.shown, 1);
    // What was shown stays what the list works with.
    screen->findChild<RecordSearchField *>()->edit()->setText(QStringLiteral("客户249"));
    // The search runs over the 100 rows kept from page 1, to which 客户249 belongs.
    QCOMPARE(shownNames(screen), QStringList{"客户249"});
}

// The order of events is forced with a gate in the database: page 1 is shown, page 2 is held, a
// newer load is queued, and only then does the gate open. The older load must neither add its rows
// to the newer list nor count as finished.
void TstCustomerScreen::newerLoadWinsOverOneMidway() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const FullReadPageSize pages(100);
    seedCustomers(*_ws, 250, [](int i) { return QStringLiteral("客户%1").arg(i, 3, 10, QChar('0')); });
    // The first load's page 2 holds the database worker until the gate opens.
    struct Gate {
        // Counts the reads of customer rows so that only the second is held; the first must pass
        // for page 1 to be shown.
        std::atomic_int reads{0};
        // Tells the case that the worker has reached the gate. Without waiting for it, the checks
        // on the half-loaded list could run too early.
        std::atomic_bool held{false};
        // Starts with nothing available, so acquire() blocks until somebody releases it.
        QSemaphore open;
    };
    auto gate = std::make_shared<Gate>();
    DatabaseHelper::instance().setStatementObserverForTests([gate](const QString &sql) {
        if (sql.startsWith(QLatin1String("SELECT * FROM customers")) && gate->reads.fetch_add(1) == 1) {
            gate->held = true;
            gate->open.acquire();
        }
    });
    // If a check fails before the gate is opened, this still lets the worker go, which would
    // otherwise stay blocked after the case. When the gate was opened already, the extra release
    // has nobody waiting for it. The observer is removed only after the release.
    const auto release = qScopeGuard([gate] {
        gate->open.release();
        DatabaseHelper::instance().setStatementObserverForTests({});
    });
    CustomerScreen *screen = open();
    QTRY_VERIFY(gate->held);
    // The first page is usable while the rest is still loading: its 100 rows are listed, the label
    // shows the progress and the screen still counts as loading.
    QCOMPARE(screen->model()->rowCount(), 100);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("正在加载 100 / 250"));
    QVERIFY(screen->isLoading());
    // A customer added meanwhile and a reload after it, both queued behind the held page.
    const qint64 user = _ws->userId(), workspace = _ws->workspaceId();
    const auto add = [user, workspace](Db &d) {
        d.exec(QStringLiteral("INSERT INTO customers (userId, workspaceId, name, created_at, updated_at) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {user, workspace, QStringLiteral("新客户"), QStringLiteral("2024-01-02T00:00:00"),
                QStringLiteral("2024-01-02T00:00:00")});
    };
    // Neither job is awaited here. The worker is held at the gate, so waiting for them before it
    // opens would not come to an end.
    detached(DatabaseHelper::instance().run(add), QString());
    detached(screen->fetchCustomers(true), QString());
    gate->open.release();
    waitLoaded(screen);
    // The 250 seeded customers and the one added, which the newer load sees because it was queued
    // after the insertion.
    QCOMPARE(screen->model()->rowCount(), 251);
    // The first load's late pages change nothing.
    QTRY_COMPARE(DatabaseHelper::instance().jobsAwaitedForTests(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(screen->model()->rowCount(), 251);
    QVERIFY(shownNames(screen).contains(QStringLiteral("新客户")));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 251 位客户"));
    // Two loads were started but only one is reported as finished: the overtaken one ends without
    // a word.
    QCOMPARE(_fixture.loadCount(), 1);
}

// A name is user text and must not be taken for markup, neither in the model's data nor in the
// question before a deletion.
void TstCustomerScreen::markupNameShowsLiterally() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->addParty("customers", QStringLiteral("<b>x</b>"));
    auto script = std::make_shared<DialogScript>();
    // The real dialog is needed here, as the text format of its label is part of what is checked.
    script->useRealConfirmation = true;
    CustomerScreen *screen = open(script);
    waitLoaded(screen);
    QCOMPARE(screen->model()->index(0).data(PartyListModel::NameRole).toString(), QStringLiteral("<b>x</b>"));
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    clickRowButton(screen, 0, QStringLiteral("delete"));
    ConfirmDialog *dialog = confirmation();
    // By default a QLabel guesses the format and would show this name as a bold x; plain text has
    // to be set on it explicitly.
    QCOMPARE(dialog->findChild<QLabel *>("dialogContent")->textFormat(), Qt::PlainText);
    QVERIFY(label(dialog, "dialogContent").contains(QStringLiteral("\"<b>x</b>\"")));
    QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    QTRY_VERIFY(!shownTopLevel<ConfirmDialog>());
}

// The detail actions push further pages, so this case runs in a shell with a navigator and not in
// the fixture's window.
void TstCustomerScreen::detailDialogLeadsToTheCustomersPages() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const qint64 id = _ws->addParty("customers", QStringLiteral("张三"));
    StubShell shell;
    auto *screen = new CustomerScreen(scripted(std::make_shared<DialogScript>()));
    QSignalSpy loads(screen, &CustomerScreen::loadFinished);
    shell.navigator->push(screen);
    // The fixture's count of loads does not cover this screen, so the one customer in the list is
    // the sign that it has loaded.
    QTRY_COMPARE(screen->filteredCustomers().size(), 1);
    PositionedListView *list = screen->listView();
    const QRect card = list->visualRect(screen->model()->index(0));
    // A click on the card itself, 40 pixels from its left edge and halfway down, opens the
    // details.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 40, card.center().y()));
    EntityDetailDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shownTopLevel<EntityDetailDialog>()) != nullptr);
    QCOMPARE(label(dialog, "dialogTitle"), QStringLiteral("客户详情"));
    QStringList actions;
    for (QPushButton *button : dialog->actionRow()->buttons())
        actions << button->accessibleName();
    // The order matters beyond the looks, because the loop below goes by position: 0 is the
    // statement and 2 the sales records.
    QCOMPARE(actions, (QStringList{"对账单", "往来记录", "销售记录"}));

    // Each action pushes its page above the list; the dialog waits beneath and comes back.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(dialog->actionRow()->buttons().at(i), Qt::LeftButton);
        QWidget *top = shell.navigator->top();
        // The middle action is checked only this far, that some other page is on top; the first
        // and the last are also checked for their type and for the customer passed on to them.
        QVERIFY(top != screen);
        if (i == 0) {
            auto *statement = qobject_cast<CustomerDetailScreen *>(top);
            QVERIFY(statement);
            QCOMPARE(statement->customerId(), id);
            QCOMPARE(statement->customerName(), QStringLiteral("张三"));
        }
        if (i == 2) {
            auto *records = qobject_cast<CustomerRecordsScreen *>(top);
            QVERIFY(records);
            QCOMPARE(records->customerId(), id);
            QCOMPARE(records->customerName(), QStringLiteral("张三"));
        }
        // The dialog is hidden while the page is up, not closed, so the same object can come back
        // after the pop and be used for the next action.
        QVERIFY(!dialog->isVisible());
        QVERIFY(shell.navigator->pop());
        QVERIFY(dialog->isVisible());
    }
    // Closes the dialog before the shell it belongs with goes out of scope.
    dialog->reject();
}

// The Q_OBJECT class is defined in a .cpp file, so the code that moc makes for it has to be
// included here, after the class.
QTEST_MAIN(TstCustomerScreen)
#include "tst_customer_screen.moc"
