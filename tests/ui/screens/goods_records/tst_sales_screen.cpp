// The sales screen as its user meets it, in a local workspace and against a business server (the
// cases that only read and write through the API meet the suite's server, the others the fake):
// the loading and its requests, the tints, the cards and their search texts, record-ID mode, the
// advanced filter sheet and its chips, the add, edit and delete flows with their failures (a
// failed save keeps the dialog open with what was typed; a save whose answer was lost reloads
// and says so; a slow save shows that it is saving), a failed loading, a screen closed while a
// request runs, an overtaken loading, and the cards by keyboard.
#include "feedback/screen_action.h"
#include "models/records/sale.h"
#include "record_list_driver.h"
#include "repositories/server_record_find.h"
#include "screens/goods_records/goods_list_screen.h"
#include "styling/keyboard_activation.h"
#include "test_support.h"
#include "views/records/record_filter_sheet.h"
#include "views/records/shown_page_size.h"
#include "widget_events.h"
#include "widgets/busy_spinner.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

namespace {

// Builds the record a scripted dialog hands back when the user saves. The price is derived from
// the quantity, so 2 gives a total of 20 and a test need not pass it. The date 2024-03-06 is the
// same for each result.
Json saleResult(const QString &product, double quantity, std::optional<qint64> customer = std::nullopt) {
    Json r = Json::object();
    r["productName"] = JsonUtils::toStd(product);
    r["quantity"] = quantity;
    // Without a customer the key is still there and holds null, so the result keeps the same set
    // of keys in both cases.
    r["customerId"] = customer ? Json(*customer) : Json();
    r["saleDate"] = "2024-03-06";
    r["totalSalePrice"] = quantity * 10;
    r["note"] = nullptr;
    return r;
}

// Dialogs and snack bars shown anywhere in the application.
QStringList shownMessages() {
    // Used to check that nothing is on the screen. The names come from the meta-object, so a
    // failing comparison says which kind of widget was left standing.
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QDialog *>(w) || w->inherits("SnackBar")))
            out << w->metaObject()->className();
    // This second pass finds snack bars that are children of another widget, which the top-level
    // pass cannot see. A snack bar that is itself a top-level widget is listed twice, which does
    // no harm because the caller compares with an empty list.
    for (QWidget *w : QApplication::allWidgets())
        if (w->isVisible() && w->inherits("SnackBar"))
            out << QStringLiteral("SnackBar");
    return out;
}

// Reads the entries in their shown order, so a comparison with a fixed list checks the sorting and
// the leading "全部…" entry as well as the contents.
QStringList comboItems(QComboBox *combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

// Each test sets up a workspace, stores what it needs, opens the screen and then drives it through
// _host, while _dialogs stands in for the dialogs and records what they were asked. QObject has to
// stay the first base class, as moc requires, and Qt Test runs the private slots as tests, taking
// the rows from the slot of the same name ending in _data.
class TstSalesScreen : public QObject, public ListScreenCase {
    Q_OBJECT
    qint64 _customer = 0;

    // Stores a sale without going through the screen, so a screen that is already open does not
    // show it before its next loading. The returned id is what the tests use to find the card.
    qint64 addSale(const Json &fields) { return _ws->insertRecord(QStringLiteral("sales"), fields); }
    // A scripted screen, loaded.
    void openScripted() {
        // The screen gets its dialogs from _dialogs, so an answer has to be queued there before
        // the click that opens the dialog.
        _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
        _host->waitLoaded();
    }
    // For tests that run on the fake server. Those that may also run locally or against another
    // server ask hasFakeServer(), isServer() or onFakeServer() first.
    FakeBusinessServer &server() { return _ws->server(); }

private slots:
    // Qt Test calls this after each test row, also after a failed one. Some tests call it
    // themselves to start over with a second workspace, so tearDown() has to bear being run twice
    // in a row.
    void cleanup() { tearDown(); }

    void loadsFromTheRoute_data() { addStorageModes(); }
    void loadsFromTheRoute();
    void tintsInAServerWorkspaceOnly();
    void coverTimeLeavesRecentSalesUntinted();
    void emptyAndNoMatch_data() { addStorageModes(); }
    void emptyAndNoMatch();
    void cardsAndTheirSearchTexts_data() { addStorageModes(); }
    void cardsAndTheirSearchTexts();
    void recordIdMode_data() { addStorageModes(); }
    void recordIdMode();
    void filterSheetChoicesChipsAndReset_data() { addStorageModes(); }
    void filterSheetChoicesChipsAndReset();
    void sheetDuringTheFirstLoadingOffersOnlyAll();
    void addFlow_data();
    void addFlow();
    void addReloadsWithTheSearchInForce_data() { addStorageModes(); }
    void addReloadsWithTheSearchInForce();
    void conflictReloadsAndExplains_data();
    void conflictReloadsAndExplains();
    void anotherMembersWriteReloadsAndCloses_data();
    void anotherMembersWriteReloadsAndCloses();
    void deleteConfirmationAndDeleteMode_data() { addStorageModes(); }
    void deleteConfirmationAndDeleteMode();
    void editToAnotherProductMovesBothStocks_data() { addStorageModes(); }
    void editToAnotherProductMovesBothStocks();
    void failedLoadingKeepsTheLists_data();
    void failedLoadingKeepsTheLists();
    void failedFirstLoadingShowsTheFailure();
    void saveWhoseAnswerWasLostReloads_data();
    void saveWhoseAnswerWasLostReloads();
    void slowSaveShowsThatItIsSaving();
    void failedSaveKeepsWhatWasTyped();
    void closedWhileRunning_data();
    void closedWhileRunning();
    void overtakenRefreshIsDropped();
    void cardTapOpensTheDetail();
    void cardsByKeyboard();
};

// Builds the screen from its route instead of with openScripted(), so that the route table is
// tested too and the state before the first frame can be looked at.
void TstSalesScreen::loadsFromTheRoute() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    _customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    // The sale with the later date is stored first. The expected order a, b is therefore newest
    // date first; an order by descending id would give b, a.
    const qint64 a = addSale(goodsFields(QStringLiteral("尿素"), 2, _customer, QStringLiteral("2024-03-05"), 24));
    const qint64 b = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-04"), 12));
    // Storing the product, customer and sales made requests of its own. They are dropped so that
    // the log read below holds just those of the screen.
    if (_ws->hasFakeServer())
        server().clearRequests();

    // The first frame shows the spinner: the loading flag is set before the screen is shown. A
    // local loading whose reads have all finished on the database thread by the time they are
    // awaited goes on at once and may already have ended here.
    auto *page = qobject_cast<RecordListScreen *>(_host->navigator->routes().build(QStringLiteral("/sales")));
    // Fails both when the route is unknown and when it builds some other kind of page, since the
    // cast gives null in either case.
    QVERIFY(page);
    _host->screen = page;
    QVERIFY(page->isLoading() || !_ws->isServer());
    if (page->isLoading())
        QVERIFY(_host->child<QStackedWidget>("listArea")->currentWidget()->findChild<BusySpinner *>("loadingSpinner"));
    _host->push(page);
    _host->waitLoaded();
    QCOMPARE(_host->shownIds(), QList<qint64>({a, b}));
    QCOMPARE(_host->count(), QStringLiteral("共 2 条记录"));
    QVERIFY(_host->screen->listView()->isVisible());
    QVERIFY(!_host->tint(a).isValid());

    if (onFakeServer(*_ws, "the reads as asked for, from the fake's request log")) {
        // Gives the one GET request to a path, or an empty request when there was none or more
        // than one. Each comparison through it thus also checks that the path was read exactly
        // once: a second read of the products would leave "page" empty and fail.
        const auto only = [&](const char *path) {
            const QList<FakeRequest> r = server().requestsTo("GET", QString::fromLatin1(path));
            return r.size() == 1 ? r.first() : FakeRequest();
        };
        QCOMPARE(only("/api/products").queryValue("page"), QStringLiteral("1"));
        QCOMPARE(only("/api/products").queryValue("page_size"), QStringLiteral("10000"));
        // The sales come first in a small page that shows at once; it holds both, so no large
        // page follows.
        QCOMPARE(only("/api/sales").queryValue("page"), QStringLiteral("1"));
        QCOMPARE(only("/api/sales").queryValue("page_size"), QString::number(kServerFirstPageSize));
        QCOMPARE(only("/api/customers/all").method, QByteArray("GET"));
        QCOMPARE(only("/api/suppliers/all").method, QByteArray("GET"));
        const FakeRequest notifications = only("/api/notifications");
        QCOMPARE(notifications.queryValue("limit"), QStringLiteral("10000"));
        // The notifications are asked for in the name of the workspace, which goes in a header and
        // not in the query.
        QCOMPARE(notifications.header("X-Workspace-ID"), QByteArray::number(_ws->workspaceId()));
    }
}

// Runs the same three sales through both modes in one test. Only the server pass adds
// notifications, one for each of the first two sales, and the third shows that a sale without one
// stays plain.
void TstSalesScreen::tintsInAServerWorkspaceOnly() {
    for (StorageMode mode : {StorageMode::Server, StorageMode::Local}) {
        setUpWorkspace(mode);
        const qint64 created = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
        const qint64 updated = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-04"), 1));
        const qint64 plain = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-03"), 1));
        if (_ws->isServer()) {
            qint64 id = 0;
            // Pairs each sale with the operation reported for it: the first gets notification 1
            // with CREATE and is expected green, the second gets notification 2 with UPDATE and is
            // expected blue.
            for (const auto &[entity, op] : {std::pair{created, "CREATE"}, {updated, "UPDATE"}}) {
                FakeJson n{{"id", ++id}, {"userId", _ws->userId()}, {"workspaceId", _ws->workspaceId()}, {"isNew", true},
                           {"operatorUsername", "bob"}, {"operationType", op}, {"entityType", "sale"}, {"entityId", entity},
                           {"entityName", "尿素"}, {"operationTime", "2024-05-01 10:00:00"}};
                server().state().addNotification(n);
            }
        }
        openScripted();
        if (_ws->isServer()) {
            QCOMPARE(_host->tint(created).value<QColor>(), QColor(0xE8, 0xF5, 0xE9));
            QCOMPARE(_host->tint(updated).value<QColor>(), QColor(0xE3, 0xF2, 0xFD));
        } else {
            // An invalid variant means that the model gives no tint at all, which is not the same
            // as a white one.
            QVERIFY(!_host->tint(created).isValid());
            QVERIFY(!_host->tint(updated).isValid());
        }
        QVERIFY(!_host->tint(plain).isValid());
        // The next pass sets up its own workspace, so this one has to go first. After the last
        // pass Qt Test calls cleanup() once more.
        cleanup();
    }
}

// One notification reports that the whole data was covered, and the time each sale was created
// decides whether that tints it. The sale made after the cover stays plain, the one made before it
// is tinted like a new one.
void TstSalesScreen::coverTimeLeavesRecentSalesUntinted() {
    setUpWorkspace(StorageMode::Server);
    Json recent = goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-05-01"), 1);
    recent["id"] = 501;
    // The cover is reported for 10:00:00, and read on the same clock both sales would come before
    // it. With the creation times eight hours behind, the cover falls at 02:00, between 01:00 of
    // the older sale and 02:30 of this one, and that is the split expected below.
    recent["created_at"] = "2024-05-01T02:30:00";
    // A copy, so that the two sales differ in nothing but id and creation time and the different
    // tints can be put down to the time.
    Json older = recent;
    older["id"] = 502;
    older["created_at"] = "2024-05-01T01:00:00";
    addSale(recent);
    addSale(older);
    // The notification names the workspace data with entity id 0 and neither of the sales, so no
    // tint here can come from a match by record id.
    server().state().addNotification(FakeJson{{"id", 1}, {"userId", _ws->userId()}, {"workspaceId", _ws->workspaceId()},
                                              {"isNew", true}, {"operatorUsername", "bob"}, {"operationType", "COVER"},
                                              {"entityType", "workspace_data"}, {"entityId", 0}, {"entityName", "数据"},
                                              {"operationTime", "2024-05-01 10:00:00"}});
    openScripted();
    QVERIFY(!_host->tint(501).isValid());
    QCOMPARE(_host->tint(502).value<QColor>(), QColor(0xE8, 0xF5, 0xE9));
}

// Tells two empty lists apart: a workspace without a sale invites the user to add one, while a
// search without a match suggests other search texts.
void TstSalesScreen::emptyAndNoMatch() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    openScripted();
    QCOMPARE(_host->emptyState(), QStringList({"暂无销售记录", "点击下方 + 按钮添加销售记录"}));
    QCOMPARE(_host->count(), QStringLiteral("共 0 条记录"));
    // The second half needs a sale that is there at the first loading, so it starts over with a
    // fresh workspace and screen.
    cleanup();

    setUpWorkspace(mode, TestServer::FromEnvironment);
    addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
    _host->search(QStringLiteral("磷肥"));
    QCOMPARE(_host->emptyState(), QStringList({"没有匹配的销售记录", "请尝试其他搜索条件"}));
    QCOMPARE(_host->count(), QStringLiteral("共 0 条记录"));
    // A 10,000-character search text is just one more text that matches nothing.
    _host->search(QString(10000, QChar(u'肥')));
    QCOMPARE(_host->count(), QStringLiteral("共 0 条记录"));
    // Clearing the text brings the sale back, which shows that neither of the earlier texts is
    // still in force.
    _host->search(QString());
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
}

// Compares what a card shows with what a search finds. The two differ for numbers: the card
// formats them for reading, while the search goes by a text with at least one decimal.
void TstSalesScreen::cardsAndTheirSearchTexts() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    _customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    // A product that is not loaded, no customer, no date, an empty note: stored past the rules.
    Json bare = goodsFields(QStringLiteral("磷肥"), 3, std::nullopt, std::nullopt, 12.5);
    bare["id"] = 71;
    bare["note"] = "";
    addSale(bare);
    // No price is given here. The card shows it as 0.00, and the search below finds this sale
    // under "0.0".
    Json full = goodsFields(QStringLiteral("尿素"), 2.5, _customer, QStringLiteral("2024-03-05"), std::nullopt);
    full["id"] = 72;
    full["note"] = "赊账<b>月底</b>";
    addSale(full);
    // Customer id 0 belongs to no customer, and the card has to treat it like a sale without one.
    Json deleted = goodsFields(QStringLiteral("尿素"), 1, 0, QStringLiteral("2024-03-01"), 1);
    deleted["id"] = 73;
    addSale(deleted);
    openScripted();

    // The unit falls back to 公斤 because the product is not loaded, a price of 12.5 is shown with
    // two decimals, and the empty note gets no line, which leaves five lines.
    QCOMPARE(_host->card(71), QStringList({"磷肥", "未知日期", "客户: 未知客户", "数量: 3 公斤", "总售价: 12.50"}));
    // The note is shown letter for letter: the tags appear as text and do not turn into bold type.
    QCOMPARE(_host->card(72), QStringList({"尿素", "2024-03-05", "客户: 张三", "数量: 2.5 袋", "总售价: 0.00",
                                           "备注: 赊账<b>月底</b>"}));
    QCOMPARE(_host->card(73).at(2), QStringLiteral("客户: 未知客户"));

    // Each text goes with the ids it must find. "12.5" finds sale 71 but "12.50", as its card
    // shows it, finds nothing. "2.5" finds 72 by its quantity and 71 because 12.5 contains it.
    // Words separated by a space must all match the same sale, so "张三 尿素" finds 72 and "磷肥 张三"
    // nothing. "2024-03" leaves out 71, which has no date.
    const QList<std::pair<QString, QList<qint64>>> searches{
        {"3.0", {71}},        {"12.5", {71}},        {"12.50", {}},          {"未知客户", {71, 73}},
        {"0.0", {72}},        {"2.5", {71, 72}},         {"赊账", {72}},         {"张三 尿素", {72}},
        {"  ZHANG  ", {}},    {"2024-03", {72, 73}}, {"<b>", {72}},          {"磷肥 张三", {}},
    };
    for (const auto &[text, ids] : searches) {
        _host->search(text);
        // The table lists the ids in rising order while the screen orders by date, so the shown
        // ids are sorted before they are compared.
        QList<qint64> shown = _host->shownIds();
        std::sort(shown.begin(), shown.end());
        QVERIFY2(shown == ids, qPrintable(text));
        QCOMPARE(_host->screen->isFiltered(), true);
        QVERIFY(_host->screen->chipTexts().isEmpty()); // tokens get no chip
    }
}

// Follows the search field into record-ID mode and out again. Switching empties the field in both
// directions, while the criteria of the filter sheet are kept.
void TstSalesScreen::recordIdMode() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    // Made in this order, so the ids the server hands out rise: a < b < c.
    const auto sold = [this](const QString &product) {
        // All three sales have the same date, so their order in the list has to be settled by
        // something else: the last check expects b before a, the higher id first.
        return addSale(goodsFields(product, 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    };
    const qint64 a = sold(QStringLiteral("尿素"));
    const qint64 b = sold(QStringLiteral("尿素"));
    const qint64 c = sold(QStringLiteral("磷肥"));
    const QString bText = QString::number(b);
    // The same id in hexadecimal, for example 0x1F for 31. Only the digits are put in upper case;
    // the prefix stays "0x".
    const QString cInHex = QStringLiteral("0x") + QString::number(c, 16).toUpper();
    openScripted();
    // A search is in force before the switch, so that the count of 3 below shows it was dropped
    // and not just hidden.
    _host->search(QStringLiteral("尿素"));
    _host->toggleRecordIdMode();
    QVERIFY(_host->screen->isRecordIdMode());
    QCOMPARE(_host->screen->searchField()->text(), QString());
    QCOMPARE(_host->screen->searchField()->edit()->placeholderText(), QStringLiteral("输入记录ID..."));
    QCOMPARE(_host->screen->searchField()->idModeButton()->toolTip(), QStringLiteral("退出记录ID查找"));
    // The hint is meant for on-screen keyboards and does not keep letters out, which is why the
    // texts that are no number still have to be handled below.
    QVERIFY(_host->screen->searchField()->edit()->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    QCOMPARE(_host->shownCount(), 3); // the tokens went with the text

    // A text that is not an id finds nothing, where ignoring it would show the whole list. "12 34"
    // is not split into two words here either, and the chip repeats what was typed.
    for (const char *text : {"abc", "12 34", "7x"}) {
        _host->search(QString::fromUtf8(text));
        QCOMPARE(_host->shownCount(), 0);
        QCOMPARE(_host->screen->chipTexts(), QStringList({QStringLiteral("记录ID: ") + QString::fromUtf8(text)}));
        QCOMPARE(_host->emptyState().value(0), QStringLiteral("没有匹配的销售记录"));
    }
    // Blanks around the id are dropped: the sale is found and the chip shows the bare number.
    _host->search(QLatin1Char(' ') + bText + QLatin1Char(' '));
    QCOMPARE(_host->shownIds(), QList<qint64>({b}));
    QCOMPARE(_host->screen->chipTexts(), QStringList({QStringLiteral("记录ID: ") + bText}));
    _host->search(cInHex);
    QCOMPARE(_host->shownIds(), QList<qint64>({c}));

    // The advanced criteria stay in force beside the record ID.
    RecordFilterSheet *sheet = openSheet(*_host);
    QVERIFY(sheet);
    // The combo boxes of the sheet are addressed by position: 0 is the product, 1 the customer and
    // 2 the creator.
    choose(sheet, 0, QStringLiteral("尿素"));
    apply(sheet);
    // Sale c is of 磷肥, so its id and the product 尿素 exclude each other. The list is empty although
    // each criterion by itself matches something; with the id of b, which is of 尿素, both hold.
    QCOMPARE(_host->shownCount(), 0);
    QCOMPARE(_host->screen->chipTexts(), QStringList({QStringLiteral("产品: 尿素"), QStringLiteral("记录ID: ") + cInHex}));
    _host->search(bText);
    QCOMPARE(_host->shownIds(), QList<qint64>({b}));

    // Leaving the mode takes the id and its chip away but not the product, so both sales of 尿素
    // come back and c stays out.
    _host->toggleRecordIdMode();
    QVERIFY(!_host->screen->isRecordIdMode());
    QCOMPARE(_host->screen->searchField()->text(), QString());
    QCOMPARE(_host->screen->searchField()->edit()->placeholderText(), QStringLiteral("搜索销售记录..."));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"产品: 尿素"}));
    QCOMPARE(_host->shownIds(), QList<qint64>({b, a}));
}

// Takes the filter sheet through its whole life: a choice left behind without applying, every
// criterion together, a cancelled date picker, and the two ways to reset.
void TstSalesScreen::filterSheetChoicesChipsAndReset() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    _ws->addProduct(QStringLiteral("磷肥"), 100);
    _customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    // A local workspace lists only the signed-in user's own records.
    const qint64 nine = _ws->isServer() ? 9 : _ws->userId();
    const qint64 three = _ws->isServer() ? 3 : _ws->userId();
    // The dates test the edges of the range March 1 to 31: sales 61 and 62 lie on its first and
    // last day, 63 on the day before it, and 64 has no date and so can never lie in it.
    const QList<std::tuple<qint64, const char *, qint64, const char *>> sales{
        {61, "尿素", nine, "2024-03-01"}, {62, "尿素", three, "2024-03-31"}, {63, "磷肥", nine, "2024-02-29"}, {64, "尿素", nine, ""}};
    for (const auto &[id, product, user, date] : sales) {
        // An empty date text stands for no date and is passed on as nullopt, not as an empty
        // string.
        Json f = goodsFields(QString::fromUtf8(product), 1, _customer,
                             *date ? std::optional<QString>(QString::fromLatin1(date)) : std::nullopt, 1);
        f["id"] = id;
        f["userId"] = user;
        addSale(f);
    }
    openScripted();
    QCOMPARE(_host->shownCount(), 4);

    RecordFilterSheet *sheet = openSheet(*_host);
    QVERIFY(sheet);
    // The creators come from the loaded sales, in rising order, so 3 stands before 9. In a local
    // workspace both are the signed-in user, who is listed once.
    QStringList creators{QStringLiteral("全部创建者"), QStringLiteral("创建者ID: %1").arg(three)};
    if (nine != three)
        creators << QStringLiteral("创建者ID: %1").arg(nine);
    QCOMPARE(comboItems(sheet->comboBox(2)), creators);
    QCOMPARE(comboItems(sheet->comboBox(1)), QStringList({"全部客户", "张三"}));
    QCOMPARE(sheet->dateBox()->text(), QStringLiteral("选择日期范围"));
    // A choice closed away without "应用筛选" waits for the next search.
    choose(sheet, 0, QStringLiteral("尿素"));
    // The pointer turns null when the sheet is destroyed, so the wait below ends when the sheet is
    // really gone and not merely hidden.
    const QPointer<RecordFilterSheet> escaped(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!escaped);
    QCOMPARE(_host->shownCount(), 4);
    QVERIFY(_host->screen->chipTexts().isEmpty());
    // A blank holds no word to search for, so the drop from 4 to 3 comes from the waiting product
    // alone: 61, 62 and 64 are of 尿素.
    _host->search(QStringLiteral(" "));
    QCOMPARE(_host->shownCount(), 3);
    QCOMPARE(_host->screen->chipTexts(), QStringList({"产品: 尿素"}));

    // Every criterion at once, the range through the picker; the chips keep their order.
    _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31)));
    sheet = openSheet(*_host);
    // The sheet opens with the product still chosen, so only the customer, the creator and the
    // dates have to be added.
    QCOMPARE(sheet->comboBox(0)->currentText(), QStringLiteral("尿素"));
    choose(sheet, 1, QStringLiteral("张三"));
    choose(sheet, 2, QStringLiteral("创建者ID: %1").arg(nine));
    QTest::mouseClick(sheet->dateBox(), Qt::LeftButton);
    QTRY_COMPARE(sheet->dateBox()->text(), QStringLiteral("2024-03-01 至 2024-03-31"));
    QCOMPARE(_dialogs.rangeRequests.size(), 1);
    QCOMPARE(_dialogs.rangeRequests.first().earliest, QDate(2000, 1, 1));
    QCOMPARE(_dialogs.rangeRequests.first().latest, QDate(2101, 1, 1));
    // No range is in force yet, so the picker is asked to open without one. The second request
    // further down carries the range set here.
    QVERIFY(!_dialogs.rangeRequests.first().initial);
    QCOMPARE(_dialogs.rangeRequests.first().accent, QColor(0x4C, 0xAF, 0x50));
    apply(sheet);
    // On the server only 61 meets everything: 62 has another creator, 63 another product and 64 no
    // date. Locally all sales have the same creator, so 62 stays as well and comes first by its
    // later date.
    QCOMPARE(_host->shownIds(), _ws->isServer() ? QList<qint64>({61}) : QList<qint64>({62, 61}));
    _host->toggleRecordIdMode();
    // The id narrows both modes to the same sale, so the chips can be compared alike. They follow
    // the order product, customer, creator, record ID, date, and not the order in which the
    // criteria were set.
    _host->search(QStringLiteral("61"));
    QCOMPARE(_host->shownIds(), QList<qint64>({61}));
    QCOMPARE(_host->screen->chipTexts(),
             QStringList({QStringLiteral("产品: 尿素"), QStringLiteral("客户: 张三"), QStringLiteral("创建者ID: %1").arg(nine),
                          QStringLiteral("记录ID: 61"), QStringLiteral("日期: 2024-03-01 至 2024-03-31")}));
    QVERIFY(_host->child<QFrame>("chipRow")->isVisible());

    // The picker opens on the range in force; cancelling it changes nothing.
    sheet = openSheet(*_host);
    QTest::mouseClick(sheet->dateBox(), Qt::LeftButton);
    // Only one range was queued, and the first picker used it up, so this one comes back without
    // an answer. The wait is for the second request, since the text of the box stays the same and
    // cannot show that the picker was opened.
    QTRY_COMPARE(_dialogs.rangeRequests.size(), 2);
    QCOMPARE(_dialogs.rangeRequests.last().initial, std::optional(DayRange::custom(QDate(2024, 3, 1), QDate(2024, 3, 31))));
    QCOMPARE(sheet->dateBox()->text(), QStringLiteral("2024-03-01 至 2024-03-31"));
    // "重置" closes the sheet and resets everything.
    const QPointer<RecordFilterSheet> resetSheet(sheet);
    // The reset reaches beyond the sheet: record-ID mode ends, and the chip row disappears along
    // with its chips.
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("resetButton")), Qt::LeftButton);
    QTRY_VERIFY(!resetSheet);
    QVERIFY(_host->screen->chipTexts().isEmpty());
    QVERIFY(!_host->screen->isRecordIdMode());
    QVERIFY(!_host->screen->isFiltered());
    QCOMPARE(_host->shownCount(), 4);
    QVERIFY(!_host->child<QFrame>("chipRow")->isVisible());

    // The chip row's clear button resets as well.
    sheet = openSheet(*_host);
    choose(sheet, 1, QStringLiteral("张三"));
    apply(sheet);
    // The customer applies to all four sales, so it is the search text that leaves only 63, the
    // one sale of 磷肥. The clear button then has to remove both the sheet's criterion and the text.
    _host->search(QStringLiteral("磷肥"));
    QCOMPARE(_host->shownIds(), QList<qint64>({63}));
    _host->clickTool("clearFiltersButton");
    QVERIFY(_host->screen->chipTexts().isEmpty());
    QCOMPARE(_host->screen->searchField()->text(), QString());
    QCOMPARE(_host->shownCount(), 4);
}

// Opens the sheet and the add dialog while the sales are still on their way. Both must work with
// empty lists and must not wait for the loading.
void TstSalesScreen::sheetDuringTheFirstLoadingOffersOnlyAll() {
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    // Held back past the sheet's opening and the add button's dialog, however long they take.
    server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
    _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
    // Guards the rest of the test: once the loading had ended, the lists would be filled and the
    // checks below would test something else.
    QVERIFY(_host->screen->isLoading());
    RecordFilterSheet *sheet = openSheet(*_host);
    QVERIFY(sheet);
    // The workspace does hold a product and a sale. That only the "全部…" entries appear shows that
    // the combo boxes offer what has been loaded and nothing else.
    QCOMPARE(comboItems(sheet->comboBox(0)), QStringList({"全部产品"}));
    QCOMPARE(comboItems(sheet->comboBox(1)), QStringList({"全部客户"}));
    QCOMPARE(comboItems(sheet->comboBox(2)), QStringList({"全部创建者"}));
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The add button during the first loading offers the lists loaded so far.
    _host->clickTool("addButton");
    QTRY_COMPARE(_dialogs.dialogProducts.size(), 1);
    QVERIFY(_dialogs.dialogProducts.first().isEmpty());
    // The held answer is given only now. Without this the loading would not end and the wait below
    // would run out.
    server().releaseHeld();
    _host->waitLoaded();
}

// For a failure the message is the beginning of the expected text, not all of it: the row "local
// no ApiError" stops after the colon, as what follows comes from the error itself.
void TstSalesScreen::addFlow_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("failure"); // how the save fails, or "" for none
    QTest::addColumn<QString>("message");
    QTest::newRow("local saved") << StorageMode::Local << "" << "销售记录添加成功";
    QTest::newRow("server saved") << StorageMode::Server << "" << "销售记录添加成功";
    QTest::newRow("local short of stock") << StorageMode::Local << "stock" << "库存不足，当前库存：3.0，需要：5.0";
    QTest::newRow("local product gone") << StorageMode::Local << "product" << "产品不存在: 磷肥";
    QTest::newRow("local no ApiError") << StorageMode::Local << "unreadable" << "添加销售记录失败: ";
    QTest::newRow("server 400") << StorageMode::Server << "400" << "库存不足，当前库存：3，需要：5";
    QTest::newRow("server 403") << StorageMode::Server << "403" << "没有权限执行此操作";
}

// Adds one sale through the dialog, with one outcome for each row. A success reloads the list and
// takes from the stock; a refusal shows its reason and leaves sales, stock and list as they were.
void TstSalesScreen::addFlow() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, failure);
    QFETCH(QString, message);
    // A save that goes through meets the suite's server; a scripted refusal needs the fake.
    setUpWorkspace(mode, failure.isEmpty() ? TestServer::FromEnvironment : TestServer::OwnFake);
    _ws->addProduct(QStringLiteral("尿素"), 3);
    openScripted();
    // Created after the first loading has ended, so it counts only loadings caused by the save.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);

    // With 3 in stock, a quantity of 2 goes through and leaves 1, while 5 is more than there is.
    // For the row "product" the sale names 磷肥, which this workspace does not hold.
    Json result = saleResult(failure == "product" ? QStringLiteral("磷肥") : QStringLiteral("尿素"), failure.isEmpty() ? 2 : 5);
    // Text where a number belongs makes the save fail while the quantity is read, so the failure
    // is not one of the refusals that bring their own message.
    if (failure == "unreadable")
        result["quantity"] = "五";
    // Only the server rows script a refusal. For "stock" and "product" the local workspace has to
    // find the fault by itself.
    if (failure == "400")
        server().script("POST", QStringLiteral("/api/sales"), FakeReply::error(400, message, QStringLiteral("INSUFFICIENT_STOCK")));
    if (failure == "403")
        server().script("POST", QStringLiteral("/api/sales"), FakeReply::error(403, message, QStringLiteral("FORBIDDEN")));
    _dialogs.recordAnswers.push_back(result);
    _host->clickTool("addButton");

    if (failure.isEmpty()) {
        QTRY_COMPARE(_host->snack(), message);
        _host->waitLoadings(loadings, 1);
        QCOMPARE(_host->shownCount(), 1);
        QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(1));
        QVERIFY(_dialogs.errors.isEmpty());
        return;
    }
    QTRY_COMPARE(_dialogs.errors.size(), 1);
    QVERIFY2(_dialogs.errors.first().startsWith(message), qPrintable(_dialogs.errors.first()));
    QCOMPARE(_host->shownCount(), 0);
    // Looks at the store and not at the screen: no sale was written and the stock is still 3. No
    // loading ran either, because after a plain refusal the shown list is still right.
    QCOMPARE(_ws->records(QStringLiteral("sales")), QStringList());
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(3));
    QCOMPARE(loadings.count(), 0);
}

// Adds a sale while a customer and a search text are both in force. The reload has to apply them
// again, and the new sale is the first to meet both.
void TstSalesScreen::addReloadsWithTheSearchInForce() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    _ws->addProduct(QStringLiteral("磷肥"), 100);
    _customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    // One sale has the customer but another product, the other has the product but no customer.
    // Together the two criteria match neither, hence the count of 0 before the save.
    addSale(goodsFields(QStringLiteral("磷肥"), 1, _customer, QStringLiteral("2024-03-05"), 1));
    addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    RecordFilterSheet *sheet = openSheet(*_host);
    choose(sheet, 1, QStringLiteral("张三"));
    apply(sheet);
    _host->search(QStringLiteral("尿素"));
    QCOMPARE(_host->shownCount(), 0);

    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 4, _customer));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("销售记录添加成功"));
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_host->shownCount(), 1);
    // The quantity of 4 identifies the new sale, as both older ones have 1.
    QCOMPARE(_host->card(_host->shownIds().first()).at(3), QStringLiteral("数量: 4 袋"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"客户: 张三"}));
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
}

void TstSalesScreen::conflictReloadsAndExplains_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("edit") << QByteArray("PUT");
    QTest::newRow("delete") << QByteArray("DELETE");
}

// A 409 to a save means that the data has moved on. The screen explains this in words of its own,
// not with the server's "版本冲突", and loads the list again.
void TstSalesScreen::conflictReloadsAndExplains() {
    QFETCH(QByteArray, method);
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 id = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    // Leaves out the requests of the first loading, so that the two reads counted at the end are
    // those around the write.
    server().clearRequests();
    server().script(method, QStringLiteral("/api/sales/%1").arg(id), FakeReply::error(409, QStringLiteral("版本冲突")));
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    if (method == "PUT") {
        _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 2));
        _host->clickCardButton(id, QStringLiteral("edit"));
    } else {
        // The card has a delete button only in delete mode, so the mode is switched on before the
        // button can be clicked.
        _host->clickTool("deleteModeButton");
        _dialogs.confirmAnswers.push_back(true);
        _host->clickCardButton(id, QStringLiteral("delete"));
    }
    QTRY_COMPARE(_dialogs.errors, QStringList({"产品库存已被其他操作修改，请刷新后重试"}));
    _host->waitLoadings(loadings, 1);
    // The reload, and the read of the record right before the PUT or DELETE.
    QCOMPARE(server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 2);
    // Both writes were refused, so the sale is still there after the reload, also in the delete
    // row.
    QCOMPARE(_host->shownIds(), QList<qint64>({id}));
}

void TstSalesScreen::anotherMembersWriteReloadsAndCloses_data() { addOtherMemberWriteRows(); }

// Member B changes or deletes a sale after member A's list has loaded it (locally a second
// program on the file, on a server a session of its own); A's edit or delete then writes
// nothing, the dialog closes, the list shows what is stored and A reads why.
void TstSalesScreen::anotherMembersWriteReloadsAndCloses() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, write);
    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 id = addSale(goodsFields(QStringLiteral("尿素"), 10, std::nullopt, QStringLiteral("2024-03-05"), 100));
    // A sale nobody touches. It shows that after a deletion by B the list was reloaded and not
    // simply emptied.
    const qint64 other = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-04"), 10));
    openScripted();
    // The row text has two halves: what B did, "changed" or "deleted", and after it what A then
    // tries, "edit" or "delete".
    const bool deleted = write.startsWith(QStringLiteral("deleted"));
    if (deleted)
        _ws->deleteAsOtherMember(QStringLiteral("sales"), id);
    else
        _ws->changeAsOtherMember(QStringLiteral("sales"), id, QStringLiteral("quantity = 8"),
                                 Json{{"productName", "尿素"}, {"quantity", 8}});

    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // A leaves the quantity at the loaded 10 and adds only a note. If A's save were written, the
    // stored sale would have the note and 10 again where B put 8, and both are checked below.
    Json noted = saleResult(QStringLiteral("尿素"), 10);
    noted["note"] = "A 的备注";
    if (_ws->isServer())
        server().clearRequests();
    writeFromCard(id, write, noted);
    // The text names the cause and the next step: a deleted sale leaves nothing to repeat, while
    // for a changed one it ends in 改 or 删除, after what A was about to do.
    const QString told = deleted ? QStringLiteral("这条销售记录已被其他成员删除，列表已重新加载")
                                 : QStringLiteral("这条销售记录已被其他人修改，已重新加载，请核对后再") +
                                       (write.endsWith(QStringLiteral("edit")) ? QStringLiteral("改") : QStringLiteral("删除"));
    // An edit whose form opens again says why there, not in a dialog beneath it.
    if (write == QStringLiteral("changed/edit"))
        QTRY_COMPARE(_dialogs.dialogRecords.size(), 2);
    else
        QTRY_COMPARE(_dialogs.errors, QStringList({told}));
    _host->waitLoadings(loadings, 1);
    QVERIFY(_dialogs.keptOpen.isEmpty()); // the form over the stale record closed
    if (_ws->isServer() && write.endsWith(QStringLiteral("delete"))) {
        // The delete looked for the sale where the list showed it, as an edit does, in a small
        // page of its own (without that place it would narrow with smaller pages, then read the
        // whole list), and a deleted sale cost one read of its history.
        const QStringList searchSizes{QString::number(ServerRecordFind::kNarrowPageSize),
                                      QString::number(ServerRecordFind::kWholeReadPageSize)};
        for (const FakeRequest &r : server().requestsTo("GET", QStringLiteral("/api/sales")))
            QVERIFY2(!searchSizes.contains(r.queryValue(QStringLiteral("page_size"))), qPrintable(r.rawQuery));
        QCOMPARE(server().requestsTo("GET", QStringLiteral("/api/audit-logs")).size(), deleted ? 1 : 0);
    }
    QVERIFY(!_host->screen->isSaving());
    if (deleted) {
        QCOMPARE(_host->shownIds(), QList<qint64>({other}));
        return;
    }
    QCOMPARE(_host->card(id).at(3), QStringLiteral("数量: 8 袋"));
    // Read from the store, past the screen, to show that nothing of A's write arrived: the note is
    // still null and the quantity is B's 8.
    const Json stored = _ws->record(QStringLiteral("sales"), id);
    QCOMPARE(JsonUtils::dump(stored["note"]), QStringLiteral("null"));
    QCOMPARE(stored["quantity"].get<double>(), 8.0);
    if (write != QStringLiteral("changed/edit"))
        return;
    // The form opened again over the sale as B left it, with A's entries to put back.
    QTRY_COMPARE(_dialogs.dialogRecords.size(), 2);
    // Three states come together in the second form: the record is the sale as B left it with 8,
    // "entered" holds what A had typed, and "before" is the sale A started from with 10. With
    // these A's own change can be told from B's.
    QCOMPARE(_dialogs.dialogRecords.last()->quantity, 8.0);
    QVERIFY(_dialogs.dialogEntries.last());
    QCOMPARE(JsonUtils::dump(_dialogs.dialogEntries.last()->entered["note"]), QStringLiteral("\"A 的备注\""));
    QCOMPARE(_dialogs.dialogEntries.last()->before.quantity, 10.0);
    QCOMPARE(_dialogs.dialogEntries.last()->refusal, told);
    QVERIFY(_dialogs.errors.isEmpty());
}

// Goes through the delete mode with two sales, one complete and one with neither date nor known
// product, first refusing the confirmation and then accepting it.
void TstSalesScreen::deleteConfirmationAndDeleteMode() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    _customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 dated = addSale(goodsFields(QStringLiteral("尿素"), 2, _customer, QStringLiteral("2024-03-05"), 1));
    // A sale of a product the workspace does not hold, without a date: only a store keeps one.
    const qint64 undated = storeAsLeft(*_ws, QStringLiteral("sales"),
                                       goodsFields(QStringLiteral("磷肥"), 1.5, std::nullopt, std::nullopt, 1), {"saleDate"},
                                       "the confirmation of a sale without a date of a product that is not there");
    // Against another server the sale cannot be relied on to be stored without its date, so the
    // exact text of its confirmation is compared only where it is.
    const bool undatedAsStored = !_ws->againstOtherServer();
    openScripted();

    auto *toggle = _host->child<QToolButton>("deleteModeButton");
    QCOMPARE(toggle->toolTip(), QStringLiteral("显示删除按钮"));
    // An empty rectangle is how the delegate says that a card has no such button. The same
    // question is asked again at the end, when the button must be there.
    QVERIFY(_host->screen->cardDelegate()->buttonRectIn(_host->screen->listView(), _host->shown()->index(0, 0),
                                                        QStringLiteral("delete"))
                .isEmpty());
    _host->clickTool("deleteModeButton");
    QCOMPARE(toggle->toolTip(), QStringLiteral("取消"));
    QVERIFY(_host->screen->isDeleteMode());

    // "取消" or any other way out deletes nothing.
    _dialogs.confirmAnswers.push_back(false);
    _host->clickCardButton(dated, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts.size(), 1);
    QCOMPARE(_dialogs.confirmTexts.first(),
             QStringLiteral("您确定要删除以下销售记录吗？\n\n产品名称: 尿素\n数量: 2 袋\n客户: 张三\n日期: 2024-03-05"));
    // That nothing happens cannot be waited for. The test lets all running work finish and its
    // events be delivered, and only then checks that both sales are still stored.
    QVERIFY(waitForNoWorkInFlight());
    QCoreApplication::processEvents();
    QCOMPARE(_ws->records(QStringLiteral("sales")).size(), 2);

    // Created after the refused confirmation, so the one loading waited for below belongs to the
    // real deletion.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.confirmAnswers.push_back(true);
    _host->clickCardButton(undated, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts.size(), 2);
    if (undatedAsStored)
        QCOMPARE(_dialogs.confirmTexts.last(),
                 QStringLiteral("您确定要删除以下销售记录吗？\n\n产品名称: 磷肥\n数量: 1.5 公斤\n客户: 未知客户\n日期: 未知"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("销售记录删除成功"));
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_host->shownIds(), QList<qint64>({dated}));
    // Delete mode stays on across loadings and deletions.
    QVERIFY(_host->screen->isDeleteMode());
    QVERIFY(!_host->screen->cardDelegate()
                 ->buttonRectIn(_host->screen->listView(), _host->shown()->index(0, 0), QStringLiteral("delete"))
                 .isEmpty());
}

// Changing the product of a sale has to give the quantity back to the old product and take it from
// the new one, in one save.
void TstSalesScreen::editToAnotherProductMovesBothStocks() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    _ws->addProduct(QStringLiteral("尿素"), 10);
    _ws->addProduct(QStringLiteral("磷肥"), 10);
    const qint64 id = addSale(goodsFields(QStringLiteral("尿素"), 3, std::nullopt, QStringLiteral("2024-03-05"), 30));
    openScripted();
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("磷肥"), 3));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("销售记录更新成功"));
    // The edit dialog was opened with the stored sale, not with an empty form as for an addition.
    QCOMPARE(_dialogs.dialogRecords.first()->id, id);
    // A sale made through a server's API took its 3 when it was made; one stored locally did not.
    QCOMPARE(_ws->stockOf(QStringLiteral("尿素")), std::optional<double>(_ws->isServer() ? 10 : 13));
    QCOMPARE(_ws->stockOf(QStringLiteral("磷肥")), std::optional<double>(7));
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_host->card(id).at(0), QStringLiteral("磷肥"));
}

// Each row lets one of the reads fail while the others go through, since a failure of any of these
// must stop the whole refresh.
void TstSalesScreen::failedLoadingKeepsTheLists_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("products") << "/api/products";
    QTest::newRow("customers") << "/api/customers/all";
    QTest::newRow("suppliers") << "/api/suppliers/all";
    QTest::newRow("records") << "/api/sales";
}

void TstSalesScreen::failedLoadingKeepsTheLists() {
    QFETCH(QString, path);
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 first = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    // Stored after the screen has loaded. If the failed refresh took over part of what it read,
    // this sale could appear; the list must still show only the first.
    addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-06"), 1));
    server().script("GET", path, FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // Starts the refresh by the pull gesture, which has its own indicator. The spinner of a first
    // loading must not replace the list that is already shown.
    pull(_host->screen->listView());
    QVERIFY(_host->screen->pullToRefresh()->isRefreshing());
    QVERIFY(!_host->screen->isLoading()); // a refresh leaves the flag alone
    _host->waitLoadings(loadings, 1);
    QVERIFY(!_host->screen->pullToRefresh()->isRefreshing());
    QCOMPARE(_host->snack(), QStringLiteral("获取数据失败: 服务器内部错误"));
    QCOMPARE(_host->shownIds(), QList<qint64>({first}));
    QVERIFY(!_host->screen->isLoading());
}

// Here no earlier list can be kept, so the screen itself has to say that the loading failed,
// besides the snack bar that goes away.
void TstSalesScreen::failedFirstLoadingShowsTheFailure() {
    setUpWorkspace(StorageMode::Server);
    server().script("GET", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
    openScripted();
    QCOMPARE(_host->snack(), QStringLiteral("获取数据失败: 服务器内部错误"));
    // Not the empty state of a book with no sale, nor its count.
    QVERIFY(_host->emptyState().isEmpty());
    QCOMPARE(_host->count(), QStringLiteral("加载失败"));
    QCOMPARE(_host->screen->loadFailure(), std::optional<QString>(QStringLiteral("获取数据失败: 服务器内部错误")));
}

// The method decides two things in the test: which request loses its answer and which control of
// the screen sends it.
void TstSalesScreen::saveWhoseAnswerWasLostReloads_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("add") << QByteArray("POST");
    QTest::newRow("edit") << QByteArray("PUT");
    QTest::newRow("delete") << QByteArray("DELETE");
}

// The server applies the save and the connection breaks before its answer: the screen cannot
// know the outcome, says so, reloads and shows what the server holds; the dialog closes (saving
// it again could enter the sale twice).
void TstSalesScreen::saveWhoseAnswerWasLostReloads() {
    QFETCH(QByteArray, method);
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 id = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    // An addition goes to the collection, an edit or deletion to the sale's own path. The fault
    // and the later look into the request log use the same path.
    const QString path = method == "POST" ? QStringLiteral("/api/sales") : QStringLiteral("/api/sales/%1").arg(id);
    server().fault(method, path, FakeFault::dropped());
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    if (method == "POST") {
        _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 2));
        _host->clickTool("addButton");
    } else if (method == "PUT") {
        _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 3));
        _host->clickCardButton(id, QStringLiteral("edit"));
    } else {
        _host->clickTool("deleteModeButton");
        _dialogs.confirmAnswers.push_back(true);
        _host->clickCardButton(id, QStringLiteral("delete"));
    }
    QTRY_COMPARE(_dialogs.errors, QStringList({unknownOutcomeReloadedText()}));
    // Checked without waiting: by the time the message stands there, a reload must have ended, as
    // the text tells the user that the list has been reloaded.
    QVERIFY(loadings.count() >= 1);
    QVERIFY(_dialogs.keptOpen.isEmpty());
    QVERIFY(!server().requestsTo(method, path).isEmpty());
    // Compares with what the server holds instead of a fixed number, for the point is that the
    // screen shows the server's state after an uncertain save.
    if (method == "POST")
        QCOMPARE(_host->shownCount(), int(_ws->records(QStringLiteral("sales")).size()));
    else if (method == "PUT")
        QCOMPARE(_host->card(id).at(3), QStringLiteral("数量: 3 袋"));
    else
        QCOMPARE(_host->shownCount(), 0);
    QVERIFY(!_host->screen->isSaving());
}

// While a slow save is on its way the header says so and the add button is off; once it
// has gone through, both come back.
void TstSalesScreen::slowSaveShowsThatItIsSaving() {
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    openScripted();
    // The delay gives the test time to see the saving state. Were the answer to come at once, the
    // wait for isSaving() could miss it.
    server().fault("POST", QStringLiteral("/api/sales"), FakeFault::slow(400));
    _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 2));
    _host->clickTool("addButton");
    QTRY_VERIFY(_host->screen->isSaving());
    QCOMPARE(_host->count(), QStringLiteral("正在保存..."));
    auto *add = _host->child<QToolButton>("addButton");
    // With the button off, a second addition cannot be started while the first is still
    // unanswered.
    QVERIFY(!add->isEnabled());
    QTRY_COMPARE(_host->snack(), QStringLiteral("销售记录添加成功"));
    QVERIFY(!_host->screen->isSaving());
    QVERIFY(add->isEnabled());
    _host->waitLoaded();
    QTRY_COMPARE(_host->shownCount(), 1);
}

// A save the server refuses (500) or that never reaches it (nothing listens): the failure
// shows and the dialog stays open with what was typed, so the next "保存" sends it again.
void TstSalesScreen::failedSaveKeepsWhatWasTyped() {
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    openScripted();
    // Only the first POST is refused; the second one reaches the server's ordinary handling and is
    // stored.
    server().script("POST", QStringLiteral("/api/sales"), FakeReply::error(500, QStringLiteral("服务器内部错误")));
    const Json typed = saleResult(QStringLiteral("尿素"), 2);
    // The same answer is queued twice, once for the refused save and once for the repeated one
    // from the dialog that stayed open.
    _dialogs.recordAnswers.push_back(typed);
    _dialogs.recordAnswers.push_back(typed);
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("销售记录添加成功"));
    QCOMPARE(_dialogs.errors, QStringList({"服务器内部错误"}));
    // What the dialog held when it was kept open equals what was typed, down to the date and the
    // null note.
    QCOMPARE(_dialogs.keptOpen, QList<Json>({typed}));
    QCOMPARE(_dialogs.dialogRecords.size(), 1); // one dialog, kept open
    _host->waitLoaded();
    QTRY_COMPARE(_host->shownCount(), 1);
}

// Each row closes the screen during a different kind of request, as each has its own ending that
// could reach for the closed screen.
void TstSalesScreen::closedWhileRunning_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("loading") << "loading";
    QTest::newRow("save") << "save";
    QTest::newRow("delete") << "delete";
}

// Leaves the screen while a slow answer is on its way. The screen must be destroyed, and the late
// answer must show neither a dialog nor a snack bar over the page below.
void TstSalesScreen::closedWhileRunning() {
    QFETCH(QString, what);
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 id = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    // Puts a page under the sales screen, so that pop() has something to go back to.
    _host->navigator->pushNamed(QStringLiteral("/main"));
    _host->show();
    if (what == "loading") {
        server().fault("GET", QStringLiteral("/api/sales"), FakeFault::slow(300));
        // Pushed directly because openScripted() would wait until the loading has ended, and here
        // it has to be still running.
        _host->push(new GoodsListScreen(GoodsList::sales, _dialogs.opener(), _dialogs.dialog()));
    } else {
        openScripted();
        if (what == "save") {
            server().fault("POST", QStringLiteral("/api/sales"), FakeFault::slow(300));
            _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 1));
            _host->clickTool("addButton");
        } else {
            server().fault("DELETE", QStringLiteral("/api/sales/%1").arg(id), FakeFault::slow(300));
            _host->clickTool("deleteModeButton");
            _dialogs.confirmAnswers.push_back(true);
            _host->clickCardButton(id, QStringLiteral("delete"));
        }
    }
    // Taken before the pop, as it has to watch the screen while it is destroyed.
    const QPointer<RecordListScreen> screen = _host->screen;
    QVERIFY(_host->navigator->pop());
    QTRY_VERIFY(!screen);
    // The held answer has come to a closed screen.
    QVERIFY(waitForNoWorkInFlight());
    QCoreApplication::processEvents();
    QCOMPARE(shownMessages(), QStringList());
    QVERIFY(_dialogs.errors.isEmpty());
}

// Two loadings overlap and the one that started first answers last. Its older list must not
// replace the newer one.
void TstSalesScreen::overtakenRefreshIsDropped() {
    setUpWorkspace(StorageMode::Server);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 1));
    openScripted();
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // The refresh reads the list before the save and answers after the save's loading.
    server().fault("GET", QStringLiteral("/api/sales"), FakeFault::heldBack());
    pull(_host->screen->listView());
    // Waits until the refresh has reached the server, the first of the two requests being that of
    // the opening. Saving earlier could let the reload after the save meet the held answer in its
    // place.
    QTRY_COMPARE(server().requestsTo("GET", QStringLiteral("/api/sales")).size(), 2);
    _dialogs.recordAnswers.push_back(saleResult(QStringLiteral("尿素"), 2));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("销售记录添加成功"));
    _host->waitLoadings(loadings, 1);
    server().releaseHeld(); // the refresh answers after the save's loading
    // The overtaken loading reports its end as well, so the count rises to 2 although its records
    // are not used.
    _host->waitLoadings(loadings, 2);
    QVERIFY(waitForNoWorkInFlight());
    QCoreApplication::processEvents();
    // The held answer knows one sale and the reload after the save two. A count of 1 here would
    // mean that the older answer had won.
    QCOMPARE(_host->shownCount(), 2);
    QCOMPARE(_host->count(), QStringLiteral("共 2 条记录"));
    QVERIFY(!_host->screen->pullToRefresh()->isRefreshing());
}

// Checks the request with which a tap opens the detail page: the kind of record, its label, title
// and colour, and the record's own data.
void TstSalesScreen::cardTapOpensTheDetail() {
    setUpWorkspace(StorageMode::Local);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 id = addSale(goodsFields(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-03-05"), 24));
    openScripted();
    _host->clickCard(id);
    // Compared without waiting, as the detail is asked for during the click itself.
    QCOMPARE(_dialogs.details.size(), 1);
    const RecordDetailRequest &r = _dialogs.details.first();
    QCOMPARE(r.entityType, QStringLiteral("sale"));
    QCOMPARE(r.typeLabel, QStringLiteral("销售"));
    QCOMPARE(r.recordId, id);
    QCOMPARE(r.title, QStringLiteral("尿素"));
    QCOMPARE(r.colour.primary(), QColor(0x21, 0x96, 0xF3));
    // The data is compared with itself after a trip through the Sale model. The beginning is
    // enough to show that the keys come in the model's order, with id first.
    QCOMPARE(JsonUtils::dump(r.recordData).left(40), JsonUtils::dump(Sale::fromJson(r.recordData).toJson()).left(40));
    QCOMPARE(r.recordData.begin().key(), std::string("id"));
}

// Without a mouse: Tab lands on a card of the list; the arrows move from card to card, Enter
// opens the detail, F2 the edit dialog; Delete deletes once delete mode (reached by Tab and
// Enter) shows the card's delete button; the menu key lists the card's buttons.
void TstSalesScreen::cardsByKeyboard() {
    // Qt's buttons usually answer to Space and not to Return, and further down the delete-mode
    // button is pressed with Return.
    KeyboardActivation::install();
    setUpWorkspace(StorageMode::Local);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    // The dates fix the rows the keys rely on: the first sale is in row 0, the second in row 1.
    const qint64 first = addSale(goodsFields(QStringLiteral("尿素"), 2, std::nullopt, QStringLiteral("2024-03-06"), 24));
    const qint64 second = addSale(goodsFields(QStringLiteral("尿素"), 1, std::nullopt, QStringLiteral("2024-03-05"), 12));
    openScripted();
    QCOMPARE(_host->shownIds(), QList<qint64>({first, second}));
    _host->window->activateWindow();
    // A widget has the keyboard focus only while its window is active, so without this wait
    // hasFocus() below could stay false.
    QVERIFY(QTest::qWaitForWindowActive(_host->window.get()));
    QListView *list = _host->screen->listView();
    QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
    // The reason given is that of the Tab key, since arriving by Tab is what makes the first card
    // the current one.
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QCOMPARE(list->currentIndex().row(), 0);

    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(_dialogs.details.size(), 1);
    QCOMPARE(_dialogs.details.first().recordId, second);

    // Up goes back to row 0, so the id checked below shows that F2 acts on the current card and
    // not on the one opened last.
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_F2);
    QTRY_COMPARE(_dialogs.dialogRecords.size(), 1);
    QVERIFY(_dialogs.dialogRecords.first().has_value());
    QCOMPARE(_dialogs.dialogRecords.first()->id, first);

    // Delete mode off: the card shows no delete button, and Delete does nothing.
    QTest::keyClick(list, Qt::Key_Delete);
    // As nothing is expected to happen, pending work is finished first; a confirmation that came
    // late would otherwise go unnoticed.
    QVERIFY(waitForNoWorkInFlight());
    QCoreApplication::processEvents();
    QVERIFY(_dialogs.confirmTexts.isEmpty());
    auto *toggle = _host->child<QToolButton>("deleteModeButton");
    toggle->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle, Qt::Key_Return);
    QVERIFY(_host->screen->isDeleteMode());
    list->setFocus(Qt::TabFocusReason);
    QCOMPARE(list->currentIndex().row(), 0); // the current card is kept while away
    _dialogs.confirmAnswers.push_back(true);
    QTest::keyClick(list, Qt::Key_Delete);
    QTRY_COMPARE(_dialogs.confirmTexts.size(), 1);
    QTRY_COMPARE(_host->shownIds(), QList<qint64>({second}));

    // Reloaded, the list has no current card: the first key shows the ring on the first card.
    QTest::keyClick(list, Qt::Key_Menu);
    QCOMPARE(list->currentIndex().row(), 0);
    // The first press only made a card current. The menu belongs to a current card, so it takes
    // the second press to open it.
    QVERIFY(!list->findChild<QMenu *>(QStringLiteral("cardButtonsMenu")));
    QTest::keyClick(list, Qt::Key_Menu);
    QMenu *menu = nullptr;
    // The menu is looked up anew on each try, because it may not exist yet at the first; the
    // pointer found is then used below.
    QTRY_VERIFY((menu = list->findChild<QMenu *>(QStringLiteral("cardButtonsMenu"))) && menu->isVisible());
    QStringList entries;
    // The entries carry the same names as the card's buttons. "delete" is among them because
    // delete mode is still on after the reload.
    for (QAction *action : menu->actions())
        entries << action->objectName();
    QCOMPARE(entries, QStringList({QStringLiteral("edit"), QStringLiteral("delete")}));
    menu->close();
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstSalesScreen)
#include "tst_sales_screen.moc"
