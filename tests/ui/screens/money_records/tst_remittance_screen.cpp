// The remittance screen: the income screen's twin with suppliers, no discount and the sign
// colours reversed, read in both storage modes: the separate loads, the cards, the search and
// sheet, the bodies of add and edit with the record reload; and the five routes of the
// transaction screens.
#include "record_list_driver.h"
#include "screens/goods_records/goods_list_screen.h"
#include "screens/money_records/money_list_screen.h"
#include "test_support.h"
#include "views/records/shown_page_size.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace {

// A missing supplier, employee or note is stored as JSON null, not left out, while a supplier of 0
// goes in as the number 0. The first test relies on that difference: 0 is its second record's "no
// supplier".
Json remittanceFields(double amount, std::optional<qint64> supplier, std::optional<qint64> employee = {},
                      std::optional<QString> note = {}) {
    Json f = Json::object();
    f["remittanceDate"] = "2024-03-05";
    f["supplierId"] = supplier ? Json(*supplier) : Json();
    f["amount"] = amount;
    f["employeeId"] = employee ? Json(*employee) : Json();
    f["paymentMethod"] = "银行卡";
    f["note"] = note ? Json(JsonUtils::toStd(*note)) : Json();
    return f;
}

// What the scripted dialog hands back for an add or edit. Its date (the 6th) and payment method
// (现金) differ on purpose from those of remittanceFields, so an update body shows which fields were
// seen as changed. The employee is null throughout, and a note not given means the user left the
// field empty.
Json remittanceResult(double amount, qint64 supplier, std::optional<QString> note = {}) {
    Json r = Json::object();
    r["remittanceDate"] = "2024-03-06";
    r["supplierId"] = supplier;
    r["amount"] = amount;
    r["employeeId"] = Json();
    r["paymentMethod"] = "现金";
    r["note"] = note ? Json(JsonUtils::toStd(*note)) : Json();
    return r;
}

// The expected amount colours, written out as numbers so that the test doesn't take them from the
// code it checks. Money paid out is red and a refund is green.
const QColor kRed600(0xE5, 0x39, 0x35);
const QColor kGreen600(0x43, 0xA0, 0x47);

} // namespace

// Each test sets up a workspace, stores its records, then opens the screen through _host, with
// _dialogs standing in for the dialogs and recording what they were asked. Records, scripted
// replies and the clearing of the request log must come before openScripted(), because the screen
// starts loading as soon as it is pushed.
class TstRemittanceScreen : public QObject, public ListScreenCase {
    Q_OBJECT

    // Through the API on a server, which hands out the id.
    qint64 addRemittance(const Json &fields) { return _ws->insertRecord(QStringLiteral("remittance"), fields); }
    // Straight into the store, of a fixed id: the fake's only.
    qint64 addRemittance(Json fields, qint64 id) {
        // The fields came by value, so the id is written into this call's own copy and a caller
        // can use its object again.
        fields["id"] = id;
        return _ws->insertRecord(QStringLiteral("remittance"), fields);
    }
    // Opens the screen with the scripted opener and money dialog and returns only after the first
    // load, so that callers can read rows at once.
    void openScripted() {
        _host->push(new MoneyListScreen(MoneyList::remittance, _dialogs.opener(), _dialogs.moneyDialog()));
        _host->waitLoaded();
    }
    // Looks the row up again at each call, because a reload or filter can move a record. The
    // record must be among those shown.
    QVariant role(qint64 id, int role) const { return _host->shown()->index(_host->rowOf(id), 0).data(role); }
    // Counts from the last clearRequests() and makes sense only on the fake server, which keeps
    // the log.
    int getsTo(const char *path) const { return int(_ws->server().requestsTo("GET", QString::fromLatin1(path)).size()); }

private slots:
    // Qt Test runs this after each test and each data row, also when a check failed half-way.
    void cleanup() { tearDown(); }

    // The rows give the "mode" column that the test fetches, so the test body runs once per
    // storage mode.
    void cardsSearchAndLoads_data() { addStorageModes(); }
    void cardsSearchAndLoads();
    void supplierLoadFailing();
    void sheetAndBodies_data() { addStorageModes(); }
    void sheetAndBodies();
    void untouchedBlankNoteStays_data() { addStorageModes(); }
    void untouchedBlankNoteStays();
    void tenThousandRemittancesMakeNoWidgetPerRow();
    void fiveRoutesOpenTheirScreens();
};

void TstRemittanceScreen::cardsSearchAndLoads() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 green = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    const qint64 wang = _ws->addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    const qint64 first = addRemittance(remittanceFields(0, green, wang));
    // Slightly below zero, but nothing at two decimals: it must read as a payment of ¥0.00, not as
    // a refund with a minus sign.
    const qint64 second = addRemittance(remittanceFields(-0.004, 0));
    // No supplier has the id 777. The card and the detail word this differently: "未指定" on the
    // card, "未知供应商" as the title of the detail.
    const qint64 third =
        storeAsLeft(*_ws, QStringLiteral("remittance"), remittanceFields(-12.5, 777, std::nullopt, QStringLiteral("退回多付")),
                    {"supplierId"}, "a remittance naming a supplier that is not there");
    // Adding the records already made requests on a server, so the log is emptied before the
    // screen opens and the counts below are those of the screen alone. A server other than the
    // fake skips both branches.
    const bool fake = onFakeServer(*_ws, "the loads' requests, from the fake's request log");
    if (fake)
        _ws->server().clearRequests();
    openScripted();
    QCOMPARE(_host->screen->findChild<PageAppBar *>()->titleLabel()->text(), QStringLiteral("汇款"));
    QCOMPARE(_host->label("heading"), QStringLiteral("汇款记录"));
    QCOMPARE(_host->child<QToolButton>("addButton")->toolTip(), QStringLiteral("添加汇款记录"));
    QCOMPARE(_host->child<QToolButton>("deleteModeButton")->toolTip(), QStringLiteral("开启删除模式"));
    if (fake) {
        const QList<FakeRequest> records = _ws->server().requestsTo("GET", QStringLiteral("/api/remittance"));
        QCOMPARE(records.size(), 1);
        // One small first page holds the one record: no large page follows.
        QCOMPARE(records.first().queryValue("page_size"), QString::number(kServerFirstPageSize));
        // A count of 2 would mean that one opening loads the same list twice.
        for (const char *path : {"/api/suppliers/all", "/api/employees/all", "/api/notifications"})
            QCOMPARE(getsTo(path), 1);
    } else if (_ws->isLocal()) {
        QVERIFY(!_host->tint(first).isValid());
    }

    for (qint64 id : {first, second}) {
        QCOMPARE(role(id, RecordListModel::BadgeTextRole).toString(), QStringLiteral("汇款"));
        QCOMPARE(role(id, RecordListModel::AmountTextRole).toString(), QStringLiteral("¥0.00"));
        QCOMPARE(role(id, RecordListModel::AmountColourRole).value<QColor>(), kRed600);
    }
    // -12.5 is a refund: the badge changes, the minus stands before the currency sign and the
    // colour turns green.
    QCOMPARE(role(third, RecordListModel::BadgeTextRole).toString(), QStringLiteral("退款"));
    QCOMPARE(role(third, RecordListModel::AmountTextRole).toString(), QStringLiteral("-¥12.50"));
    QCOMPARE(role(third, RecordListModel::AmountColourRole).value<QColor>(), kGreen600);
    // Remittances have no discount, so the role gives an invalid value instead of an empty text.
    QVERIFY(!role(first, RecordListModel::OriginalPriceRole).isValid());
    QCOMPARE(role(third, RecordListModel::PaymentColourRole).value<QColor>(), MaterialColors::orange.shade(700));
    // mid(2) skips the card's first two texts and leaves the supplier and employee lines.
    QCOMPARE(_host->card(first).mid(2), QStringList({"供应商: 绿丰农资", "经办人: 王五"}));
    QCOMPARE(_host->card(second).mid(2), QStringList({"供应商: 未指定", "经办人: 未指定"}));
    QCOMPARE(_host->card(third).mid(2), QStringList({"供应商: 未指定", "经办人: 未指定"}));

    // The search reads the plain number, not the amount as displayed: "-12.5" finds the refund and
    // "12.50" finds nothing, though the card shows -¥12.50. The fallback "未指定" is searchable like
    // a real name, and the note is searched too.
    for (const auto &[text, ids] : QList<std::pair<QString, QList<qint64>>>{
             {"-12.5", {third}}, {"12.50", {}}, {"未指定", {second, third}}, {"绿丰", {first}}, {"退回", {third}}}) {
        _host->search(text);
        // Both sides are sorted because only the set of matches matters here. The message names
        // the search text that failed.
        QVERIFY2(sortedIds(_host->shownIds()) == sortedIds(ids), qPrintable(text));
    }
    // The last search left only the refund on show, and the first card has to be there to be
    // clicked.
    _host->search(QString());
    _host->clickCard(third);
    // Each detail is awaited before the next click, so that entry 0 is surely the refund's and
    // entry 1 the first record's.
    QTRY_COMPARE(_dialogs.details.size(), 1);
    _host->clickCard(first);
    QTRY_COMPARE(_dialogs.details.size(), 2);
    QCOMPARE(_dialogs.details.at(0).title, QStringLiteral("未知供应商"));
    QCOMPARE(_dialogs.details.at(1).title, QStringLiteral("绿丰农资"));
    QCOMPARE(_dialogs.details.at(1).typeLabel, QStringLiteral("汇款"));
    QCOMPARE(_dialogs.details.at(1).colour.primary(), MaterialColors::indigo.primary());
    QVERIFY(JsonUtils::dump(_dialogs.details.at(1).recordData).contains(QStringLiteral("\"remittanceDate\"")));

    RecordFilterSheet *sheet = openSheet(*_host);
    QCOMPARE(sheet->comboBox(3)->itemText(1), QStringLiteral("汇款"));
    choose(sheet, 3, QStringLiteral("汇款"));
    apply(sheet);
    // The type filter follows the rounded amount as the badge does: -0.004 stays among the
    // payments and only -12.5 drops out.
    QCOMPARE(sortedIds(_host->shownIds()), sortedIds({first, second}));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"类型: 汇款"}));
}

// The supplier list is only a lookup for names. When it fails, the records are still shown and the
// server's message reaches the snack bar behind the usual prefix.
void TstRemittanceScreen::supplierLoadFailing() {
    setUpWorkspace(StorageMode::Server);
    const qint64 green = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    addRemittance(remittanceFields(10, green), 5);
    _ws->server().script("GET", QStringLiteral("/api/suppliers/all"),
                         FakeReply::error(400, QStringLiteral("供应商读取失败"), QStringLiteral("SUP_FAIL")), -1);
    openScripted();
    QTRY_COMPARE(_host->snack(), QStringLiteral("获取数据失败: 供应商读取失败"));
    // The record does name a supplier that exists, but without the list its name can't be found,
    // so the card falls back as if there were none.
    QCOMPARE(_host->card(5).mid(2), QStringList({"供应商: 未指定", "经办人: 未指定"}));
}

void TstRemittanceScreen::sheetAndBodies() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 green = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    const qint64 harvest = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("丰收化肥"));
    const qint64 id = addRemittance(remittanceFields(100, green, std::nullopt, QStringLiteral("旧备注")));
    openScripted();

    // A supplier chosen in the sheet and the sheet closed without "应用筛选": nothing changes
    // until the search text does.
    RecordFilterSheet *sheet = openSheet(*_host);
    // Turns null when the sheet is deleted, so the wait below ends only once it is really gone.
    const QPointer<RecordFilterSheet> open(sheet);
    choose(sheet, 0, QStringLiteral("丰收化肥"));
    sheet->reject();
    QTRY_VERIFY(!open);
    QVERIFY(_host->screen->chipTexts().isEmpty());
    QCOMPARE(_host->shownCount(), 1);
    // The stored amount of 100 contains "1", so it is the supplier filter, now applied along with
    // the search, that brings the count to 0.
    _host->search(QStringLiteral("1"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"供应商: 丰收化肥"}));
    QCOMPARE(_host->shownCount(), 0);
    // Clears the text only. The supplier filter stays on, and the add below depends on it.
    _host->search(QString());

    const bool fake = onFakeServer(*_ws, "the bodies sent, the reloads and a scripted delete refusal, from the fake");
    if (fake)
        _ws->server().clearRequests();
    // Set up before the first save, since waitLoadings counts from here: 1 after the add, 2 after
    // the edit.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // The answer must be queued before the click that opens the dialog.
    _dialogs.recordAnswers.push_back(remittanceResult(-30, harvest));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("汇款记录添加成功"));
    _host->waitLoadings(loadings, 1);
    // Filtered again after the reload: the new record is 丰收化肥's.
    QCOMPARE(_host->shownCount(), 1);
    QCOMPARE(_host->screen->chipTexts(), QStringList({"供应商: 丰收化肥"}));

    // The record to edit belongs to 绿丰农资 and is hidden while the filter asks for 丰收化肥.
    _host->clickTool("clearFiltersButton");
    // Same supplier as stored, and no note where "旧备注" was. The update must leave the supplier out
    // and empty the note.
    _dialogs.recordAnswers.push_back(remittanceResult(80, green));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("汇款记录更新成功"));
    _host->waitLoadings(loadings, 2);
    QVERIFY(!role(id, RecordListModel::NoteRole).isValid());
    QCOMPARE(role(id, RecordListModel::AmountTextRole).toString(), QStringLiteral("¥80.00"));
    // What follows reads the request log and scripts a refusal, which only the fake can do.
    if (!fake)
        return;
    const QList<FakeRequest> posts = _ws->server().requestsTo("POST", QStringLiteral("/api/remittance"));
    // Comparing the dumped text also fixes the key order and the "-30.0" form. An add leaves an
    // unset employee and note out of the body altogether.
    QCOMPARE(QString::fromStdString(posts.first().json().dump()),
             QStringLiteral("{\"remittanceDate\":\"2024-03-06\",\"supplierId\":%1,\"amount\":-30.0,\"paymentMethod\":\"现金\"}")
                 .arg(harvest));
    const QList<FakeRequest> puts = _ws->server().requestsTo("PUT", QStringLiteral("/api/remittance/%1").arg(id));
    // An update can't leave cleared fields out, since that would keep the old values: no employee
    // is sent as 0 and no note as an empty text.
    QCOMPARE(QString::fromStdString(puts.first().json().dump()),
             QStringLiteral("{\"remittanceDate\":\"2024-03-06\",\"amount\":80.0,\"employeeId\":0,"
                            "\"paymentMethod\":\"现金\",\"note\":\"\"}")); // the supplier was left as it was
    // Each save loads the list again, as a new loading (one that overtakes any still running);
    // the edit reads its record once more right before its PUT.
    QCOMPARE(getsTo("/api/remittance"), 3);
    for (const char *path : {"/api/suppliers/all", "/api/employees/all"})
        QCOMPARE(getsTo(path), 2);

    // Delete: dismissed deletes nothing; a refusal shows its message and reloads nothing (the
    // one read is the record's, right before the DELETE).
    _host->clickTool("deleteModeButton");
    // The answers are used up one per question, so the dismissal is checked before the consent is
    // queued.
    _dialogs.confirmAnswers = {false};
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts, QStringList({"您确定要删除这条汇款记录吗？"}));
    _ws->server().script("DELETE", QStringLiteral("/api/remittance/%1").arg(id),
                         FakeReply::error(400, QStringLiteral("删除汇款记录失败"), QStringLiteral("DELETE_FAILED")));
    _dialogs.confirmAnswers = {true};
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.errors, QStringList({"删除汇款记录失败"}));
    // Three reads before the deletes plus the one for the refused delete. A reload after either
    // attempt would make it more.
    QCOMPARE(getsTo("/api/remittance"), 4);
}

// A stored note of blanks that the edit never touched is left out of the update.
void TstRemittanceScreen::untouchedBlankNoteStays() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 green = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    const qint64 id = addRemittance(remittanceFields(100, green, std::nullopt, QStringLiteral("  ")));
    openScripted();
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // The dialog gives no note, as in the edit of "旧备注" above. There the note was emptied; here
    // the stored blanks already count as no note, so nothing has changed and nothing is sent for
    // it.
    _dialogs.recordAnswers.push_back(remittanceResult(80, green));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("汇款记录更新成功"));
    _host->waitLoadings(loadings, 1);
    // Read from the store, since a card might not tell two blanks from an empty note. The new
    // amount below proves that the update itself did go through.
    QCOMPARE(_ws->record(QStringLiteral("remittance"), id)["note"], Json("  "));
    QCOMPARE(role(id, RecordListModel::AmountTextRole).toString(), QStringLiteral("¥80.00"));
}

void TstRemittanceScreen::tenThousandRemittancesMakeNoWidgetPerRow() {
    setUpWorkspace(StorageMode::Server, std::chrono::seconds(20));
    // Odd ids pay 10 and even ids refund 10, so both kinds of card are in the list.
    for (int i = 1; i <= 10; ++i)
        addRemittance(remittanceFields(i % 2 ? 10 : -10, std::nullopt), i);
    openScripted();
    // The widget count with ten records is the yardstick: after the reload with ten thousand it is
    // handed over for comparison, so a widget made per row would show up.
    const qsizetype widgetsForTen = _host->screen->findChildren<QWidget *>().size();
    for (int i = 11; i <= 10000; ++i)
        addRemittance(remittanceFields(i % 2 ? 10 : -10, std::nullopt), i);
    reloadWithNoWidgetPerRow(*_host, QStringLiteral("共 10000 条记录"), widgetsForTen);
}

void TstRemittanceScreen::fiveRoutesOpenTheirScreens() {
    setUpWorkspace(StorageMode::Local);
    const RouteTable routes = RouteTable::application();
    // Two classes serve the five routes, so the class alone can't tell sales from purchases. The
    // object name settles which variant was opened.
    const QList<std::tuple<QString, const QMetaObject *, QString>> screens{
        {"/sales", &GoodsListScreen::staticMetaObject, "salesScreen"},
        {"/purchases", &GoodsListScreen::staticMetaObject, "purchaseScreen"},
        {"/returns", &GoodsListScreen::staticMetaObject, "returnsScreen"},
        {"/income", &MoneyListScreen::staticMetaObject, "incomeScreen"},
        {"/remittance", &MoneyListScreen::staticMetaObject, "remittanceScreen"}};
    for (const auto &[name, meta, screenName] : screens) {
        _host->pushNamed(name);
        // Compares the address of the meta-object, which demands this very class and not one
        // derived from it.
        QCOMPARE(_host->screen->metaObject(), meta);
        QCOMPARE(_host->screen->objectName(), screenName);
        _host->waitLoaded();
        QPointer<QWidget> first(_host->screen.data());
        _host->pushNamed(name);
        // Pushing a route that is already on top must build a new screen, not bring back the one
        // there.
        QVERIFY(_host->screen.data() != first.data());
        _host->waitLoaded();
    }
}

// The class carries Q_OBJECT and is declared in this .cpp, so the moc output has to be included
// after it.
QTEST_MAIN(TstRemittanceScreen)
#include "tst_remittance_screen.moc"
