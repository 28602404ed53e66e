// The entity detail dialog of the master-data lists read as its user reads it: the field rows
// and the system-field switch, the creator lookup against a local workspace and the fake
// server, the history with its summaries and cascade chips, the log detail that names the
// kind, the action row's two widths, and the dialog waiting beneath a page its action pushes.
#include "detail_dialog_driver.h"
#include "dual_mode_workspace.h"
#include "goods_dialog_driver.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "services/app_style_service.h"
#include "stub_routes.h"
#include "styling/component_styles.h"
#include "styling/material_icons.h"
#include "views/details/detail_parts.h"
#include "views/details/entity_detail_dialog.h"
#include "views/details/log_detail_sub_dialog.h"
#include "views/details/name_lookup_dialog.h"
#include "widgets/lists/load_state_view.h"

#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

using namespace DetailDialogDriver;

// Opens the real dialog on a customer or product map, finds its widgets by object name through the
// driver helpers, and compares the texts and states with what a user should see. Each case first
// makes its own workspace, local or on the fake server, and keeps it in `_ws` until cleanup.
// Server replies have to be scripted before the dialog opens, because opening it starts the
// history request. History and lookups answer later, so the cases wait for them before reading.
// The fixed id 7 ties the record, its audit entries and the checked request together.
constexpr qint64 kCustomerId = 7;

// `userId` decides what the creator lookup can find: cases pass the workspace's own user or an id
// nobody has. The note is set on the finished map rather than on the Party, so it can be any Json
// value.
Json customerMap(qint64 userId, Json note = "老客户") {
    Party customer;
    customer.id = kCustomerId;
    customer.userId = userId;
    customer.name = QStringLiteral("张三");
    customer.created_at = QStringLiteral("2024-03-05T10:00:00.000");
    customer.updated_at = QStringLiteral("2024-03-06T10:00:00.000");
    Json map = customer.toJson();
    map["note"] = note;
    return map;
}

// An audit entry about the customer as the server lists it.
Json entry(qint64 id, const char *operation, const char *entityType = "customer", Json changes = nullptr,
           Json oldData = nullptr) {
    // The id doubles as the second of the operation time, so a higher id is also a later entry: id
    // 6 gives "2024-03-07 09:00:06". This works for one digit only, as 10 would give "09:00:010".
    Json e = {{"id", id},
              {"user_id", 1},
              {"username", "alice"},
              {"operation_type", operation},
              {"entity_type", entityType},
              {"entity_id", kCustomerId},
              {"operation_time", "2024-03-07 09:00:0" + std::to_string(id)}};
    // A null argument leaves the key out altogether, while `Json::object()` is not null and is
    // written as an empty object. The history case uses both forms: entry 3 has no "changes" key
    // and entry 4 has an empty one.
    if (!changes.is_null())
        e["changes"] = changes;
    if (!oldData.is_null())
        e["old_data"] = oldData;
    // Wrapped in std::string so that the characters are compared; comparing two `const char *`
    // would compare addresses.
    if (std::string(operation) == "CREATE")
        e["new_data"] = {{"name", "张三"}};
    return e;
}

// The callback may be left empty by cases that look only at the layout or the order of the
// buttons.
EntityActionButton action(const QString &label, std::function<void()> onPressed = {}) {
    return {MaterialIcons::icon("list_alt", MaterialColors::blue.primary(), 18), label, MaterialColors::blue.primary(),
            std::move(onPressed)};
}

} // namespace

class TstEntityDetailDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void customerRowsAndSystemFieldSwitch();
    void productValues();
    // The rows supply the "mode" column that history() fetches, so the same expectations run once
    // for each storage mode.
    void history_data() { addStorageModes(); }
    void history();
    void failedHistoryKeepsTheNotice();
    void logDetailNamesTheKind();
    void creatorLookup_data();
    void creatorLookup();
    void lateAnswersAreDropped_data();
    void lateAnswersAreDropped();
    void twoPressesTwoLookups();
    void actionRowWidth();
    void tabReachesTheActionsBeforeTheFields();
    void staysOpenBeneathAPushedPage();

private:
    EntityDetailDialog *open(const Json &data, QList<EntityActionButton> actions = {},
                             const QString &entityType = QStringLiteral("customer"), const QString &title = QStringLiteral("客户"),
                             QWidget *context = nullptr);

    std::unique_ptr<QWidget> _window;
    // Empty until a case makes it, since the storage mode differs by case and by data row.
    std::unique_ptr<DualModeWorkspace> _ws;
};

void TstEntityDetailDialog::init() {
    // The style service is shared by the whole process, so it is reset before the window is shown;
    // otherwise a case could start with the style left by the one before.
    AppStyleService::resetForTests();
    _window = showHostWindow();
}

void TstEntityDetailDialog::cleanup() {
    // The window goes before the workspace, so that whatever closes with it can still reach the
    // storage or server it was using.
    _window.reset();
    _ws.reset();
}

// The id and the name stay those of the customer whatever `entityType` is, so a product opened
// here also has id 7 and the name "张三" in its header. Without a `context` the dialog opens over
// the host window; the pushed-page case passes a navigator page instead.
EntityDetailDialog *TstEntityDetailDialog::open(const Json &data, QList<EntityActionButton> actions,
                                                const QString &entityType, const QString &title, QWidget *context) {
    return EntityDetailDialog::open(entityType, title, kCustomerId, QStringLiteral("张三"), data, MaterialColors::orange,
                                    std::move(actions), context ? context : _window.get());
}

void TstEntityDetailDialog::customerRowsAndSystemFieldSwitch() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    EntityDetailDialog *dialog = open(customerMap(_ws->userId()));
    QCOMPARE(text(dialog, "dialogTitle"), QStringLiteral("客户详情"));
    QCOMPARE(text(dialog, "dialogSubtitle"), QStringLiteral("张三"));
    // No actions: no row, the body starts with the record.
    QVERIFY(!dialog->actionRow());
    // Looks in the widget tree as well as at the accessor, so a row that was built but not
    // reported would still be noticed.
    QVERIFY(!dialog->findChild<QWidget *>(QStringLiteral("actionRow")));
    auto *body = dialog->findChild<QWidget *>(QStringLiteral("detailBody"));
    QCOMPARE(body->layout()->itemAt(0)->widget()->objectName(), QStringLiteral("recordInfo"));

    // With the switch off only the name and the note are listed. The switch adds the two ids and
    // the two times in their places around them, and a second press must bring back exactly the
    // first list.
    QCOMPARE(texts(dialog, "fieldLabel"), (QStringList{"名称", "备注"}));
    QCOMPARE(texts(dialog, "fieldValue"), (QStringList{"张三", "老客户"}));
    toggleFields(dialog);
    QCOMPARE(texts(dialog, "fieldLabel"), (QStringList{"实体ID", "创建者ID", "名称", "备注", "创建时间", "更新时间"}));
    // System fields are told apart by an italic, grey label. The name is checked afterwards as the
    // opposite case, so making every label italic would fail.
    for (const char *key : {"id", "userId", "created_at", "updated_at"}) {
        QLabel *label = fieldRow(dialog, key)->findChild<QLabel *>(QStringLiteral("fieldLabel"));
        QVERIFY2(label->font().italic(), key);
        QVERIFY(label->styleSheet().contains(DetailParts::cssColour(MaterialColors::grey.shade(500))));
    }
    QVERIFY(!fieldRow(dialog, "name")->findChild<QLabel *>(QStringLiteral("fieldLabel"))->font().italic());
    QCOMPARE(lookupButton(dialog, "userId")->toolTip(), QStringLiteral("查询创建者名称"));
    toggleFields(dialog);
    QCOMPARE(texts(dialog, "fieldLabel"), (QStringList{"名称", "备注"}));
}

void TstEntityDetailDialog::productValues() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    Product product;
    product.id = kCustomerId;
    product.userId = 1;
    product.name = QStringLiteral("尿素");
    product.stock = 12.0;
    product.supplierId = 3;
    Json data = product.toJson();
    // The supplier's name is put into the map by hand and gets a row of its own after the
    // supplier's id.
    data["supplierName"] = "绿丰";
    EntityDetailDialog *dialog = open(data, {}, QStringLiteral("product"), QStringLiteral("产品"));
    QCOMPARE(text(dialog, "dialogTitle"), QStringLiteral("产品详情"));
    QCOMPARE(texts(dialog, "fieldLabel"), (QStringList{"名称", "描述", "库存", "单位", "供应商ID", "供应商名称"}));
    // The description and the unit were never set above, so these are the model's defaults: an
    // empty text and "公斤". The stock of 12.0 is shown without its decimals.
    QCOMPARE(texts(dialog, "fieldValue"), (QStringList{"尿素", "", "12", "公斤", "3", "绿丰"}));
    // The supplier's id has no lookup button here, unlike the creator's id in the customer case.
    QVERIFY(!lookupButton(dialog, "supplierId"));

    // The value rules, null and reals, through one map.
    Json values = Json::object();
    // Null is shown by field: the note and the description become an empty text, the two ids
    // become "-". A real number loses a zero fraction but keeps any other, so -3.0 reads "-3" and
    // 12.5 stays "12.5". Markup in a name appears as typed. The rows follow the order of these
    // assignments, so the expected list must be changed along with them.
    values["note"] = nullptr;
    values["description"] = nullptr;
    values["supplierId"] = nullptr;
    values["stock"] = 12.5;
    values["version"] = -3.0;
    values["name"] = "<b>x</b>";
    values["count"] = 4;
    values["shared"] = true;
    values["userId"] = nullptr;
    EntityDetailDialog *other = open(values);
    toggleFields(other);
    QCOMPARE(texts(other, "fieldValue"), (QStringList{"", "", "-", "12.5", "-3", "<b>x</b>", "4", "true", "-"}));
    // A null creator id leaves nothing to look up, so even with the system fields shown no row has
    // a button.
    QCOMPARE(other->findChildren<QToolButton *>(QStringLiteral("lookupButton")).size(), 0);
}

void TstEntityDetailDialog::history() {
    QFETCH(StorageMode, mode);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    FAKE_SERVER_ONLY(*_ws, "scripted audit entries");
    // The supplier sync is nested inside the name sync. The entry still gets a single chip, named
    // after the outer operation.
    Json nameSync = {{"operation", "product_name_sync"},
                     {"old_product_name", "甲"},
                     {"new_product_name", "乙"},
                     {"supplier_sync", {{"operation", "product_supplier_sync"}}}};
    // Each entry tries one rule. Entry 6 changes four fields, so three are named and the total is
    // added; entry 5 changes three, so all are named and no total follows. Entry 4 has empty
    // changes and entry 3 none, and neither gets a summary. Entries 2 and 1 do carry changes, but
    // a deletion and a creation are not summarised.
    const QList<Json> entries = {
        entry(6, "UPDATE", "customer", changesOf({"stock", "name", "unit", "note"})),
        entry(5, "UPDATE", "customer", changesOf({"note", "name", "stock"}), Json{{"cascade_info", nameSync}}),
        entry(4, "UPDATE", "customer", Json::object(),
              Json{{"cascade_info", {{"operation", "product_supplier_no_sync"}, {"skipped_purchases", 2}}}}),
        entry(3, "UPDATE", "customer"),
        entry(2, "DELETE", "customer", changesOf({"name"})),
        entry(1, "CREATE", "customer", changesOf({"name"})),
    };
    if (_ws->isServer()) {
        _ws->server().script("GET", QStringLiteral("/api/audit-logs"),
                             FakeReply::ok(Json{{"logs", entries}, {"total", 6}, {"page", 1}, {"page_size", 100}}));
    } else {
        // Taken by copy because the ids are erased from it and `entries` is const. The rest of
        // each entry is stored unchanged, which lets both modes share the checks below.
        for (Json e : entries) {
            e.erase("id");
            e.erase("user_id");
            _ws->insertRecord(QStringLiteral("operation_logs"), e);
        }
    }
    EntityDetailDialog *dialog = open(customerMap(_ws->userId()));
    waitForHistory(dialog);
    // All six entries are counted, although only two have a summary and two a chip.
    QCOMPARE(text(dialog, "historyCount"), QStringLiteral("(6条)"));
    QCOMPARE(accessibleNames(dialog, "entrySummary"),
             (QStringList{"修改了: 库存、名称、单位 等4个字段", "修改了: 备注、名称、库存"}));
    // The first chip belongs to entry 5, whose operation has a name of its own. The second belongs
    // to entry 4, whose "product_supplier_no_sync" falls back to the general wording.
    QCOMPARE(texts(dialog, "entryCascade"), (QStringList{"级联: 产品名称同步", "级联操作"}));
    QCOMPARE(texts(dialog, "historyNoteText"),
             QStringList{"数据导入/备份恢复会重新分配基础信息ID，因此仅显示最近一次数据导入/备份恢复后的操作历史。"});

    if (_ws->isServer()) {
        verifyHistoryRequest(_ws->server(), QStringLiteral("customer"), QStringLiteral("7"));
    }
}

void TstEntityDetailDialog::failedHistoryKeepsTheNotice() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted failure");
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"), FakeReply::error(500, QStringLiteral("服务器错误")), -1);
    EntityDetailDialog *dialog = open(customerMap(_ws->userId()));
    // The failure in place of the entries, never "(0条)" or "暂无操作记录".
    QTRY_VERIFY(dialog->findChild<LoadStateView *>(QStringLiteral("historyFailed")));
    // The dialog's own prefix comes first and the server's message after it, so the user sees both
    // what failed and why.
    QCOMPARE(dialog->findChild<LoadStateView *>(QStringLiteral("historyFailed"))->errorLabel()->text(),
             QStringLiteral("获取操作历史失败: 服务器错误"));
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("historyCount")));
    QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("historyEmptyText")));
    // The note about imports does not depend on the entries and stays when they fail to load.
    QVERIFY(text(dialog, "historyNoteText").startsWith(QStringLiteral("数据导入/备份恢复会重新分配基础信息ID")));
}

void TstEntityDetailDialog::logDetailNamesTheKind() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted audit entries");
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"),
                         FakeReply::ok(Json{{"logs",
                                             {entry(2, "DELETE", "product", nullptr, Json{{"name", "尿素"}}),
                                              entry(1, "CREATE", "customer")}}}));
    EntityDetailDialog *dialog = open(customerMap(_ws->userId()));
    waitForHistory(dialog);
    const QList<QWidget *> entries = dialog->findChildren<QWidget *>(QStringLiteral("historyEntry"));
    QCOMPARE(entries.size(), 2);
    // The dialog shows a customer, yet the first entry is about a product, and its detail must say
    // "产品". The kind is therefore taken from the entry and not from the dialog around it.
    const QList<std::pair<int, QString>> cases = {{0, "删除了该产品记录"}, {1, "创建了新的客户记录"}};
    for (const auto &[at, expected] : cases) {
        QTest::mouseClick(entries.at(at), Qt::LeftButton);
        LogDetailSubDialog *sub = nullptr;
        // The assignment sits inside the macro because the expression is evaluated again on each
        // try, until the sub-dialog has appeared.
        QTRY_VERIFY((sub = shownTopLevel<LogDetailSubDialog>()) != nullptr);
        QCOMPARE(text(sub, "contentText"), expected);
        QTest::mouseClick(sub->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        // The sub-dialog must be gone before the next round, or the search there could return this
        // one and compare the wrong text.
        QTRY_VERIFY(!shownTopLevel<LogDetailSubDialog>());
        QVERIFY(dialog->isVisible());
    }
}

void TstEntityDetailDialog::creatorLookup_data() {
    QTest::addColumn<StorageMode>("mode");
    QTest::addColumn<QString>("kind"); // "member", "stranger", "data workspace"
    for (StorageMode mode : {StorageMode::Local, StorageMode::Server}) {
        const QString m = storageModeName(mode);
        QTest::addRow("%s member", qPrintable(m)) << mode << "member";
        QTest::addRow("%s stranger", qPrintable(m)) << mode << "stranger";
        QTest::addRow("%s data workspace wins", qPrintable(m)) << mode << "data workspace";
    }
}

void TstEntityDetailDialog::creatorLookup() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, kind);
    _ws = std::make_unique<DualModeWorkspace>(mode);
    // Only the local mode gets this log entry under the user's name, and it is stored before the
    // dialog opens; the server mode finds the member without it.
    if (mode == StorageMode::Local)
        _ws->insertRecord(QStringLiteral("operation_logs"), {{"username", JsonUtils::toStd(_ws->username())},
                                                              {"operation_type", "CREATE"},
                                                              {"entity_type", "customer"}});
    const qint64 userId = kind == QStringLiteral("stranger") ? 987654 : _ws->userId();
    Json data = customerMap(userId);
    // The data's own workspace is one where the user is not known.
    if (kind == QStringLiteral("data workspace"))
        data["workspaceId"] = 987654;
    EntityDetailDialog *dialog = open(data);
    toggleFields(dialog);
    QTest::mouseClick(lookupButton(dialog, "userId"), Qt::LeftButton);
    QTRY_COMPARE(lookupDialogs().size(), 1);
    NameLookupDialog *lookup = lookupDialogs().first();
    QCOMPARE(text(lookup, "dialogTitle"), QStringLiteral("创建者信息"));
    // Only "member" finds a name. "data workspace" uses the same valid user id, but the workspace
    // 987654 in the data wins over the current one, so the answer is the same as for a stranger.
    const QString name = kind == QStringLiteral("member") ? _ws->username() : QStringLiteral("(未找到或已删除)");
    // The id is shown even when no name was found.
    QCOMPARE(texts(lookup, "lookupRowValue"), (QStringList{QString::number(userId), name}));
}

void TstEntityDetailDialog::lateAnswersAreDropped_data() {
    QTest::addColumn<bool>("lookup");
    QTest::newRow("history") << false;
    QTest::newRow("lookup") << true;
}

void TstEntityDetailDialog::lateAnswersAreDropped() {
    QFETCH(bool, lookup);
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted delay");
    constexpr int delay = 300;
    FakeReply slow = FakeReply::ok(Json{{"logs", {entry(1, "CREATE")}}});
    slow.delayMs = delay;
    // Only the "history" row delays the history. In the "lookup" row it answers at once, so that
    // the lookup is the single request still open when the dialog closes.
    if (!lookup)
        _ws->server().script("GET", QStringLiteral("/api/audit-logs"), slow);
    FakeReply slowMembers = FakeReply::ok(Json::array());
    slowMembers.delayMs = delay;
    _ws->server().script("GET", QStringLiteral("/api/workspaces/%1/members").arg(_ws->workspaceId()), slowMembers);

    // Built directly and deleted by the case at its end. The object has to outlive its closing,
    // because the late answers must find it and the checks below still look inside it.
    QPointer<EntityDetailDialog> dialog = new EntityDetailDialog(
        QStringLiteral("customer"), QStringLiteral("客户"), kCustomerId, QStringLiteral("张三"), customerMap(_ws->userId()),
        MaterialColors::orange, {}, _window.get());
    dialog->showOverWindow();
    if (lookup) {
        waitForHistory(dialog);
        toggleFields(dialog);
        QTest::mouseClick(lookupButton(dialog, "userId"), Qt::LeftButton);
    }
    // Closed well within the 300 ms delay, so the answer under test is still on its way.
    QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // The held answers have come to the closed dialog.
    QVERIFY(waitForNoWorkInFlight());
    // Lets anything the answers have posted run first; a lookup dialog opened that way would
    // otherwise appear only after the check.
    QCoreApplication::processEvents();
    QVERIFY(lookupDialogs().isEmpty());
    // Left out for the "lookup" row, where the history arrived before closing and its count is
    // rightly there.
    if (!lookup)
        QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("historyCount")));
    delete dialog.data();
}

void TstEntityDetailDialog::twoPressesTwoLookups() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "request log");
    EntityDetailDialog *dialog = open(customerMap(_ws->userId()));
    toggleFields(dialog);
    // The second press does not wait for the first answer, so an open request must neither block
    // nor swallow it.
    QTest::mouseClick(lookupButton(dialog, "userId"), Qt::LeftButton);
    QTest::mouseClick(lookupButton(dialog, "userId"), Qt::LeftButton);
    QTRY_COMPARE(lookupDialogs().size(), 2);
    // Nothing is kept: each press asked again.
    const QString members = QStringLiteral("/api/workspaces/%1/members").arg(_ws->workspaceId());
    QCOMPARE(_ws->server().requestsTo("GET", members).size(), 2);
}

void TstEntityDetailDialog::actionRowWidth() {
    // One pixel separates the two layouts. The row built below has three buttons, the longest
    // label has four characters, and it must switch at these same widths.
    QVERIFY(EntityActionRow::iconsFit(346, 3, 4));
    QVERIFY(!EntityActionRow::iconsFit(345, 3, 4));

    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    int pressed = 0;
    EntityDetailDialog *dialog =
        open(customerMap(_ws->userId()), {action(QStringLiteral("对账单"), [&] { ++pressed; }), action(QStringLiteral("往来记录")),
                                         action(QStringLiteral("销售记录"))});
    EntityActionRow *row = dialog->actionRow();
    QVERIFY(row);
    QCOMPARE(row->buttons().size(), 3);
    auto *body = dialog->findChild<QWidget *>(QStringLiteral("detailBody"));
    // With actions present their row takes the first place in the body, which the record's fields
    // hold when there are none.
    QCOMPARE(body->layout()->itemAt(0)->widget(), row);
    // Resizing the row itself is enough to make it choose again, so the dialog's own size does not
    // matter here.
    row->resize(346, row->height());
    QVERIFY(row->showsIcons());
    QVERIFY(!row->buttons().first()->icon().isNull());
    row->resize(345, row->height());
    QVERIFY(!row->showsIcons());
    // The icon is really taken off the button, not just hidden, while the label stays whole.
    QVERIFY(row->buttons().first()->icon().isNull());
    QCOMPARE(row->buttons().first()->text(), QStringLiteral("对账单"));

    // Reached by the keyboard, a button shows the ring every control shows, in the accent.
    QPushButton *first = row->buttons().first();
    // Qt sets this attribute when the user moves the focus with the keyboard. Here the focus is
    // given by code, so it is set by hand for the button to draw its ring.
    dialog->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());
    const QImage look = first->grab().toImage();
    // One pixel in from the left edge, at half height, lies on the ring and clear of the rounded
    // corners and the label.
    QCOMPARE(look.pixelColor(1, look.height() / 2), ComponentStyles::brand().accent);

    // A press runs the action and leaves the dialog open.
    QTest::mouseClick(dialog->actionRow()->buttons().first(), Qt::LeftButton);
    QCOMPARE(pressed, 1);
    QVERIFY(dialog->isVisible());
}

void TstEntityDetailDialog::staysOpenBeneathAPushedPage() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Server);
    FAKE_SERVER_ONLY(*_ws, "scripted audit entries");
    _ws->server().script("GET", QStringLiteral("/api/audit-logs"),
                         FakeReply::ok(Json{{"logs", {entry(1, "CREATE")}}}));
    StubShell shell;
    // The dialog is opened on this page rather than on the host window, which ties it to the page
    // that the push covers.
    QWidget *list = shell.navigator->top();
    Navigator *navigator = shell.navigator;
    // A QPointer becomes null when its dialog is deleted, so the checks below can tell a hidden
    // dialog from a destroyed one.
    QPointer<EntityDetailDialog> dialog =
        open(customerMap(_ws->userId()),
             {action(QStringLiteral("交易记录"), [navigator] { navigator->pushNamed(QStringLiteral("/sales")); })},
             QStringLiteral("customer"), QStringLiteral("客户"), list);
    waitForHistory(dialog);
    toggleFields(dialog);
    // Taken with the system fields shown. Finding the same labels after the return proves that the
    // switch kept its state as well.
    const QStringList labels = texts(dialog, "fieldLabel");

    QTest::mouseClick(dialog->actionRow()->buttons().first(), Qt::LeftButton);
    QCOMPARE(navigator->top()->objectName(), QStringLiteral("/sales"));
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    QVERIFY(navigator->pop());
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(texts(dialog, "fieldLabel"), labels);
    QCOMPARE(text(dialog, "historyCount"), QStringLiteral("(1条)"));
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("toggleFieldsButton"))->text(), QStringLiteral("隐藏系统字段"));
    // Coming back shows the entries already loaded; a second request would mean that the dialog
    // had been built or loaded again.
    QCOMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/audit-logs")).size(), 1);
    dialog->reject();
}

// The actions stand above the record's fields: Tab goes through them, in their order, before
// "显示全部字段".
void TstEntityDetailDialog::tabReachesTheActionsBeforeTheFields() {
    _ws = std::make_unique<DualModeWorkspace>(StorageMode::Local);
    QPointer<EntityDetailDialog> dialog =
        open(customerMap(_ws->userId()), {action(QStringLiteral("对账单")), action(QStringLiteral("交易记录"))});
    waitForHistory(dialog);
    // Follows Qt's focus chain without pressing keys, passing over widgets that Tab cannot focus
    // or that are hidden within the dialog. It steps once before it tests, so it never stops at
    // `from` straight away, and it returns `from` only after a full round without another stop.
    const auto nextStop = [&](QWidget *from) {
        QWidget *w = from;
        do
            w = w->nextInFocusChain();
        while (w != from && !((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog)));
        return w;
    };
    const QList<QPushButton *> actions = dialog->actionRow()->buttons();
    QCOMPARE(nextStop(actions.at(0)), actions.at(1));
    QCOMPARE(nextStop(actions.at(1))->objectName(), QStringLiteral("toggleFieldsButton"));
    dialog->reject();
}

QTEST_MAIN(TstEntityDetailDialog)
#include "tst_entity_detail_dialog.moc"
