// The product list read and used as its user does, against a local workspace file and a
// business server (the fake, or the suite's server for the cases that make their products
// through the API): the load of every product with the suppliers, the rows, the supplier filter
// across reloads, searching and sorting, the detail dialog and the page its action pushes, a
// failed reload, a screen closed while its load is on the way, a list shown page by page (a later
// page that fails, a newer load that overtakes it), and a list of 10,000 products.
#include "database/database_helper.h"
#include "database_test_support.h"
#include "dual_mode_workspace.h"
#include "feedback/snack_bar.h"
#include "goods_dialog_driver.h"
#include "list_screen_fixture.h"
#include "product_fixture.h"
#include "screen_dialogs.h"
#include "screens/products/product_detail_screen.h"
#include "screens/products/product_screen.h"
#include "services/api_service.h"
#include "services/app_style_service.h"
#include "stub_routes.h"
#include "test_support.h"
#include "utils/detached.h"
#include "utils/read_all_pages.h"
#include "views/details/entity_detail_dialog.h"
#include "views/parties/entity_filter_panel.h"
#include "views/parties/positioned_list_view.h"
#include "views/parties/product_card_delegate.h"
#include "views/parties/product_list_model.h"
#include "views/records/shown_page_size.h"
#include "widgets/fields/record_search_field.h"
#include "widgets/lists/load_failure_bar.h"
#include "widgets/lists/load_state_view.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

QString label(QWidget *root, const char *name) {
    auto *l = root->findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// Reads one role of every row in the order the model has them now, so a comparison checks content
// and order together. It asks the model and not the view, so rows scrolled out of sight are
// included; a role with no value comes out as an empty string.
QStringList column(ProductScreen *screen, int role) {
    QStringList out;
    for (int row = 0; row < screen->model()->rowCount(); ++row)
        out << screen->model()->index(row).data(role).toString();
    return out;
}

QStringList shownNames(ProductScreen *screen) { return column(screen, ProductListModel::NameRole); }

// The entries in drop-down order, so that tests can check the fixed entries as well as the
// suppliers after them.
QStringList comboItems(QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around every test, and again for each data row. A test makes
// its workspace and products first, then calls open() and as a rule waitLoaded(), since the screen
// reads what is stored when it loads. Tests with a _data slot run once for each storage mode; the
// others choose their mode themselves, mostly because they need the fake server's faults and
// scripts.
class TstProductScreen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsAndRequests_data() { addStorageModes(); }
    void rowsAndRequests();
    void everyProductIsListed_data() { addStorageModes(); }
    void everyProductIsListed();
    void firstRowsFromASmallPage();
    void supplierFilter_data() { addStorageModes(); }
    void supplierFilter();
    void searchAndSort_data() { addStorageModes(); }
    void searchAndSort();
    void creatorFilterRefusesNonIntegers();
    void detailDialogAndTransactions_data() { addStorageModes(); }
    void detailDialogAndTransactions();
    void failedReloadKeepsTheRows();
    void failedFirstLoadShowsTheFailure();
    void closedScreenIgnoresLateAnswers();
    void laterPageFailureKeepsTheShownRows();
    void newerLoadWinsOverOneMidway();
    void modelPassesTester();
    void tenThousandProductsWithoutWidgets();
    void shiftTabFromTheListReachesAdd();

private:
    ProductScreen *open();
    void waitLoaded(ProductScreen *screen, int loads = 1);

    // Made by each test for itself and dropped in cleanup(). It is declared before _fixture, so on
    // destruction of the class the fixture, and with it what it holds, goes first.
    std::unique_ptr<DualModeWorkspace> _ws;
    ListScreenFixture<ProductScreen> _fixture;
};

void TstProductScreen::init() { _fixture.init(); }

// The workspace is not reset here directly but through a callback, which leaves it to the fixture
// to choose the moment within its own teardown.
void TstProductScreen::cleanup() {
    _fixture.cleanup([this] { _ws.reset(); });
}

// Returns without waiting for the products. Tests that look at a load midway, or close the screen
// during it, depend on this; the others must call waitLoaded() before they read rows.
ProductScreen *TstProductScreen::open() { return _fixture.show(new ProductScreen()); }

void TstProductScreen::waitLoaded(ProductScreen *screen, int loads) { _fixture.waitLoaded(screen, loads); }

// The four products cover the four states of a supplier reference: a real one, 0, an id that no
// supplier has, and none. Every column below is then compared in the same name order.
void TstProductScreen::rowsAndRequests() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    makeProduct(*_ws, QStringLiteral("尿素"), 5.0, QStringLiteral("斤"), supplier);
    makeProductAsLeft(*_ws, QStringLiteral("复合肥"), 2.5, QStringLiteral("公斤"), 0, QStringLiteral("高氮"),
                      "a product whose supplier id is 0, as stored");
    // 0.1 + 0.2 is not exactly 0.3 as a double, so the expected "库存: 0.3 袋" further down proves
    // that the stock is rounded for display. The result says whether this storage kept the id 999;
    // where it did not, the product counts as having no supplier and the expectation changes with
    // it.
    const bool unknownKept = makeProductAsLeft(*_ws, QStringLiteral("钾肥"), 0.1 + 0.2, QStringLiteral("袋"), 999,
                                               std::nullopt, "a product whose supplier is not there, as stored");
    makeProduct(*_ws, QStringLiteral("abc"), 1, QStringLiteral("袋"));
    ProductScreen *screen = open();
    waitLoaded(screen);
    QCOMPARE(label(screen, "listTitle"), QStringLiteral("产品列表"));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 4 个品种"));
    // Latin names come before Chinese ones, and those follow their pinyin: fu (复合肥), jia (钾肥),
    // niao (尿素). The order in which the products were made has no part in it.
    QCOMPARE(shownNames(screen), (QStringList{"abc", "复合肥", "钾肥", "尿素"}));
    QCOMPARE(column(screen, ProductListModel::StockLineRole),
             (QStringList{"库存: 1 袋", "库存: 2.5 公斤", "库存: 0.3 袋", "库存: 5 斤"}));
    // No supplier (none or 0) shows none; one that is not loaded shows "未知".
    QCOMPARE(column(screen, ProductListModel::SupplierNameRole),
             (QStringList{"", "", unknownKept ? "未知" : "", "绿丰农资"}));
    QCOMPARE(column(screen, ProductListModel::DescriptionRole), (QStringList{"", "高氮", "", ""}));
    // The avatar keeps the name's case.
    QCOMPARE(column(screen, ProductListModel::AvatarTextRole), (QStringList{"a", "复", "钾", "尿"}));
    // This method has a text for "no supplier", while the row's role above leaves it empty. The
    // two must not be swapped: a row with "未分配" would fail the column check.
    QCOMPARE(screen->getSupplierName(std::nullopt), QStringLiteral("未分配"));
    QCOMPARE(screen->getSupplierName(999), QStringLiteral("未知"));
    // The two fixed entries come first and the suppliers after them. The filter test relies on
    // these positions when it picks index 0 and index 1.
    QCOMPARE(comboItems(screen->supplierFilterBox()), (QStringList{"全部供应商", "未分配供应商", "绿丰农资"}));
    QVERIFY(screen->findChild<QWidget *>("supplierFilterLine")->isVisible());
    QCOMPARE(screen->findChild<QToolButton *>("deleteModeButton")->toolTip(), QStringLiteral("显示删除按钮"));
    // The tooltip names what the next click will do, so it has to change as soon as the mode is
    // switched on.
    screen->findChild<QToolButton *>("deleteModeButton")->click();
    QCOMPARE(screen->findChild<QToolButton *>("deleteModeButton")->toolTip(), QStringLiteral("取消"));

    // Only the fake keeps a log of requests to compare with. In the other setups the block is left
    // out, and the checks above are the whole test.
    if (onFakeServer(*_ws, "the list's requests, from the fake's request log")) {
        // The small first page holds the whole list: no large page follows.
        const QList<FakeRequest> pages = _ws->server().requestsTo("GET", QStringLiteral("/api/products"));
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first().rawQuery, QStringLiteral("page=1&page_size=%1").arg(kServerFirstPageSize));
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/suppliers/all")).size(), 1);
    }
}

void TstProductScreen::everyProductIsListed() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    // Pages of 1,000: the list runs past its first page.
    const FullReadPageSize pageSize(1000);
    // "产品0" to "产品1000": in one local transaction, or through the API one by one.
    QList<qint64> ids{1, 1001};
    // Seeding locally gives the ids 1 to 1001, which ids already holds. Through the API the server
    // chooses them, so they are recorded: i = 0 writes ids[0], and every later i overwrites
    // ids[1], which ends as the id of "产品1000".
    if (_ws->isLocal())
        seedProducts(*_ws, 1001);
    else
        for (int i = 0; i <= 1000; ++i)
            ids[i ? 1 : 0] = makeProduct(*_ws, QStringLiteral("产品%1").arg(i), 1, QStringLiteral("袋"));
    ProductScreen *screen = open();
    waitLoaded(screen);
    QCOMPARE(screen->model()->rowCount(), 1001);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 1001 个品种"));
    // The ID search sees the products of both pages: the first made and the last.
    screen->findChild<RecordSearchField *>()->idModeButton()->click();
    // Setting the text filters at once, so the rows can be compared on the next line without
    // waiting.
    screen->findChild<RecordSearchField *>()->edit()->setText(QString::number(ids[0]));
    QCOMPARE(shownNames(screen), QStringList{"产品0"});
    screen->findChild<RecordSearchField *>()->edit()->setText(QString::number(ids[1]));
    QCOMPARE(shownNames(screen), QStringList{"产品1000"});
    if (onFakeServer(*_ws, "the pages asked for, from the fake's request log")) {
        QStringList queries;
        for (const FakeRequest &request : _ws->server().requestsTo("GET", QStringLiteral("/api/products")))
            queries << request.rawQuery;
        // The small first page, then the list from page 1 again in large pages, asked for
        // together (they may come in either order).
        QVERIFY(!queries.isEmpty());
        // The small page has to be the first request. Taking it out of the list leaves only the
        // large pages, whose order of arrival is not fixed, to be sorted.
        QCOMPARE(queries.takeFirst(), QStringLiteral("page=1&page_size=%1").arg(kServerFirstPageSize));
        queries.sort();
        // 1001 products at 1000 a page make two pages, the second with a single product. A third
        // request would mean that the reader did not stop at the total.
        QCOMPARE(queries, (QStringList{"page=1&page_size=1000", "page=2&page_size=1000"}));
        QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/suppliers/all")).size(), 1);
    }
}

// On a server the first rows come from a small first page at once, while the large pages that
// read the rest are still on their way; the suppliers are read once, beside that first page.
void TstProductScreen::firstRowsFromASmallPage() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "holds the large pages back");
    seedProducts(*_ws, 250);
    FakeBusinessServer *server = &_ws->server();
    // The fault is set from within the observer, when a large page is asked for, so the small page
    // gets through and only the large one is held. That keeps the screen in its half-loaded state
    // for as long as the checks need, with no timing involved.
    server->setRequestObserver([server](const FakeRequest &r) {
        if (r.path == QLatin1String("/api/products") &&
            r.queryValue(QStringLiteral("page_size")) != QString::number(kServerFirstPageSize))
            server->fault("GET", QStringLiteral("/api/products"), FakeFault::heldBack());
    });
    ProductScreen *screen = open();
    QTRY_COMPARE(screen->model()->rowCount(), kServerFirstPageSize);
    // The label tells the rows shown and the total known from the first page: 100 of 250. The
    // plain "共 ... 个品种" must wait until everything is in.
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("正在加载 100 / 250"));
    // Even the partial list is sorted by name; the rows are not left in the order the server sent
    // them.
    QVERIFY(inNameOrder(shownNames(screen)));
    QVERIFY(screen->isLoading());
    // The observer goes before the release; otherwise another request for a large page would be
    // held back again and the load might not end.
    server->setRequestObserver({});
    server->releaseHeld();
    waitLoaded(screen);
    QCOMPARE(screen->model()->rowCount(), 250);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 250 个品种"));
    QStringList queries;
    for (const FakeRequest &request : server->requestsTo("GET", QStringLiteral("/api/products")))
        queries << request.rawQuery;
    // The full read starts again at page 1 with its own page size, as pages of different sizes do
    // not line up. All 250 products fit in one large page, so exactly two requests are made.
    QCOMPARE(queries, (QStringList{QStringLiteral("page=1&page_size=%1").arg(kServerFirstPageSize),
                                   QStringLiteral("page=1&page_size=%1").arg(kFullReadPageSize)}));
    QCOMPARE(server->requestsTo("GET", QStringLiteral("/api/suppliers/all")).size(), 1);
}

// Five products: one of each supplier, one with none, one with 0 and one with an unknown id. The
// total of five must come back each time the filter is off, also after suppliers have been
// deleted.
void TstProductScreen::supplierFilter() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    const qint64 a = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("甲供应商"));
    const qint64 b = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("乙供应商"));
    makeProduct(*_ws, QStringLiteral("尿素"), 1, QStringLiteral("袋"), a);
    makeProduct(*_ws, QStringLiteral("复合肥"), 1, QStringLiteral("袋"), b);
    makeProduct(*_ws, QStringLiteral("钾肥"), 1, QStringLiteral("袋"));
    makeProductAsLeft(*_ws, QStringLiteral("磷肥"), 1, QStringLiteral("袋"), 0, std::nullopt,
                      "a product whose supplier id is 0, as stored");
    // Made elsewhere without its supplier, it is one of the unassigned too.
    const bool unknownKept = makeProductAsLeft(*_ws, QStringLiteral("硼肥"), 1, QStringLiteral("袋"), 999, std::nullopt,
                                               "a product whose supplier is not there, as stored");
    // A supplier deleted by another client; on a server through the API, which clears the
    // products' references to it.
    const auto removeSupplier = [this](qint64 id) {
        // The references are cleared before the supplier is deleted, so no product is left
        // pointing at a missing row. Both ways end in the same state: the products stay and become
        // unassigned.
        if (_ws->isLocal()) {
            execNow(QStringLiteral("UPDATE products SET supplierId = NULL WHERE supplierId = ?"), {id});
            execNow(QStringLiteral("DELETE FROM suppliers WHERE id = ?"), {id});
            return;
        }
        ApiSeeder(ApiService::instance().baseUrl(), ApiService::instance().getToken().value_or(QString()))
            .remove(QStringLiteral("/api/suppliers/%1").arg(id), _ws->workspaceId());
    };
    ProductScreen *screen = open();
    waitLoaded(screen);
    // The pointer is used again after both reloads, so a reload has to refill this drop-down and
    // not put a new one in its place.
    QComboBox *box = screen->supplierFilterBox();

    // The drop-down as the user works it.
    box->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex(), so
    // the test emits it by hand. Index 1 is the fixed entry "未分配供应商".
    emit box->activated(1);
    QCOMPARE(screen->selectedSupplierFilter(), std::optional<QString>(QStringLiteral("未分配供应商")));
    // None and 0 both count as unassigned. An id that was kept but has no supplier is unknown,
    // which is something else, so "硼肥" appears here only where the storage dropped its id.
    QCOMPARE(shownNames(screen), (unknownKept ? QStringList{"钾肥", "磷肥"} : QStringList{"钾肥", "磷肥", "硼肥"}));
    QVERIFY(screen->hasActiveFilter());
    box->setCurrentIndex(box->findText(QStringLiteral("乙供应商")));
    emit box->activated(box->currentIndex());
    QCOMPARE(shownNames(screen), QStringList{"复合肥"});
    box->setCurrentIndex(0);
    emit box->activated(0);
    QCOMPARE(shownNames(screen).size(), 5);
    QVERIFY(!screen->hasActiveFilter());

    // The chosen supplier gone after a reload: back to all suppliers.
    screen->setSupplierFilter(QStringLiteral("乙供应商"));
    // The deletion goes past the screen, which still has "乙供应商" chosen and learns of the change
    // only from the reload below.
    removeSupplier(b);
    await(screen->fetchProducts(true));
    QVERIFY(!screen->selectedSupplierFilter());
    QCOMPARE(box->currentText(), QStringLiteral("全部供应商"));
    QCOMPARE(comboItems(box), (QStringList{"全部供应商", "未分配供应商", "甲供应商"}));
    // "复合肥" lost its supplier but is still a product. Had the old filter stayed in force, the list
    // would be empty here.
    QCOMPARE(shownNames(screen).size(), 5);

    // No suppliers at all: no filter line.
    removeSupplier(a);
    // With the last supplier gone the whole line is hidden, although every product would now match
    // "未分配供应商".
    await(screen->fetchProducts(true));
    QVERIFY(!screen->findChild<QWidget *>("supplierFilterLine")->isVisible());
}

// The ids and creation times are set by hand, so that the ID search and the sort by time have
// known answers; that needs a server of its own, with no products from other tests.
void TstProductScreen::searchAndSort() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode, TestServer::OwnFake);
    putProduct(*_ws, 1, QStringLiteral("ABC饲料"), 1, QStringLiteral("袋"), std::nullopt, std::nullopt,
               QStringLiteral("2024-01-01T00:00:00"));
    putProduct(*_ws, 2, QStringLiteral("尿素"), 1, QStringLiteral("袋"), std::nullopt, QStringLiteral("含Abc成分"),
               QStringLiteral("2024-01-03T00:00:00"));
    putProduct(*_ws, 12, QStringLiteral("1号肥"), 1, QStringLiteral("袋"), std::nullopt, std::nullopt,
               QStringLiteral("2024-01-02T00:00:00"));
    putProduct(*_ws, 13, QStringLiteral("钾肥"), 1, QStringLiteral("袋"), std::nullopt, std::nullopt,
               QStringLiteral("2023-12-01T00:00:00"));
    ProductScreen *screen = open();
    waitLoaded(screen);
    auto *search = screen->findChild<RecordSearchField *>();
    QCOMPARE(search->edit()->placeholderText(), QStringLiteral("搜索产品..."));

    search->edit()->setText(QStringLiteral("abc"));
    // The search ignores case and looks at the description too: "ABC饲料" matches by its name, "尿素"
    // only by "含Abc成分".
    QCOMPARE(shownNames(screen), (QStringList{"ABC饲料", "尿素"}));
    search->edit()->setText(QStringLiteral("   "));
    // Spaces alone count as no search: all four rows are back and no filter is reported as active.
    QCOMPARE(shownNames(screen).size(), 4);
    QVERIFY(!screen->hasActiveFilter());

    // ID mode empties the text and filters again.
    search->edit()->setText(QStringLiteral("尿素"));
    search->idModeButton()->click();
    QVERIFY(screen->isIdSearchMode());
    QCOMPARE(search->edit()->text(), QString());
    QCOMPARE(search->edit()->placeholderText(), QStringLiteral("输入产品ID..."));
    QCOMPARE(shownNames(screen).size(), 4);
    search->edit()->setText(QStringLiteral("12"));
    // The number is compared with the whole id: products 1 and 2 are in the list too, and "12"
    // finds neither.
    QCOMPARE(shownNames(screen), QStringList{"1号肥"});
    search->edit()->setText(QStringLiteral("1a"));
    // Text that is not a number matches nothing in ID mode. It is neither cut down to 1, which
    // would find "ABC饲料", nor ignored, which would show all four.
    QVERIFY(shownNames(screen).isEmpty());
    QCOMPARE(label(screen, "emptyTitle"), QStringLiteral("没有匹配的产品"));
    QCOMPARE(label(screen, "emptyHint"), QStringLiteral("请尝试其他搜索条件"));
    search->idModeButton()->click();
    // No name or description contains "1a", so four rows here mean that leaving ID mode has
    // emptied the text as well.
    QCOMPARE(shownNames(screen).size(), 4);

    screen->applySortSelection(QStringLiteral("name_desc"));
    // Each name gives one letter: 尿素 N, 钾肥 J, ABC饲料 A. "1号肥" starts with a digit and goes under
    // "#", which stands last when the order is descending.
    QCOMPARE(screen->indexLetters(), (QStringList{"N", "J", "A", "#"}));
    QCOMPARE(column(screen, ProductListModel::LetterHeadingRole), (QStringList{"N", "J", "A", "#"}));
    screen->applySortSelection(QStringLiteral("created_desc"));
    // Letters make sense only for a sort by name; under any other order the index and the headings
    // must go, or they would point at scattered rows.
    QVERIFY(screen->indexLetters().isEmpty());
    QCOMPARE(column(screen, ProductListModel::LetterHeadingRole), (QStringList{"", "", "", ""}));
    // Newest first by time: 3 January, 2 January, 1 January, then December 2023. Sorting by id
    // would put "钾肥" (13) first, so this order can come only from the creation times.
    QCOMPARE(shownNames(screen), (QStringList{"尿素", "1号肥", "ABC饲料", "钾肥"}));
}

void TstProductScreen::creatorFilterRefusesNonIntegers() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    putProduct(*_ws, 1, QStringLiteral("尿素"), 1, QStringLiteral("袋"));
    ProductScreen *screen = open();
    waitLoaded(screen);
    QTest::mouseClick(screen->findChild<QToolButton *>("filterButton"), Qt::LeftButton);
    EntityFilterPanel *panel = nullptr;
    // The assignment stands inside the macro so that the lookup is made again on each try, until
    // the panel has appeared.
    QTRY_VERIFY((panel = shownTopLevel<EntityFilterPanel>()) != nullptr);
    panel->creatorField()->setText(QStringLiteral("1.5"));
    QTest::mouseClick(panel->findChild<QPushButton *>("applyFilterButton"), Qt::LeftButton);
    // The message is looked for in the panel, not in the main window, as that is where the user is
    // typing. The panel stays open with the text as entered, so it can be corrected.
    QCOMPARE(snackText(panel), QStringLiteral("创建者ID必须是整数"));
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->creatorField()->text(), QStringLiteral("1.5"));
    QVERIFY(!screen->creatorIdFilter());
    QCOMPARE(shownNames(screen), QStringList{"尿素"});
    // Closed by hand, so that no open panel is left behind for cleanup().
    panel->reject();
}

void TstProductScreen::detailDialogAndTransactions() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    makeProduct(*_ws, QStringLiteral("尿素"), 5, QStringLiteral("斤"), supplier);
    const bool unknownKept = makeProductAsLeft(*_ws, QStringLiteral("钾肥"), 1, QStringLiteral("袋"), 999, std::nullopt,
                                               "a product whose supplier is not there, as stored");
    makeProduct(*_ws, QStringLiteral("磷肥"), 1, QStringLiteral("袋"));
    // The dialog's action pushes a page, so this test needs a navigator and puts the screen there
    // itself instead of calling open(). For the same reason it waits for the three products and
    // not through waitLoaded().
    StubShell shell;
    auto *screen = new ProductScreen();
    shell.navigator->push(screen);
    QTRY_COMPARE(screen->filteredProducts().size(), 3);
    // Clicks the card as a user would. The row is looked up by name in the order now shown, and
    // the click goes to the viewport, which is where an item view takes its mouse events. The name
    // has to be in the list, or there is no card to click.
    const auto openDetail = [&](const QString &name) -> EntityDetailDialog * {
        PositionedListView *list = screen->listView();
        const QRect card = list->visualRect(screen->model()->index(int(shownNames(screen).indexOf(name))));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 40, card.center().y()));
        EntityDetailDialog *dialog = nullptr;
        // QTRY_VERIFY leaves its function with a plain return when it fails, which does not
        // compile in a lambda that returns a pointer. The inner lambda returns nothing and so can
        // hold it; after a failure the dialog is still null.
        [&] { QTRY_VERIFY((dialog = shownTopLevel<EntityDetailDialog>()) != nullptr); }();
        return dialog;
    };
    // Turns the dialog's rows into "key=value" texts, so that one comparison covers which fields
    // are there, their order and their values.
    const auto rowValues = [](EntityDetailDialog *dialog) {
        QStringList out;
        for (QWidget *row : dialog->findChildren<QWidget *>(QStringLiteral("fieldRow")))
            out << row->property("fieldKey").toString() + QStringLiteral("=") +
                       row->findChild<QLabel *>(QStringLiteral("fieldValue"))->text();
        return out;
    };

    EntityDetailDialog *dialog = nullptr;
    if (unknownKept) {
        dialog = openDetail(QStringLiteral("钾肥"));
        // The dialog writes "未知供应商" where the card in the list has the shorter "未知".
        QVERIFY(rowValues(dialog).contains(QStringLiteral("supplierName=未知供应商")));
        dialog->reject();
        // The dialog must be gone before the next one opens, or the lookup in openDetail could
        // find the old one.
        QTRY_VERIFY(!shownTopLevel<EntityDetailDialog>());
    }
    dialog = openDetail(QStringLiteral("磷肥"));
    // A product without a supplier has no such row at all, not an empty one. The values are joined
    // so that the key is found in whichever row it stands.
    QVERIFY(!rowValues(dialog).join(u' ').contains(QStringLiteral("supplierName")));
    dialog->reject();
    QTRY_VERIFY(!shownTopLevel<EntityDetailDialog>());

    dialog = openDetail(QStringLiteral("尿素"));
    QCOMPARE(label(dialog, "dialogTitle"), QStringLiteral("产品详情"));
    // An empty description keeps its row, unlike a missing supplier, and the stock of 5 is written
    // without decimals.
    QCOMPARE(rowValues(dialog), (QStringList{"name=尿素", "description=", "stock=5", "unit=斤",
                                             QStringLiteral("supplierId=%1").arg(supplier), "supplierName=绿丰农资"}));
    QCOMPARE(dialog->actionRow()->buttons().size(), 1);
    QPushButton *transactions = dialog->actionRow()->buttons().first();
    QCOMPARE(transactions->accessibleName(), QStringLiteral("交易记录"));
    QTest::mouseClick(transactions, Qt::LeftButton);
    QWidget *page = shell.navigator->top();
    auto *detail = qobject_cast<ProductDetailScreen *>(page);
    QVERIFY(detail);
    const Json given = detail->product();
    QCOMPARE(JsonUtils::optString(given, {"name"}).value_or(QString()), QStringLiteral("尿素"));
    // The supplier's name is there for the dialog's display only; the page must be given the
    // product without it.
    QVERIFY(!given.contains("supplierName"));
    // The dialog is hidden while the page is on top, not destroyed. Going back shows it again, and
    // the comparison of pointers below proves that it is the same dialog and not a new one.
    QVERIFY(!dialog->isVisible());
    QVERIFY(shell.navigator->pop());
    QVERIFY(dialog->isVisible());
    QCOMPARE(shownTopLevel<EntityDetailDialog>(), dialog);
    dialog->reject();
}

void TstProductScreen::failedReloadKeepsTheRows() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refused list");
    putProduct(*_ws, 1, QStringLiteral("尿素"), 1, QStringLiteral("袋"));
    ProductScreen *screen = open();
    waitLoaded(screen);
    _ws->server().script("GET", "/api/products", FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    // Awaiting the reload means that its failure has been dealt with before the message and the
    // rows are read.
    await(screen->fetchProducts());
    QCOMPARE(snackText(_fixture.window.get()), QStringLiteral("获取产品列表失败: 服务器错误"));
    QCOMPARE(shownNames(screen), QStringList{"尿素"});
    // A failed load must also end the loading state, or the screen would seem busy for good.
    QVERIFY(!screen->isLoading());
}

// A first load that fails shows the failure with its reason and "重试" in place of the list,
// never "暂无产品" or "共 0 个品种"; "重试" loads again. A later failure keeps the rows under a
// line that says why.
void TstProductScreen::failedFirstLoadShowsTheFailure() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a refused list");
    putProduct(*_ws, 1, QStringLiteral("尿素"), 1, QStringLiteral("袋"));
    _ws->server().script("GET", "/api/products", FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    ProductScreen *screen = open();
    waitLoaded(screen);
    auto *failed = screen->findChild<LoadStateView *>(QStringLiteral("loadFailedState"));
    // Visibility is asked relative to the screen, so the answer depends on which view the screen
    // has chosen and not on the state of the window around it.
    QVERIFY(failed->isVisibleTo(screen));
    QCOMPARE(failed->errorLabel()->text(), QStringLiteral("获取产品列表失败: 服务器错误"));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("加载失败"));
    QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("emptyView"))->isVisibleTo(screen));

    // The refusal has to go before the click, or the retry would meet it again.
    _ws->server().clearScripts();
    // Made after the first load has ended, so it counts only the load that "重试" starts.
    QSignalSpy loads(screen, &EntityListPage::loadFinished);
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(loads.count() >= 1);
    QCOMPARE(shownNames(screen), QStringList{"尿素"});
    // Success must clear the recorded failure as well as bring the rows.
    QVERIFY(!screen->loadFailure());
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 1 个品种"));

    _ws->server().script("GET", "/api/products", FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    await(screen->fetchProducts());
    QCOMPARE(shownNames(screen), QStringList{"尿素"});
    QVERIFY(screen->findChild<LoadFailureBar *>()->isVisibleTo(screen));
}

void TstProductScreen::closedScreenIgnoresLateAnswers() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "scripts a delayed answer");
    // A refusal, which is not tried again, that comes after the screen has gone.
    FakeReply slow = FakeReply::json(403, FakeJson::parse(R"({"success":false,"message":"无权限"})"));
    // The delay leaves time to delete the screen while the answer is still on its way.
    slow.delayMs = 200;
    _ws->server().script("GET", "/api/products", slow);
    open();
    // The request must have reached the server before the screen is deleted; otherwise there might
    // be no late answer to test.
    QTRY_VERIFY(!_ws->server().requestsTo("GET", QStringLiteral("/api/products")).isEmpty());
    delete _fixture.screen;
    // Waits until the late answer has come in and been handled. Only then do the checks below mean
    // anything: no second request, and no message in a window whose screen has gone.
    QVERIFY(waitForNoWorkInFlight());
    QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/products")).size(), 1);
    QCOMPARE(snackText(_fixture.window.get()), QString());
}

void TstProductScreen::laterPageFailureKeepsTheShownRows() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "stores a product the client cannot read");
    // At 100 a page the 250 products make three pages, newest first: ids 250 to 151, 150 to 51,
    // and 50 to 1.
    const FullReadPageSize pages(100);
    seedProducts(*_ws, 250);
    // Newest first: product 1 comes on the third page, and cannot be read.
    _ws->server().state().records[QStringLiteral("products")][_ws->workspaceId()][1]["name"] = 123;
    // Set up before the screen opens, so that no message can be missed. The check for exactly one
    // needs a count, since the text alone would not show a repeated message.
    SnackCounter snacks(_fixture.window.get());
    ProductScreen *screen = open();
    waitLoaded(screen);
    // The failure of page 3 is told once it has come back.
    // The operation once, not "获取产品列表失败: 获取产品列表失败", with why.
    QTRY_COMPARE(snackText(_fixture.window.get()), QStringLiteral("获取产品列表失败：服务器的回答格式不对"));
    // Page 1 was shown before page 2 was asked for; a pass of page 2 may have come in too.
    const QStringList names = shownNames(screen);
    QVERIFY2(names.size() == 100 || names.size() == 200, qPrintable(QString::number(names.size())));
    QVERIFY(inNameOrder(names));
    // "产品249" is the product made last, so it is on the first page and shown whichever number of
    // pages came in.
    QVERIFY(names.contains(QStringLiteral("产品249")));
    // After the failure the label counts the rows that are shown, 100 or 200, and not the 250 the
    // server reported.
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 %1 个品种").arg(names.size()));
    QCOMPARE(snacks.shown, 1);
    // What was shown stays what the list works with.
    screen->findChild<RecordSearchField *>()->edit()->setText(QStringLiteral("产品249"));
    QCOMPARE(shownNames(screen), QStringList{"产品249"});
}

void TstProductScreen::newerLoadWinsOverOneMidway() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server, TestServer::OwnFake);
    FAKE_SERVER_ONLY(*_ws, "slows the pages down");
    const FullReadPageSize pages(100);
    seedProducts(*_ws, 250);
    // Every page is slowed, so there is a moment with the first page shown and the others still
    // under way. The reload has to start within it.
    _ws->server().fault("GET", QStringLiteral("/api/products"), FakeFault::slow(kLateAnswerMs), -1);
    ProductScreen *screen = open();
    // The first load's first page is on screen and its other pages on the way.
    QTRY_COMPARE(screen->model()->rowCount(), 100);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("正在加载 100 / 250"));
    QVERIFY(screen->isLoading());
    // The reload's pages need not wait.
    _ws->server().clearFaults();
    // One more product makes the two loads differ: the old one can give at most 250 rows, the new
    // one 251. Late pages that overwrote the list would show in the count.
    putProduct(*_ws, 251, QStringLiteral("新产品"), 1, QStringLiteral("袋"));
    // Started without waiting for its result, so the older load is still open when the reload
    // begins, and waitLoaded() then tells when the screen has finished.
    detached(screen->fetchProducts(true), QString());
    waitLoaded(screen);
    QCOMPARE(screen->model()->rowCount(), 251);
    // The first load's late pages change nothing.
    QVERIFY(waitForNoWorkInFlight());
    // Lets whatever the late answers have queued run before the list is compared again.
    QCoreApplication::processEvents();
    QCOMPARE(screen->model()->rowCount(), 251);
    QVERIFY(shownNames(screen).contains(QStringLiteral("新产品")));
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 251 个品种"));
    // Two loads were started but only one is reported as finished; the overtaken one ends
    // silently.
    QCOMPARE(_fixture.loadCount(), 1);
}

void TstProductScreen::modelPassesTester() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    putProduct(*_ws, 1, QStringLiteral("尿素"), 1, QStringLiteral("袋"));
    ProductScreen *screen = open();
    // Attached before the wait for the load, so that the model's signals are checked while it is
    // filled and then filtered and sorted. In this mode a broken model rule counts as a failure of
    // the test.
    QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    waitLoaded(screen);
    screen->findChild<RecordSearchField *>()->edit()->setText(QStringLiteral("尿"));
    screen->applySortSelection(QStringLiteral("id_desc"));
    QCOMPARE(screen->model()->rowCount(), 1);
}

void TstProductScreen::tenThousandProductsWithoutWidgets() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    seedProducts(*_ws, 10);
    ProductScreen *screen = open();
    waitLoaded(screen);
    // The number of widgets in the viewport with ten rows, as the measure for the large list.
    const qsizetype fewChildren = screen->listView()->viewport()->findChildren<QWidget *>().size();
    // Continues from id 11, so 10 and 9990 products make 10,000 without a clash of ids.
    seedProducts(*_ws, 9990, 11);
    await(screen->fetchProducts(true));
    QCOMPARE(screen->model()->rowCount(), 10000);
    QCOMPARE(label(screen, "countLabel"), QStringLiteral("共 10000 个品种"));
    // A thousand times the rows must add no widget: the cards are painted, and a widget for each
    // row would make a list of this length slow.
    QCOMPARE(screen->listView()->viewport()->findChildren<QWidget *>().size(), fewChildren);
}

// As on every list screen, one Shift+Tab from the list reaches "+", the supplier filter above the
// list coming before the list, not after "+".
void TstProductScreen::shiftTabFromTheListReachesAdd() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    // A supplier is needed here: without one the filter line is hidden and would not be in the tab
    // order at all.
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    makeProduct(*_ws, QStringLiteral("尿素"), 5.0, QStringLiteral("斤"), supplier);
    ProductScreen *screen = open();
    waitLoaded(screen);
    QTRY_VERIFY(screen->supplierFilterBox()->isVisible());
    screen->activateWindow();
    // Key focus goes only to widgets of the active window, so the focus checks have to wait for
    // it.
    QVERIFY(QTest::qWaitForWindowActive(screen->window()));
    auto *list = screen->findChild<QWidget *>(QStringLiteral("productList"));
    list->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(list->hasFocus());
    // Qt delivers Shift+Tab as Key_Backtab with the Shift modifier. It is sent to whatever has the
    // focus, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("addButton"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab from "+" leads back to the list, so the two are neighbours in both directions and the
    // filter is not between them.
    QCOMPARE(QApplication::focusWidget(), list);
    // The filter is reached from the title bar's actions, as it stands below them.
    screen->findChild<QWidget *>(QStringLiteral("deleteModeButton"))->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->supplierFilterBox());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstProductScreen)
#include "tst_product_screen.moc"
