// The record detail dialog read as its user reads it: the field rows and the system-field
// switch, the name lookups against a local workspace and the fake server, the operation history
// and its entries, closing while an answer is still on its way, and records that are not what
// a model writes.
#include "detail_dialog_driver.h"
#include "dual_mode_workspace.h"
#include "goods_dialog_driver.h"
#include "models/records/sale.h"
#include "services/app_style_service.h"
#include "views/details/log_detail_sub_dialog.h"
#include "views/details/name_lookup_dialog.h"
#include "views/details/record_detail_dialog.h"
#include "widgets/lists/load_state_view.h"

#include <QScrollArea>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

using namespace DetailDialogDriver;

// Shared by the sale, its audit entries and the opened dialog. The history test also relies on it
// in two literals: "42" in the request check and 43 as the id of some other record, so change them
// together.
constexpr qint64 kRecordId = 42;

// Starts from Sale::toJson, so the keys are those the model writes, then overwrites customerId in
// the map. Taking that id as Json lets a test pass a value of its own choosing, such as the 0 that
// must not offer a lookup.
Json saleMap(qint64 userId, Json customerId = 7) {
    Sale sale;
    sale.id = kRecordId;
    sale.userId = userId;
    sale.productName = QStringLiteral("尿素");
    sale.quantity = 5.0;
    sale.saleDate = QStringLiteral("2024-03-05");
    sale.totalSalePrice = 12.5;
    sale.created_at = QStringLiteral("2024-03-05T10:00:00.000");
    Json map = sale.toJson();
    map["customerId"] = customerId;
    return map;
}

// An audit entry about the sale as the server lists it.
Json entry(qint64 id, const char *operation, const QString &time, Json changes = nullptr) {
    Json e = {{"id", id},
              {"user_id", 1},
              {"username", "alice"},
              {"operation_type", operation},
              {"entity_type", "sale"},
              {"entity_id", kRecordId},
              {"operation_time", JsonUtils::toStd(time)}};
    // A null argument leaves the key out altogether instead of storing a null, so the CREATE
    // entries built here carry no changes at all.
    if (!changes.is_null())
        e["changes"] = changes;
    return e;
}

} // namespace

// The tests share a host window made in init(), but build their own workspace, since the storage
// mode differs between them and between data rows. The workspace has to exist before open(),
// because the dialog starts loading its history as it is shown.
class TstRecordDetailDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saleRowsAndSystemFieldSwitch();
    void noRows_data();
    void noRows();
    void lookupButtonsFollowTheValues();
    void lookups_data();
    void lookups();
    void severalLookupsOpenTheirOwnDialogs();
    void history_data();
    void history();
    void failingHistoryShowsTheFailure();
    void entryOpensItsDetailAndClosesBack();
    void closingBeforeAnAnswer_data();
    void closingBeforeAnAnswer();
    void badInputShowsWithoutACrash();

private:
    RecordDetailDialog *open(const Json &data, const QString &title = QStringLiteral("尿素"));
    void waitForHistory(RecordDetailDialog *dialog);

    std::unique_ptr<DualModeWorkspace> _ws;
    std::unique_ptr<QWidget> _window;
};

void TstRecordDetailDialog::init() {
    AppStyleService::resetForTests();
    _window = showHostWindow();
}

// The window goes first so that its dialogs are gone while the workspace they read from still
// exists.
void TstRecordDetailDialog::cleanup() {
    _window.reset(); // the dialogs opened over it go with it
    _ws.reset();
}

RecordDetailDialog *TstRecordDetailDialog::open(const Json &data, const QString &title) {
    return RecordDetailDialog::open(QStringLiteral("sale"), QStringLiteral("销售"), kRecordId, title, data,
                                    MaterialColors::blue, _window.get());
}

// The count label stands for a history that has arrived: it is absent while the spinner shows and
// also after a failed load. Tests of those two states must wait for something else.
void TstRecordDetailDialog::waitForHistory(RecordDetailDialog *dialog) {
    QTRY_VERIFY(dialog->findChild<QLabel *>(QStringLiteral("historyCount")));
}

void TstRecordDetailDialog::saleRowsAndSystemFieldSwitch() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    // A title with tags shows whether the subtitle prints them literally; the text comparison
    // alone would pass for rich text too, hence the check of the label's format below.
    RecordDetailDialog *dialog = open(saleMap(_ws->userId()), QStringLiteral("<b>尿素</b>"));
    QCOMPARE(text(dialog, "dialogTitle"), QStringLiteral("销售记录详情"));
    QCOMPARE(text(dialog, "dialogSubtitle"), QStringLiteral("<b>尿素</b>"));
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("dialogSubtitle"))->textFormat(), Qt::PlainText);

    const QStringList shown = {"产品名称", "数量", "客户ID", "销售日期", "总售价", "备注"};
    QCOMPARE(texts(dialog, "fieldLabel"), shown);
    // Values are compared in row order. Whole doubles lose their fraction, so 5.0 reads "5" while
    // 12.5 stays "12.5", and the empty note keeps its row with an empty value.
    QCOMPARE(texts(dialog, "fieldValue"), (QStringList{"尿素", "5", "7", "2024-03-05", "12.5", ""}));
    auto *toggle = dialog->findChild<QPushButton *>(QStringLiteral("toggleFieldsButton"));
    QCOMPARE(toggle->text(), QStringLiteral("显示全部字段"));

    toggleFields(dialog);
    QCOMPARE(toggle->text(), QStringLiteral("隐藏系统字段"));
    // The switch adds three rows around the six ordinary ones: record id and creator id in front,
    // creation time at the end. The ordinary rows keep their order, which is why the expected list
    // is built from `shown`.
    QCOMPARE(texts(dialog, "fieldLabel"), (QStringList{"记录ID", "创建者ID"} + shown + QStringList{"创建时间"}));
    // Italic labels mark the system fields, so an ordinary row is checked as the counterpart.
    QVERIFY(fieldRow(dialog, "id")->findChild<QLabel *>(QStringLiteral("fieldLabel"))->font().italic());
    QVERIFY(!fieldRow(dialog, "quantity")->findChild<QLabel *>(QStringLiteral("fieldLabel"))->font().italic());

    toggleFields(dialog);
    QCOMPARE(texts(dialog, "fieldLabel"), shown);

    // The history section always ends with the note, whatever the history holds.
    waitForHistory(dialog);
    QVERIFY(text(dialog, "historyNoteText").startsWith(QStringLiteral("数据导入/备份恢复会重新分配记录ID")));
    // The fragment includes the line break after the semicolon, so the note's split into lines is
    // checked along with its wording.
    QVERIFY(text(dialog, "historyNoteText").contains(QStringLiteral("；\n由产品/客户/供应商/员工变更引发的级联修改")));
}

void TstRecordDetailDialog::noRows_data() {
    QTest::addColumn<Json>("data");
    QTest::newRow("empty map") << Json::object();
    // The map is not empty, but with system fields hidden by default nothing is left to list, so
    // the dialog must show the same text as for an empty one.
    QTest::newRow("only system fields") << Json{{"id", 1}, {"userId", 2}, {"created_at", "x"}};
}

void TstRecordDetailDialog::noRows() {
    QFETCH(Json, data);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    RecordDetailDialog *dialog = open(data);
    QCOMPARE(text(dialog, "noData"), QStringLiteral("无数据"));
    QVERIFY(fieldRows(dialog).isEmpty());
}

void TstRecordDetailDialog::lookupButtonsFollowTheValues() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    // Covers the values that decide on a button: customerId 0 shows "0" without one, a null
    // supplierId shows "-" without one, and employeeId 3.0 gets one although it is stored as a
    // double.
    Json data = saleMap(0, 0);
    data["supplierId"] = nullptr;
    data["employeeId"] = 3.0;
    RecordDetailDialog *dialog = open(data);
    QCOMPARE(texts(fieldRow(dialog, "customerId"), "fieldValue"), QStringList{"0"});
    QVERIFY(!lookupButton(dialog, "customerId"));
    QCOMPARE(texts(fieldRow(dialog, "supplierId"), "fieldValue"), QStringList{"-"});
    QVERIFY(!lookupButton(dialog, "supplierId"));
    QVERIFY(lookupButton(dialog, "employeeId"));
    QCOMPARE(lookupButton(dialog, "employeeId")->toolTip(), QStringLiteral("查询经办人名称"));
    // Creator is a system field, so its row does not exist until the switch is pressed.
    QVERIFY(!fieldRow(dialog, "userId"));
    toggleFields(dialog);
    // The sale was built with user id 0, yet a button is expected here, unlike for customerId 0. A
    // rule that drops the button for zero must not be extended to the creator.
    QVERIFY(lookupButton(dialog, "userId"));
    QCOMPARE(lookupButton(dialog, "userId")->toolTip(), QStringLiteral("查询创建者名称"));
}

void TstRecordDetailDialog::lookups_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("known"); // a record or member that exists, else an id that does not
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("failing"); // the lookup's read fails: no answer on the record
    // Seven rows for each of the two modes, with the mode's name in the row name to keep them
    // distinct. Together with the unreadable customer below that makes fifteen.
    for (StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
        const QString m = storageModeName(mode);
        QTest::addRow("%s customer", qPrintable(m)) << mode << "customerId" << true << "客户信息" << false;
        QTest::addRow("%s customer gone", qPrintable(m)) << mode << "customerId" << false << "客户信息" << false;
        QTest::addRow("%s supplier", qPrintable(m)) << mode << "supplierId" << true << "供应商信息" << false;
        QTest::addRow("%s employee", qPrintable(m)) << mode << "employeeId" << true << "经办人信息" << false;
        QTest::addRow("%s product", qPrintable(m)) << mode << "productId" << true << "产品信息" << false;
        QTest::addRow("%s creator", qPrintable(m)) << mode << "userId" << true << "创建者信息" << false;
        QTest::addRow("%s creator unknown", qPrintable(m)) << mode << "userId" << false << "创建者信息" << false;
    }
    // A customer whose read fails is not called gone: the lookup says it failed, and why.
    QTest::addRow("server customer unreadable") << StorageMode::Server << "customerId" << false << "客户信息" << true;
}

void TstRecordDetailDialog::lookups() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, key);
    QFETCH(bool, known);
    QFETCH(QString, title);
    QFETCH(bool, failing);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    // Starts out as an id that no record has, with the text for a missing one. The branches below
    // replace the name, the id or both, so a row with neither flag set tests the not-found case:
    // "987654" and "(未找到或已删除)".
    qint64 id = 987654;
    QString name = QStringLiteral("(未找到或已删除)");
    if (failing) {
        FAKE_SERVER_ONLY(*_ws, "a scripted failure");
        // The count of -1 keeps the error in place for repeated requests, so a retry cannot turn
        // the failure into another answer. The server's message must then reappear inside the
        // expected name.
        _ws->server().script("GET", QStringLiteral("/api/customers/%1").arg(id),
                             FakeReply::error(500, QStringLiteral("服务器内部错误")), -1);
        name = QStringLiteral("(查询失败：服务器内部错误)");
    }
    if (known) {
        // Product and creator need their own setup; the remaining keys are parties and share the
        // last branch. The names given to products and parties contain tags, which the lookup must
        // show literally.
        if (key == QStringLiteral("productId")) {
            id = _ws->addProduct(QStringLiteral("<i>尿素</i>"), 10);
            name = QStringLiteral("<i>尿素</i>");
        } else if (key == QStringLiteral("userId")) {
            id = _ws->userId();
            name = _ws->username();
            // In a local workspace the creator's name comes from the local log.
            if (mode == StorageMode::Local)
                _ws->insertRecord(QStringLiteral("operation_logs"),
                                  {{"username", JsonUtils::toStd(name)}, {"operation_type", "CREATE"}, {"entity_type", "sale"}});
        } else {
            // Any key that is neither customer nor supplier falls through to employees, so a new
            // kind of lookup needs its own case here.
            const QString collection = key == QStringLiteral("customerId")   ? QStringLiteral("customers")
                                       : key == QStringLiteral("supplierId") ? QStringLiteral("suppliers")
                                                                             : QStringLiteral("employees");
            name = QStringLiteral("张<b>三</b>");
            id = _ws->addParty(collection, name);
        }
    }
    // The record holds just the id under test besides its own id and product name, so the lookup
    // button found below belongs to the value chosen above.
    Json data = {{"id", kRecordId}, {"productName", "尿素"}};
    data[JsonUtils::toStd(key)] = id;
    RecordDetailDialog *dialog = open(data);
    // The creator's row is hidden at first, and without this step there would be no button to
    // click.
    if (key == QStringLiteral("userId"))
        toggleFields(dialog);
    QTest::mouseClick(lookupButton(dialog, key), Qt::LeftButton);
    // The lookup appears after its read has been answered, so it is waited for. The exact size
    // also catches a second dialog opened by the same click.
    QTRY_COMPARE(lookupDialogs().size(), 1);
    NameLookupDialog *lookup = lookupDialogs().first();
    QCOMPARE(text(lookup, "dialogTitle"), title);
    QCOMPARE(texts(lookup, "lookupRowLabel"), (QStringList{"ID", "名称"}));
    QCOMPARE(texts(lookup, "lookupRowValue"), (QStringList{QString::number(id), name}));
    // Goes over the whole dialog, title included, because a single label left on automatic format
    // would render the tags in a name.
    for (QLabel *label : lookup->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QTest::mouseClick(lookup->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(lookupDialogs().isEmpty());
    // Closing the lookup must leave the record dialog under it open.
    QVERIFY(dialog->isVisible());
}

void TstRecordDetailDialog::severalLookupsOpenTheirOwnDialogs() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted delay");
    const qint64 customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 supplier = _ws->addParty(QStringLiteral("suppliers"), QStringLiteral("绿丰"));
    // Holding the customer's answer for 200 ms keeps that lookup pending when the supplier button
    // is clicked, so the second must neither replace nor cancel the first.
    _ws->server().fault("GET", QStringLiteral("/api/customers/%1").arg(customer), FakeFault::slow(200));
    RecordDetailDialog *dialog = open({{"customerId", customer}, {"supplierId", supplier}});
    QTest::mouseClick(lookupButton(dialog, "customerId"), Qt::LeftButton);
    QTest::mouseClick(lookupButton(dialog, "supplierId"), Qt::LeftButton);
    QTRY_COMPARE(lookupDialogs().size(), 2);
    QStringList titles;
    for (NameLookupDialog *lookup : lookupDialogs())
        titles << text(lookup, "dialogTitle");
    QStringList expected = {"客户信息", "供应商信息"};
    // The dialogs may open in either order, as the slower customer was asked for first, so both
    // lists are sorted before comparing.
    titles.sort();
    expected.sort();
    QCOMPARE(titles, expected);
}

void TstRecordDetailDialog::history_data() { addStorageModes(); }

void TstRecordDetailDialog::history() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    FAKE_SERVER_ONLY(*_ws, "scripted audit entries");
    // Newest first, the order in which the dialog must show them. The change counts of five, two
    // and none cover the shortened summary, the full one and the missing one.
    const QList<Json> entries = {
        entry(3, "UPDATE", "2024-03-07 09:00:00", changesOf({"productName", "quantity", "customerId", "note", "saleDate"})),
        entry(2, "UPDATE", "2024-03-06 09:00:00", changesOf({"quantity", "totalSalePrice"})),
        entry(1, "CREATE", "2024-03-05 09:00:00"),
    };
    // The same entries reach the dialog by two routes: one scripted reply in server mode, rows in
    // the local log otherwise. The checks after this branch are shared, so both modes must look
    // alike.
    if (_ws->isServer()) {
        _ws->server().script("GET", QStringLiteral("/api/audit-logs"),
                             FakeReply::ok(Json{{"logs", entries}, {"total", 3}, {"page", 1}, {"page_size", 100}}));
    } else {
        // Taken by value, since the two erased keys must go from a copy and leave `entries` as it
        // is.
        for (Json e : entries) {
            e.erase("id");
            e.erase("user_id");
            _ws->insertRecord(QStringLiteral("operation_logs"), e);
        }
        // Another record's entry stays out.
        _ws->insertRecord(QStringLiteral("operation_logs"),
                          {{"username", "bob"}, {"operation_type", "DELETE"}, {"entity_type", "sale"}, {"entity_id", 43}});
    }
    RecordDetailDialog *dialog = open(saleMap(_ws->userId()));
    waitForHistory(dialog);
    QCOMPARE(text(dialog, "historyCount"), QStringLiteral("(3条)"));
    QCOMPARE(texts(dialog, "entryBadge"), (QStringList{"修改", "修改", "创建"}));
    QCOMPARE(texts(dialog, "entryTime"), (QStringList{"2024-03-07 09:00:00", "2024-03-06 09:00:00", "2024-03-05 09:00:00"}));
    // Up to a point fields are named in full: two changes give two names, while five give the
    // first three and then the total. The CREATE entry has no summary, hence two texts for three
    // entries.
    QCOMPARE(accessibleNames(dialog, "entrySummary"), (QStringList{"修改了: 产品名称, 数量, 客户ID 等5项", "修改了: 数量, 总售价"}));
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("historySpinner")));

    if (_ws->isServer()) {
        verifyHistoryRequest(_ws->server(), QStringLiteral("sale"), QStringLiteral("42"));
    }
}

// A history that does not come says why, with "重试", in place of the entries: never "(0条)" or
// "暂无操作记录"; nothing else pops up. "重试" once the server answers again shows the entries.
void TstRecordDetailDialog::failingHistoryShowsTheFailure() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted failure");
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"), FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    RecordDetailDialog *dialog = open(saleMap(_ws->userId()));
    // Waits for the failure view itself, as the count label that waitForHistory() looks for must
    // not appear in this state.
    QTRY_VERIFY(dialog->findChild<LoadStateView *>(QStringLiteral("historyFailed")));
    auto *failed = dialog->findChild<LoadStateView *>(QStringLiteral("historyFailed"));
    QCOMPARE(failed->errorLabel()->text(), QStringLiteral("获取操作历史失败: 服务器错误"));
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("historyCount")));
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("historyEmptyText")));
    // The note belongs to the section and not to the entries, so it stays even when loading fails.
    QVERIFY(text(dialog, "historyNoteText").startsWith(QStringLiteral("数据导入")));
    // Apart from the dialog and its host window no top-level widget may be visible, which rules
    // out an extra message box for the same failure.
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY(!widget->isVisible() || widget == dialog || widget == _window.get());

    // The failing script was set to repeat without end, so it has to go before the good answer is
    // set, or the retry could meet the old error again.
    _ws->server().clearScripts();
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"),
                         FakeReply::ok(Json{{"logs", {entry(1, "CREATE", "2024-03-05 09:00:00")}}}));
    // The dialog is not laid out on the offscreen platform here: the button is pressed as such.
    failed->retryButton()->click();
    waitForHistory(dialog);
    // The scripted reply carries no total, yet the count must read 1 for its single entry.
    QCOMPARE(text(dialog, "historyCount"), QStringLiteral("(1条)"));
    QCOMPARE(texts(dialog, "entryBadge"), QStringList{"创建"});
    // The failure view has to be removed, not merely joined by the entries.
    QVERIFY(!dialog->findChild<LoadStateView *>(QStringLiteral("historyFailed")));
}

void TstRecordDetailDialog::entryOpensItsDetailAndClosesBack() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted audit entries");
    Json update = entry(2, "UPDATE", "2024-03-06 09:00:00", changesOf({"quantity"}));
    update["ip_address"] = "10.0.0.9";
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"),
                         FakeReply::ok(Json{{"logs", {update, entry(1, "CREATE", "2024-03-05 09:00:00")}}}));
    RecordDetailDialog *dialog = open(saleMap(_ws->userId()));
    waitForHistory(dialog);
    // Switching to the non-default view first makes the later comparison meaningful: a dialog
    // rebuilt after the entry is closed would fall back to the shorter list of fields.
    toggleFields(dialog);
    const QStringList before = texts(dialog, "fieldLabel");

    // Entries are listed in the order of the reply, so the first is the update and the last, used
    // further down, is the creation.
    QTest::mouseClick(dialog->findChildren<QWidget *>(QStringLiteral("historyEntry")).first(), Qt::LeftButton);
    auto *sub = shownTopLevel<LogDetailSubDialog>();
    QVERIFY(sub);
    QCOMPARE(text(sub, "dialogTitle"), QStringLiteral("修改操作详情"));
    QCOMPARE(texts(sub, "changeField"), QStringList{"数量"});
    // The search is confined to the address row, so that a value from another row of the detail
    // cannot satisfy it.
    QCOMPARE(text(sub->findChild<QWidget *>(QStringLiteral("ipRow")), "infoValue"), QStringLiteral("10.0.0.9"));
    QTest::mouseClick(sub->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QTRY_VERIFY(!shownTopLevel<LogDetailSubDialog>());
    QVERIFY(dialog->isVisible());
    QCOMPARE(texts(dialog, "fieldLabel"), before);
    QCOMPARE(text(dialog, "historyCount"), QStringLiteral("(2条)"));

    // The keyboard opens an entry too.
    QWidget *created = dialog->findChildren<QWidget *>(QStringLiteral("historyEntry")).last();
    created->setFocus();
    QTest::keyClick(created, Qt::Key_Return);
    QTRY_VERIFY(shownTopLevel<LogDetailSubDialog>());
    QCOMPARE(text(shownTopLevel<LogDetailSubDialog>(), "dialogTitle"), QStringLiteral("创建操作详情"));
}

// Two independent choices give four rows: which answer is outstanding, and whether the closed
// dialog still exists when that answer comes.
void TstRecordDetailDialog::closingBeforeAnAnswer_data() {
    QTest::addColumn<bool>("lookup"); // else the history
    QTest::addColumn<bool>("deleteAtOnce");
    QTest::newRow("history, closed") << false << false;
    QTest::newRow("history, deleted") << false << true;
    QTest::newRow("lookup, closed") << true << false;
    QTest::newRow("lookup, deleted") << true << true;
}

void TstRecordDetailDialog::closingBeforeAnAnswer() {
    QFETCH(bool, lookup);
    QFETCH(bool, deleteAtOnce);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted delay");
    // Has to outlast the steps from sending the request to closing the dialog; otherwise the
    // answer would arrive while the dialog is open and the test would prove nothing.
    constexpr int delay = 300;
    FakeReply slow = FakeReply::ok(Json{{"logs", {entry(1, "CREATE", "2024-03-05 09:00:00")}}});
    slow.delayMs = delay;
    // Held back in the history rows alone. The lookup rows need the history to finish first, so
    // that the customer's answer is the one still pending.
    if (!lookup)
        _ws->server().script("GET", QStringLiteral("/api/audit-logs"), slow);
    // Customer 7 is the default in saleMap(). A "not found" answer would normally open a lookup
    // dialog saying so, which makes a late one visible to the check below.
    FakeReply slowCustomer = FakeReply::error(404, QStringLiteral("客户不存在"), QStringLiteral("NOT_FOUND"));
    slowCustomer.delayMs = delay;
    _ws->server().script("GET", QStringLiteral("/api/customers/7"), slowCustomer);

    // Not deleted on closing, so a closed dialog that is still there is tried too.
    QPointer<RecordDetailDialog> dialog = new RecordDetailDialog(QStringLiteral("sale"), QStringLiteral("销售"), kRecordId,
                                                                 QStringLiteral("尿素"), saleMap(_ws->userId()),
                                                                 MaterialColors::blue, _window.get());
    dialog->showOverWindow();
    if (!lookup) // the spinner stands while the history loads
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("historySpinner")));
    if (lookup) {
        // With the history in place, the click starts the one request that is left to interrupt.
        waitForHistory(dialog);
        QTest::mouseClick(lookupButton(dialog, "customerId"), Qt::LeftButton);
    }
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    if (deleteAtOnce)
        delete dialog.data();
    // Capturing begins after the close, so messages logged earlier do not count.
    LogCapture log;
    // The held answers have come to the closed dialog.
    QVERIFY(waitForNoWorkInFlight());
    // Runs events still queued once the work is done, so a late dialog or log line has its chance
    // to appear before the checks.
    QCoreApplication::processEvents();
    QVERIFY(lookupDialogs().isEmpty());
    QVERIFY(!log.contains(QStringLiteral("失败")));
    // Applies to the history rows whose dialog survived: the spinner must still stand and no count
    // may have been added. In the lookup rows the history had loaded before closing, so neither
    // would hold.
    if (dialog && !lookup) { // a closed dialog is not rebuilt
        QVERIFY(dialog->findChild<QWidget *>(QStringLiteral("historySpinner")));
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("historyCount")));
    }
    delete dialog.data();
}

void TstRecordDetailDialog::badInputShowsWithoutACrash() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted audit entries");
    // None of the three changes is an old/new pair: a number, a text and a null. The summary must
    // still name the fields, and the detail must show "-" for both sides of each.
    Json odd = entry(2, "UPDATE", "2024-03-06 09:00:00", Json{{"amount", 5}, {"note", "text"}, {"quantity", nullptr}});
    // Laying out the long text may hold the loop past a test's short time limit: a retry gets
    // the same answer.
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"), FakeReply::ok(Json{{"logs", {odd}}}), -1);
    const QString longText(10000, QChar(u'长'));
    // Each field is odd in its own way: a text of 10000 characters, a nested value, a customer id
    // that is not a number, and a note containing markup.
    Json data = {{"productName", JsonUtils::toStd(longText)},
                 {"extra", {{"b", 1}, {"a", {1, "x"}}}},
                 {"customerId", "abc"},
                 {"note", "<script>alert(1)</script>"}};
    RecordDetailDialog *dialog = open(data, longText);
    QCOMPARE(texts(fieldRow(dialog, "productName"), "fieldValue"), QStringList{longText});
    // Nested values are written out in one line with keys in the order given, b before a, and with
    // strings unquoted.
    QCOMPARE(texts(fieldRow(dialog, "extra"), "fieldValue"), QStringList{"{b: 1, a: [1, x]}"});
    QCOMPARE(texts(fieldRow(dialog, "note"), "fieldValue"), QStringList{"<script>alert(1)</script>"});
    QVERIFY(dialog->width() <= 500);
    // The same long text is cut in the subtitle, to fewer than 100 characters, but kept whole in
    // its field row, and the dialog stays within 500 pixels in width.
    QVERIFY(text(dialog, "dialogSubtitle").size() < 100);

    waitForHistory(dialog);
    QCOMPARE(text(dialog, "historyCount"), QStringLiteral("(1条)"));
    QCOMPARE(accessibleNames(dialog, "entrySummary"), QStringList{"修改了: 金额, 备注, 数量"});
    QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("historyEntry")), Qt::LeftButton);
    auto *sub = shownTopLevel<LogDetailSubDialog>();
    QVERIFY(sub);
    QCOMPARE(texts(sub, "changeOld"), (QStringList{"-", "-", "-"}));
    QCOMPARE(texts(sub, "changeNew"), (QStringList{"-", "-", "-"}));
    // Closes the entry's detail so that the lookup button of the record dialog can be used next.
    sub->reject();

    QVERIFY(lookupButton(dialog, "customerId"));
    QTest::mouseClick(lookupButton(dialog, "customerId"), Qt::LeftButton);
    QTRY_COMPARE(lookupDialogs().size(), 1);
    // The text "abc" still offers a lookup, unlike the number 0, but it is looked up as id 0. That
    // id matches no customer, so the dialog shows "0" with the not-found text.
    QCOMPARE(texts(lookupDialogs().first(), "lookupRowValue"), (QStringList{"0", "(未找到或已删除)"}));
}

QTEST_MAIN(TstRecordDetailDialog)
#include "tst_record_detail_dialog.moc"
