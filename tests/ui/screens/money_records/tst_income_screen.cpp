// The income screen: the record list in its separate-load style, read as its user reads it in
// both storage modes: the three loads and the highlight load, each stored on its own; the money
// cards with their signs, badges and discount lines; the search texts and the criteria with
// their chips; the bodies of add and edit; the record reload after a save; a screen closed
// mid-load; and 10,500 records on painted cards.
#include "record_list_driver.h"
#include "screens/money_records/money_list_screen.h"
#include "test_support.h"
#include "views/records/shown_page_size.h"
#include "widgets/page_frame/page_app_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace {

// Builds an income as the store holds it. A customer, employee or note left as nullopt becomes
// JSON null, not 0 or "", so a caller who wants a stored id of 0 has to pass 0 itself, as
// moneyCards does for its fourth record.
Json incomeFields(double amount, double discount, std::optional<qint64> customer, std::optional<qint64> employee = {},
                  const QString &date = QStringLiteral("2024-03-05"), const QString &payment = QStringLiteral("现金"),
                  std::optional<QString> note = {}) {
    Json f = Json::object();
    f["incomeDate"] = JsonUtils::toStd(date);
    f["customerId"] = customer ? Json(*customer) : Json();
    f["amount"] = amount;
    f["discount"] = discount;
    f["employeeId"] = employee ? Json(*employee) : Json();
    f["paymentMethod"] = JsonUtils::toStd(payment);
    f["note"] = note ? Json(JsonUtils::toStd(*note)) : Json();
    return f;
}

// Builds what the scripted dialog hands back on save. Its date and payment method are fixed and
// differ from the defaults of incomeFields, so an edit of a default record changes those two
// fields even when the test looks at another one. A test that needs them unchanged has to set them
// back, as anotherMembersWriteReloadsAndCloses does.
Json incomeResult(double amount, double discount, qint64 customer, std::optional<qint64> employee,
                  std::optional<QString> note = {}) {
    Json r = Json::object();
    r["incomeDate"] = "2024-03-06";
    r["customerId"] = customer;
    r["amount"] = amount;
    r["discount"] = discount;
    r["employeeId"] = employee ? Json(*employee) : Json();
    r["paymentMethod"] = "微信转账";
    r["note"] = note ? Json(JsonUtils::toStd(*note)) : Json();
    return r;
}

} // namespace

// Each test calls setUpWorkspace before it touches _ws, _host or _dialogs. Answers are queued in
// _dialogs before the click that opens the dialog, and then the cards, the stored record or the
// request log are read. Qt Test pairs a slot named with the suffix _data with the test of the same
// name and runs the test once for each row.
class TstIncomeScreen : public QObject, public ListScreenCase {
    Q_OBJECT

    // Through the API on a server, which hands out the id.
    qint64 addIncome(const Json &fields) { return _ws->insertRecord(QStringLiteral("income"), fields); }
    // Straight into the store, of a fixed id (and creator): the fake's only.
    qint64 addIncome(Json fields, qint64 id, qint64 userId = 0) {
        // The fields came in by value, so the id and creator written here stay out of the caller's
        // object.
        fields["id"] = id;
        // A creator of 0 means none was given: the key is left out, and no record with creator 0
        // is stored.
        if (userId)
            fields["userId"] = userId;
        return _ws->insertRecord(QStringLiteral("income"), fields);
    }
    // Builds the screen directly, so that its details and money dialogs are the recorded, scripted
    // ones, and returns only after the first loading has ended. A test that has to act during that
    // first loading cannot use it and pushes the screen itself.
    MoneyListScreen *openScripted() {
        auto *screen = new MoneyListScreen(MoneyList::income, _dialogs.opener(), _dialogs.moneyDialog());
        _host->push(screen);
        _host->waitLoaded();
        return screen;
    }
    // The row is looked up by id on each call, because a reload, search or filter can move a
    // record to another row.
    QVariant role(qint64 id, int role) const { return _host->shown()->index(_host->rowOf(id), 0).data(role); }
    // The money parts of a card: amount, original price, discount, payment (invalid parts empty).
    QStringList money(qint64 id) const {
        // The badge comes second, between the amount and the original price. An invalid QVariant
        // turns into an empty string here, so this list cannot tell a missing part from an empty
        // one; tests that care about the difference ask role() for isValid().
        return {role(id, RecordListModel::AmountTextRole).toString(), role(id, RecordListModel::BadgeTextRole).toString(),
                role(id, RecordListModel::OriginalPriceRole).toString(),
                role(id, RecordListModel::DiscountTextRole).toString(), role(id, RecordListModel::PaymentTextRole).toString()};
    }
    // Counts what the request log holds, so a test that wants only later requests clears the log
    // first. The single-record read before an edit's PUT counts under "/api/income" as well, which
    // the expected totals in bodiesOfAddAndEdit and deleteAndFailedSaves include.
    int getsTo(const char *path) const { return int(_ws->server().requestsTo("GET", QString::fromLatin1(path)).size()); }

private slots:
    // Qt Test runs this after each data row, also when a check failed and left the test early.
    void cleanup() { tearDown(); }

    void routeTextsAndLoads_data() { addStorageModes(); }
    void routeTextsAndLoads();
    void moneyCards_data() { addStorageModes(); }
    void moneyCards();
    void oneLoadFailingLeavesTheOthers_data();
    void oneLoadFailingLeavesTheOthers();
    void searchCriteriaAndChips_data() { addStorageModes(); }
    void searchCriteriaAndChips();
    void bodiesOfAddAndEdit();
    void clearedNoteAndFlows_data() { addStorageModes(); }
    void clearedNoteAndFlows();
    void untouchedBlankNoteStays_data() { addStorageModes(); }
    void untouchedBlankNoteStays();
    void deleteAndFailedSaves_data() { addStorageModes(); }
    void deleteAndFailedSaves();
    void anotherMembersWriteReloadsAndCloses_data();
    void anotherMembersWriteReloadsAndCloses();
    void successSnackBeforeTheReload();
    void closedWhileLoadingShowsNothing();
    void staleRecordLoadIsDropped();
    void tenThousandFiveHundredRecords();
};

// Goes through the named route and not openScripted, so it also proves that "/income" leads to
// this screen. It then checks the fixed texts, what the first loading asked the server for, and
// the empty state in a second, fresh workspace.
void TstIncomeScreen::routeTextsAndLoads() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    const qint64 customer = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 mine = addIncome(incomeFields(100, 0, customer), 41);
    if (_ws->isServer()) {
        // An unread notification about this record, from another user, is what makes its card
        // tinted further down. It has to be in the server's state before the screen opens, as the
        // highlights are read once during the first loading.
        _ws->server().state().addNotification(
            FakeJson{{"id", 1}, {"userId", _ws->userId()}, {"workspaceId", _ws->workspaceId()}, {"isNew", true},
                     {"operatorUsername", "bob"}, {"operationType", "UPDATE"}, {"entityType", "income"},
                     {"entityId", mine}, {"entityName", "张三"}, {"operationTime", "2024-05-01 10:00:00"}});
        // Setting up the data may have sent requests of its own; with the log emptied here, the
        // counts of exactly one below belong to the screen's loading.
        _ws->server().clearRequests();
    }
    _host->pushNamed(QStringLiteral("/income"));
    _host->waitLoaded();
    QVERIFY(qobject_cast<MoneyListScreen *>(_host->screen.data()));
    QCOMPARE(_host->screen->objectName(), QStringLiteral("incomeScreen"));
    QCOMPARE(_host->screen->findChild<PageAppBar *>()->titleLabel()->text(), QStringLiteral("进账"));
    QCOMPARE(_host->label("heading"), QStringLiteral("进账记录"));
    QCOMPARE(_host->screen->searchField()->edit()->placeholderText(), QStringLiteral("搜索进账记录..."));
    QCOMPARE(_host->child<QToolButton>("addButton")->toolTip(), QStringLiteral("添加进账记录"));
    QCOMPARE(_host->child<QToolButton>("deleteModeButton")->toolTip(), QStringLiteral("开启删除模式"));
    _host->clickTool("deleteModeButton");
    QCOMPARE(_host->child<QToolButton>("deleteModeButton")->toolTip(), QStringLiteral("取消删除模式"));
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
    if (_ws->isServer()) {
        const QList<FakeRequest> incomes = _ws->server().requestsTo("GET", QStringLiteral("/api/income"));
        QCOMPARE(incomes.size(), 1);
        QCOMPARE(incomes.first().queryValue("page"), QStringLiteral("1"));
        // One small first page holds the one record: no large page follows.
        QCOMPARE(incomes.first().queryValue("page_size"), QString::number(kServerFirstPageSize));
        // A null value means the parameter was not sent at all, which differs from one sent empty.
        // The first load asks for all records, and the criteria are applied to the loaded list.
        for (const char *key : {"customer_id", "start_date", "end_date"})
            QVERIFY2(incomes.first().queryValue(QString::fromLatin1(key)).isNull(), key);
        for (const char *path : {"/api/customers/all", "/api/employees/all", "/api/notifications"})
            QCOMPARE(getsTo(path), 1);
        QCOMPARE(_host->tint(mine).value<QColor>(), QColor(0xE3, 0xF2, 0xFD));
    } else {
        // No notification was stored in local mode, so the tint role has to be invalid, not merely
        // some neutral colour.
        QVERIFY(!_host->tint(mine).isValid());
    }
    // Called by hand to end the first workspace, so that the same row can go on with an empty one.
    // Qt Test calls it again after the row, for the second workspace.
    cleanup();

    setUpWorkspace(mode);
    openScripted();
    QCOMPARE(_host->emptyState(), QStringList({"暂无进账记录", "点击右下角 + 按钮添加进账记录"}));
}

// Runs the sign, badge and discount rules over six records chosen at their borders, then searches
// them and opens their details. The server may hand out any ids, so the expectations name records
// by their place in the fixture and look the id up in the hash.
void TstIncomeScreen::moneyCards() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 wang = _ws->addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    // The records by their place in the fixture, 1 to 6.
    QHash<int, qint64> id;
    // A refund with a discount: the card shows the minus sign and the refund badge, but neither an
    // original price nor a discount line, although 5 is stored.
    id[1] = addIncome(incomeFields(-30, 5, zhang, wang));
    id[2] = addIncome(incomeFields(100, 20, zhang, std::nullopt, QStringLiteral("2024-03-06"), QStringLiteral("银行卡"),
                                   QStringLiteral("春耕尾款")));
    id[3] = addIncome(incomeFields(0, 10, std::nullopt));
    // An amount of -0.004 rounds to zero at two decimals. The card then has to read "¥0.00" with
    // the income badge, without a minus sign or a refund badge. The stored ids of 0 have to read
    // as unassigned, just like null ones.
    id[4] = storeAsLeft(*_ws, QStringLiteral("income"), incomeFields(-0.004, 0, 0, 0), {"customerId", "employeeId"},
                        "an income whose customer and employee ids are 0, as stored");
    id[5] = addIncome(incomeFields(50, 0, zhang, wang, QStringLiteral("2024-03-07"), QStringLiteral("微信转账")));
    id[6] = addIncome(incomeFields(1100, 0, zhang));
    openScripted();

    QCOMPARE(money(id[1]), QStringList({"-¥30.00", "退款", "", "", "现金"}));
    QCOMPARE(role(id[1], RecordListModel::AmountColourRole).value<QColor>(), QColor(0xE5, 0x39, 0x35));
    // The original price is the amount plus the discount: 100 + 20 gives 120 here, and for the
    // third record 0 + 10 gives 10, so an amount of zero still shows its discount.
    QCOMPARE(money(id[2]), QStringList({"¥100.00", "收款", "原价: ¥120.00", "优惠: ¥20.00", "银行卡"}));
    QCOMPARE(role(id[2], RecordListModel::AmountColourRole).value<QColor>(), QColor(0x43, 0xA0, 0x47));
    QCOMPARE(role(id[2], RecordListModel::NoteRole).toString(), QStringLiteral("备注: 春耕尾款"));
    QCOMPARE(money(id[3]), QStringList({"¥0.00", "收款", "原价: ¥10.00", "优惠: ¥10.00", "现金"}));
    QCOMPARE(money(id[4]), QStringList({"¥0.00", "收款", "", "", "现金"}));
    QVERIFY(!role(id[4], RecordListModel::NoteRole).isValid());
    // mid(1) drops the card's first text and starts at the date; mid(2) below drops the date too
    // and leaves the customer and handler lines.
    QCOMPARE(_host->card(id[1]).mid(1), QStringList({"2024-03-05", "客户: 张三", "经办人: 王五"}));
    QCOMPARE(_host->card(id[3]).mid(2), QStringList({"客户: 未指定", "经办人: 未指定"}));
    QCOMPARE(_host->card(id[4]).mid(2), QStringList({"客户: 未指定", "经办人: 未指定"}));

    // Turns fixture places into ids in the form sortedIds gives, so both sides of the search check
    // are sorted alike and the order of the list plays no part.
    const auto ids = [&id](std::initializer_list<int> places) {
        QList<qint64> out;
        for (int place : places)
            out << id[place];
        return sortedIds(out);
    };
    // Search matches parts of texts: "100" finds 100 and 1100. "-30.0" finds the refund although
    // its card reads "-¥30.00", so the amount is searched as a plain number. "未指定" also finds
    // records 2 and 6, which have a customer but no handler. Words split by a blank must all
    // match: record 2 was paid by "银行卡" but has no handler "王五", so the last row finds nothing.
    for (const auto &[text, expected] : QList<std::pair<QString, QStringList>>{{"50.0", ids({5})},
                                                                              {"100", ids({2, 6})},
                                                                              {"-30.0", ids({1})},
                                                                              {"未指定", ids({2, 3, 4, 6})},
                                                                              {"微信转账 张", ids({5})},
                                                                              {"银行卡 王", {}}}) {
        _host->search(text);
        QVERIFY2(sortedIds(_host->shownIds()) == expected, qPrintable(text));
    }
    // The last search left no card on the screen; it has to be cleared before the cards below can
    // be clicked.
    _host->search(QString());

    // Details: the customer's name, or "未知客户" without one.
    _host->clickCard(id[3]);
    _host->clickCard(id[1]);
    QCOMPARE(_dialogs.details.size(), 2);
    QCOMPARE(_dialogs.details.at(0).title, QStringLiteral("未知客户"));
    QCOMPARE(_dialogs.details.at(1).title, QStringLiteral("张三"));
    QCOMPARE(_dialogs.details.at(1).entityType, QStringLiteral("income"));
    QCOMPARE(_dialogs.details.at(1).typeLabel, QStringLiteral("进账"));
    QCOMPARE(_dialogs.details.at(1).colour.primary(), MaterialColors::teal.primary());
    // Compared as a prefix of the dumped text, which fixes the first four keys and their order and
    // leaves the rest of the record open.
    const QString data = JsonUtils::dump(_dialogs.details.at(1).recordData);
    QVERIFY2(data.startsWith(QStringLiteral("{\"id\":%1,\"userId\":%2,\"incomeDate\":\"2024-03-05\",\"customerId\":%3")
                                 .arg(id[1])
                                 .arg(_ws->userId())
                                 .arg(zhang)),
             qPrintable(data));
}

// Each row names the one path that fails. An empty card list marks the row in which the records
// themselves fail, as there is then no card to compare. The message is the same in all rows, so
// the snack proves that the server's text is passed on, whichever load it came from.
void TstIncomeScreen::oneLoadFailingLeavesTheOthers_data() {
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("snack");
    QTest::addColumn<QStringList>("card");
    QTest::newRow("employees") << "/api/employees/all" << "EMP_DOWN" << "获取数据失败: 员工服务不可用"
                               << QStringList{"客户: 张三", "经办人: 未指定"};
    QTest::newRow("customers") << "/api/customers/all" << "" << "获取数据失败: 员工服务不可用"
                               << QStringList{"客户: 未指定", "经办人: 王五"};
    QTest::newRow("records") << "/api/income" << "" << "获取数据失败: 员工服务不可用" << QStringList{};
}

void TstIncomeScreen::oneLoadFailingLeavesTheOthers() {
    QFETCH(QString, failing);
    QFETCH(QString, code);
    QFETCH(QString, snack);
    QFETCH(QStringList, card);
    setUpWorkspace(StorageMode::Server);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 wang = _ws->addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    addIncome(incomeFields(100, 0, zhang, wang), 7);
    // Scripted before the screen opens, so that its first loading already meets the failure. The
    // code "EMP_DOWN" goes out with the reply, yet the expected snack holds the message alone.
    _ws->server().script("GET", failing, FakeReply::error(400, QStringLiteral("员工服务不可用"), code), -1);
    openScripted();
    QTRY_COMPARE(_host->snack(), snack);
    if (card.isEmpty()) {
        // Not "暂无进账记录": the records were not read.
        QVERIFY(_host->emptyState().isEmpty());
        QCOMPARE(_host->count(), QStringLiteral("加载失败"));
        QCOMPARE(_host->screen->loadFailure(), std::optional<QString>(snack));
        // The lists that loaded are there for the sheet.
        QCOMPARE(static_cast<MoneyListScreen *>(_host->screen.data())->loadedParties().size(), 1);
        QCOMPARE(static_cast<MoneyListScreen *>(_host->screen.data())->loadedEmployees().size(), 1);
        return;
    }
    // The record still shows, and only the name from the failed list falls back to "未指定"; the
    // other name is resolved as usual.
    QCOMPARE(_host->card(7).mid(2), card);
}

// Four records are laid out so that each criterion has something to leave out. The criteria are
// set through the sheet, first all six together, then type and dates alone, and at last the
// record-ID search on top of the dates.
void TstIncomeScreen::searchCriteriaAndChips() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 li = _ws->addParty(QStringLiteral("customers"), QStringLiteral("李四"));
    const qint64 wang = _ws->addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    // Other members' records exist on the server only; a local workspace holds the user's own.
    const bool server = _ws->isServer();
    const qint64 nine = server ? 9 : _ws->userId();
    addIncome(incomeFields(100, 0, zhang, wang, QStringLiteral("2024-01-09")), 1, nine);
    // Locally the creator is passed as 0, which leaves it out of the fields; the expected creator
    // list shows that such a record then counts as the user's own.
    addIncome(incomeFields(-20, 0, zhang, std::nullopt, QStringLiteral("2024-01-10"), QStringLiteral("银行卡")), 2,
              server ? 3 : 0);
    addIncome(incomeFields(30, 0, li, wang, QStringLiteral("2024-01-20"), QStringLiteral("银行卡")), 3, nine);
    addIncome(incomeFields(0, 0, std::nullopt, std::nullopt, QStringLiteral("2024-01-21")), 4, server ? 5 : 0);
    // The server's creators go in as 9, 3, 9, 5 and have to be offered as 3, 5, 9: sorted, and
    // with the repeated one listed once.
    const QStringList creators = server ? QStringList({"全部创建者", "创建者ID: 3", "创建者ID: 5", "创建者ID: 9"})
                                        : QStringList({"全部创建者", QStringLiteral("创建者ID: %1").arg(_ws->userId())});
    openScripted();

    RecordFilterSheet *sheet = openSheet(*_host);
    QVERIFY(sheet);
    QStringList labels;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        labels << label->text();
    for (const char *label : {"按客户筛选:", "按员工筛选:", "按付款方式筛选:", "按类型筛选:", "按创建者筛选:", "按日期筛选:"})
        QVERIFY2(labels.contains(QString::fromUtf8(label)), label);
    // Captures the sheet variable by reference, so after a sheet is opened again the same lambda
    // reads the new one. Calling it after a reset, before the variable is set again, would read a
    // deleted sheet.
    const auto items = [&](int criterion) {
        QStringList out;
        for (int i = 0; i < sheet->comboBox(criterion)->count(); ++i)
            out << sheet->comboBox(criterion)->itemText(i);
        return out;
    };
    QCOMPARE(items(0), QStringList({"全部客户", "张三", "李四"}));
    QCOMPARE(items(1), QStringList({"全部员工", "王五"}));
    // "微信转账" is offered although none of the four records uses it, so the choices cannot come from
    // the loaded records alone.
    QCOMPARE(items(2), QStringList({"全部付款方式", "现金", "微信转账", "银行卡"}));
    QCOMPARE(items(3), QStringList({"全部类型", "收款", "退款"}));
    QVERIFY(!sheet->comboBox(3)->itemIcon(1).isNull());
    QCOMPARE(items(4), creators);
    choose(sheet, 0, QStringLiteral("张三"));
    choose(sheet, 1, QStringLiteral("王五"));
    choose(sheet, 2, QStringLiteral("现金"));
    choose(sheet, 3, QStringLiteral("收款"));
    choose(sheet, 4, QStringLiteral("创建者ID: %1").arg(nine));
    // The answer is queued before the click, as the range dialog takes it when the date box opens
    // it. A range whose two ends are the same day still has to find the record of that day.
    _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 1, 9), QDate(2024, 1, 9)));
    QTest::mouseClick(sheet->dateBox(), Qt::LeftButton);
    QTRY_COMPARE(sheet->dateBox()->text(), QStringLiteral("2024-01-09 至 2024-01-09"));
    apply(sheet);
    // Only record 1 meets all six criteria: the customer also has record 2, the employee also
    // record 3, and both of those were paid by "银行卡".
    QCOMPARE(_host->shownIds(), QList<qint64>({1}));
    QCOMPARE(_host->screen->chipTexts(),
             QStringList({"客户: 张三", "员工: 王五", "付款方式: 现金", "类型: 收款", QStringLiteral("创建者ID: %1").arg(nine),
                          "日期: 2024-01-09 至 2024-01-09"}));
    QCOMPARE(_dialogs.rangeRequests.first().accent, MaterialColors::teal.primary());

    // Creators from every loaded record, also while filtered.
    sheet = openSheet(*_host);
    QCOMPARE(items(4), creators);
    // The reset closes the sheet and deletes it later from the event loop. The QPointer turns null
    // at that moment, which the raw pointer would not show.
    const QPointer<RecordFilterSheet> open(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("resetButton")), Qt::LeftButton);
    QTRY_VERIFY(!open);
    QCOMPARE(_host->shownCount(), 4);

    // The type "退款", then the dates 01-10 to 01-20 with both ends.
    sheet = openSheet(*_host);
    choose(sheet, 3, QStringLiteral("退款"));
    apply(sheet);
    // Only the -20 counts as a refund; record 4, with an amount of 0, stays on the income side.
    QCOMPARE(_host->shownIds(), QList<qint64>({2}));
    sheet = openSheet(*_host);
    // The type from the last sheet is still in force when the sheet opens again, so it has to be
    // lifted before the dates are tested alone.
    choose(sheet, 3, QStringLiteral("全部类型"));
    _dialogs.rangeAnswers.push_back(DayRange::custom(QDate(2024, 1, 10), QDate(2024, 1, 20)));
    QTest::mouseClick(sheet->dateBox(), Qt::LeftButton);
    QTRY_COMPARE(sheet->dateBox()->text(), QStringLiteral("2024-01-10 至 2024-01-20"));
    apply(sheet);
    // Records 2 and 3 lie exactly on the first and last day, 01-10 and 01-20, and are kept;
    // records 1 and 4, on 01-09 and 01-21, lie one day outside.
    QCOMPARE(sortedIds(_host->shownIds()), QStringList({"2", "3"}));

    // A record-ID text that is no integer.
    _host->toggleRecordIdMode();
    // A text that is no integer must find nothing, not be ignored and show the whole list. The
    // dates stay in force beside it, as their chip shows, so the search for "3" succeeds only
    // because that record lies within them.
    _host->search(QStringLiteral("abc"));
    QCOMPARE(_host->screen->chipTexts(), QStringList({"记录ID: abc", "日期: 2024-01-10 至 2024-01-20"}));
    QCOMPARE(_host->emptyState(), QStringList({"没有匹配的进账记录", "请尝试其他搜索条件"}));
    _host->search(QStringLiteral("3"));
    QCOMPARE(_host->shownIds(), QList<qint64>({3}));
}

// Checks the exact JSON of one add and one edit of the same dialog result. The bodies are compared
// as dumped text, so the order of the keys and the form of the numbers, such as -50.0, count too.
void TstIncomeScreen::bodiesOfAddAndEdit() {
    setUpWorkspace(StorageMode::Server);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 id = addIncome(incomeFields(100, 0, zhang, std::nullopt, QStringLiteral("2024-03-05"),
                                             QStringLiteral("现金"), QStringLiteral("旧备注")),
                                21);
    openScripted();
    _ws->server().clearRequests();
    // Made after the first loading has ended, so the counts passed to waitLoadings cover only the
    // reloads: 1 after the add, 2 after the edit.
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);

    _dialogs.recordAnswers.push_back(incomeResult(-50, 5, zhang, std::nullopt));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录添加成功"));
    _host->waitLoadings(loadings, 1);
    const QList<FakeRequest> posts = _ws->server().requestsTo("POST", QStringLiteral("/api/income"));
    QCOMPARE(posts.size(), 1);
    // The dialog gave a discount of 5, but the amount is a refund, so 0.0 is sent. The missing
    // handler and note are left out of an add, unlike in the edit below, where leaving them out
    // would not clear a stored value.
    QCOMPARE(QString::fromStdString(posts.first().json().dump()),
             QStringLiteral("{\"incomeDate\":\"2024-03-06\",\"customerId\":%1,\"amount\":-50.0,\"discount\":0.0,"
                            "\"paymentMethod\":\"微信转账\"}")
                 .arg(zhang));
    QCOMPARE(_host->count(), QStringLiteral("共 2 条记录"));

    // An edit without handler names 0; an emptied note is sent as ""; what the user left as it
    // was (the customer) is not sent back, and the discount goes with the changed amount as
    // stored.
    _dialogs.recordAnswers.push_back(incomeResult(-50, 5, zhang, std::nullopt));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录更新成功"));
    _host->waitLoadings(loadings, 2);
    QCOMPARE(_dialogs.moneyRecords.last()->id, id);
    const QList<FakeRequest> puts = _ws->server().requestsTo("PUT", QStringLiteral("/api/income/%1").arg(id));
    QCOMPARE(puts.size(), 1);
    QCOMPARE(QString::fromStdString(puts.first().json().dump()),
             QStringLiteral("{\"incomeDate\":\"2024-03-06\",\"amount\":-50.0,\"discount\":0.0,"
                            "\"employeeId\":0,\"paymentMethod\":\"微信转账\",\"note\":\"\"}"));
    QVERIFY(!role(id, RecordListModel::NoteRole).isValid());
    QCOMPARE(money(id).first(), QStringLiteral("-¥50.00"));

    // Each save loads the list again, as a new loading (one that overtakes any still running);
    // the edit reads its record once more right before its PUT.
    QCOMPARE(getsTo("/api/income"), 3);
    for (const char *path : {"/api/customers/all", "/api/employees/all"})
        QCOMPARE(getsTo(path), 2);
}

// Follows the clearing of a note and a handler through to the stored record, in both modes, where
// bodiesOfAddAndEdit looks only at what is sent.
void TstIncomeScreen::clearedNoteAndFlows() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 wang = _ws->addParty(QStringLiteral("employees"), QStringLiteral("王五"));
    const qint64 id = addIncome(incomeFields(100, 0, zhang, wang, QStringLiteral("2024-03-05"), QStringLiteral("现金"),
                                             QStringLiteral("旧备注")));
    openScripted();
    QCOMPARE(role(id, RecordListModel::NoteRole).toString(), QStringLiteral("备注: 旧备注"));
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _dialogs.recordAnswers.push_back(incomeResult(80, 20, zhang, std::nullopt));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录更新成功"));
    _host->waitLoadings(loadings, 1);
    QVERIFY(!role(id, RecordListModel::NoteRole).isValid());
    // The original price stays at ¥100.00 because the dialog lowered the amount to 80 and gave the
    // other 20 as a discount.
    QCOMPARE(money(id), QStringList({"¥80.00", "收款", "原价: ¥100.00", "优惠: ¥20.00", "微信转账"}));
    QCOMPARE(_host->card(id).mid(2), QStringList({"客户: 张三", "经办人: 未指定"}));
    const Json stored = _ws->record(QStringLiteral("income"), id);
    // An edit that clears the note may leave null or an empty string in the store; the card shows
    // no note line in either case, so both are accepted.
    QVERIFY2(stored["note"].is_null() || stored["note"] == "", stored.dump().c_str());

    // An add with an empty note stores none.
    _dialogs.recordAnswers.push_back(incomeResult(10, 0, zhang, wang));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录添加成功"));
    _host->waitLoadings(loadings, 2);
    QCOMPARE(_host->count(), QStringLiteral("共 2 条记录"));
    // The list holds exactly two records at this point, so the new one is whichever is not the
    // edited one. This avoids relying on the order of the list.
    const qint64 added = _host->shownIds().first() == id ? _host->shownIds().last() : _host->shownIds().first();
    QVERIFY(_ws->record(QStringLiteral("income"), added)["note"].is_null());
}

// A stored note of blanks reads as empty in the dialog, which hands it back as no note: an
// edit that never touched it leaves it out, and the stored note stays as it was.
void TstIncomeScreen::untouchedBlankNoteStays() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 id = addIncome(incomeFields(100, 0, zhang, std::nullopt, QStringLiteral("2024-03-05"),
                                             QStringLiteral("现金"), QStringLiteral("   ")));
    openScripted();
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // The amount of 90 differs from the stored 100, so the edit has something to save while the
    // note is left alone.
    _dialogs.recordAnswers.push_back(incomeResult(90, 0, zhang, std::nullopt));
    _host->clickCardButton(id, QStringLiteral("edit"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录更新成功"));
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_ws->record(QStringLiteral("income"), id)["note"], Json("   "));
    // The request log can be read on the fake server only; in other runs the stored note checked
    // above has to be enough.
    if (onFakeServer(*_ws, "the body as sent, from the fake's request log")) {
        const QList<FakeRequest> puts = _ws->server().requestsTo("PUT", QStringLiteral("/api/income/%1").arg(id));
        QCOMPARE(puts.size(), 1);
        QVERIFY2(!puts.first().json().contains("note"), puts.first().json().dump().c_str());
    }
}

// Takes a delete that is refused in the confirmation, an add that the repository rejects, and a
// delete that goes through, in that order on one screen. On the fake server it goes on to an edit
// answered with a 409.
void TstIncomeScreen::deleteAndFailedSaves() {
    QFETCH(StorageMode, mode);
    setUpWorkspace(mode, TestServer::FromEnvironment);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 id = addIncome(incomeFields(100, 0, zhang));
    openScripted();
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _host->clickTool("deleteModeButton");
    _dialogs.confirmAnswers = {false};
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_dialogs.confirmTexts, QStringList({"您确定要删除这条进账记录吗？"}));
    QCOMPARE(_host->shownIds(), QList<qint64>({id}));
    QVERIFY(!_ws->record(QStringLiteral("income"), id).is_null());

    // A customer that is not there: the repository's text in "操作失败", nothing reloaded.
    _dialogs.recordAnswers.push_back(incomeResult(10, 0, 999, std::nullopt));
    _host->clickTool("addButton");
    QTRY_COMPARE(_dialogs.errors, QStringList({"客户不存在或无权限访问"}));
    // The spy has counted nothing since the first loading, so neither the declined delete nor the
    // failed add made the list reload.
    QCOMPARE(loadings.count(), 0);

    _dialogs.confirmAnswers = {true};
    _host->clickCardButton(id, QStringLiteral("delete"));
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录删除成功"));
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_host->shownCount(), 0);
    QVERIFY(_ws->record(QStringLiteral("income"), id).is_null());

    if (!_ws->isServer() || !onFakeServer(*_ws, "a scripted 409 refusal of an edit"))
        return;
    // A 409 has no branch of its own: its message, and no reload (the one read is the edit's
    // read of its record right before the PUT).
    const qint64 other = addIncome(incomeFields(5, 0, zhang));
    // The record was added behind the screen's back; without this pull there would be no card
    // whose edit button could be clicked.
    pull(_host->screen->listView());
    _host->waitLoadings(loadings, 2);
    _ws->server().clearRequests();
    _ws->server().script("PUT", QStringLiteral("/api/income/%1").arg(other), FakeReply::error(409, QStringLiteral("记录已被修改")));
    _dialogs.recordAnswers.push_back(incomeResult(10, 0, zhang, std::nullopt));
    _host->clickCardButton(other, QStringLiteral("edit"));
    // The list of errors still holds the one from the failed add, so the 409's message is the
    // second.
    QTRY_COMPARE(_dialogs.errors.size(), 2);
    QCOMPARE(_dialogs.errors.last(), QStringLiteral("记录已被修改"));
    QCOMPARE(getsTo("/api/income"), 1);
}

void TstIncomeScreen::anotherMembersWriteReloadsAndCloses_data() { addOtherMemberWriteRows(); }

// Member B changes an income's amount from 100 to 80, or deletes it, after member A's list has
// loaded it (locally a second program on the file, on a server a session of its own); A's edit
// of the note or delete then writes nothing, the dialog closes, the list shows what is stored
// and A reads why. (This screen's loads stand alone: the records' load is the one awaited.)
void TstIncomeScreen::anotherMembersWriteReloadsAndCloses() {
    QFETCH(StorageMode, mode);
    QFETCH(QString, write);
    setUpWorkspace(mode);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    const qint64 id = addIncome(incomeFields(100, 0, zhang, std::nullopt, QStringLiteral("2024-03-05"), QStringLiteral("现金")));
    openScripted();
    const bool deleted = write.startsWith(QStringLiteral("deleted"));
    if (deleted)
        _ws->deleteAsOtherMember(QStringLiteral("income"), id);
    else
        _ws->changeAsOtherMember(QStringLiteral("income"), id, QStringLiteral("amount = 80"), Json{{"amount", 80}});

    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    Json noted = incomeResult(100, 0, zhang, std::nullopt, QStringLiteral("A 的备注"));
    // Date and payment method are put back to their stored values, so that the note is the only
    // thing A changed and the refusal cannot be due to another field.
    noted["incomeDate"] = "2024-03-05";
    noted["paymentMethod"] = "现金";
    writeFromCard(id, write, noted);
    const QString told = deleted ? QStringLiteral("这条进账记录已被其他成员删除，列表已重新加载")
                                 : QStringLiteral("这条进账记录已被其他人修改，已重新加载，请核对后再") +
                                       (write.endsWith(QStringLiteral("edit")) ? QStringLiteral("改") : QStringLiteral("删除"));
    // An edit whose form opens again says why there, not in a dialog beneath it.
    const bool reopens = write == QStringLiteral("changed/edit");
    if (reopens)
        QTRY_COMPARE(_dialogs.moneyRecords.size(), 2);
    else
        QTRY_COMPARE(_dialogs.errors, QStringList({told}));
    _host->waitLoadings(loadings, 1);
    QVERIFY(_dialogs.keptOpen.isEmpty()); // the form over the stale record closed
    if (deleted) {
        QCOMPARE(_host->shownCount(), 0);
        return;
    }
    QCOMPARE(money(id).first(), QStringLiteral("¥80.00"));
    const Json stored = _ws->record(QStringLiteral("income"), id);
    QVERIFY(stored["note"].is_null());
    QCOMPARE(stored["amount"].get<double>(), 80.0);
    if (write != QStringLiteral("changed/edit"))
        return;
    // The form opened again over the income as B left it, with A's entries to put back.
    QTRY_COMPARE(_dialogs.moneyRecords.size(), 2);
    // Three states meet here: the record the form opens on has B's 80, the state A started from
    // has 100, and A's own entry is the note. A mix-up of the first two would offer A the stale
    // amount as the current one.
    QCOMPARE(_dialogs.moneyRecords.last()->amount, 80.0);
    QVERIFY(_dialogs.moneyEntries.last());
    QCOMPARE(JsonUtils::dump(_dialogs.moneyEntries.last()->entered["note"]), QStringLiteral("\"A 的备注\""));
    QCOMPARE(_dialogs.moneyEntries.last()->before.amount, 100.0);
    QCOMPARE(_dialogs.moneyEntries.last()->refusal, told);
    QVERIFY(_dialogs.errors.isEmpty());
}

void TstIncomeScreen::successSnackBeforeTheReload() {
    setUpWorkspace(StorageMode::Server);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    openScripted();
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    _ws->server().clearRequests();
    // Set only after the screen has loaded, so that it is the reload after the save whose answer
    // is held back, and not the first loading.
    _ws->server().fault("GET", QStringLiteral("/api/income"), FakeFault::heldBack());
    _dialogs.recordAnswers.push_back(incomeResult(10, 0, zhang, std::nullopt));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录添加成功"));
    // The reload was asked for, and its answer has not come yet.
    QTRY_COMPARE(getsTo("/api/income"), 1);
    QVERIFY(_host->screen->isLoading());
    _ws->server().releaseHeld();
    _host->waitLoadings(loadings, 1);
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
}

// Closes a screen twice in the middle of a loading, once during the first and once during the
// reload after a save, and checks on a screen opened afterwards that no late answer showed up.
void TstIncomeScreen::closedWhileLoadingShowsNothing() {
    setUpWorkspace(StorageMode::Server);
    const qint64 zhang = _ws->addParty(QStringLiteral("customers"), QStringLiteral("张三"));
    // Every record load answers late; the first employee load fails.
    _ws->server().fault("GET", QStringLiteral("/api/income"), FakeFault::slow(300), -1);
    _ws->server().script("GET", QStringLiteral("/api/employees/all"), FakeReply::error(400, QStringLiteral("失败")));
    // Gives the navigator a page beneath the screen, so there is one to go back to when the screen
    // is popped.
    _host->navigator->push(new QWidget());
    _host->show();
    // openScripted would wait for the loading to end, and this screen has to be closed before
    // that.
    auto *first = new MoneyListScreen(MoneyList::income, _dialogs.opener(), _dialogs.moneyDialog());
    _host->navigator->push(first);
    const QPointer<MoneyListScreen> closed(first);
    QVERIFY(first->isLoading());
    // The failing answer is the closed screen's: its employee read has reached the server.
    QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/employees/all")).size(), qsizetype(1));
    QVERIFY(first->isLoading());
    QVERIFY(_host->navigator->pop());
    QTRY_VERIFY(!closed);
    // A screen opened afterwards loads after the closed one's answers came, and nothing of
    // them showed.
    openScripted();
    QCOMPARE(_host->snack(), QString());
    QVERIFY(_dialogs.errors.isEmpty());

    // A record reload after a save, closed while it is delayed.
    _dialogs.recordAnswers.push_back(incomeResult(10, 0, zhang, std::nullopt));
    _host->clickTool("addButton");
    QTRY_COMPARE(_host->snack(), QStringLiteral("进账记录添加成功"));
    // The record loads are still slowed down, so the reload after the save is under way when the
    // screen is popped. The save itself was already confirmed, which is why the next screen counts
    // one record.
    const QPointer<RecordListScreen> saved(_host->screen);
    QVERIFY(_host->navigator->pop());
    QTRY_VERIFY(!saved);
    openScripted();
    QCOMPARE(_host->count(), QStringLiteral("共 1 条记录"));
}

void TstIncomeScreen::staleRecordLoadIsDropped() {
    setUpWorkspace(StorageMode::Server);
    addIncome(incomeFields(1, 0, std::nullopt), 61);
    // The first loading's records come late, with the one record of their time.
    _ws->server().fault("GET", QStringLiteral("/api/income"), FakeFault::heldBack());
    // Pushed without waiting for the loading, which cannot end while the answer is held back.
    _host->push(new MoneyListScreen(MoneyList::income, _dialogs.opener(), _dialogs.moneyDialog()));
    QSignalSpy loadings(_host->screen, &RecordListScreen::loadingEnded);
    // The first request has to reach the server before record 62 is added: its held answer then
    // knows only record 61, and the pull's request is not the one that is held.
    QTRY_COMPARE(_ws->server().requestsTo("GET", QStringLiteral("/api/income")).size(), qsizetype(1));
    addIncome(incomeFields(2, 0, std::nullopt), 62);
    pull(_host->screen->listView());
    _host->waitLoadings(loadings, 1);
    _ws->server().releaseHeld(); // the first loading's records come after the second loading
    // The overtaken loading still reports its end, so the spy reaches 2. Only after that does the
    // check of the list mean anything: had the late answer been taken over, record 62 would be
    // gone again.
    _host->waitLoadings(loadings, 2);
    QCOMPARE(sortedIds(_host->shownIds()), QStringList({"61", "62"}));
    QCOMPARE(_host->count(), QStringLiteral("共 2 条记录"));
    QVERIFY(!_host->screen->isLoading());
}

// Counts the child widgets with 10 records and again with 10,500. The numbers have to be equal,
// since the cards are painted and no row may bring a widget of its own.
void TstIncomeScreen::tenThousandFiveHundredRecords() {
    setUpWorkspace(StorageMode::Server);
    // Written straight into the fake's state, so the 2,000 parties and employees cost no requests.
    for (int i = 1; i <= 1000; ++i) {
        _ws->server().state().records[QStringLiteral("customers")][_ws->workspaceId()].insert(
            i, Json{{"id", i}, {"userId", _ws->userId()}, {"name", JsonUtils::toStd(QStringLiteral("客户%1").arg(i))}});
        _ws->server().state().records[QStringLiteral("employees")][_ws->workspaceId()].insert(
            i, Json{{"id", i}, {"userId", _ws->userId()}, {"name", JsonUtils::toStd(QStringLiteral("员工%1").arg(i))}});
    }
    for (int i = 1; i <= 10; ++i)
        addIncome(incomeFields(i % 2 ? 10 : -10, 0, i, i), i);
    openScripted();
    QCOMPARE(_host->count(), QStringLiteral("共 10 条记录"));
    const qsizetype widgetsForTen = _host->screen->findChildren<QWidget *>().size();
    for (int i = 11; i <= 10500; ++i)
        addIncome(incomeFields(i % 2 ? 10 : -10, 0, i % 1000 + 1, i % 1000 + 1), i);
    reloadWithNoWidgetPerRow(*_host, QStringLiteral("共 10500 条记录"), widgetsForTen);
    // Past the first page: page 2 of the large pages was read.
    QStringList pages;
    for (const FakeRequest &r : _ws->server().requestsTo("GET", QStringLiteral("/api/income")))
        pages << r.queryValue("page") + QLatin1Char('/') + r.queryValue("page_size");
    // Large pages hold 10,000 records, so the 10,500 need a second one for the last 500. The pages
    // are joined into the message so that a failure shows what was asked for.
    QVERIFY2(pages.contains(QStringLiteral("2/10000")), qPrintable(pages.join(QLatin1Char(' '))));
    _host->search(QStringLiteral("-10.0"));
    // Even numbers were given -10, and there are 5,250 of them from 1 to 10,500.
    QCOMPARE(_host->shownCount(), 5250);
    QCOMPARE(_host->screen->findChildren<QWidget *>().size(), widgetsForTen);
}

// The moc file included after this line is needed because the class with Q_OBJECT is defined in
// this source file; it has to come after the class definition.
QTEST_MAIN(TstIncomeScreen)
#include "tst_income_screen.moc"
