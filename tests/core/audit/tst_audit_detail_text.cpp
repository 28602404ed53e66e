// How the record detail and audit-entry dialogs word stored values, change summaries and
// cascade boxes.
#include "audit/audit_detail_text.h"

#include <QtTest>

using namespace AuditDetailText;

namespace {
// The callers' raw strings carry the delimiter j because some of the JSON holds a closing
// parenthesis followed by a quote, as in "供应商三 (ID: 3)", which would end a plain R"(...)" literal
// early.
Json parse(const char *text) { return JsonUtils::parse(QByteArray(text)); }
} // namespace

// Every slot with a _data partner runs once per row of that table, so a failing row leaves the
// other rows running. The last slot has no table and checks its inputs in sequence.
class TstAuditDetailText : public QObject {
    Q_OBJECT
private slots:
    void valueTexts_data();
    void valueTexts();
    void lookupRules_data();
    void lookupRules();
    void changeSummaries_data();
    void changeSummaries();
    void changeSides_data();
    void changeSides();
    void cascadeLines_data();
    void cascadeLines();
    void cascadeInfoOnlyFromANonEmptyMap();
};

void TstAuditDetailText::valueTexts_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("field");  // the record dialog's text
    QTest::addColumn<QString>("detail"); // the audit-entry dialog's text
    // The two dialogs part ways over null: the record dialog leaves note and description blank and
    // shows "-" for other keys, while the audit-entry dialog shows "-" whatever the key.
    QTest::newRow("null note") << "note" << Json() << "" << "-";
    QTest::newRow("null description") << "description" << Json() << "" << "-";
    QTest::newRow("null other") << "customerId" << Json() << "-" << "-";
    QTest::newRow("5.0") << "quantity" << Json(5.0) << "5" << "5";
    QTest::newRow("-3.0") << "quantity" << Json(-3.0) << "-3" << "-3";
    // A negative zero must lose its sign as well as its decimals.
    QTest::newRow("-0.0") << "quantity" << Json(-0.0) << "0" << "0";
    QTest::newRow("12.5") << "totalSalePrice" << Json(12.5) << "12.5" << "12.5";
    QTest::newRow("100.0") << "totalSalePrice" << Json(100.0) << "100" << "100";
    QTest::newRow("0.1") << "amount" << Json(0.1) << "0.1" << "0.1";
    // 1e20 lies beyond the 64-bit integer range, which ends near 9.22e18, so a whole real can't be
    // printed by casting it to qint64 first.
    QTest::newRow("1e20 in fixed notation") << "amount" << Json(1e20) << "100000000000000000000" << "100000000000000000000";
    // As a double the sum is 0.30000000000000004; cut to 15 significant digits it reads 0.3.
    QTest::newRow("17 digits as 15") << "quantity" << Json(0.1 + 0.2) << "0.3" << "0.3";
    // The difference is about 5.55e-17, not zero. Fifteen significant digits alone would still
    // show that residue, so a value this tiny has to be brought to 0 separately.
    QTest::newRow("a server's residue") << "quantity" << Json(0.1 + 0.2 - 0.3) << "0" << "0";
    QTest::newRow("12345.678 no separators") << "amount" << Json(12345.678) << "12345.678" << "12345.678";
    QTest::newRow("integer") << "customerId" << Json(42) << "42" << "42";
    // Markup comes back character for character, neither escaped nor stripped, so whatever shows
    // the text must treat it as plain text.
    QTest::newRow("text") << "productName" << Json("<b>尿素</b>") << "<b>尿素</b>" << "<b>尿素</b>";
    QTest::newRow("true") << "flag" << Json(true) << "true" << "true";
    // Keys keep their stored order, b before a, and strings inside a nested value have no quotes.
    QTest::newRow("nested map") << "extra" << parse(R"j({"b":1,"a":[2,"x"]})j") << "{b: 1, a: [2, x]}" << "{b: 1, a: [2, x]}";
}

void TstAuditDetailText::valueTexts() {
    QFETCH(QString, key);
    QFETCH(Json, value);
    QFETCH(QString, field);
    QFETCH(QString, detail);
    // This call takes the key because the text for null depends on it; formatValue sees the value
    // alone.
    QCOMPARE(formatFieldValue(key, value), field);
    QCOMPARE(formatValue(value), detail);
}

void TstAuditDetailText::lookupRules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<Json>("value");
    QTest::addColumn<bool>("button");
    // The id is checked on rows without a button too, since lookupId works from the value and
    // doesn't know the key.
    QTest::addColumn<qint64>("id");
    QTest::newRow("customer 7") << "customerId" << Json(7) << true << qint64(7);
    QTest::newRow("customer 0") << "customerId" << Json(0) << false << qint64(0);
    // Zero means no customer whether stored as an integer or a real, so no button appears.
    QTest::newRow("customer 0.0") << "customerId" << Json(0.0) << false << qint64(0);
    QTest::newRow("customer null") << "customerId" << Json() << false << qint64(0);
    // Text counts as present and gets a button, yet yields id 0 because it isn't a number.
    QTest::newRow("customer text") << "customerId" << Json("abc") << true << qint64(0);
    QTest::newRow("supplier 7.9 cut") << "supplierId" << Json(7.9) << true << qint64(7);
    // The fraction is cut toward zero, so -2.5 gives -2, where rounding down would give -3.
    QTest::newRow("employee -2.5 toward zero") << "employeeId" << Json(-2.5) << true << qint64(-2);
    // 1e30 doesn't fit in qint64, and converting such a double directly is undefined in C++, so
    // the expected id is 0. The button depends on the stored value and stays.
    QTest::newRow("product huge real") << "productId" << Json(1e30) << true << qint64(0);
    // userId differs from customerId here: a stored 0 still qualifies, and null does not.
    QTest::newRow("user 0") << "userId" << Json(0) << true << qint64(0);
    QTest::newRow("user null") << "userId" << Json() << false << qint64(0);
    QTest::newRow("not a lookup field") << "quantity" << Json(3) << false << qint64(3);
}

void TstAuditDetailText::lookupRules() {
    QFETCH(QString, key);
    QFETCH(Json, value);
    QFETCH(bool, button);
    QFETCH(qint64, id);
    QCOMPARE(qualifiesForLookup(key, value), button);
    QCOMPARE(lookupId(value), id);
}

void TstAuditDetailText::changeSummaries_data() {
    QTest::addColumn<Json>("changes");
    QTest::addColumn<QString>("summary");
    const Json change = parse(R"j({"old":1,"new":2})j");
    QTest::newRow("two") << Json{{"quantity", change}, {"totalSalePrice", change}} << "修改了: 数量, 总售价";
    // Three names are the most a summary lists, and with exactly three there is no count suffix.
    QTest::newRow("three, no suffix") << Json{{"quantity", change}, {"totalSalePrice", change}, {"note", change}}
                                      << "修改了: 数量, 总售价, 备注";
    // From the fourth change on, the suffix gives the total, 4, not the number of names left out,
    // which would be 1.
    QTest::newRow("four") << Json{{"quantity", change}, {"totalSalePrice", change}, {"note", change}, {"saleDate", change}}
                          << "修改了: 数量, 总售价, 备注 等4项";
    // The first three keys in stored order are named, and the values needn't be old/new maps,
    // since here each is the bare number 1.
    QTest::newRow("five in map order") << parse(R"j({"productName":1,"quantity":1,"customerId":1,"note":1,"saleDate":1})j")
                                       << "修改了: 产品名称, 数量, 客户ID 等5项";
    QTest::newRow("unknown key as itself") << parse(R"j({"zeta":1})j") << "修改了: zeta";
    QTest::newRow("empty") << Json::object() << "";
    QTest::newRow("not a map") << Json(3) << "";
}

void TstAuditDetailText::changeSummaries() {
    QFETCH(Json, changes);
    QFETCH(QString, summary);
    QCOMPARE(changeSummary(changes), summary);
}

void TstAuditDetailText::changeSides_data() {
    QTest::addColumn<Json>("change");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Both sides use the short number form: 100.0 reads "100" while 120.5 keeps its fraction.
    QTest::newRow("100.0 -> 120.5") << parse(R"j({"old":100.0,"new":120.5})j") << "100" << "120.5";
    QTest::newRow("old null") << parse(R"j({"old":null,"new":"x"})j") << "-" << "x";
    // An absent side reads the same as a null one, so an entry that has only "new" still gives a
    // pair.
    QTest::newRow("old absent") << parse(R"j({"new":3})j") << "-" << "3";
    QTest::newRow("not a map") << Json(5) << "-" << "-";
    QTest::newRow("a list") << parse("[1,2]") << "-" << "-";
}

void TstAuditDetailText::changeSides() {
    QFETCH(Json, change);
    QFETCH(QString, before);
    QFETCH(QString, after);
    // The qualification is needed: inside this slot the name changeSides finds the slot itself,
    // which hides the function brought in by the using directive.
    const auto [left, right] = AuditDetailText::changeSides(change);
    QCOMPARE(left, before);
    QCOMPARE(right, after);
}

void TstAuditDetailText::cascadeLines_data() {
    QTest::addColumn<Json>("info");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines"); // a muted line starts with "~"
    // A zero count gives no line, so 2, 0 and 1 make two lines, purchases then returns.
    QTest::newRow("cascade delete 2,0,1")
        << parse(R"j({"operation":"product_cascade_delete","deleted_purchases":2,"deleted_sales":0,"deleted_returns":1})j")
        << "级联删除" << QStringList{"删除 2 条采购记录", "删除 1 条退货记录"};
    // When no count is left to report, one muted line takes the place of an empty box.
    QTest::newRow("cascade delete all 0")
        << parse(R"j({"operation":"product_cascade_delete","deleted_purchases":0,"deleted_sales":0,"deleted_returns":0})j")
        << "级联删除" << QStringList{"~无详细信息"};
    // A count stored as the real 3.0 prints as 3, and the absent purchase and return keys add
    // nothing.
    QTest::newRow("cascade delete sales")
        << parse(R"j({"operation":"product_cascade_delete","deleted_sales":3.0})j") << "级联删除" << QStringList{"删除 3 条销售记录"};
    QTest::newRow("name sync") << parse(R"j({"operation":"product_name_sync","old_product_name":"A","new_product_name":"B","total_affected":3})j")
                               << "产品名称同步" << QStringList{"「A」→「B」", "~影响 3 条记录"};
    // An absent total still prints a line, with 0, unlike the delete counts, whose zeros are left
    // out.
    QTest::newRow("name sync without count") << parse(R"j({"operation":"product_name_sync","old_product_name":"A","new_product_name":"B"})j")
                                             << "产品名称同步" << QStringList{"「A」→「B」", "~影响 0 条记录"};
    QTest::newRow("supplier sync, writer keys")
        << parse(R"j({"operation":"product_supplier_sync","old_supplier":"供应商三 (ID: 3)","new_supplier":"供应商五 (ID: 5)","updated_purchases":4})j")
        << "供应商同步" << QStringList{"「供应商三 (ID: 3)」→「供应商五 (ID: 5)」", "~更新 4 条采购记录"};
    QTest::newRow("supplier sync, name keys")
        << parse(R"j({"operation":"product_supplier_sync","old_supplier_name":"甲","new_supplier_name":"乙","updated_purchases":1})j")
        << "供应商同步" << QStringList{"「甲」→「乙」", "~更新 1 条采购记录"};
    // With both spellings present old_supplier wins over old_supplier_name. A null new_supplier
    // with no name key beside it reads 无.
    QTest::newRow("supplier sync, writer keys first")
        << parse(R"j({"operation":"product_supplier_sync","old_supplier_name":"甲","old_supplier":"丙 (ID: 9)","new_supplier":null})j")
        << "供应商同步" << QStringList{"「丙 (ID: 9)」→「无」", "~更新 0 条采购记录"};
    QTest::newRow("supplier sync, neither") << parse(R"j({"operation":"product_supplier_sync"})j") << "供应商同步"
                                            << QStringList{"「无」→「无」", "~更新 0 条采购记录"};
    // This kind has its own title but no wording of its own for the lines: it lists the remaining
    // keys as "key: value" and leaves out operation.
    QTest::newRow("supplier not synced") << parse(R"j({"operation":"product_supplier_no_sync","old_supplier":"甲 (ID: 1)","count":2})j")
                                         << "供应商变更（未同步）" << QStringList{"old_supplier: 甲 (ID: 1)", "count: 2"};
    QTest::newRow("customer delete")
        << parse(R"j({"operation":"customer_delete_update_relations","affected_sales":2,"affected_returns":0,"affected_income":5})j")
        << "客户删除关联更新" << QStringList{"2 条销售记录", "5 条进账记录"};
    QTest::newRow("supplier delete, writer key")
        << parse(R"j({"operation":"supplier_delete_update_relations","affected_purchases":1,"affected_remittance":2})j")
        << "供应商删除关联更新" << QStringList{"1 条采购记录", "2 条汇款记录"};
    // The remittance count is also accepted under the plural key, for records that lack the
    // singular one.
    QTest::newRow("supplier delete, plural key")
        << parse(R"j({"operation":"supplier_delete_update_relations","affected_remittances":3})j") << "供应商删除关联更新"
        << QStringList{"3 条汇款记录"};
    // The singular key gives 1 and the plural 9 is ignored; the two are not added up to 10.
    QTest::newRow("employee delete, writer key wins")
        << parse(R"j({"operation":"employee_delete_update_relations","affected_income":4,"affected_remittance":1,"affected_remittances":9})j")
        << "员工删除关联更新" << QStringList{"4 条进账记录", "1 条汇款记录"};
    QTest::newRow("employee delete, nothing") << parse(R"j({"operation":"employee_delete_update_relations"})j")
                                              << "员工删除关联更新" << QStringList{"~无详细信息"};
    QTest::newRow("unknown kind, map order") << parse(R"j({"operation":"other","zz":1,"aa":"x","nested":{"k":[1,2.5]}})j")
                                             << "级联操作" << QStringList{"zz: 1", "aa: x", "nested: {k: [1, 2.5]}"};
    QTest::newRow("only operation") << parse(R"j({"operation":"other"})j") << "级联操作" << QStringList{"~无详细信息"};
    QTest::newRow("no operation") << parse(R"j({"key":1})j") << "级联操作" << QStringList{"key: 1"};
    // A map where a count is expected counts as nothing. The kind is known, so the key isn't
    // listed in the generic "key: value" form either.
    QTest::newRow("named kind ignores nested") << parse(R"j({"operation":"product_cascade_delete","deleted_purchases":{"n":2}})j")
                                               << "级联删除" << QStringList{"~无详细信息"};
    // The text "7" isn't converted to a number, so it counts as 0 and its line disappears.
    QTest::newRow("count as text is 0") << parse(R"j({"operation":"supplier_delete_update_relations","affected_purchases":"7"})j")
                                        << "供应商删除关联更新" << QStringList{"~无详细信息"};
}

void TstAuditDetailText::cascadeLines() {
    QFETCH(Json, info);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    QCOMPARE(cascadeTitle(cascadeKind(info)), title);
    QStringList seen;
    // The muted flag is folded into the text as a "~" prefix, so one list comparison checks
    // wording, order and styling. The qualified name gets past the slot cascadeLines, which would
    // hide the function.
    for (const CascadeLine &line : AuditDetailText::cascadeLines(info))
        seen << (line.muted ? QStringLiteral("~") : QString()) + line.text;
    QCOMPARE(seen, lines);
}

// A missing record, a missing key, an empty map, a text and a list all end in the same null value,
// so is_null() tells whether there is a cascade box to show. The last check shows that a filled
// map comes back whole.
void TstAuditDetailText::cascadeInfoOnlyFromANonEmptyMap() {
    QVERIFY(cascadeInfoOf(std::nullopt).is_null());
    QVERIFY(cascadeInfoOf(parse(R"j({"name":"x"})j")).is_null());
    QVERIFY(cascadeInfoOf(parse(R"j({"cascade_info":{}})j")).is_null());
    QVERIFY(cascadeInfoOf(parse(R"j({"cascade_info":"text"})j")).is_null());
    QVERIFY(cascadeInfoOf(parse(R"j({"cascade_info":[1]})j")).is_null());
    QCOMPARE(cascadeInfoOf(parse(R"j({"cascade_info":{"operation":"x"}})j")), parse(R"j({"operation":"x"})j"));
}

QTEST_GUILESS_MAIN(TstAuditDetailText)
#include "tst_audit_detail_text.moc"
