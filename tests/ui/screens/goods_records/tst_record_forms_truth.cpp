// What the record forms and details say is true of the attempt and the record they show, with the
// real dialogs, in a local workspace and against the fake server:
// - an edit that another member's change refused says so in the form that opens again over the
//   changed record, and a later save that goes through leaves no failure behind it (every list
//   whose edit form opens again: the five record lists and the three party lists);
// - a form whose lists could not be read says so with "重试", keeps its pickers and its save
//   off, and fills them once a read again works;
// - a detail opened from a list that is out of date shows the record as stored now, or says that
//   it shows the list's copy and why.
#include "database/database_error.h"
#include "database/database_helper.h"
#include "dual_mode_workspace.h"
#include "goods_dialog_driver.h"
#include "party_list_driver.h"
#include "product_fixture.h"
#include "record_list_driver.h"
#include "repositories/parties/supplier_repository.h"
#include "screens/money_records/money_dialog.h"
#include "screens/products/product_dialog.h"
#include "test_support.h"
#include "views/details/entity_detail_dialog.h"
#include "views/details/record_detail_dialog.h"
#include "views/parties/party_card_delegate.h"
#include "views/parties/party_dialog.h"
#include "views/parties/party_list_page.h"
#include "views/parties/positioned_list_view.h"
#include "views/records/unread_lists_bar.h"
#include "widgets/dialogs/error_dialog.h"
#include "widgets/fields/form_boxes.h"
#include "widgets/lists/load_failure_bar.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace {

// One list whose edit form opens again after another member's change refused its save.
struct EditedKind {
    QString collection; // "sales": the table, and the server's collection
    QString route;      // "/sales"
    QString updated;    // the success snack bar of the edit
    QString refusal;    // what the reopened form says first
    bool party = false; // a party list (customers ...), not a record list
};

QList<EditedKind> editedKinds() {
    const QString changed = QStringLiteral("已被其他人修改，已重新加载，请核对后再改");
    return {
        {"sales", "/sales", "销售记录更新成功", "这条销售记录" + changed},
        {"returns", "/returns", "退货记录更新成功", "这条退货记录" + changed},
        {"purchases", "/purchases", "采购记录更新成功", "这条采购记录" + changed},
        {"income", "/income", "进账记录更新成功", "这条进账记录" + changed},
        {"remittance", "/remittance", "汇款记录更新成功", "这条汇款记录" + changed},
        {"customers", "/customers", "客户更新成功", "该客户" + changed, true},
        {"suppliers", "/suppliers", "供应商更新成功", "该供应商" + changed, true},
        {"employees", "/employees", "员工更新成功", "该员工" + changed, true},
    };
}

const EditedKind &editedKind(const QString &collection) {
    static const QList<EditedKind> kinds = editedKinds();
    for (const EditedKind &kind : kinds)
        if (kind.collection == collection)
            return kind;
    failCase(QStringLiteral("no kind ") + collection);
    return kinds.first();
}

// A record of `collection` as its own screen lists it, with what it needs first (a product, a
// party); its id.
qint64 addEdited(DualModeWorkspace &ws, const QString &collection) {
    if (collection == QLatin1String("customers") || collection == QLatin1String("suppliers") ||
        collection == QLatin1String("employees"))
        return ws.insertRecord(collection, Json{{"name", "张三"}, {"note", nullptr}});
    if (collection == QLatin1String("income") || collection == QLatin1String("remittance")) {
        const bool income = collection == QLatin1String("income");
        const qint64 party = ws.addParty(income ? QStringLiteral("customers") : QStringLiteral("suppliers"), QStringLiteral("张三"));
        Json fields = Json::object();
        fields[income ? "incomeDate" : "remittanceDate"] = "2024-03-05";
        fields[income ? "customerId" : "supplierId"] = party;
        fields["amount"] = 100.0;
        if (income)
            fields["discount"] = 0.0;
        fields["employeeId"] = nullptr;
        fields["paymentMethod"] = "现金";
        fields["note"] = nullptr;
        return ws.insertRecord(collection, fields);
    }
    // The product is the supplier's own, and a sale or return names a customer: the edit saves
    // as it was opened.
    const qint64 supplier = ws.addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    makeProduct(ws, QStringLiteral("尿素"), 100, QStringLiteral("袋"), supplier);
    if (collection == QLatin1String("purchases")) {
        Json fields = goodsFields(QStringLiteral("尿素"), 10, std::nullopt, QStringLiteral("2024-03-05"), 100,
                                  "purchaseDate", "totalPurchasePrice");
        fields.erase("customerId");
        fields["supplierId"] = supplier;
        return ws.insertRecord(collection, fields);
    }
    const qint64 customer = ws.addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const bool sale = collection == QLatin1String("sales");
    return ws.insertRecord(collection, goodsFields(QStringLiteral("尿素"), 10, customer, QStringLiteral("2024-03-05"), 100,
                                                   sale ? "saleDate" : "returnDate",
                                                   sale ? "totalSalePrice" : "totalReturnPrice"));
}

// Member B's change of the record: its name, quantity or amount.
void changeAsB(DualModeWorkspace &ws, const QString &collection, qint64 id) {
    if (editedKind(collection).party)
        ws.changeAsOtherMember(collection, id, QStringLiteral("name = '张三丰'"), Json{{"name", "张三丰"}});
    else if (collection == QLatin1String("income") || collection == QLatin1String("remittance"))
        ws.changeAsOtherMember(collection, id, QStringLiteral("amount = 80"), Json{{"amount", 80}});
    else
        ws.changeAsOtherMember(collection, id, QStringLiteral("quantity = 8"),
                               Json{{"productName", "尿素"}, {"quantity", 8}});
}

// The visible form dialog with a note field, opened over the list; the one given by `not` aside.
OverlayDialog *shownForm(QWidget *not_ = nullptr) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<OverlayDialog *>(w); dialog && dialog != not_ && dialog->isVisible() &&
                                                             !qobject_cast<ErrorDialog *>(dialog) &&
                                                             dialog->findChild<QWidget *>(QStringLiteral("noteField")))
            return dialog;
    return nullptr;
}

OverlayDialog *waitForForm(QWidget *not_ = nullptr) {
    OverlayDialog *form = nullptr;
    [&] { QTRY_VERIFY((form = shownForm(not_)) != nullptr); }();
    return form;
}

void typeNote(OverlayDialog *form, const QString &text) {
    auto *note = form->findChild<TextFieldWithCounter *>(QStringLiteral("noteField"));
    QVERIFY(note);
    note->editor()->setFocus();
    typeText(note->editor(), text);
}

// Every error dialog, shown or hidden beneath another.
int errorDialogs() {
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<ErrorDialog *>(w))
            ++count;
    return count;
}

QString restoredNote(QWidget *form) {
    return warningBoxText(form->findChild<QFrame *>(QStringLiteral("restoredEntriesWarning")));
}

} // namespace

class TstRecordFormsTruth : public QObject, public ListScreenCase {
    Q_OBJECT

    // The screen of `route` on the host's navigator, loaded.
    QWidget *openRoute(const QString &route) {
        [&] { QVERIFY(_host->navigator->pushNamed(route)); }();
        QWidget *page = _host->navigator->top();
        _host->show();
        if (auto *list = qobject_cast<RecordListScreen *>(page)) {
            _host->screen = list;
            [&] { QTRY_VERIFY(!list->isLoading()); }();
        } else if (auto *parties = qobject_cast<PartyListPage *>(page)) {
            [&] { QTRY_VERIFY(!parties->isLoading() && !parties->parties().isEmpty()); }();
        }
        return page;
    }
    static void clickPartyRow(PartyListPage *page, bool onEdit) {
        PositionedListView *list = page->listView();
        const QModelIndex index = list->model()->index(0, 0);
        if (onEdit) {
            clickRowButton(page, 0, QStringLiteral("edit"));
            return;
        }
        const QRect card = list->visualRect(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(card.left() + 40, card.center().y()));
    }

private slots:
    void init() { SnackBar::setDurationScaleForTests(100); }
    void cleanup() {
        DatabaseHelper::instance().setStatementObserverForTests({});
        deleteDialogsLeft();
        tearDown();
        SnackBar::setDurationScaleForTests(1.0);
    }

    void refusedEditSaysSoInTheReopenedFormAndNeverAfter_data();
    void refusedEditSaysSoInTheReopenedFormAndNeverAfter();
    void unreadListsAreSaidWithRetry_data();
    void unreadListsAreSaidWithRetry();
    void productFormWithUnreadSuppliersSavesNothing();
    void detailShowsTheRecordAsStoredNow_data();
    void detailShowsTheRecordAsStoredNow();
    void detailWhoseReadFailsSaysItShowsTheListsCopy();
};

void TstRecordFormsTruth::refusedEditSaysSoInTheReopenedFormAndNeverAfter_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("collection");
    for (const EditedKind &kind : editedKinds())
        QTest::newRow(qPrintable(QStringLiteral("server ") + kind.collection)) << StorageMode::Server << kind.collection;
    QTest::newRow("local sales") << StorageMode::Local << QStringLiteral("sales");
    QTest::newRow("local customers") << StorageMode::Local << QStringLiteral("customers");
}

// A's edit of a record B changed meanwhile is refused: the form opens again over B's record with
// A's note put back and the refusal at its top, and no error dialog waits beneath it. A's save
// then goes through and nothing speaks of a failure after the success.
void TstRecordFormsTruth::refusedEditSaysSoInTheReopenedFormAndNeverAfter() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, collection);
    const EditedKind &kind = editedKind(collection);
    setUpWorkspace(mode);
    const qint64 id = addEdited(*_ws, collection);
    QWidget *page = openRoute(kind.route);
    changeAsB(*_ws, collection, id);

    if (kind.party)
        clickPartyRow(qobject_cast<PartyListPage *>(page), true);
    else
        _host->clickCardButton(id, QStringLiteral("edit"));
    OverlayDialog *first = waitForForm();
    typeNote(first, QStringLiteral("A 的备注"));
    const QPointer<OverlayDialog> firstForm(first);
    QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);

    OverlayDialog *again = waitForForm(first);
    QTRY_VERIFY(!firstForm || !firstForm->isVisible());
    QCOMPARE(restoredNote(again), QStringLiteral("未保存：") + kind.refusal + QStringLiteral("\n您改过的内容已放回并标出，请核对后再保存"));
    QCOMPARE(errorDialogs(), 0);

    QTest::mouseClick(again->findChild<QPushButton *>(QStringLiteral("saveButton")), Qt::LeftButton);
    QTRY_COMPARE(_host->snack(), kind.updated);
    QTRY_VERIFY(!shownForm());
    QCOMPARE(errorDialogs(), 0);
    const Json stored = _ws->record(collection, id);
    QCOMPARE(JsonUtils::optString(stored, {"note"}).value_or(QString()), QStringLiteral("A 的备注"));
}

void TstRecordFormsTruth::unreadListsAreSaidWithRetry_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("failing");  // the list whose read fails: a table, a server path
    QTest::addColumn<QString>("bar");      // the start of what the form says
    QTest::addColumn<QString>("picker");   // the picker filled once read
    QTest::addColumn<QString>("entry");    // an entry it then offers
    QTest::newRow("local sale, products") << StorageMode::Local << "/sales" << "products" << "产品、客户和供应商列表读取失败："
                                          << "productPicker" << "尿素 (100 袋)";
    QTest::newRow("server sale, products") << StorageMode::Server << "/sales" << "products" << "产品、客户和供应商列表读取失败："
                                           << "productPicker" << "尿素 (100 袋)";
    QTest::newRow("server purchase, suppliers") << StorageMode::Server << "/purchases" << "suppliers" << "产品和供应商列表读取失败："
                                                << "supplierPicker" << "绿丰农资";
    QTest::newRow("local income, customers") << StorageMode::Local << "/income" << "customers" << "客户和员工列表读取失败："
                                             << "partyPicker" << "张三";
    QTest::newRow("server remittance, employees") << StorageMode::Server << "/remittance" << "employees"
                                                  << "供应商和员工列表读取失败：" << "partyPicker" << "绿丰农资";
}

// A list the form picks from could not be read: the add form says so with the cause and "重试",
// never an empty picker ("无匹配结果") nor a refusal to save as if nothing could be chosen; once
// the read works again, "重试" fills the picker.
void TstRecordFormsTruth::unreadListsAreSaidWithRetry() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, route);
    QFETCH(QString, failing);
    QFETCH(QString, bar);
    QFETCH(QString, picker);
    QFETCH(QString, entry);
    setUpWorkspace(mode);
    _ws->addProduct(QStringLiteral("尿素"), 100);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    _ws->addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    Q_UNUSED(supplier);
    if (mode == StorageMode::Local) {
        const QString table = QStringLiteral("FROM ") + failing;
        DatabaseHelper::instance().setStatementObserverForTests([table](const QString &sql) {
            if (sql.startsWith(QLatin1String("SELECT")) && sql.contains(table))
                throw DatabaseError(QStringLiteral("磁盘读取失败"), 10);
        });
    } else {
        const QString path = QStringLiteral("/api/") + failing + (failing == QLatin1String("products") ? "" : "/all");
        _ws->server().script("GET", path, FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
    }
    openRoute(route);
    QVERIFY(_host->screen->loadFailure().has_value());

    _host->clickTool("addButton");
    OverlayDialog *form = waitForForm();
    auto *lists = form->findChild<UnreadListsBar *>();
    QVERIFY(lists);
    QTRY_VERIFY(!lists->isReading() && lists->failureBar()->isVisible());
    const QString said = form->findChild<QLabel *>(QStringLiteral("listsFailureText"))->text();
    QVERIFY2(said.startsWith(bar) && said.size() > bar.size(), qPrintable(said));
    auto *choice = form->findChild<QWidget *>(picker);
    QVERIFY(choice);
    QVERIFY(!choice->isEnabled());
    auto *save = form->findChild<QPushButton *>(QStringLiteral("saveButton"));
    QVERIFY(!save->isEnabled());
    // A press on the picker opens no empty list, and "保存" checks nothing.
    QTest::mouseClick(choice, Qt::LeftButton);
    QTest::mouseClick(save, Qt::LeftButton);
    QCoreApplication::processEvents();
    QVERIFY(!shownTopLevel<SearchableDropdownDialog>());
    QVERIFY(!shownTopLevel<ErrorDialog>());
    if (auto *goods = qobject_cast<GoodsDialog *>(form))
        QCOMPARE(GoodsDialogDriver(goods).productPicker()->errorText(), QString());

    // The read works again: "重试" fills the picker.
    DatabaseHelper::instance().setStatementObserverForTests({});
    if (mode == StorageMode::Server)
        _ws->server().clearScripts();
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("listsRetryButton")), Qt::LeftButton);
    QTRY_VERIFY(!form->findChild<UnreadListsBar *>() || !form->findChild<UnreadListsBar *>()->isVisible());
    QTRY_VERIFY(choice->isEnabled());
    QVERIFY(save->isEnabled());
    auto *field = qobject_cast<SearchableDropdownFormField *>(choice);
    QVERIFY(field);
    QVERIFY2(FormDialogDriver(form).entries(field).contains(entry), qPrintable(FormDialogDriver(form).entries(field).join(',')));
}

// The product form over suppliers that could not be read: an edit does not call the product's
// supplier deleted, and cannot be saved (it would move the product to no supplier) until the
// suppliers are read.
void TstRecordFormsTruth::productFormWithUnreadSuppliersSavesNothing() {
    setUpWorkspace(StorageMode::Server);
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰农资"));
    Product product;
    product.id = 7;
    product.name = QStringLiteral("尿素");
    product.stock = 5;
    product.supplierId = supplier;
    _ws->server().script("GET", "/api/suppliers/all", FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
    auto window = showHostWindow();
    auto reads = std::make_shared<int>(0);
    const SupplierListRead read = [reads]() -> QCoro::Task<QList<Supplier>> {
        ++*reads;
        SupplierRepository repository;
        co_return co_await repository.getAllSuppliers();
    };
    auto *dialog = new ProductDialog(window.get(), product, {});
    dialog->readSuppliersFirst(read);
    dialog->showOverWindow();
    QTRY_VERIFY(dialog->findChild<LoadFailureBar *>()->isVisible());
    QVERIFY(!dialog->deletedSupplierWarning()->isVisible());
    QVERIFY(!dialog->supplierBox()->isEnabled());
    QVERIFY(!dialog->save().has_value());

    _ws->server().clearScripts();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("listsRetryButton")), Qt::LeftButton);
    QTRY_VERIFY(!dialog->suppliersUnread());
    QCOMPARE(*reads, 2);
    QCOMPARE(dialog->supplierBox()->currentText(), QStringLiteral("绿丰农资"));
    const std::optional<Json> saved = dialog->save();
    QVERIFY(saved);
    QCOMPARE((*saved)["supplierId"], Json(supplier));
    delete dialog;
}

void TstRecordFormsTruth::detailShowsTheRecordAsStoredNow_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("collection");
    QTest::newRow("server sale") << StorageMode::Server << QStringLiteral("sales");
    QTest::newRow("local sale") << StorageMode::Local << QStringLiteral("sales");
    QTest::newRow("server income") << StorageMode::Server << QStringLiteral("income");
    QTest::newRow("server customer") << StorageMode::Server << QStringLiteral("customers");
}

// B changes a record behind A's list; the detail A opens from the stale list shows B's figures.
void TstRecordFormsTruth::detailShowsTheRecordAsStoredNow() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, collection);
    const EditedKind &kind = editedKind(collection);
    setUpWorkspace(mode);
    const qint64 id = addEdited(*_ws, collection);
    QWidget *page = openRoute(kind.route);
    QString key;
    QString value;
    if (kind.party) {
        _ws->changeAsOtherMember(collection, id, QStringLiteral("name = '张三丰', note = 'B 改'"),
                                 Json{{"name", "张三丰"}, {"note", "B 改"}});
        key = QStringLiteral("name");
        value = QStringLiteral("张三丰");
        clickPartyRow(qobject_cast<PartyListPage *>(page), false);
    } else if (collection == QLatin1String("income")) {
        _ws->changeAsOtherMember(collection, id, QStringLiteral("amount = 80, note = 'B 改'"),
                                 Json{{"amount", 80}, {"note", "B 改"}});
        key = QStringLiteral("amount");
        value = QStringLiteral("80");
        _host->clickCard(id);
    } else {
        _ws->changeAsOtherMember(collection, id, QStringLiteral("quantity = 8, totalSalePrice = 80, note = 'B 改'"),
                                 Json{{"productName", "尿素"}, {"quantity", 8}, {"totalSalePrice", 80}, {"note", "B 改"}});
        key = QStringLiteral("quantity");
        value = QStringLiteral("8");
        _host->clickCard(id);
    }
    DetailDialogBase *detail = nullptr;
    QTRY_VERIFY((detail = shownTopLevel<DetailDialogBase>()) != nullptr);
    const auto fieldText = [detail](const QString &field) {
        for (QWidget *row : detail->findChildren<QWidget *>(QStringLiteral("fieldRow")))
            if (row->property("fieldKey").toString() == field)
                return row->findChild<QLabel *>(QStringLiteral("fieldValue"))->text();
        return QStringLiteral("<none>");
    };
    QTRY_VERIFY2(fieldText(key).startsWith(value), qPrintable(fieldText(key)));
    QCOMPARE(fieldText(QStringLiteral("note")), QStringLiteral("B 改"));
    QVERIFY(!detail->findChild<QLabel *>(QStringLiteral("freshnessNote"))->isVisible());
    QVERIFY(!detail->findChild<LoadFailureBar *>()->isVisible());
    if (kind.party)
        QCOMPARE(detail->findChild<QLabel *>(QStringLiteral("dialogSubtitle"))->accessibleName(), QStringLiteral("张三丰"));
}

// The read of the record fails: the detail shows the list's copy and says so, with the cause and
// "重试", which reads it again.
void TstRecordFormsTruth::detailWhoseReadFailsSaysItShowsTheListsCopy() {
    setUpWorkspace(StorageMode::Server);
    const qint64 id = addEdited(*_ws, QStringLiteral("sales"));
    openRoute(QStringLiteral("/sales"));
    _ws->changeAsOtherMember(QStringLiteral("sales"), id, QString(), Json{{"productName", "尿素"}, {"quantity", 8}});
    _ws->server().script("GET", "/api/sales", FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
    _host->clickCard(id);
    RecordDetailDialog *detail = nullptr;
    QTRY_VERIFY((detail = shownTopLevel<RecordDetailDialog>()) != nullptr);
    auto *failure = detail->findChild<LoadFailureBar *>();
    QTRY_VERIFY(failure->isVisible());
    QCOMPARE(failure->textLabel()->text(), QStringLiteral("最新数据读取失败，下方为列表中的数据，可能已过时：服务器内部错误"));
    const auto quantity = [detail] {
        for (QWidget *row : detail->findChildren<QWidget *>(QStringLiteral("fieldRow")))
            if (row->property("fieldKey").toString() == QLatin1String("quantity"))
                return row->findChild<QLabel *>(QStringLiteral("fieldValue"))->text();
        return QString();
    };
    QVERIFY(quantity().startsWith(QStringLiteral("10")));

    _ws->server().clearScripts();
    QTest::mouseClick(failure->retryButton(), Qt::LeftButton);
    QTRY_VERIFY(quantity().startsWith(QStringLiteral("8")));
    QVERIFY(!failure->isVisible());
}

QTEST_MAIN(TstRecordFormsTruth)
#include "tst_record_forms_truth.moc"
