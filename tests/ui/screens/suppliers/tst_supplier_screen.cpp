// The supplier list read and used as its user does, against a local workspace file and a
// business server (the cases that only read and write through the API meet the suite's server,
// the others the fake): what the supplier configuration of the party list adds to the customer
// list's (tst_customer_screen covers the shared page in depth): the supplier texts, the search
// over name and note, the sort menu and letters, the real supplier dialog behind "添加供应商",
// the edit that empties a note, the deletion warning with purchases and products, refusals,
// the tint of supplier notifications only, and the three pages of the detail dialog.
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "fake_business_server.h"
#include "goods_dialog_driver.h"
#include "list_screen_fixture.h"
#include "party_list_driver.h"
#include "product_fixture.h"
#include "screens/suppliers/supplier_detail_screen.h"
#include "screens/suppliers/supplier_dialog.h"
#include "screens/suppliers/supplier_records_screen.h"
#include "screens/suppliers/supplier_screen.h"
#include "screens/suppliers/supplier_transactions_screen.h"
#include "stub_routes.h"
#include "test_support.h"
#include "views/details/entity_detail_dialog.h"
#include "views/parties/entity_filter_panel.h"
#include "views/parties/party_card_delegate.h"
#include "views/parties/positioned_list_view.h"
#include "widgets/busy_spinner.h"
#include "widgets/dialogs/error_dialog.h"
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

// Starts from the screen's own openers and lets the script answer for the dialogs, so the pages
// behind the detail dialog stay real. The member pointer tells the helper, which is shared by the
// party lists, which opener is the supplier's. The caller keeps its own reference to the script to
// read what was shown.
SupplierScreen::Openers scripted(std::shared_ptr<PartyDialogScript> script) {
    return scriptedPartyOpeners(SupplierScreen::defaultOpeners(), std::move(script), &SupplierScreen::Openers::supplierDialog);
}

// A visible widget of type T anywhere: the overlay dialogs live inside the window.
template <typename T>
T *shown() {
    // Goes through all widgets rather than the top-level ones and returns null when none matches,
    // so it can be polled inside QTRY_VERIFY until the dialog appears.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// `page` is a Page of supplier `id`, "甲".
template <typename Page>
void expectSupplierPage(QWidget *page, qint64 id) {
    // Checks the page's type first, then that it was opened for the right supplier. A failing
    // macro returns from this function only, so the caller has to ask currentTestFailed() before
    // it goes on.
    auto *shown = qobject_cast<Page *>(page);
    QVERIFY(shown);
    QCOMPARE(shown->supplierId(), id);
    QCOMPARE(shown->supplierName(), QStringLiteral("甲"));
}

} // namespace

// A case creates _ws first, fills it, opens the screen and waits for its load; the order matters
// because the screen reads whatever workspace is active when it opens. Later waits name the total
// number of loads, so a write that reloads the list is followed by waitLoaded(screen, 2). Checks
// of request bodies or request counts need the fake's log and are guarded or skipped on another
// server.
class TstSupplierScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { _fixture.init(); }
    // Defined below, since the workspace has to go at a certain point of the fixture's own
    // cleanup.
    void cleanup();

    void textsAndSearch_data() { addStorageModes(); }
    void textsAndSearch();
    void sortMenuAndLetters_data() { addStorageModes(); }
    void sortMenuAndLetters();
    void filterSheet_data() { addStorageModes(); }
    void filterSheet();
    void addThroughTheSupplierDialog_data() { addStorageModes(); }
    void addThroughTheSupplierDialog();
    void editEmptiesTheNote_data() { addStorageModes(); }
    void editEmptiesTheNote();
    void deleteWarnsOfPurchasesAndProducts_data() { addStorageModes(); }
    void deleteWarnsOfPurchasesAndProducts();
    void deleteWithoutRelatedRecords_data() { addStorageModes(); }
    void deleteWithoutRelatedRecords();
    void refusals_data();
    void refusals();
    void failedFirstLoad();
    void tintOfSupplierNotifications();
    void localWorkspaceAsksForNoTint();
    void jumpToLetterMarksItInTheSheet();
    void detailDialogLeadsToTheSuppliersPages();
    void tenThousandRowsOpenWithoutWidgets();

private:
    // Without a script of its own a case gets an empty one, which suits cases that open no
    // supplier dialog.
    SupplierScreen *open(std::shared_ptr<PartyDialogScript> script = std::make_shared<PartyDialogScript>());
    // The default constructor keeps the screen's real openers, for the case that types into the
    // supplier dialog itself.
    SupplierScreen *openWithRealDialogs() { return _fixture.show(new SupplierScreen()); }
    // The number counts loads since the screen was opened, not since the last wait.
    void waitLoaded(SupplierScreen *screen, int loads = 1) { _fixture.waitLoaded(screen, loads); }
    EntityFilterPanel *openFilterSheet(SupplierScreen *screen);

    // Created by each case, as the storage mode and kind of server differ.
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<SupplierScreen> _fixture;
};

// The workspace is handed over as a callback, so that the fixture decides when it is closed in
// relation to the window and its screen.
void TstSupplierScreen::cleanup() {
    _fixture.cleanup([this] { _ws.reset(); });
}

SupplierScreen *TstSupplierScreen::open(std::shared_ptr<PartyDialogScript> script) {
    return _fixture.show(new SupplierScreen(scripted(std::move(script))));
}

EntityFilterPanel *TstSupplierScreen::openFilterSheet(SupplierScreen *screen) {
    QTest::mouseClick(screen->findChild<QToolButton *>("filterButton"), Qt::LeftButton);
    EntityFilterPanel *panel = nullptr;
    // Each poll assigns the panel and tests it in one step. The lambda is there because the macro
    // returns without a value, which this function cannot do; after a timeout the test is already
    // marked as failed.
    [&] { QTRY_VERIFY((panel = shownTopLevel<EntityFilterPanel>())); }();
    return panel;
}

void TstSupplierScreen::textsAndSearch() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    SupplierScreen *screen = open();
    waitLoaded(screen);
    // With no supplier stored, the texts are those of an empty list, not of a search without a
    // match, which are checked further down.
    QCOMPARE(label(screen, "appBarTitle"), QStringLiteral("供应商"));
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("暂无供应商"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("点击下方 + 按钮添加供应商"));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 0 家供应商"));
    QCOMPARE(screen->findChild<QToolButton *>("addButton")->toolTip(), QStringLiteral("添加供应商"));

    // One supplier has the searched letters in its name, the other in its note and in different
    // case, so the search for "abc" must find both.
    const qint64 farm = _ws->insertRecord("suppliers", {{"name", "ABC Farm"}, {"note", nullptr}});
    _ws->insertRecord("suppliers", {{"name", "张三"}, {"note", "Abc 合作社"}});
    // A supplier without a name: only a store keeps one.
    const bool unnamed = _ws->isLocal() || onFakeServer(*_ws, "a supplier without a name, as stored");
    if (unnamed)
        storeAsLeft(*_ws, QStringLiteral("suppliers"), {{"name", ""}, {"note", nullptr}}, {}, "a supplier without a name, as stored");
    // The nameless supplier can be stored locally and on the fake, so the expected count is 3
    // there and 2 elsewhere.
    const int all = 2 + int(unnamed);
    // The records were added behind the screen's back, so the list is fetched again explicitly.
    await(screen->fetchSuppliers(true));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 %1 家供应商").arg(all));
    if (unnamed)
        QCOMPARE(screen->model()->index(rowOf(screen, "")).data(PartyListModel::AvatarTextRole).toString(), QStringLiteral("?"));

    auto *search = screen->findChild<QLineEdit *>("searchEdit");
    auto *idMode = screen->findChild<QToolButton *>("recordIdButton");
    QCOMPARE(search->placeholderText(), QStringLiteral("搜索供应商..."));
    QCOMPARE(idMode->toolTip(), QStringLiteral("按供应商ID查找"));
    search->setText(QStringLiteral("abc"));
    // Matched without regard to case, in "ABC Farm" by name and in "张三" by the note "Abc 合作社". The
    // nameless supplier drops out where there is one.
    QCOMPARE(shownNames(screen), (QStringList{"ABC Farm", "张三"}));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 2 家供应商"));

    // The ID mode empties the field and reads the text as a supplier id.
    QTest::mouseClick(idMode, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(search->placeholderText(), QStringLiteral("输入供应商ID..."));
    QCOMPARE(idMode->toolTip(), QStringLiteral("退出ID查找"));
    // The id differs from one store to the next, so the searched texts are built from the one
    // handed out.
    const QString farmId = QString::number(farm);
    for (const auto &[text, names] : QList<std::pair<QString, QStringList>>{
             {QLatin1Char(' ') + farmId + QLatin1Char(' '), {"ABC Farm"}}, {farmId + QLatin1Char('a'), {}}, {"1.5", {}}, {"abc", {}}}) {
        // Spaces around the id are ignored. An id with a letter after it, "1.5" and "abc" are no
        // whole numbers and match nothing, although "abc" found two suppliers in the name search.
        search->setText(text);
        QCOMPARE(shownNames(screen), names);
    }
    // The loop ends on a text without a match, so the empty texts now speak of the search.
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("没有匹配的供应商"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("请尝试其他搜索条件"));
    QTest::mouseClick(idMode, Qt::LeftButton);
    // Leaving the ID mode clears the field as entering it did, so the whole list is back.
    QCOMPARE(search->text(), QString());
    QCOMPARE(screen->model()->rowCount(), all);
}

void TstSupplierScreen::sortMenuAndLetters() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::OwnFake);
    // Ids, names and dates are set so that the orders can be told apart. The ids 9, 10 and 100
    // reveal a comparison as text, which would put 10 and 100 before 9.
    _ws->insertRecord("suppliers", {{"id", 9}, {"name", "张三"}, {"created_at", "2024-03-01T10:00:00"}});
    _ws->insertRecord("suppliers", {{"id", 10}, {"name", "3号店"}, {"created_at", "2024-02-01T10:00:00"}});
    _ws->insertRecord("suppliers", {{"id", 100}, {"name", "阿宝"}, {"created_at", "2024-01-01T10:00:00"}});
    SupplierScreen *screen = open();
    waitLoaded(screen);
    // By pinyin: a name that starts with a digit goes under "#" and comes first, then 阿宝 under A
    // and 张三 under Z.
    QCOMPARE(shownNames(screen), (QStringList{"3号店", "阿宝", "张三"}));
    QCOMPARE(screen->indexLetters(), (QStringList{"#", "A", "Z"}));
    // Row 1 is the first supplier under A, so it carries the heading.
    QCOMPARE(screen->model()->index(1).data(PartyListModel::LetterHeadingRole).toString(), QStringLiteral("A"));

    auto *menu = screen->findChild<QMenu *>("sortMenu");
    QStringList labels;
    for (QAction *action : menu->actions())
        labels << action->text();
    QCOMPARE(labels, (QStringList{"拼音升序", "拼音降序", "创建时间升序", "创建时间降序", "更新时间升序", "更新时间降序",
                                  "序号升序", "序号降序"}));
    QVERIFY(menu->findChild<QAction *>("name_asc")->isChecked());
    // The checked entry again: the same rows in the same order.
    menu->findChild<QAction *>("name_asc")->trigger();
    QCOMPARE(shownNames(screen), (QStringList{"3号店", "阿宝", "张三"}));
    // Triggering the checked entry must neither uncheck it nor turn the order round.
    QVERIFY(menu->findChild<QAction *>("name_asc")->isChecked());

    menu->findChild<QAction *>("created_desc")->trigger();
    // Newest first: March, February, January.
    QCOMPARE(shownNames(screen), (QStringList{"张三", "3号店", "阿宝"}));
    // Letters make sense only for the order by name. Under another order the index, the row
    // headings and the letter buttons in the filter sheet are all gone.
    QVERIFY(screen->indexLetters().isEmpty());
    QCOMPARE(screen->model()->index(0).data(PartyListModel::LetterHeadingRole).toString(), QString());
    EntityFilterPanel *panel = openFilterSheet(screen);
    QVERIFY(panel->findChildren<QPushButton *>("letterButton").isEmpty());
    QTest::keyClick(panel->creatorField(), Qt::Key_Escape);
    QTRY_VERIFY(!shownTopLevel<EntityFilterPanel>());

    menu->findChild<QAction *>("id_asc")->trigger();
    // By number 9, 10, 100. As text the order would be 3号店, 阿宝, 张三.
    QCOMPARE(shownNames(screen), (QStringList{"张三", "3号店", "阿宝"}));
    menu->findChild<QAction *>("id_desc")->trigger();
    QCOMPARE(shownNames(screen), (QStringList{"阿宝", "3号店", "张三"}));
}

// Both suppliers are created by the workspace's user, so that user's id matches both and any other
// id none.
void TstSupplierScreen::filterSheet() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    _ws->insertRecord("suppliers", {{"name", "阿宝"}, {"note", "化肥"}});
    _ws->insertRecord("suppliers", {{"name", "张三"}, {"note", "化肥"}});
    SupplierScreen *screen = open();
    waitLoaded(screen);
    auto *filter = screen->findChild<QToolButton *>("filterButton");
    // The icon without a filter is kept as an image: it must differ while a filter is set and be
    // identical again once the filter is gone.
    const QImage grey = filter->icon().pixmap(24).toImage();

    EntityFilterPanel *panel = openFilterSheet(screen);
    panel->creatorField()->setText(QStringLiteral("1.5"));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    // The message appears on the panel itself, which stays open so the entry can be corrected, and
    // no filter is set.
    QCOMPARE(snackText(panel), QStringLiteral("创建者ID必须是整数"));
    QVERIFY(panel->isVisible());
    QVERIFY(!screen->creatorIdFilter());
    // An id that differs from the creator's, so the filter is valid but leaves no rows.
    panel->creatorField()->setText(QString::number(_ws->userId() + 100));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    QTRY_VERIFY(screen->creatorIdFilter());
    QCOMPARE(screen->model()->rowCount(), 0);
    QVERIFY(filter->icon().pixmap(24).toImage() != grey); // blue while a filter is set

    // The creator's own id with a search: both apply.
    panel = openFilterSheet(screen);
    panel->creatorField()->setText(QString::number(_ws->userId()));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    // The creator filter alone leaves both suppliers; the search for "张" then narrows them to one.
    QTRY_COMPARE(screen->model()->rowCount(), 2);
    screen->findChild<QLineEdit *>("searchEdit")->setText(QStringLiteral("张"));
    QCOMPARE(shownNames(screen), QStringList{"张三"});

    // A press outside keeps the filter; "应用" with an empty field removes it.
    panel = openFilterSheet(screen);
    // Escape closes the sheet without applying anything, so the id set before is still there.
    QTest::keyClick(panel->creatorField(), Qt::Key_Escape);
    QTRY_VERIFY(!shownTopLevel<EntityFilterPanel>());
    QCOMPARE(screen->creatorIdFilter().value_or(-1), _ws->userId());
    panel = openFilterSheet(screen);
    // An empty field is not an error like "1.5": applying it means no filter.
    panel->creatorField()->clear();
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    QTRY_VERIFY(!screen->creatorIdFilter());
    QCOMPARE(filter->icon().pixmap(24).toImage(), grey);
}

void TstSupplierScreen::addThroughTheSupplierDialog() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    SupplierScreen *screen = openWithRealDialogs();
    waitLoaded(screen);
    QTest::mouseClick(screen->findChild<QToolButton *>("addButton"), Qt::LeftButton);
    SupplierDialog *dialog = nullptr;
    // The supplier dialog is an overlay inside the window, so it is looked for among all widgets,
    // not just the top-level ones.
    QTRY_VERIFY((dialog = shown<SupplierDialog>()));
    auto *save = dialog->findChild<QPushButton *>("saveButton");

    // A blank name is refused and the dialog stays.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(dialog->nameField()->errorText(), QStringLiteral("请输入供应商名称"));
    QVERIFY(dialog->isVisible());

    // The name is trimmed before it is sent, and a note of nothing but spaces counts as no note:
    // the body checked below is just {"name":"甲"}.
    dialog->nameField()->lineEdit()->setText(QStringLiteral(" 甲 "));
    dialog->noteField()->plainTextEdit()->setPlainText(QStringLiteral("   "));
    // Two presses in a row: one request.
    QTest::mouseDClick(save, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("供应商添加成功"));
    // The second load is the one that follows the successful add.
    waitLoaded(screen, 2);
    QCOMPARE(shownNames(screen), QStringList{"甲"});
    QCOMPARE(screen->suppliers().size(), 1);
    // The list shows a single supplier in any mode; on the fake the log also proves that one
    // request was sent and what it held.
    if (onFakeServer(*_ws, "the body as sent, from the fake's request log")) {
        const auto posts = _ws->server().requestsTo("POST", "/api/suppliers");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(QString::fromUtf8(posts.first().body), QStringLiteral(R"({"name":"甲"})"));
    }
}

// Both answers give a name without a note, but the two suppliers start out differently. 甲 has a
// note that must be cleared, 乙 never had one, and the request tells these apart.
void TstSupplierScreen::editEmptiesTheNote() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 jia = _ws->insertRecord("suppliers", {{"name", "甲"}, {"note", "老朋友"}});
    const qint64 yi = _ws->insertRecord("suppliers", {{"name", "乙"}, {"note", nullptr}});
    auto script = std::make_shared<PartyDialogScript>();
    // Used in turn: the first for the edit of 甲, the second for that of 乙.
    script->dialogResults = {partyDialogAnswer(QStringLiteral("甲")), partyDialogAnswer(QStringLiteral("乙"))};
    SupplierScreen *screen = open(script);
    waitLoaded(screen);
    clickRowButton(screen, rowOf(screen, "甲"), QStringLiteral("edit"));
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("供应商更新成功"));
    waitLoaded(screen, 2);
    // The dialog was given the stored supplier with its old note, so the empty note afterwards
    // comes from the edit.
    QCOMPARE(JsonUtils::optString(*script->dialogShown.first(), {"note"}).value_or(QString()), QStringLiteral("老朋友"));
    QCOMPARE(screen->model()->index(rowOf(screen, "甲")).data(PartyListModel::NoteRole).toString(), QString());

    clickRowButton(screen, rowOf(screen, "乙"), QStringLiteral("edit"));
    // Editing 乙 is the second write and therefore leads to the third load.
    waitLoaded(screen, 3);
    if (onFakeServer(*_ws, "the bodies as sent, from the fake's request log")) {
        // Clearing an existing note needs an explicit empty string. For 乙 there is nothing to
        // clear, so the field is left out of the body altogether.
        QCOMPARE(QString::fromUtf8(_ws->server().requestsTo("PUT", QStringLiteral("/api/suppliers/%1").arg(jia)).last().body),
                 QStringLiteral(R"({"name":"甲","note":""})"));
        QCOMPARE(QString::fromUtf8(_ws->server().requestsTo("PUT", QStringLiteral("/api/suppliers/%1").arg(yi)).last().body),
                 QStringLiteral(R"({"name":"乙"})"));
    }
}

void TstSupplierScreen::deleteWarnsOfPurchasesAndProducts() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    const qint64 id = _ws->addParty("suppliers", QStringLiteral("甲"));
    // Three purchases and two products refer to the supplier; the warning counts them separately,
    // the final message together.
    for (int i = 0; i < 3; ++i)
        _ws->addRecord("purchases", QStringLiteral("尿素"), id);
    for (const char *name : {"复合肥", "磷肥"})
        makeProduct(*_ws, QString::fromUtf8(name), 10, QStringLiteral("袋"), id);
    SupplierScreen *screen = open();
    waitLoaded(screen);
    // The rows offer their delete button in delete mode, so it is switched on before a row button
    // is clicked.
    QTest::mouseClick(screen->findChild<QToolButton *>("deleteModeButton"), Qt::LeftButton);

    // Dismissed: no DELETE.
    clickRowButton(screen, 0, QStringLiteral("delete"));
    ConfirmDialog *dialog = confirmation();
    QCOMPARE(label(dialog, "dialogContent"),
             QStringLiteral("您确定要删除供应商 \"甲\" 吗？\n\n⚠️ 警告：该供应商有以下关联记录：\n• 采购记录: 3 条\n"
                            "• 产品记录: 2 个\n\n删除后，这些记录的供应商将显示为\"未分配供应商\"或\"未知供应商\"。"));
    QCOMPARE(dialog->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认删除"));
    // The property marks the confirm button as the dangerous choice.
    QVERIFY(dialog->findChild<QPushButton *>("confirmButton")->property("danger").toBool());
    QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    QTRY_VERIFY(!shownTopLevel<ConfirmDialog>());
    if (onFakeServer(*_ws, "no DELETE after a cancel, from the fake's request log"))
        QVERIFY(_ws->server().requestsTo("DELETE", QStringLiteral("/api/suppliers/%1").arg(id)).isEmpty());

    clickRowButton(screen, 0, QStringLiteral("delete"));
    QTest::mouseClick(confirmation()->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    // 3 purchases + 2 products = 5 related records.
    QTRY_COMPARE(snackText(_fixture.window.get()),
                 QStringLiteral("已删除供应商\"甲\"，5 条关联记录的供应商已设为\"未分配\""));
    waitLoaded(screen, 2);
    QVERIFY(_ws->record("suppliers", id).is_null());
    // The purchases outlive the supplier: all three are still there, now with 0 in place of its
    // id.
    QCOMPARE(_ws->records("purchases"), (QStringList{"尿素/0", "尿素/0", "尿素/0"}));
}

// With nothing referring to the supplier, the question has no warning and the success message no
// count.
void TstSupplierScreen::deleteWithoutRelatedRecords() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::FromEnvironment);
    _ws->addParty("suppliers", QStringLiteral("乙"));
    SupplierScreen *screen = open();
    waitLoaded(screen);
    deletePlainly(screen, _fixture.window.get(), QStringLiteral("您确定要删除供应商 \"乙\" 吗？"), QStringLiteral("供应商删除成功"));
    // A second load follows the deletion, and the list is then empty.
    waitLoaded(screen, 2);
    QCOMPARE(screen->model()->rowCount(), 0);
}

// The duplicate name comes about by itself, because the supplier already exists. The 403 rows get
// their reply from a script, once for each kind of write.
void TstSupplierScreen::refusals_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("message");
    QTest::newRow("duplicate name") << QByteArray("POST") << "供应商名称已存在";
    QTest::newRow("403 on add") << QByteArray("POST") << "无权限操作供应商";
    QTest::newRow("403 on edit") << QByteArray("PUT") << "无权限操作供应商";
    QTest::newRow("403 on delete") << QByteArray("DELETE") << "无权限操作供应商";
}

void TstSupplierScreen::refusals() {
    QFETCH(QByteArray, method);
    QFETCH(QString, message);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refusal");
    const qint64 id = _ws->addParty("suppliers", QStringLiteral("甲"));
    // Decides both how the refusal is produced and which name the dialog answers with.
    const bool duplicate = message == QStringLiteral("供应商名称已存在");
    if (!duplicate) {
        FakeJson body = FakeJson::object();
        body["success"] = false;
        body["message"] = JsonUtils::toStd(message);
        // Adding goes to the collection's path; editing and deleting go to the path of the one
        // supplier.
        _ws->server().script(method, method == "POST" ? QStringLiteral("/api/suppliers")
                                                      : QStringLiteral("/api/suppliers/%1").arg(id),
                             FakeReply::json(403, body));
    }
    auto script = std::make_shared<PartyDialogScript>();
    // 甲 is already stored, so adding it again is the duplicate; 乙 is a new name that can be
    // refused for the 403 alone.
    script->dialogResults = {partyDialogAnswer(duplicate ? QStringLiteral("甲") : QStringLiteral("乙"))};
    // Needed for the DELETE row: the script answers yes in place of the real confirmation dialog.
    script->useRealConfirmation = false;
    script->confirmations = {true};
    SupplierScreen *screen = open(script);
    waitLoaded(screen);
    startWrite(screen, method);
    expectRefused(_fixture.window.get(), message);
    // Not reloaded, nothing changed.
    QCOMPARE(_ws->server().requestsTo("GET", "/api/suppliers/all").size(), 1);
    // The one GET is that of the opening. The row still shows 甲, so an edit to 乙 or a deletion was
    // not applied to the list ahead of the server's answer.
    QCOMPARE(shownNames(screen), QStringList{"甲"});
}

void TstSupplierScreen::failedFirstLoad() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refused list");
    // A supplier does exist, so the empty list below is due to the refused load.
    _ws->addParty("suppliers", QStringLiteral("甲"));
    _ws->server().script("GET", "/api/suppliers/all", FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    SupplierScreen *screen = open();
    waitLoaded(screen);
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("获取供应商列表失败: 服务器错误"));
    QCOMPARE(screen->model()->rowCount(), 0);
    // The spinner has to stop after a failure too. isVisibleTo() asks about its state within the
    // screen, whether or not the window is on show.
    QVERIFY(!screen->findChild<BusySpinner *>("loadingSpinner")->isVisibleTo(screen));
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("暂无供应商"));
}

void TstSupplierScreen::tintOfSupplierNotifications() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "writes notifications into the fake's store");
    // Four suppliers with fixed ids, which the notifications below refer to.
    for (const auto &[id, name] : QList<std::pair<int, const char *>>{{5, "甲"}, {6, "乙"}, {7, "丙"}, {8, "丁"}})
        _ws->insertRecord("suppliers", {{"id", id}, {"name", name}, {"created_at", "2024-05-01T09:00:00"},
                                        {"updated_at", "2024-05-01T09:00:00"}});
    // 5 created, 6 changed, 7 changed but read, 8 only a customer of that id changed.
    for (const auto &[type, id, op, unread] : QList<std::tuple<const char *, int, const char *, bool>>{
             {"supplier", 5, "CREATE", true},
             {"supplier", 6, "UPDATE", true},
             {"supplier", 7, "UPDATE", false},
             {"customer", 8, "UPDATE", true}}) {
        // The fields common to the four notifications; the ones that decide about the tint are
        // filled in from the list.
        FakeJson n = FakeJson::parse(R"({"operatorUsername":"bob","entityName":"x","operationTime":"2024-05-01 10:00:00",
            "note":null})");
        n["entityType"] = type;
        n["entityId"] = id;
        n["operationType"] = op;
        n["isNew"] = unread;
        n["userId"] = _ws->userId();
        n["workspaceId"] = _ws->workspaceId();
        _ws->server().state().addNotification(n);
    }
    SupplierScreen *screen = open();
    waitLoaded(screen);
    const auto tint = [screen](const char *name) {
        // A row without a tint gives an invalid colour, which the checks for 丙 and 丁 rely on.
        return screen->model()->index(rowOf(screen, QString::fromUtf8(name))).data(PartyListModel::TintRole).value<QColor>();
    };
    // Unread notifications give green for a created supplier and blue for a changed one.
    QCOMPARE(tint("甲"), QColor(QStringLiteral("#E8F5E9")));
    QCOMPARE(tint("乙"), QColor(QStringLiteral("#E3F2FD")));
    QVERIFY(!tint("丙").isValid());
    // The id 8 alone is not enough: the notification is about a customer, so the supplier with the
    // same id stays plain.
    QVERIFY(!tint("丁").isValid());
    const auto asked = _ws->server().requestsTo("GET", "/api/notifications");
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first().queryValue("limit"), QStringLiteral("10000"));
}

void TstSupplierScreen::localWorkspaceAsksForNoTint() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->insertRecord("suppliers", {{"id", 5}, {"name", "甲"}});
    // A server that would answer, to see that nothing is asked of it.
    FakeBusinessServer server;
    // Port 0 lets the system choose a free port; the real address is then read back from the
    // server.
    server.start(0);
    // The client points at this server, so a request made by mistake would arrive there and be
    // found in the log.
    ApiService::instance().setBaseUrl(server.baseUrl());
    SupplierScreen *screen = open();
    waitLoaded(screen);
    QVERIFY(!screen->model()->index(0).data(PartyListModel::TintRole).value<QColor>().isValid());
    QVERIFY(server.requestsTo("GET", "/api/notifications").isEmpty());
}

// The screen is opened on 200 suppliers in a small window, so the target letter lies far outside
// the visible part of the list.
void TstSupplierScreen::jumpToLetterMarksItInTheSheet() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const qint64 user = _ws->userId(), workspace = _ws->workspaceId();
    const auto seed = [user, workspace](Db &d) {
        // i / 10 picks the letter, giving ten names each from A to T, and the zero-padded number
        // keeps them in order. M is the 13th letter, so its names run from M120 to M129 and begin
        // at row 120.
        for (int i = 0; i < 200; ++i)
            d.exec(QStringLiteral("INSERT INTO suppliers (userId, workspaceId, name) VALUES (?, ?, ?)"),
                   {user, workspace, QString(QChar('A' + i / 10)) + QStringLiteral("%1").arg(i, 3, 10, QChar('0'))});
    };
    // All rows go in with a single transaction instead of 200 separate writes.
    await(DatabaseHelper::instance().transaction(seed));
    _fixture.window->resize(400, 600);
    SupplierScreen *screen = open();
    waitLoaded(screen);
    QTRY_VERIFY(screen->listView()->isVisible());
    EntityFilterPanel *panel = openFilterSheet(screen);
    QPushButton *m = nullptr;
    for (QPushButton *b : panel->findChildren<QPushButton *>("letterButton"))
        if (b->text() == QLatin1String("M"))
            m = b;
    QVERIFY(m);
    // The clock covers the click and the wait for the new letter, so a jump that stalls the
    // interface fails the case.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(m, Qt::LeftButton);
    QTRY_COMPARE(screen->currentLetter().value_or(QString()), QStringLiteral("M"));
    QVERIFY2(clock.elapsed() < kNoStallMs, qPrintable(QString::number(clock.elapsed())));
    // The jump puts the first supplier under M at the top: 12 letters of ten rows come before it.
    QCOMPARE(chooseTopVisibleRow(screen->listView()->visibleRows(), screen->model()->rowCount()).value_or(-1), 120);

    panel = openFilterSheet(screen);
    // The sheet is opened anew and must mark the letter the list now stands at, through the
    // button's "current" property.
    QString marked;
    for (QPushButton *b : panel->findChildren<QPushButton *>("letterButton"))
        if (b->property("current").toBool())
            marked = b->text();
    QCOMPARE(marked, QStringLiteral("M"));
    QTest::keyClick(panel->creatorField(), Qt::Key_Escape);
    QTRY_VERIFY(!shownTopLevel<EntityFilterPanel>());
}

void TstSupplierScreen::detailDialogLeadsToTheSuppliersPages() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const qint64 id = _ws->addParty("suppliers", QStringLiteral("甲"));
    // The pages are pushed on a navigator, so this case runs in a stub shell rather than in the
    // fixture's window.
    StubShell shell;
    auto *screen = new SupplierScreen(scripted(std::make_shared<PartyDialogScript>()));
    shell.navigator->push(screen);
    // The fixture did not show this screen, so the loaded row serves as the sign that the load is
    // over.
    QTRY_COMPARE(screen->filteredSuppliers().size(), 1);
    PositionedListView *list = screen->listView();
    const QRect card = list->visualRect(screen->model()->index(0));
    // The card is painted by a delegate and is no widget, so the click goes to the viewport at a
    // point worked out from the row's rectangle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 40, card.center().y()));
    EntityDetailDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = shownTopLevel<EntityDetailDialog>()) != nullptr);
    QCOMPARE(label(dialog, "dialogTitle"), QStringLiteral("供应商详情"));
    QStringList actions;
    // The accessible names give the order of the buttons, which the loop below relies on by index.
    for (QPushButton *button : dialog->actionRow()->buttons())
        actions << button->accessibleName();
    QCOMPARE(actions, (QStringList{"对账单", "往来记录", "采购记录"}));

    // Each action pushes its page above the list; the dialog waits beneath and comes back.
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(dialog->actionRow()->buttons().at(i), Qt::LeftButton);
        QWidget *top = shell.navigator->top();
        QVERIFY(top != screen);
        if (i == 0)
            expectSupplierPage<SupplierDetailScreen>(top, id);
        else if (i == 1)
            expectSupplierPage<SupplierTransactionsScreen>(top, id);
        else
            expectSupplierPage<SupplierRecordsScreen>(top, id);
        // A failure inside the helper ends just the helper; without this check the loop would go
        // on with the wrong page.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!dialog->isVisible());
        // Popping the page uncovers the list again, and the same dialog returns with it, ready for
        // the next action.
        QVERIFY(shell.navigator->pop());
        QVERIFY(dialog->isVisible());
    }
    // Closes the dialog while the shell and the list beneath it still exist.
    dialog->reject();
}

void TstSupplierScreen::tenThousandRowsOpenWithoutWidgets() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    _ws->addParty("suppliers", QStringLiteral("供应商"));
    SupplierScreen *screen = open();
    waitLoaded(screen);
    // The number of widgets in the list with a single row, taken as the measure for the full list.
    const qsizetype fewChildren = screen->listView()->viewport()->findChildren<QWidget *>().size();
    const qint64 user = _ws->userId(), workspace = _ws->workspaceId();
    const auto seed = [user, workspace](Db &d) {
        // Starts at 1 because one supplier already exists: 1 + 9,999 = 10,000.
        for (int i = 1; i < 10000; ++i)
            d.exec(QStringLiteral("INSERT INTO suppliers (userId, workspaceId, name) VALUES (?, ?, ?)"),
                   {user, workspace, QStringLiteral("供应商%1").arg(i)});
    };
    await(DatabaseHelper::instance().transaction(seed));
    await(screen->fetchSuppliers(true));
    QCOMPARE(screen->model()->rowCount(), 10000);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 10000 家供应商"));
    // Scrolling to the end makes the list lay out and paint rows it had not shown before, which is
    // when widgets per row would be created.
    screen->listView()->scrollToBottom();
    QCoreApplication::processEvents();
    // Exactly as many as with one row: the cards are painted, so the cost in widgets does not
    // depend on the number of suppliers.
    QCOMPARE(screen->listView()->viewport()->findChildren<QWidget *>().size(), fewChildren);
}

QTEST_MAIN(TstSupplierScreen)
#include "tst_supplier_screen.moc"
