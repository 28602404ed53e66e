// The returns screen: the record list set up for returns, read as its user reads it in both
// storage modes (on a server, the cases that only read and write through the API meet the
// suite's server, the others the fake): its texts and loading, its cards and search texts, the date range on the
// return date, record-ID mode, its flows with the stock rules of returns, and its detail.
#include "record_list_driver.h"
#include "screens/goods_records/goods_list_screen.h"
#include "test_support.h"
#include "views/records/record_filter_sheet.h"
#include "views/records/shown_page_size.h"
#include "widget_events.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace {

// Runs the returns list on a workspace filled beforehand and reads back cards, chips, snacks and
// stock. A case calls setUpWorkspace(), puts records into _ws, opens the screen and then acts on
// _host. Answers are queued in _dialogs before the click that asks for them: recordAnswers for
// adding and editing, confirmAnswers for deleting, rangeAnswers for the dates. A saved change
// reloads the list, so cases count loadingEnded signals before they read the cards again.
// returnFields() gives the fields of a stored return, and returnResult() builds on it for what the
// dialog hands back.
Json returnFields(const QString &product, double quantity, std::optional<qint64> customer, std::optional<QString> date,
                  std::optional<double> total) {
    return goodsFields(product, quantity, customer, date, total, "returnDate", "totalReturnPrice");
}

// The total is 10 for each unit, so a quantity of 3 gives 30, and the date is fixed at 2024-03-06.
// The note is present as null.
Json returnResult(const QString &product, double quantity, std::optional<qint64> customer = std::nullopt) {
    Json r = returnFields(product, quantity, customer, QStringLiteral("2024-03-06"), quantity * 10);
    r["note"] = nullptr;
    return r;
}

} // namespace

// _ws, _host and _dialogs are not declared here; they come with ListScreenCase. QObject has to
// stay the first base, as moc requires.
class TstReturnsScreen : public QObject, public ListScreenCase {
    Q_OBJECT

    qint64 addReturn(const Json &fields) { return _ws->insertRecord(QStringLiteral("returns"), fields); }
    // The dialogs handed in are the scripted ones, so adding and editing take the next entry of
    // recordAnswers and show no real dialog. It returns after the first loading, so a spy made
    // afterwards counts only later ones.
    void openScripted() {
        _host->push(new GoodsListScreen(GoodsList::returns, _dialogs.opener(), _dialogs.dialog()));
        _host->waitLoaded();
    }

private slots:
    void cleanup() { tearDown(); }

    void routeTextsAndLoading_data() { addStorageModes(); }
    void routeTextsAndLoading();
    void cardsSearchTextsAndEmptyStates_data() { addStorageModes(); }
    void cardsSearchTextsAndEmptyStates();
    void dateRangeOnTheReturnDate_data() { addStorageModes(); }
    void dateRangeOnTheReturnDate();
    void flows_data() { addStorageModes(); }
    void flows();
    void localDeleteShortOfStockChangesNothing();
    void conflictOnEditReloads();
    void addWithACustomerChosenKeepsTheChip_data() { addStorageModes(); }
    void addWithACustomerChosenKeepsTheChip();
};

void TstReturnsScreen::routeTextsAndLoading() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 mine = addReturn(returnFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    if (_ws->isServer()) {
        // A notification about a sale of the same id tints nothing here; one about the return does.
        for (const auto &[id, type] : {std::pair{1, "sale"}, {2, "return"}})
            _ws->server().state().addNotification(
                FakeJson{{"id", id}, {"userId", _ws->userId()}, {"workspaceId", _ws->workspaceId()}, {"isNew", true},
                         {"operatorUsername", "bob"}, {"operationType", id == 1 ? "UPDATE" : "CREATE"}, {"entityType", type},
                         {"entityId", mine}, {"entityName", "尿素"}, {"operationTime", "2024-05-01 10:00:00"}});
        // Forgets the requests made while setting up, so the counts below are the screen's own.
        _ws->server().clearRequests();
    }
    _host->pushNamed(QStringLiteral("/returns"));
    _host->waitLoaded();
    QCOMPARE(_host->screen->findChild<PageAppBar *>()->titleLabel()->text(), QStringLiteral("退货"));
    QCOMPARE(_host->label("heading"), QStringLiteral("退货记录"));
    QCOMPARE(_host->screen->searchField()->edit()->placeholderText(), QStringLiteral("搜索退货记录..."));
    QCOMPARE(_host->child<QToolButton>("addButton")->toolTip(), QStringLiteral("添加退货"));
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
    if (_ws->isServer()) {
        const QList<FakeRequest> returns = _ws->server().requestsTo("GET", QStringLiteral("/api/returns"));
        QCOMPARE(returns.size(), 1);
        QCOMPARE(returns.first().queryValue("page"), QStringLiteral("1"));
        // One small first page holds the one record: no large page follows.
        QCOMPARE(returns.first().queryValue("page_size"), QString::number(kServerFirstPageSize));
        for (const char *path : {"/api/products", "/api/customers/all", "/api/suppliers/all", "/api/notifications"})
            QCOMPARE(_ws->server().requestsTo("GET", QString::fromLatin1(path)).size(), 1);
        // This is the tint for the created return; the sale's notification, an UPDATE with the
        // same entity id, must not decide it.
        QCOMPARE(_host->tint(mine).value<QColor>(), QColor(0xE8, 0xF5, 0xE9));
    } else {
        // No notification is put in for a local workspace, so the tint is an invalid QVariant, not
        // some default colour.
        QVERIFY(!_host->tint(mine).isValid());
    }
}

void TstReturnsScreen::cardsSearchTextsAndEmptyStates() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    openScripted();
    QCOMPARE(_host->emptyState(), QStringList({"暂无退货记录", "点击下方 + 按钮添加退货记录"}));
    // The empty and the filled list need two workspaces within one case, so the first is torn down
    // by hand.
    cleanup();

    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    // Customer 0 matches no customer and must read the same as no customer at all. The ids 81 and
    // 82 are fixed so that the checks can name the cards.
    Json priced = returnFields(QStringLiteral("尿素"), 4, 0, QStringLiteral("2024-03-05"), 37.5);
    priced["id"] = 81;
    addReturn(priced);
    // 磷肥 is no product of this workspace, so there is no unit to look up and the card falls back
    // to 公斤.
    Json bare = returnFields(QStringLiteral("磷肥"), 2, std::nullopt, std::nullopt, std::nullopt);
    bare["id"] = 82;
    addReturn(bare);
    openScripted();
    QCOMPARE(_host->card(81), QStringList({"尿素", "2024-03-05", "客户: 未知客户", "数量: 4 袋", "总退款: 37.50"}));
    QCOMPARE(_host->card(82), QStringList({"磷肥", "未知日期", "客户: 未知客户", "数量: 2 公斤", "总退款: 0.00"}));
    // The search text is not the card text: quantity 4 is found as 4.0 though the card says 4, and
    // the total as 37.5 but not as the card's 37.50. A missing total is searched as 0.0, which
    // finds only 82.
    for (const auto &[text, ids] : QList<std::pair<QString, QList<qint64>>>{
             {"4.0", {81}}, {"37.5", {81}}, {"37.50", {}}, {"0.0", {82}}, {"未知客户", {81, 82}}}) {
        _host->search(text);
        QList<qint64> shown = _host->shownIds();
        std::sort(shown.begin(), shown.end());
        QVERIFY2(shown == ids, qPrintable(text));
    }
    _host->search(QStringLiteral("石灰"));
    QCOMPARE(_host->emptyState(), QStringList({"没有匹配的退货记录", "请尝试其他搜索条件"}));
    QCOMPARE(_host->count(), QStringLiteral("共 0 条记录"));
    _host->search(QString());
    _host->toggleRecordIdMode();
    // 7x is no number, so it is no record's id; the chip still shows it as typed.
    _host->search(QStringLiteral("7x"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"记录ID: 7x"}));
    QCOMPARE(_host->emptyState().value(0), QStringLiteral("没有匹配的退货记录"));

    // The product that is not loaded is counted in "公斤" in the confirmation too.
    _host->toggleRecordIdMode();
    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers.push_back(false);
    _host->clickCardButton(82, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts.size(), 1);
    // An absent date reads 未知 here but 未知日期 on the card.
    QCOMPARE(_dialogs.confirmTexts.first(),
             QStringLiteral("您确定要删除以下退货记录吗？\n\n产品名称: 磷肥\n数量: 2 公斤\n客户: 未知客户\n日期: 未知"));
}

void TstReturnsScreen::dateRangeOnTheReturnDate() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    // An empty text stands for no date at all, not for a date that is empty.
    const auto dated = [](const char *date) {
        return returnFields(QStringLiteral("尿素"), 1, std::nullopt,
                            *date ? std::optional<QString>(QString::fromLatin1(date)) : std::nullopt, 1);
    };
    QHash<QByteArray, qint64> id; // by the date text
    for (const char *date : {"2024-02-29", "2024-03-01", "2024-03-31", "2024-04-01", "2024-03-31T23:59:59"})
        id[date] = addReturn(dated(date));
    // No date, or one of another form: only a store keeps them.
    for (const char *date : {"", "garbage"})
        id[date] = storeAsLeft(*_ws, QStringLiteral("returns"), dated(date), {"returnDate"},
                               "a return without a date or with one of another form, as stored");
    openScripted();
    QCOMPARE(_host->shownCount(), 7);
    if (!_ws->againstOtherServer())
        QCOMPARE(_host->card(id["garbage"]).at(1), QStringLiteral("日期无法识别")); // never shown raw
    // Both ends belong to the range: 03-01 and 03-31 stay, the latter also with the time 23:59:59,
    // while 02-29 and 04-01 fall out. The two returns without a readable date fall out too, so 3
    // of 7 are left.
    _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    RecordFilterSheet *sheet = openSheet(*_host);
    QTest::mouseClick(sheet->dateBox(), Qt::LeftButton);
    // The chosen range has to reach the box before the sheet is applied, or the filter would be
    // applied without it.
    QTRY_COMPARE(sheet->dateBox()->text(), QStringLiteral("2024-03-01 至 2024-03-31"));
    apply(sheet);
    QCOMPARE(sortedIds(_host->shownIds()), sortedIds({id["2024-03-01"], id["2024-03-31"], id["2024-03-31T23:59:59"]}));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"日期: 2024-03-01 至 2024-03-31"}));
}

void TstReturnsScreen::flows() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    openScripted();
    // Add, edit, delete and the second add are loadings 1 to 4. The unreadable result in between
    // is not counted, as it saves nothing.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);

    _dialogs.recordAnswers.push_back(returnResult(QStringLiteral("尿素"), 2));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("退货记录添加成功"));
    _host->waitLoadings(loadings, 1);
    // 10 + 2 = 12. The edit to 3 makes it 13, and deleting the return takes its 3 back, to 10.
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(12));
    const qint64 id = _host->shownIds().value(0);

    _dialogs.recordAnswers.push_back(returnResult(QStringLiteral("尿素"), 3));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("退货记录更新成功"));
    _host->waitLoadings(loadings, 2);
    // The edit dialog must have been given the clicked return, not an empty form.
    QCOMPARE(_dialogs.dialogRecords.last()->id, id);
    QCOMPARE(_host->card(id).at(3), QStringLiteral("数量: 3 袋"));

    // A dialog result the screen cannot read is no ApiError.
    Json unreadable = returnResult(QStringLiteral("尿素"), 1);
    // A text where a number belongs fails when the result is read, so the message carries the
    // screen's own prefix for a failed add.
    unreadable["quantity"] = "一";
    _dialogs.recordAnswers.push_back(unreadable);
    _host->clickTool("addButton");
    QTRY_COMPARE(_dialogs.errors.size(), 1);
    QVERIFY(_dialogs.errors.first().startsWith(QStringLiteral("添加退货记录失败: ")));

    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers.push_back(true);
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("退货记录删除成功"));
    _host->waitLoadings(loadings, 3);
    QCOMPARE(_host->shownCount(), 0);
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(10));

    _dialogs.recordAnswers.push_back(returnResult(QStringLiteral("尿素"), 1));
    _host->clickTool("addButton");
    _host->waitLoadings(loadings, 4);
    // The delete emptied the list, so the return just added is the one card whose detail can open.
    _host->clickCard(_host->shownIds().value(0));
    QCOMPARE(_dialogs.details.size(), 1);
    QCOMPARE(_dialogs.details.first().entityType, QStringLiteral("return"));
    QCOMPARE(_dialogs.details.first().typeLabel, QStringLiteral("退货"));
    QCOMPARE(_dialogs.details.first().colour.primary(), QColor(0xFF, 0x98, 0x00));
}

void TstReturnsScreen::localDeleteShortOfStockChangesNothing() {
    setUpWorkspace(StorageMode::Local);
    _ws->addProduct(QStringLiteral("尿素"), 3);
    // Putting the return in this way leaves the stock at 3. Deleting it would take its 5 away and
    // leave -2, so the delete is refused and both record and stock stay as they were.
    const qint64 id = addReturn(returnFields(QStringLiteral("尿素"), 5, std::nullopt, QStringLiteral("2024-03-05"), 5));
    openScripted();
    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers.push_back(true);
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.errors.size(), 1);
    QVERIFY2(_dialogs.errors.first().startsWith(QStringLiteral("库存不足，当前库存：")), qPrintable(_dialogs.errors.first()));
    QCOMPARE(_host->shownIds(), QList<qint64>({id}));
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(3));
}

void TstReturnsScreen::conflictOnEditReloads() {
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    const qint64 id = addReturn(returnFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    // Cleared after the first loading, so that the GETs counted at the end belong to the edit.
    _ws->server().clearRequests();
    // The reply has to be scripted before the click that sends the PUT. The message expected below
    // is the app's own wording, not the server's 冲突.
    _ws->server().script("PUT", QStringLiteral("/api/returns/%1").arg(id), FakeReply::error(409, QStringLiteral("冲突")));
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(returnResult(QStringLiteral("尿素"), 2));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_dialogs.errors, QStringList({"产品库存已被其他操作修改，请刷新后重试"}));
    _host->waitLoadings(loadings, 1);
    // The reload, and the edit's read of its record right before its PUT.
    QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/returns")).size(), 2);
}

void TstReturnsScreen::addWithACustomerChosenKeepsTheChip() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    const qint64 customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("李四"));
    // This return has no customer, so the filter for 李四 hides it and the list shows 0.
    addReturn(returnFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    RecordFilterSheet *sheet = openSheet(*_host);
    choose(sheet, 1, QStringLiteral("李四"));
    apply(sheet);
    QCOMPARE(_host->shownCount(), 0);
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(returnResult(QStringLiteral("尿素"), 2, customer));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("退货记录添加成功"));
    _host->waitLoadings(loadings, 1);
    // Two returns are stored now, but the filter outlives the reload and lets only the new one
    // through.
    QCOMPARE(_host->shownCount(), 1);
    QCOMPARE(_host->card(_host->shownIds().first()).at(2), QStringLiteral("客户: 李四"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"客户: 李四"}));
}

QTEST_MAIN(TstReturnsScreen)
#include "tst_returns_screen.moc"
