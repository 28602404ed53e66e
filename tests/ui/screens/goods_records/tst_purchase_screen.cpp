// The purchases screen: the record list set up for purchases, read as its user reads it in both
// storage modes (on a server, the cases that only read and write through the API meet the
// suite's server, the others the fake): its texts and loading (no customers), its signed cards and search texts, the
// supplier and type criteria with their chips, its flows with the stock rules of purchases,
// the 409 reload, and 10,000 purchases on painted cards.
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

// Starts from goodsFields with no customer, then swaps the customer key for a supplier one. The
// supplier key is present either way: an id given stays as it is, even 0, and none given becomes
// null.
Json purchaseFields(const QString &product, double quantity, std::optional<qint64> supplier, std::optional<QString> date,
                    std::optional<double> total) {
    Json f = goodsFields(product, quantity, std::nullopt, date, total, "purchaseDate", "totalPurchasePrice");
    f.erase("customerId");
    f["supplierId"] = supplier ? Json(*supplier) : Json();
    return f;
}

// What the scripted record dialog hands back as the user's entries. The total is ten times the
// quantity, so its sign follows: 5 gives 50, a return of -3 gives -30. No supplier is 0 here,
// where purchaseFields writes null.
Json purchaseResult(const QString &product, double quantity, std::optional<qint64> supplier = std::nullopt) {
    Json r = Json::object();
    r["productName"] = JsonUtils::toStd(product);
    r["quantity"] = quantity;
    r["supplierId"] = supplier ? Json(*supplier) : Json(0);
    r["purchaseDate"] = "2024-03-06";
    r["totalPurchasePrice"] = quantity * 10;
    r["note"] = "";
    return r;
}

} // namespace

// Each case sets up a workspace, seeds it, opens the screen and then acts through _host, while
// _dialogs stands in for the dialogs. Answers for a dialog are queued before the click that opens
// it, and results that come later are awaited with QTRY macros or waitLoadings before cards or
// stock are read. Cases with a _data slot run once per storage mode, the others set their mode
// themselves.
class TstPurchaseScreen : public QObject, public ListScreenCase {
    Q_OBJECT

    qint64 addPurchase(const Json &fields, std::optional<qint64> id = std::nullopt) {
        // The fields are copied because the caller's are const and a fixed id may be added.
        // Without one the store picks the id, so a case must use the one returned.
        Json f = fields;
        if (id)
            f["id"] = *id;
        // Seeding a record leaves the product's stock alone: a purchase of 5 stored beside a stock
        // of 3 still leaves 3, which localStockFailuresChangeNothing builds on.
        return _ws->insertRecord(QStringLiteral("purchases"), f);
    }
    void openScripted() {
        // Pushes the screen directly, so that its dialogs are the scripted ones;
        // routeTextsAndLoading goes through the named route instead.
        _host->push(new GoodsListScreen(GoodsList::purchases, _dialogs.opener(), _dialogs.dialog()));
        _host->waitLoaded();
    }
    // Finds the row by id at each call, as a search or a reload may have moved the record since
    // the last one.
    QVariant role(qint64 id, int role) const { return _host->shown()->index(_host->rowOf(id), 0).data(role); }

private slots:
    // Qt Test runs this after each case and each data row, failed ones included;
    // signedCardsAndSearchTexts also calls it by hand between its two workspaces.
    void cleanup() { tearDown(); }

    void routeTextsAndLoading_data() { addStorageModes(); }
    void routeTextsAndLoading();
    void signedCardsAndSearchTexts_data() { addStorageModes(); }
    void signedCardsAndSearchTexts();
    void supplierAndTypeCriteria_data() { addStorageModes(); }
    void supplierAndTypeCriteria();
    void dateRangeOnThePurchaseDate();
    void flows_data() { addStorageModes(); }
    void flows();
    void localStockFailuresChangeNothing();
    void conflictOnEditAndDeleteReloads();
    void addWithASupplierChosenKeepsTheChip_data() { addStorageModes(); }
    void addWithASupplierChosenKeepsTheChip();
    void tenThousandPurchasesMakeNoWidgetPerRow();
};

void TstPurchaseScreen::routeTextsAndLoading() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 mine = addPurchase(purchaseFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    if (_ws->isServer()) {
        // A notification about a return of the same id tints nothing here; one about the purchase does.
        for (const auto &[id, type] : {std::pair{1, "return"}, {2, "purchase"}})
            _ws->server().state().addNotification(
                FakeJson{{"id", id}, {"userId", _ws->userId()}, {"workspaceId", _ws->workspaceId()}, {"isNew", true},
                         {"operatorUsername", "bob"}, {"operationType", id == 1 ? "UPDATE" : "CREATE"}, {"entityType", type},
                         {"entityId", mine}, {"entityName", "尿素"}, {"operationTime", "2024-05-01 10:00:00"}});
        // Forgets the requests made so far, so the counts below hold only what opening the screen
        // asks for.
        _ws->server().clearRequests();
    }
    // Opened by its route name, so the case also proves that the route leads to the goods list set
    // up for purchases.
    _host->pushNamed(QStringLiteral("/purchases"));
    _host->waitLoaded();
    QVERIFY(qobject_cast<GoodsListScreen *>(_host->screen.data()));
    QCOMPARE(_host->screen->objectName(), QStringLiteral("purchaseScreen"));
    QCOMPARE(_host->screen->findChild<PageAppBar *>()->titleLabel()->text(), QStringLiteral("采购"));
    QCOMPARE(_host->label("heading"), QStringLiteral("采购记录"));
    QCOMPARE(_host->screen->searchField()->edit()->placeholderText(), QStringLiteral("搜索采购记录..."));
    QCOMPARE(_host->child<QToolButton>("addButton")->toolTip(), QStringLiteral("添加采购"));
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
    if (_ws->isServer()) {
        const QList<FakeRequest> purchases = _ws->server().requestsTo("GET", QStringLiteral("/api/purchases"));
        QCOMPARE(purchases.size(), 1);
        QCOMPARE(purchases.first().queryValue("page"), QStringLiteral("1"));
        // One small first page holds the one record: no large page follows.
        QCOMPARE(purchases.first().queryValue("page_size"), QString::number(kServerFirstPageSize));
        // Each of these lists is read exactly once on opening: a second read of the same list
        // fails the case as much as a missing one.
        for (const char *path : {"/api/products", "/api/suppliers/all", "/api/notifications"})
            QCOMPARE(_ws->server().requestsTo("GET", QString::fromLatin1(path)).size(), 1);
        // A purchase names no customer, so reading the customers would be a wasted request.
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/customers/all")).size(), 0);
        // The tint is that of the CREATE notice about the purchase. The UPDATE notice carries the
        // same entity id but the type "return", so matching by id alone could pick the wrong one.
        QCOMPARE(_host->tint(mine).value<QColor>(), QColor(0xE8, 0xF5, 0xE9));
    } else {
        // The local mode was given no notifications, so the tint role holds no value at all rather
        // than some default colour.
        QVERIFY(!_host->tint(mine).isValid());
    }
}

void TstPurchaseScreen::signedCardsAndSearchTexts() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    openScripted();
    QCOMPARE(_host->emptyState(), QStringList({"暂无采购记录", "点击下方 + 按钮添加采购记录"}));
    // Ends the empty workspace before a second one is set up, since the empty state can be seen
    // only with no records stored.
    cleanup();

    setUpWorkspace(mode);
    // Only this product exists. "磷肥" below has no product of its own, so its quantity falls back
    // to the unit "公斤" while "尿素" is counted in "袋".
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    addPurchase(purchaseFields(QStringLiteral("尿素"), -3, supplier, QStringLiteral("2024-03-05"), -45), 81);
    // Supplier 0 here and a null supplier in the next record are the two forms of no supplier;
    // both must read "未知供应商".
    addPurchase(purchaseFields(QStringLiteral("尿素"), 0, 0, QStringLiteral("2024-03-06"), 0), 82);
    addPurchase(purchaseFields(QStringLiteral("磷肥"), 2.5, std::nullopt, std::nullopt, std::nullopt), 83);
    openScripted();
    // The order of these lines matters to other cases, which read the supplier at index 2, the
    // quantity at 3 and the total at 4. Quantities drop a needless decimal, totals keep two.
    QCOMPARE(_host->card(81), QStringList({"尿素", "2024-03-05", "供应商: 绿丰农资", "数量: -3 袋", "总进价: -45.00"}));
    QCOMPARE(_host->card(82), QStringList({"尿素", "2024-03-06", "供应商: 未知供应商", "数量: 0 袋", "总进价: 0.00"}));
    // A missing date and a missing total still get their lines, as "未知日期" and "0.00".
    QCOMPARE(_host->card(83), QStringList({"磷肥", "未知日期", "供应商: 未知供应商", "数量: 2.5 公斤", "总进价: 0.00"}));
    // The badge by the quantity's sign: a return in red, a purchase (0 included) in green.
    QCOMPARE(role(81, RecordListModel::BadgeTextRole).toString(), QStringLiteral("退货"));
    QCOMPARE(role(81, RecordListModel::BadgeColourRole).value<QColor>(), QColor(0xC6, 0x28, 0x28));
    QCOMPARE(role(82, RecordListModel::BadgeTextRole).toString(), QStringLiteral("采购"));
    QCOMPARE(role(82, RecordListModel::BadgeColourRole).value<QColor>(), QColor(0x2E, 0x7D, 0x32));
    // QIcon has no equality operator, so both icons are drawn at 16 by 16 and compared as images.
    const QImage returnBox = role(81, RecordListModel::FirstLineIconRole + 1).value<QIcon>().pixmap(16, 16).toImage();
    const QImage purchaseBox = role(82, RecordListModel::FirstLineIconRole + 1).value<QIcon>().pixmap(16, 16).toImage();
    QVERIFY(returnBox != purchaseBox);

    // Numbers are searched with at least one decimal, not as the card prints them: "-3.0" finds
    // the card that says -3. "0.0" finds 82 by its quantity and total, and 83 by its missing
    // total, which counts as 0.
    for (const auto &[text, ids] : QList<std::pair<QString, QStringList>>{{"-3.0", {"81"}},
                                                                         {"-45.0", {"81"}},
                                                                         {"2.5", {"83"}},
                                                                         {"0.0", {"82", "83"}},
                                                                         {"未知供应商", {"82", "83"}},
                                                                         {"绿丰", {"81"}}}) {
        _host->search(text);
        // Compared in sorted order, because the case is about which records match and not how they
        // are listed.
        QVERIFY2(sortedIds(_host->shownIds()) == ids, qPrintable(text));
    }
    // Records exist but none match, which has its own text, unlike the empty list at the start.
    _host->search(QStringLiteral("石灰"));
    QCOMPARE(_host->emptyState(), QStringList({"没有匹配的采购记录", "请尝试其他搜索条件"}));
    _host->search(QString());
    _host->toggleRecordIdMode();
    // An id that is no number is not ignored: it shows its chip and matches nothing.
    _host->search(QStringLiteral("7x"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"记录ID: 7x"}));
    QCOMPARE(_host->emptyState().value(0), QStringLiteral("没有匹配的采购记录"));

    // Leaving the id mode brings the cards back, which the clicks on 81 and 83 need.
    _host->toggleRecordIdMode();
    _host->clickTool("deleteModeButton");
    // Both confirmations are declined, so the texts can be read while all three records stay, as
    // the count at the end checks.
    _dialogs.confirmAnswers = {false, false};
    _host->clickCardButton(81, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts.size(), 1);
    QCOMPARE(_dialogs.confirmTexts.last(),
             QStringLiteral("您确定要删除以下采购记录吗？\n\n产品名称: 尿素\n数量: -3 袋\n供应商: 绿丰农资\n日期: 2024-03-05"));
    // The product that is not loaded is counted in "公斤" in the confirmation too.
    _host->clickCardButton(83, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts.size(), 2);
    // With no date the confirmation says "未知", where the card says "未知日期".
    QCOMPARE(_dialogs.confirmTexts.last(),
             QStringLiteral("您确定要删除以下采购记录吗？\n\n产品名称: 磷肥\n数量: 2.5 公斤\n供应商: 未知供应商\n日期: 未知"));
    QCOMPARE(_host->shownCount(), 3);
}

void TstPurchaseScreen::supplierAndTypeCriteria() {
    QFETCH(StorageMode, mode);
    // The server may be one named by the environment, so the ids come from the inserts and are not
    // fixed in advance.
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 green = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    const qint64 harvest = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("丰收化肥"));
    QList<qint64> bought{addPurchase(purchaseFields(QStringLiteral("尿素"), 5, green, QStringLiteral("2024-03-05"), 50))};
    const qint64 returnedToGreen = addPurchase(purchaseFields(QStringLiteral("尿素"), -2, green, QStringLiteral("2024-03-05"), -20));
    addPurchase(purchaseFields(QStringLiteral("尿素"), -1, harvest, QStringLiteral("2024-03-05"), -10));
    // A purchase of nothing without a supplier: only a store keeps one.
    const bool nothingStored = _ws->isLocal() || onFakeServer(*_ws, "a purchase of nothing counted as a purchase");
    if (nothingStored)
        bought << storeAsLeft(*_ws, QStringLiteral("purchases"),
                              purchaseFields(QStringLiteral("尿素"), 0, std::nullopt, QStringLiteral("2024-03-05"), 0), {},
                              "a purchase of nothing counted as a purchase");
    openScripted();

    RecordFilterSheet *sheet = openSheet(*_host);
    QVERIFY(sheet);
    QStringList labels;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("按供应商筛选:")));
    QVERIFY(labels.contains(QStringLiteral("按类型筛选:")));
    QVERIFY(!labels.contains(QStringLiteral("按客户筛选:")));
    QStringList types;
    // Box 1 of the sheet holds the suppliers and box 2 the types; the choices below rely on these
    // positions.
    for (int i = 0; i < sheet->comboBox(2)->count(); ++i)
        types << sheet->comboBox(2)->itemText(i);
    QCOMPARE(types, QStringList({"全部类型", "采购进货", "采购退货"}));
    QCOMPARE(sheet->comboBox(1)->itemText(0), QStringLiteral("全部供应商"));
    choose(sheet, 2, QStringLiteral("采购进货"));
    apply(sheet);
    // A quantity of 0 is a purchase.
    QCOMPARE(sortedIds(_host->shownIds()), sortedIds(bought));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"类型: 采购进货"}));

    sheet = openSheet(*_host);
    // Both criteria must hold at once: the purchase of 5 has the right supplier but the wrong
    // type, the return of 1 the right type but the wrong supplier, so only the return of 2 is
    // left.
    choose(sheet, 1, QStringLiteral("绿丰农资"));
    choose(sheet, 2, QStringLiteral("采购退货"));
    apply(sheet);
    QCOMPARE(_host->shownIds(), QList<qint64>({returnedToGreen}));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"供应商: 绿丰农资", "类型: 采购退货"}));

    // With no supplier chosen, one without a supplier stays.
    sheet = openSheet(*_host);
    choose(sheet, 1, QStringLiteral("全部供应商"));
    choose(sheet, 2, QStringLiteral("全部类型"));
    apply(sheet);
    // The flag adds 1 when the purchase of nothing was stored, which gives 4, and 0 otherwise.
    QCOMPARE(_host->shownCount(), 3 + int(nothingStored));
    QVERIFY(_host->screen->chipTexts().isEmpty());
}

void TstPurchaseScreen::dateRangeOnThePurchaseDate() {
    setUpWorkspace(StorageMode::Local);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    // Both ends of the range belong to it: 92 and 93 lie on its first and last day, 91 and 94 one
    // day outside. An empty text here means no date; that record and the one with an unreadable
    // date fall outside too.
    const QList<std::pair<qint64, const char *>> dated{{91, "2024-02-29"}, {92, "2024-03-01"}, {93, "2024-03-31"},
                                                      {94, "2024-04-01"}, {95, ""},           {96, "garbage"}};
    for (const auto &[id, date] : dated)
        addPurchase(purchaseFields(QStringLiteral("尿素"), 1, std::nullopt,
                                   *date ? std::optional<QString>(QString::fromLatin1(date)) : std::nullopt, 1),
                    id);
    openScripted();
    _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    RecordFilterSheet *sheet = openSheet(*_host);
    QTest::mouseClick(sheet->dateBox(), Qt::LeftButton);
    // Waits until the chosen range has reached the sheet; applying sooner could filter by the old
    // one.
    QTRY_COMPARE(sheet->dateBox()->text(), QStringLiteral("2024-03-01 至 2024-03-31"));
    apply(sheet);
    QCOMPARE(sortedIds(_host->shownIds()), QStringList({"92", "93"}));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"日期: 2024-03-01 至 2024-03-31"}));
}

void TstPurchaseScreen::flows() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    openScripted();
    // Created once for the whole case, so the numbers given to waitLoadings add up: 1 after the
    // add, 2 after the edit, 3 after the delete.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);

    _dialogs.recordAnswers.push_back(purchaseResult(QStringLiteral("尿素"), 5, supplier));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("采购记录添加成功"));
    // The snack bar alone does not prove that the list is current, so the reload is awaited before
    // a card is read.
    _host->waitLoadings(loadings, 1);
    // The purchase of 5 is added to the stock: 10 + 5 = 15.
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(15));
    const qint64 id = _host->shownIds().value(0);
    QCOMPARE(_host->card(id).at(2), QStringLiteral("供应商: 绿丰农资"));

    // Turned into a return of 3: the stock moves by the difference.
    _dialogs.recordAnswers.push_back(purchaseResult(QStringLiteral("尿素"), -3, supplier));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("采购记录更新成功"));
    _host->waitLoadings(loadings, 2);
    QCOMPARE(_dialogs.dialogRecords.last()->id, id);
    QCOMPARE(_host->card(id).at(3), QStringLiteral("数量: -3 袋"));
    QCOMPARE(_host->card(id).at(4), QStringLiteral("总进价: -30.00"));
    QCOMPARE(role(id, RecordListModel::BadgeTextRole).toString(), QStringLiteral("退货"));
    // From 5 to -3 is a change of -8, so 15 becomes 7. Applying -3 without taking the old 5 back
    // would give 12.
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(7));

    _host->clickCard(id);
    QCOMPARE(_dialogs.details.size(), 1);
    QCOMPARE(_dialogs.details.first().entityType, QStringLiteral("purchase"));
    QCOMPARE(_dialogs.details.first().typeLabel, QStringLiteral("采购"));
    QCOMPARE(_dialogs.details.first().colour.primary(), QColor(0x4C, 0xAF, 0x50));
    const QString data = JsonUtils::dump(_dialogs.details.first().recordData);
    QVERIFY2(data.indexOf(QStringLiteral("purchaseDate")) < data.indexOf(QStringLiteral("supplierId")), qPrintable(data));

    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers.push_back(true);
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("采购记录删除成功"));
    _host->waitLoadings(loadings, 3);
    QCOMPARE(_host->shownCount(), 0);
    // Deleting the return gives its 3 back: 7 + 3 = 10, the stock before the first purchase.
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(10));
}

void TstPurchaseScreen::localStockFailuresChangeNothing() {
    setUpWorkspace(StorageMode::Local);
    _ws->addProduct(QStringLiteral("尿素"), 3);
    // The purchase is larger than the stock, as if part of it had been sold since; deleting it
    // would leave 3 - 5 = -2.
    const qint64 id = addPurchase(purchaseFields(QStringLiteral("尿素"), 5, std::nullopt, QStringLiteral("2024-03-05"), 5));
    openScripted();
    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers.push_back(true);
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.errors, QStringList({"库存不足，当前库存：3.0，删除该采购记录需要减少：5.0"}));
    QCOMPARE(_host->shownIds(), QList<qint64>({id}));
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(3));

    // A return of more than the stock.
    _dialogs.recordAnswers.push_back(purchaseResult(QStringLiteral("尿素"), -4));
    _host->clickTool("addButton");
    // The errors pile up over the case, so the second one is awaited by the size of the list.
    QTRY_COMPARE(_dialogs.errors.size(), 2);
    // Only the start of the message is compared, up to where the needed amount follows.
    QVERIFY2(_dialogs.errors.last().startsWith(QStringLiteral("库存不足，当前库存：3.0，需要：")),
             qPrintable(_dialogs.errors.last()));
    // Still the one old record: the refused return was not stored, and the stock below did not
    // move.
    QCOMPARE(_host->shownIds(), QList<qint64>({id}));
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(3));
}

void TstPurchaseScreen::conflictOnEditAndDeleteReloads() {
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    const qint64 id = addPurchase(purchaseFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    // Drops the reads of the first load, so that the count of 4 at the end covers only the edit
    // and the delete.
    _ws->server().clearRequests();
    const QString path = QStringLiteral("/api/purchases/%1").arg(id);
    _ws->server().script("PUT", path, FakeReply::error(409, QStringLiteral("冲突")));
    _ws->server().script("DELETE", path, FakeReply::error(409, QStringLiteral("冲突")));
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(purchaseResult(QStringLiteral("尿素"), 2));
    _host->clickCardButton(id, QStringLiteral("edit"));
    // The user reads the screen's own advice to refresh, not the "冲突" that the server sent.
    QTRY_COMPARE(_dialogs.errors, QStringList({"产品库存已被其他操作修改，请刷新后重试"}));
    // A refused save reloads the list as a successful one does, since the 409 means that the shown
    // data may be out of date.
    _host->waitLoadings(loadings, 1);
    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers.push_back(true);
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.errors.size(), 2);
    QCOMPARE(_dialogs.errors.last(), QStringLiteral("产品库存已被其他操作修改，请刷新后重试"));
    _host->waitLoadings(loadings, 2);
    // The two reloads, and the reads of the record right before the PUT and the DELETE.
    QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/purchases")).size(), 4);
    QCOMPARE(_host->shownIds(), QList<qint64>({id}));
}

void TstPurchaseScreen::addWithASupplierChosenKeepsTheChip() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    addPurchase(purchaseFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    RecordFilterSheet *sheet = openSheet(*_host);
    choose(sheet, 1, QStringLiteral("绿丰农资"));
    apply(sheet);
    // The stored purchase has no supplier, so the filter hides it; whatever shows up later must be
    // the new one.
    QCOMPARE(_host->shownCount(), 0);
    // Created after the filter is applied, so the one loading it waits for is the reload after the
    // add.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(purchaseResult(QStringLiteral("尿素"), 2, supplier));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("采购记录添加成功"));
    _host->waitLoadings(loadings, 1);
    // One and not two: the reload kept the supplier filter, and the purchase without a supplier
    // stays hidden.
    QCOMPARE(_host->shownCount(), 1);
    QCOMPARE(_host->card(_host->shownIds().first()).at(2), QStringLiteral("供应商: 绿丰农资"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"供应商: 绿丰农资"}));
}

void TstPurchaseScreen::tenThousandPurchasesMakeNoWidgetPerRow() {
    setUpWorkspace(StorageMode::Server, std::chrono::seconds(20));
    // Odd ids are purchases and even ones returns, so half of the records carry a negative
    // quantity.
    for (int i = 1; i <= 10; ++i)
        addPurchase(purchaseFields(QStringLiteral("尿素"), i % 2 ? 1 : -1, std::nullopt, QStringLiteral("2024-03-05"), 1), i);
    openScripted();
    QCOMPARE(_host->count(), QStringLiteral("共 10 条记录"));
    // The baseline for the rest of the case: with cards painted by the view, the number of widgets
    // must not grow with the number of records.
    const qsizetype widgetsForTen = _host->screen->findChildren<QWidget *>().size();
    // Stored behind the open screen, which learns of them only through the reload below.
    for (int i = 11; i <= 10000; ++i)
        addPurchase(purchaseFields(QStringLiteral("尿素"), i % 2 ? 1 : -1, std::nullopt, QStringLiteral("2024-03-05"), 1), i);
    reloadWithNoWidgetPerRow(*_host, QStringLiteral("共 10000 条记录"), widgetsForTen);
    // Finds the 5000 returns by their quantity. The totals are all 1, whose text has no minus
    // sign, so no purchase matches.
    _host->search(QStringLiteral("-1.0"));
    QCOMPARE(_host->shownCount(), 5000);
    QCOMPARE(_host->screen->findChildren<QWidget *>().size(), widgetsForTen);
}

// Supplies a main() with a QApplication, which widgets need. The .moc file is included because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstPurchaseScreen)
#include "tst_purchase_screen.moc"
