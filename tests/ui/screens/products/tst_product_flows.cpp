// The product list's add, edit and delete flows used as their user uses them, against a local
// workspace file and a business server (the cases whose products and records are made through
// the API meet the suite's server, the others the fake): the supplier-sync prompt and its three answers,
// the success texts, a version conflict, refusals, the delete confirmation with the records it
// takes along (and with a count that failed), clearing a supplier and a description, one POST
// per save, the screen's own counts, a screen closed while a write is waiting, and the product
// dialog held open while its save is on its way (kept as typed when the save fails).
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "goods_dialog_driver.h"
#include "list_screen_fixture.h"
#include "product_fixture.h"
#include "repositories/goods_records/sale_repository.h"
#include "save_outcomes.h"
#include "screen_dialogs.h"
#include "screens/products/product_dialog.h"
#include "screens/products/product_screen.h"
#include "scripted_form_saves.h"
#include "test_support.h"
#include "views/parties/positioned_list_view.h"
#include "views/parties/product_card_delegate.h"
#include "views/parties/product_list_model.h"
#include "widgets/dialogs/choice_dialog.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/fields/text_form_field_with_counter.h"
#include "widgets/fields/validated_line_field.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <deque>
#include <memory>

namespace {

// Scripted answers of the product dialog, and what the screen asked of the other dialogs.
struct DialogScript {
    // One result for each time the product dialog is opened, in that order; successTexts queues
    // three for its three edits.
    std::deque<std::optional<Json>> productResults;
    // Looked at when a dialog is opened, not when the openers are built. When false, the real
    // ProductDialog comes up and the test fills it in itself.
    bool scriptProductDialog = true;
    // Messages sent to the list's showError, recorded instead of shown, so no error dialog has to
    // be dismissed.
    QStringList errors;
    // Text and look of each delete question, noted before its dialog opens. last() is therefore
    // the question on screen, and the size tells how often the user was asked.
    QList<std::pair<QString, ConfirmDialog::Look>> asked;
    QList<Json> keptOpen; // the results whose save failed (the dialog stayed open)
};

// Starts from the screen's default openers and replaces a few. The confirmations are recorded and
// then really shown, errors are only recorded, and the product dialog is scripted or real. The
// lambdas share ownership of the script, so it lives as long as the openers do, whatever the test
// does with its own pointer.
ProductScreen::Openers scripted(std::shared_ptr<DialogScript> script) {
    ProductScreen::Openers openers = ProductScreen::defaultOpeners();
    // Copied before the member is overwritten; calling openers.productDialog from inside its own
    // replacement would not reach the original.
    auto realDialog = openers.productDialog;
    openers.productDialog = [script, realDialog](QWidget *context, std::optional<Product> product,
                                                 QList<Supplier> suppliers, RecordSave save,
                                                 SupplierListRead readSuppliers) {
        if (!script->scriptProductDialog)
            return realDialog(context, std::move(product), std::move(suppliers), std::move(save),
                              std::move(readSuppliers));
        // The scripted result goes through the same save callback that the real dialog is given,
        // so the screen's saving code runs in both cases. A result whose save fails is put into
        // keptOpen.
        return answerThroughSave(&script->productResults, std::move(save), &script->keptOpen);
    };
    openers.list.showError = [script](QWidget *, QString message) { script->errors << message; };
    auto realConfirm = openers.list.confirmWithLook;
    // This lambda is a coroutine. Its captures live in the lambda object and not in the coroutine
    // frame, so the openers must outlive an open question; the parameters are taken by value so
    // that they last across the wait.
    openers.list.confirmWithLook = [script, realConfirm](QWidget *context, QString title, QString text,
                                                         ConfirmDialog::Look look) -> QCoro::Task<bool> {
        script->asked << std::pair{text, look};
        co_return co_await realConfirm(context, title, text, look);
    };
    auto realRetry = openers.list.confirmOrRetry;
    // Records into the same list as the plain confirmation, so questions that can be retried and
    // those that cannot are counted together in the order they were asked.
    openers.list.confirmOrRetry = [script, realRetry](QWidget *context, QString title, QString text,
                                                      ConfirmDialog::Look look) -> QCoro::Task<ConfirmAnswer> {
        script->asked << std::pair{text, look};
        co_return co_await realRetry(context, title, text, look);
    };
    return openers;
}

// The dialog's result for an edit of `id`.
Json edited(qint64 id, const QString &name, std::optional<qint64> supplierId, const QString &description = {},
            double stock = 5) {
    Json r = Json::object();
    r["name"] = JsonUtils::toStd(name);
    r["description"] = JsonUtils::toStd(description);
    r["stock"] = stock;
    r["unit"] = "袋";
    // Without a supplier the key is still there and holds null, as it does in the dialog's own
    // result.
    r["supplierId"] = supplierId ? Json(*supplierId) : Json();
    r["id"] = id;
    return r;
}

QString snack(QWidget *window) { return snackText(window); }

} // namespace

// A test usually makes the workspace and its records first, then the script, then the screen
// through open(), since the screen reads its products when it is shown. It then drives the screen
// by clicks and waits for the snack bar, a recorded error or a dialog. FAKE_SERVER_ONLY marks the
// tests that script answers or need the request log; onFakeServer() guards just the part of a test
// that does.
class TstProductFlows : public QObject {
    Q_OBJECT
private slots:
    void init() { _fixture.init(); }
    void cleanup() {
        // The workspace is destroyed inside the fixture's own cleanup, so the fixture decides when
        // it goes relative to the screen that uses it, and the next test starts without one.
        _fixture.cleanup([this] { _ws.reset(); });
    }

    void supplierSyncAnswers_data();
    void supplierSyncAnswers();
    void successTexts_data() { addStorageModes(); }
    void successTexts();
    void versionConflict_data() { addStorageModes(); }
    void versionConflict();
    void refusedEditShowsItsMessage();
    void localCountFailureShowsItsCause();
    void editWhoseAnswerWasLostReloads();
    void dialogHeldUntilTheSaveEnds_data();
    void dialogHeldUntilTheSaveEnds();
    void syncPromptOverTheHeldDialog_data();
    void syncPromptOverTheHeldDialog();
    void deleteWithRelatedRecords_data() { addStorageModes(); }
    void deleteWithRelatedRecords();
    void deleteAsksAgainAfterAnotherMembersSale_data() { addStorageModes(); }
    void deleteAsksAgainAfterAnotherMembersSale();
    void failedCountStillWarns();
    void clearingSupplierAndDescription_data() { addStorageModes(); }
    void clearingSupplierAndDescription();
    void oneSaveOnePost();
    void localCountsBindTheName();
    void duplicateNameLocally();
    void closedWhileAWriteWaits();
    void addToTenThousandReloadsTheModel();

private:
    // Returns once the first load is done, so products() can be read at once and a loads() taken
    // afterwards is a steady starting count.
    ProductScreen *open(std::shared_ptr<DialogScript> script) {
        ProductScreen *screen = _fixture.show(new ProductScreen(scripted(std::move(script))));
        _fixture.waitLoaded(screen);
        return screen;
    }
    // Finds the row by its shown name, so after a rename the new name must be passed, and the list
    // must have reloaded. A QVERIFY in here returns from this helper only: the failure is
    // recorded, but the calling test carries on.
    void clickRow(ProductScreen *screen, const QString &name, const QString &button) {
        PositionedListView *list = screen->listView();
        int row = -1;
        for (int i = 0; i < screen->model()->rowCount(); ++i)
            if (screen->model()->index(i).data(ProductListModel::NameRole).toString() == name)
                row = i;
        QVERIFY(row >= 0);
        const QModelIndex index = screen->model()->index(row);
        // The button's rectangle is asked for after scrolling, because it is given in viewport
        // coordinates and a row out of view could not be clicked.
        list->scrollTo(index);
        const QRect rect = screen->delegate()->buttonRectIn(list, index, button);
        QVERIFY(!rect.isEmpty());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }
    int loads() const { return _fixture.loadCount(); }
    // Lets queued events run and every request on its way end, with what follows its answer.
    static void settle() {
        // The first pass lets queued calls start their requests; without it the wait could find
        // nothing in flight and end too early. The last pass delivers what the answers have
        // queued.
        QCoreApplication::processEvents();
        QVERIFY(waitForNoWorkInFlight());
        QCoreApplication::processEvents();
    }

    // Declared before the fixture, so it is destroyed after it should a test object go without
    // cleanup().
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<ProductScreen> _fixture;
};

// Two modes times three answers give six rows. The answer is the object name of the button, so the
// test can look the button up with it directly.
void TstProductFlows::supplierSyncAnswers_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("answer"); // the button's name
    for (StorageMode mode : {StorageMode::Local, StorageMode::Server})
        for (const char *answer : {"syncButton", "keepButton", "cancelButton"})
            QTest::addRow("%s %s", qPrintable(storageModeName(mode)), answer) << mode << QString::fromLatin1(answer);
}

// Moves a product from supplier 甲 to 乙 while purchases still name 甲, and follows each answer to
// the prompt: sync changes product and purchases, keep changes the product alone, cancel changes
// neither.
void TstProductFlows::supplierSyncAnswers() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, answer);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    const qint64 a = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲"));
    const qint64 b = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("乙"));
    const qint64 id = makeProduct(*_ws, QStringLiteral("尿素"), 5, QStringLiteral("袋"), a);
    // These three purchases are the "3 条" in the prompt's text.
    for (int i = 0; i < 3; ++i)
        _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"), a);
    auto script = std::make_shared<DialogScript>();
    script->productResults = {edited(id, QStringLiteral("尿素"), b)};
    ProductScreen *screen = open(script);
    const int before = loads();
    // The server's purchases moved the stock, and with it the version.
    const qint64 versionRead = screen->products().first().version;
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    auto *prompt = waitForTopLevel<ChoiceDialog>();
    QCOMPARE(prompt->titleLabel()->text(), QStringLiteral("同步供应商信息"));
    QCOMPARE(prompt->textLabel()->text(),
             QStringLiteral("检测到产品\"尿素\"的供应商从\"甲\"变更为\"乙\"。\n\n该产品有 3 条采购记录关联到原供应商\"甲\"。"
                            "\n\n是否将这些采购记录的供应商也同步修改为\"乙\"？"));
    // The object name from the data row picks the button.
    QTest::mouseClick(prompt->findChild<QPushButton *>(answer), Qt::LeftButton);
    // records() gives each purchase as the product's name, a slash and the supplier's id, so a3 is
    // a purchase still with 甲 and b3 one moved to 乙.
    const QString b3 = QStringLiteral("尿素/%1").arg(b), a3 = QStringLiteral("尿素/%1").arg(a);
    if (answer == QStringLiteral("cancelButton")) {
        // The answer has reached the edit; whatever it sent has been answered, and the records
        // are read after any write it queued.
        QTRY_VERIFY(!shownTopLevel<ChoiceDialog>());
        settle();
        QCOMPARE(snack(_fixture.window.get()), QString());
        QCOMPARE(_ws->records(QStringLiteral("purchases")), (QStringList{a3, a3, a3}));
        QCOMPARE(loads(), before);
        // The request log belongs to the fake server; in the other modes the unchanged purchases
        // and load count have to be enough.
        if (onFakeServer(*_ws, "no PUT sent, from the fake's request log"))
            QVERIFY(_ws->server().requestsTo("PUT", QStringLiteral("/api/products/%1").arg(id)).isEmpty());
        return;
    }
    const bool sync = answer == QStringLiteral("syncButton");
    // This wait comes before the purchases are read: the success text appears only when the save
    // has ended, so the records below are final.
    QTRY_COMPARE(snack(_fixture.window.get()),
                 sync ? QStringLiteral("产品已更新，供应商已同步到采购记录") : QStringLiteral("产品已更新"));
    QCOMPARE(_ws->records(QStringLiteral("purchases")), sync ? (QStringList{b3, b3, b3}) : (QStringList{a3, a3, a3}));
    QTRY_COMPARE(screen->products().first().supplierId, std::optional<qint64>(b));
    if (onFakeServer(*_ws, "the PUT as sent, from the fake's request log")) {
        // Exactly one PUT carries both changes: the choice travels as syncSupplier in the
        // product's own update, together with the version the list had read.
        const QList<FakeRequest> puts = _ws->server().requestsTo("PUT", QStringLiteral("/api/products/%1").arg(id));
        QCOMPARE(puts.size(), 1);
        const Json body = JsonUtils::parse(puts.first().body);
        QCOMPARE(body["syncSupplier"].get<bool>(), sync);
        QCOMPARE(body["version"].get<qint64>(), versionRead);
    }
}

// Three edits of one product, each giving another success text. Every text differs from the one
// before, so a wait cannot be satisfied by a snack bar left from the previous edit.
void TstProductFlows::successTexts() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    const qint64 a = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲"));
    const qint64 id = makeProduct(*_ws, QStringLiteral("尿素"), 5, QStringLiteral("袋"), a);
    _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"), a);
    auto script = std::make_shared<DialogScript>();
    // Unchanged; renamed (never a prompt); renamed with the supplier cleared, synchronised.
    script->productResults = {edited(id, QStringLiteral("尿素"), a), edited(id, QStringLiteral("尿素二号"), a),
                              edited(id, QStringLiteral("尿素三号"), std::nullopt)};
    ProductScreen *screen = open(script);
    const qint64 versionRead = screen->products().first().version;
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品已更新"));
    // Nothing changed, yet the update went out under the version read.
    QTRY_COMPARE(screen->products().first().version, versionRead + 1);
    // The wait for the new version also means that the list has reloaded, so this second edit
    // starts from the current version and not from the one already used.
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品已更新，名称已同步到相关记录"));
    // The supplier stayed 甲, so there is nothing to ask, although a purchase does refer to it.
    QVERIFY(!shownTopLevel<ChoiceDialog>());
    // The next click looks for the row by its new name, which is there only after the reload.
    QTRY_COMPARE(screen->products().first().name, QStringLiteral("尿素二号"));
    // Name and supplier change together here: the prompt names both product names, calls the
    // missing supplier "未分配", and notes that the name is synchronised whatever the answer.
    clickRow(screen, QStringLiteral("尿素二号"), QStringLiteral("edit"));
    auto *prompt = waitForTopLevel<ChoiceDialog>();
    QCOMPARE(prompt->textLabel()->text(),
             QStringLiteral("检测到产品\"尿素二号\"（将修改为\"尿素三号\"）的供应商从\"甲\"变更为\"未分配\"。\n\n"
                            "该产品有 1 条采购记录关联到原供应商\"甲\"。\n\n是否将这些采购记录的供应商也同步修改为\"未分配\"？"
                            "\n\n（注：产品名称修改将自动同步到所有相关记录）"));
    QTest::mouseClick(prompt->findChild<QPushButton *>("syncButton"), Qt::LeftButton);
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品已更新，名称和供应商已同步到相关记录"));
    // The one purchase has taken the new name, and the "-" stands for no supplier.
    QCOMPARE(_ws->records(QStringLiteral("purchases")), QStringList{"尿素三号/-"});
}

// Another change reaches the product between the screen's read and its save. Both modes must give
// the same text and then reload.
void TstProductFlows::versionConflict() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a conflict");
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"));
    auto script = std::make_shared<DialogScript>();
    script->productResults = {edited(id, QStringLiteral("尿素"), std::nullopt, {}, 9)};
    ProductScreen *screen = open(script);
    // The scripted message speaks of stock ("库存不足") while the code says VERSION_CONFLICT; the text
    // expected below shows that the code decides and the message is not passed on. Locally a real
    // conflict is made: the stored version becomes 7 after the screen has read the earlier one.
    if (_ws->isServer())
        _ws->server().script("PUT", QStringLiteral("/api/products/%1").arg(id),
                             FakeReply::json(409, FakeJson::parse(R"({"success":false,"message":"库存不足","error_code":"VERSION_CONFLICT"})")));
    else
        _ws->setColumn(QStringLiteral("products"), id, QStringLiteral("version"), 7);
    const int before = loads();
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    QTRY_COMPARE(script->errors, QStringList{"产品已被其他操作修改，请刷新后重试"});
    // One reload follows, so that the user's next edit starts from the current version; locally
    // that is the 7 written above.
    QTRY_COMPARE(loads(), before + 1);
    if (_ws->isLocal())
        QTRY_COMPARE(screen->products().first().version, 7);
    QCOMPARE(snack(_fixture.window.get()), QString());
}

// An ordinary refusal, unlike a version conflict, shows the server's message word for word and
// does not reload, since the list is not out of date.
void TstProductFlows::refusedEditShowsItsMessage() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refusal");
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"));
    auto script = std::make_shared<DialogScript>();
    script->productResults = {edited(id, QStringLiteral("钾肥"), std::nullopt)};
    ProductScreen *screen = open(script);
    _ws->server().script("PUT", QStringLiteral("/api/products/%1").arg(id),
                         FakeReply::json(400, FakeJson::parse(R"({"success":false,"message":"产品名称已存在","error_code":"DUPLICATE"})")));
    const int before = loads();
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    QTRY_COMPARE(script->errors, QStringList{"产品名称已存在"});
    // Lets everything under way finish before the loads are compared; a reload that started late
    // would otherwise go unnoticed.
    settle();
    QCOMPARE(loads(), before);
}

// The local count of the purchases that keep the old supplier fails in the database: the edit
// writes nothing and says why after its failure text.
void TstProductFlows::localCountFailureShowsItsCause() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    const qint64 a = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲"));
    const qint64 b = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("乙"));
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"), a);
    auto script = std::make_shared<DialogScript>();
    // The supplier has to change for the purchases to be counted at all; the new name gives the
    // last check something to find unchanged.
    script->productResults = {edited(id, QStringLiteral("钾肥"), b)};
    ProductScreen *screen = open(script);
    // Done after the screen has loaded, so the list itself reads normally and the count is the
    // first query to miss the table.
    execNow(QStringLiteral("ALTER TABLE purchases RENAME TO purchases_elsewhere"));
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    // This failure comes up in a real ErrorDialog: scripted() replaces the list's showError only,
    // so script->errors is not where to look for it.
    auto *error = waitForTopLevel<ErrorDialog>();
    QCOMPARE(error->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("操作失败"));
    const QString shown = error->findChild<QLabel *>("dialogContent")->text();
    // Only the beginning is compared, as the database may add more to its message.
    QVERIFY2(shown.startsWith(QStringLiteral("更新产品失败: no such table: purchases")), qPrintable(shown));
    error->accept();
    // Read from the workspace and not from the screen, so it proves that the rename was never
    // written.
    QCOMPARE(_ws->record(QStringLiteral("products"), id)["name"].get<std::string>(), std::string("尿素"));
}

// The server saves the edit and closes the connection instead of answering: the PUT went out
// once, and the screen reloads before it says that it cannot tell whether the edit was saved.
void TstProductFlows::editWhoseAnswerWasLostReloads() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "drops an answer");
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"));
    auto script = std::make_shared<DialogScript>();
    script->productResults = {edited(id, QStringLiteral("钾肥"), std::nullopt)};
    ProductScreen *screen = open(script);
    const QString path = QStringLiteral("/api/products/%1").arg(id);
    // Set after the screen has opened, and for the PUT on this product's path alone, so the reload
    // that follows still gets its answer.
    _ws->server().fault("PUT", path, FakeFault::dropped());
    const int before = loads();
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    QTRY_COMPARE(script->errors, QStringList{"连接在请求发出后中断，无法确定操作是否成功，已重新加载列表"});
    // Reported after the reload, which shows what the server holds.
    QCOMPARE(loads(), before + 1);
    // The renamed product proves that the edit was applied although its answer was lost, which is
    // why the user is told the outcome is unknown and not that the edit failed.
    QCOMPARE(screen->products().first().name, QStringLiteral("钾肥"));
    // The request must not be sent again by itself: the first one did take effect.
    QCOMPARE(_ws->server().requestsTo("PUT", path).size(), 1);
    QCOMPARE(snack(_fixture.window.get()), QString());
}

// The outcome names go to scriptSaveOutcome as they are. An add is tried with all three; an edit
// with the two that do not simply succeed.
void TstProductFlows::dialogHeldUntilTheSaveEnds_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("add, slow") << false << "slow";
    QTest::newRow("add, 500") << false << "500";
    QTest::newRow("add, answer lost") << false << "dropped";
    QTest::newRow("edit, 500") << true << "500";
    QTest::newRow("edit, answer lost") << true << "dropped";
}

// The real dialog saves before it closes. On its way: "保存中...", both buttons off, Escape
// ignored, "正在保存..." over the list and the add button off. Gone through: the dialog closes
// and the list reloads. Failed (500): the failure shows and the dialog stays with everything
// typed, so "保存" sends it again. Answer lost: the dialog closes after the reload, which says so.
void TstProductFlows::dialogHeldUntilTheSaveEnds() {
    QFETCH(bool, edit);
    QFETCH(QString, outcome);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts the save's answer");
    _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲"));
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"));
    auto script = std::make_shared<DialogScript>();
    script->scriptProductDialog = false;
    ProductScreen *screen = open(script);
    const QByteArray method = edit ? "PUT" : "POST";
    const QString path = edit ? QStringLiteral("/api/products/%1").arg(id) : QStringLiteral("/api/products");
    // Set up before the dialog is opened, so the very first save meets it.
    scriptSaveOutcome(_ws->server(), method, path, outcome);
    auto *add = screen->findChild<QToolButton *>("addButton");
    auto *count = screen->findChild<QLabel *>("countLabel");
    if (edit)
        clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    else
        add->click();
    auto *dialog = waitForTopLevel<ProductDialog>();
    // Each value differs from what either dialog starts with (an edit has 尿素, 5, no description, 袋
    // and no supplier), so the checks after a failure can tell text that was kept from a form that
    // was filled in afresh.
    dialog->nameField()->setText(QStringLiteral("钾肥"));
    dialog->stockField()->setText(QStringLiteral("12.5"));
    dialog->descriptionField()->setText(QStringLiteral("进口"));
    dialog->unitBox()->setCurrentIndex(dialog->unitBox()->findText(QStringLiteral("瓶")));
    dialog->supplierBox()->setCurrentIndex(dialog->supplierBox()->findText(QStringLiteral("甲")));
    auto *save = dialog->findChild<QPushButton *>("saveButton");
    auto *cancel = dialog->findChild<QPushButton *>("cancelButton");
    // Counted just before the save, so any difference afterwards comes from the save.
    const int before = loads();
    QTest::mouseClick(save, Qt::LeftButton);
    expectSaveOnItsWay(dialog, screen);
    // The checks inside expectSaveOnItsWay return from that function only; without this test the
    // rest would run on after a failure and report misleading ones.
    if (QTest::currentTestFailed())
        return;

    // The edit renames 尿素 to 钾肥, so its text is the one that mentions the name.
    const QString savedText = edit ? QStringLiteral("产品已更新，名称已同步到相关记录") : QStringLiteral("产品添加成功");
    if (outcome == QLatin1String("slow")) {
        QTRY_COMPARE(snack(_fixture.window.get()), savedText);
        QVERIFY(!shownTopLevel<ProductDialog>());
        QTRY_VERIFY(add->isEnabled());
        // Only an add has the "slow" outcome, so the list holds the product made at the start and
        // the new one.
        QTRY_COMPARE(screen->products().size(), 2);
        QCOMPARE(count->text(), QStringLiteral("共 2 个品种"));
        QVERIFY(script->errors.isEmpty());
        return;
    }
    if (outcome == QLatin1String("dropped")) {
        QTRY_COMPARE(script->errors, QStringList{"连接在请求发出后中断，无法确定操作是否成功，已重新加载列表"});
        QVERIFY(!shownTopLevel<ProductDialog>());
        // Reported after the reload, which shows what the server holds.
        QCOMPARE(loads(), before + 1);
        // Searches the whole list, since after an add 尿素 is there as well as 钾肥.
        QVERIFY(std::any_of(screen->products().cbegin(), screen->products().cend(),
                            [](const Product &p) { return p.name == QStringLiteral("钾肥"); }));
        // The screen reloads instead of trying again; a second POST could add the product twice.
        QCOMPARE(_ws->server().requestsTo(method, path).size(), 1);
        QCOMPARE(snack(_fixture.window.get()), QString());
        QTRY_VERIFY(add->isEnabled());
        return;
    }
    QTRY_COMPARE(script->errors, QStringList{"服务器内部错误"});
    // The same dialog object, not a new one opened with the old values.
    QCOMPARE(shownTopLevel<ProductDialog>(), dialog);
    QCOMPARE(save->text(), QStringLiteral("保存"));
    QVERIFY(save->isEnabled());
    QVERIFY(cancel->isEnabled());
    QVERIFY(!screen->isSaving());
    // The count has replaced "正在保存...", and it is still 1 because the failed save added nothing.
    QCOMPARE(count->text(), QStringLiteral("共 1 个品种"));
    // A failure that is known to have saved nothing causes no reload.
    QCOMPARE(loads(), before);
    QCOMPARE(dialog->nameField()->text(), QStringLiteral("钾肥"));
    QCOMPARE(dialog->stockField()->text(), QStringLiteral("12.5"));
    QCOMPARE(dialog->descriptionField()->text(), QStringLiteral("进口"));
    QCOMPARE(dialog->unitBox()->currentText(), QStringLiteral("瓶"));
    QCOMPARE(dialog->supplierBox()->currentText(), QStringLiteral("甲"));
    // "保存" again sends the same body, which now goes through.
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(snack(_fixture.window.get()), savedText);
    QVERIFY(!shownTopLevel<ProductDialog>());
    const QList<FakeRequest> sent = _ws->server().requestsTo(method, path);
    QCOMPARE(sent.size(), 2);
    // The retry is built again from the held fields, so equal bodies prove that nothing typed was
    // lost or altered in between.
    QCOMPARE(sent.at(1).body, sent.at(0).body);
    // For an add this also means that the new product stands first in the list, ahead of 尿素.
    QTRY_COMPARE(screen->products().first().name, QStringLiteral("钾肥"));
}

void TstProductFlows::syncPromptOverTheHeldDialog_data() {
    QTest::addColumn<QString>("answer"); // the prompt's button
    QTest::newRow("sync") << QStringLiteral("syncButton");
    QTest::newRow("cancel") << QStringLiteral("cancelButton");
}

// The supplier-sync question comes while the real dialog is held by its save: an answer sends
// the edit and closes the dialog; "取消" sends nothing and ends the edit, the dialog with it.
void TstProductFlows::syncPromptOverTheHeldDialog() {
    QFETCH(QString, answer);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "request log");
    const qint64 a = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲"));
    _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("乙"));
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"), a);
    // Without a purchase from 甲 there would be nothing to synchronise and no prompt.
    _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"), a);
    auto script = std::make_shared<DialogScript>();
    script->scriptProductDialog = false;
    ProductScreen *screen = open(script);
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    auto *dialog = waitForTopLevel<ProductDialog>();
    dialog->supplierBox()->setCurrentIndex(dialog->supplierBox()->findText(QStringLiteral("乙")));
    QTest::mouseClick(dialog->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
    auto *prompt = waitForTopLevel<ChoiceDialog>();
    // Beneath the question (which takes the keys, Escape included) the dialog is held.
    QVERIFY(dialog->isVisible());
    // The question is part of the save: the dialog counts as saving from the press of "保存" until
    // the answer has been dealt with, not just while a request is on its way.
    QVERIFY(dialog->isSaving());
    QCOMPARE(screen->findChild<QLabel *>("countLabel")->text(), QStringLiteral("正在保存..."));
    QTest::mouseClick(prompt->findChild<QPushButton *>(answer), Qt::LeftButton);
    // Either answer must take the dialog down, so this check comes before the branches.
    QTRY_VERIFY(!shownTopLevel<ProductDialog>());
    QVERIFY(!shownTopLevel<ChoiceDialog>());
    const QString path = QStringLiteral("/api/products/%1").arg(id);
    if (answer == QLatin1String("cancelButton")) {
        // That nothing was sent can be said only when nothing is left to run, so the queue is
        // drained before the log is read.
        settle();
        QVERIFY(_ws->server().requestsTo("PUT", path).isEmpty());
        QCOMPARE(snack(_fixture.window.get()), QString());
    } else {
        QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品已更新，供应商已同步到采购记录"));
        QCOMPARE(_ws->server().requestsTo("PUT", path).size(), 1);
    }
    // The saving state may end a moment after the dialog has gone, so it is waited for, and the
    // add button is checked after it.
    QTRY_VERIFY(!screen->isSaving());
    QVERIFY(screen->findChild<QToolButton *>("addButton")->isEnabled());
}

// Two products cover both questions: 尿素 has two purchases and a sale and gets the warning with
// counts, 钾肥 has no records and gets the short question.
void TstProductFlows::deleteWithRelatedRecords() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    makeProduct(*_ws, QStringLiteral("尿素"), 5, QStringLiteral("斤"));
    // Its description is an empty string where 尿素 was given none; the questions below show "无描述"
    // for both.
    makeProduct(*_ws, QStringLiteral("钾肥"), 2.5, QStringLiteral("袋"), std::nullopt, QStringLiteral(""));
    _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"));
    _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"));
    _ws->addRecord(QStringLiteral("sales"), QStringLiteral("尿素"));
    auto script = std::make_shared<DialogScript>();
    ProductScreen *screen = open(script);
    // The rows offer "delete" in delete mode, so the mode is switched on before a row's delete
    // button is clicked.
    screen->findChild<QToolButton *>("deleteModeButton")->click();

    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("delete"));
    auto *confirm = waitForTopLevel<ConfirmDialog>();
    // On the server the purchases and the sale moved the stock from 5 to 6.
    const QString stock = _ws->isServer() ? QStringLiteral("6") : QStringLiteral("5");
    // Each record here moves one unit: 5 + 2 purchases - 1 sale = 6 on the server, while the local
    // records are added without touching the stock. The return lines are absent because there are
    // no returns.
    QCOMPARE(script->asked.last().first,
             QStringLiteral("您确定要删除以下产品吗？\n\n产品名称: 尿素\n描述: 无描述\n库存: ") + stock +
                 QStringLiteral(" 斤\n\n⚠️ 警告：删除此产品将同时删除以下关联记录："
                                "\n• 采购记录: 2 条\n• 销售记录: 1 条\n\n此操作不可恢复，请谨慎操作！"));
    QCOMPARE(confirm->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认删除"));
    QVERIFY(script->asked.last().second.danger && script->asked.last().second.warningIcon);
    QTest::mouseClick(confirm->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    // 2 purchases + 1 sale = 3; the product itself is not counted.
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("已删除产品\"尿素\"及其 3 条关联记录"));
    QTRY_COMPARE(screen->products().size(), 1);
    QVERIFY(_ws->records(QStringLiteral("purchases")).isEmpty());

    // No records: the plain question; "取消" deletes nothing, "确认" reports plainly.
    clickRow(screen, QStringLiteral("钾肥"), QStringLiteral("delete"));
    confirm = waitForTopLevel<ConfirmDialog>();
    QCOMPARE(script->asked.last().first,
             QStringLiteral("您确定要删除以下产品吗？\n\n产品名称: 钾肥\n描述: 无描述\n库存: 2.5 袋"));
    QCOMPARE(confirm->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认"));
    QTest::mouseClick(confirm->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    // The old dialog has to be gone before the row is clicked again, or the next wait could pick
    // up the cancelled one.
    QTRY_VERIFY(!shownTopLevel<ConfirmDialog>());
    QCOMPARE(screen->products().size(), 1);
    clickRow(screen, QStringLiteral("钾肥"), QStringLiteral("delete"));
    confirm = waitForTopLevel<ConfirmDialog>();
    QTest::mouseClick(confirm->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品删除成功"));
    QTRY_VERIFY(screen->products().isEmpty());
}

// Member B sells 5 of the product while A's delete question is open: A's "确认删除" deletes
// nothing (B's sale stays), the question comes again with the new count and the stock as it
// is now, and the second "确认删除" deletes the product with all three records.
void TstProductFlows::deleteAsksAgainAfterAnotherMembersSale() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    makeProduct(*_ws, QStringLiteral("尿素"), 100, QStringLiteral("袋"));
    _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("尿素"));
    auto script = std::make_shared<DialogScript>();
    ProductScreen *screen = open(script);
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("delete"));
    // Held in a QPointer because the dialog stays open across the sale, during which the event
    // loop runs.
    const QPointer<ConfirmDialog> first = waitForTopLevel<ConfirmDialog>();
    QVERIFY(script->asked.last().first.contains(QStringLiteral("• 采购记录: 1 条\n\n")));

    SaleCreate sale;
    sale.productName = QStringLiteral("尿素");
    sale.quantity = 5;
    // Awaited to its end before the click, so the sale is certain to be stored when the deletion
    // is tried. It goes through a repository of its own, and the screen is not told of it.
    await(SaleRepository().createSale(sale)); // B, meanwhile
    QTest::mouseClick(first->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(script->asked.size(), 2);
    // On the server 100 + 1 purchased - 5 sold = 96. Locally the purchase was added without moving
    // the stock, but the sale goes through the repository and does: 100 - 5 = 95.
    const QString stock = _ws->isServer() ? QStringLiteral("96") : QStringLiteral("95");
    QCOMPARE(script->asked.last().first,
             QStringLiteral("关联记录已被其他人修改，请重新确认\n\n您确定要删除以下产品吗？\n\n产品名称: 尿素\n描述: 无描述\n库存: ") +
                 stock +
                 QStringLiteral(" 袋\n\n⚠️ 警告：删除此产品将同时删除以下关联记录：\n• 采购记录: 1 条\n• 销售记录: 1 条\n\n"
                                "此操作不可恢复，请谨慎操作！"));
    // The sale is still there, so the first confirmation deleted nothing.
    QCOMPARE(_ws->records(QStringLiteral("sales")).size(), 1);
    auto *again = waitForTopLevel<ConfirmDialog>();
    QTest::mouseClick(again->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    // 1 purchase + 1 sale: the count is the one from the second question.
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("已删除产品\"尿素\"及其 2 条关联记录"));
    QTRY_VERIFY(screen->products().isEmpty());
    QVERIFY(_ws->records(QStringLiteral("sales")).isEmpty());
}

// When the related records cannot be counted, the question must not look like that of a product
// without any: it warns in general words, adds the reason and offers to try again.
void TstProductFlows::failedCountStillWarns() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a failed count");
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("斤"));
    // The scripted refusal meets the first count only; the retry below gets the fake's ordinary
    // answer.
    _ws->server().script("GET", QStringLiteral("/api/products/%1/related-records").arg(id),
                         FakeReply::json(403, FakeJson::parse(R"({"success":false,"message":"无权限"})")));
    auto script = std::make_shared<DialogScript>();
    ProductScreen *screen = open(script);
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("delete"));
    auto *confirm = waitForTopLevel<ConfirmDialog>();
    QCOMPARE(script->asked.last().first,
             QStringLiteral("您确定要删除以下产品吗？\n\n产品名称: 尿素\n描述: 无描述\n库存: 5 斤\n\n⚠️ 警告：关联记录数量查询失败，"
                            "删除此产品将同时删除它的全部采购、销售和退货记录。\n\n此操作不可恢复，请谨慎操作！"
                            "\n\n⚠️ 无法读取关联记录: 无权限"));
    // The stronger label is used as if records had been found, because they may exist.
    QCOMPARE(confirm->findChild<QPushButton *>("confirmButton")->text(), QStringLiteral("确认删除"));
    QVERIFY(script->asked.last().second.warningIcon);
    // "重试" reads the count again; this time it reads, and the question is the plain one.
    const QPointer<ConfirmDialog> first = confirm;
    QTest::mouseClick(confirm->findChild<QPushButton *>("retryButton"), Qt::LeftButton);
    QTRY_COMPARE(script->asked.size(), 2);
    // The first dialog may be hidden or already deleted, and either will do. It must be out of the
    // way before the next wait, which could otherwise return it again.
    QTRY_VERIFY(!first || !first->isVisible());
    QCOMPARE(script->asked.last().first,
             QStringLiteral("您确定要删除以下产品吗？\n\n产品名称: 尿素\n描述: 无描述\n库存: 5 斤"));
    // After a count that succeeded there is nothing to retry, so the look does not ask for the
    // button and the dialog does not have it.
    QVERIFY(!script->asked.last().second.offersRetry);
    confirm = waitForTopLevel<ConfirmDialog>();
    QVERIFY(!confirm->findChild<QPushButton *>("retryButton"));
    QTest::mouseClick(confirm->findChild<QPushButton *>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品删除成功"));
}

// Emptying a field must reach the stored product: a cleared supplier or description may not be
// taken for one that was left alone.
void TstProductFlows::clearingSupplierAndDescription() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    const qint64 a = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲"));
    const qint64 id = makeProduct(*_ws, QStringLiteral("尿素"), 5, QStringLiteral("袋"), a, QStringLiteral("高氮"));
    auto script = std::make_shared<DialogScript>();
    script->scriptProductDialog = false;
    ProductScreen *screen = open(script);
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    auto *dialog = waitForTopLevel<ProductDialog>();
    // Entry 0 is the one without a supplier. setCurrentIndex does not emit activated, so the
    // signal a user's choice would send is emitted by hand.
    dialog->supplierBox()->setCurrentIndex(0);
    emit dialog->supplierBox()->activated(0);
    dialog->descriptionField()->setText(QString());
    QTest::mouseClick(dialog->findChild<QPushButton *>("saveButton"), Qt::LeftButton);
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品已更新"));
    // An absent supplier and an id of 0 both count as none.
    QTRY_VERIFY(!screen->products().first().supplierId.value_or(0));
    QVERIFY(screen->products().first().description.value_or(QString()).isEmpty());
    if (onFakeServer(*_ws, "the PUT as sent, from the fake's request log")) {
        const Json body =
            JsonUtils::parse(_ws->server().requestsTo("PUT", QStringLiteral("/api/products/%1").arg(id)).first().body);
        // The two fields are cleared in different ways in the request: the description is sent as
        // an empty string, while the supplier's key is left out, although the dialog's own result
        // carries it as null.
        QCOMPARE(body["description"].get<std::string>(), std::string());
        QVERIFY(!body.contains("supplierId"));
    }
}

void TstProductFlows::oneSaveOnePost() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "request log");
    auto script = std::make_shared<DialogScript>();
    script->scriptProductDialog = false;
    ProductScreen *screen = open(script);
    auto *add = screen->findChild<QToolButton *>("addButton");
    add->click();
    auto *dialog = waitForTopLevel<ProductDialog>();
    // The add button is off while its dialog is open.
    QVERIFY(!add->isEnabled());
    // A click on a disabled button does nothing, so no second dialog may come of this.
    add->click();
    dialog->nameField()->setText(QStringLiteral("尿素"));
    dialog->stockField()->setText(QStringLiteral("5"));
    auto *save = dialog->findChild<QPushButton *>("saveButton");
    QTest::mouseClick(save, Qt::LeftButton);
    // The second press comes while the first save is still running and must not start another; the
    // single POST counted below shows it.
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品添加成功"));
    QCOMPARE(_ws->server().requestsTo("POST", QStringLiteral("/api/products")).size(), 1);
    QTRY_COMPARE(screen->products().size(), 1);
    QVERIFY(add->isEnabled());

    // Closing the dialog without saving sends nothing.
    add->click();
    dialog = waitForTopLevel<ProductDialog>();
    dialog->nameField()->setText(QStringLiteral("钾肥"));
    QTest::mouseClick(dialog->findChild<QPushButton *>("cancelButton"), Qt::LeftButton);
    // The button comes back when the add flow has ended, so the POST count below is read after
    // anything the cancel could have sent; it is still the 1 from the first save.
    QTRY_VERIFY(add->isEnabled());
    QCOMPARE(_ws->server().requestsTo("POST", QStringLiteral("/api/products")).size(), 1);
}

void TstProductFlows::localCountsBindTheName() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    // Holds both kinds of quote: a name pasted into the SQL text would end the string early, so
    // the counts below come out right only when the name is bound as a value.
    const QString name = QStringLiteral("O'Neil\"化肥");
    putProduct(*_ws, 1, name, 5, QStringLiteral("袋"));
    _ws->addRecord(QStringLiteral("purchases"), name);
    _ws->addRecord(QStringLiteral("purchases"), name);
    _ws->addRecord(QStringLiteral("returns"), name);
    // Names that differ in case only are other products' records.
    _ws->addRecord(QStringLiteral("purchases"), QStringLiteral("o'neil\"化肥"));
    _ws->addRecord(QStringLiteral("sales"), QStringLiteral("O'NEIL\"化肥"));
    auto script = std::make_shared<DialogScript>();
    ProductScreen *screen = open(script);
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    clickRow(screen, name, QStringLiteral("delete"));
    auto *confirm = waitForTopLevel<ConfirmDialog>();
    // Two purchases and one return match the name exactly. Were case ignored, it would be three
    // purchases and a line for the sale; a kind with no records gets no line.
    QVERIFY(script->asked.last().first.endsWith(
        QStringLiteral("以下关联记录：\n• 采购记录: 2 条\n• 退货记录: 1 条\n\n此操作不可恢复，请谨慎操作！")));
    confirm->reject();
}

// The local workspace refuses a second product of the same name with the text that
// refusedEditShowsItsMessage expects from the server.
void TstProductFlows::duplicateNameLocally() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"));
    auto script = std::make_shared<DialogScript>();
    Json result = edited(0, QStringLiteral("尿素"), std::nullopt);
    // A result without an id is what the dialog gives for an add; the 0 passed above was only a
    // filler.
    result.erase("id");
    script->productResults = {result};
    ProductScreen *screen = open(script);
    screen->findChild<QToolButton *>("addButton")->click();
    QTRY_COMPARE(script->errors, QStringList{"产品名称已存在"});
    // The refused add leaves the one product that was there.
    QCOMPARE(screen->products().size(), 1);
}

// A screen may be destroyed while its edit is still unanswered. The late refusal must then find
// nobody to report to, and neither crash nor show an error.
void TstProductFlows::closedWhileAWriteWaits() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a delayed answer");
    const qint64 id = putProduct(*_ws, 1, QStringLiteral("尿素"), 5, QStringLiteral("袋"));
    auto script = std::make_shared<DialogScript>();
    script->productResults = {edited(id, QStringLiteral("钾肥"), std::nullopt)};
    ProductScreen *screen = open(script);
    FakeReply slow = FakeReply::json(400, FakeJson::parse(R"({"success":false,"message":"产品名称已存在"})"));
    // Long enough for the screen to be deleted after the request has arrived and before the answer
    // leaves.
    slow.delayMs = 200;
    _ws->server().script("PUT", QStringLiteral("/api/products/%1").arg(id), slow);
    clickRow(screen, QStringLiteral("尿素"), QStringLiteral("edit"));
    // Waits until the server has the request; deleting the screen earlier could mean that it was
    // never sent.
    QTRY_VERIFY(!_ws->server().requestsTo("PUT", QStringLiteral("/api/products/%1").arg(id)).isEmpty());
    delete _fixture.screen;
    QVERIFY(waitForNoWorkInFlight());
    settle();
    // The test shares ownership of the script, so it can still be read after the screen and its
    // openers are gone.
    QVERIFY(script->errors.isEmpty());
    QCOMPARE(snack(_fixture.window.get()), QString());
}

// Adds one product to a list of 10000 and checks that the view holds the longer list without
// creating widgets for its rows.
void TstProductFlows::addToTenThousandReloadsTheModel() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    seedProducts(*_ws, 10000);
    auto script = std::make_shared<DialogScript>();
    Json result = edited(0, QStringLiteral("新产品"), std::nullopt);
    result.erase("id");
    script->productResults = {result};
    ProductScreen *screen = open(script);
    QCOMPARE(screen->model()->rowCount(), 10000);
    // Taken before the add, as the number to compare with at the end.
    const qsizetype fewChildren = screen->listView()->viewport()->findChildren<QWidget *>().size();
    screen->findChild<QToolButton *>("addButton")->click();
    QTRY_COMPARE(snack(_fixture.window.get()), QStringLiteral("产品添加成功"));
    // 10000 + 1: the model takes in the whole reloaded list, not just a first part of it.
    QTRY_COMPARE(screen->model()->rowCount(), 10001);
    // The rows are painted by the delegate. If a row were given a widget of its own, this number
    // would rise with the list.
    QCOMPARE(screen->listView()->viewport()->findChildren<QWidget *>().size(), fewChildren);
}

QTEST_MAIN(TstProductFlows)
#include "tst_product_flows.moc"
