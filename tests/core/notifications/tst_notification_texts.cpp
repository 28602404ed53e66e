// What one workspace-activity notification shows: its time relative to today, its type's
// name and its detail lines for every entity type and operation.
#include "notifications/notification_item.h"

#include <QDateTime>
#include <QtTest>

namespace {
// A notification of `operation` on `entityType` with the given extra keys.
NotificationItem item(const char *operation, const char *entityType, const char *extra = "{}") {
    // The smallest notification the tests need. Its operationTime is a fixed stamp that the time
    // tests overwrite, and the two type keys are filled in from the arguments.
    Json j = Json::parse(R"({"id":1,"userId":2,"workspaceId":3,"operationTime":"2024-05-03 09:30:00"})");
    j["operationType"] = operation;
    j["entityType"] = entityType;
    // The merge works on top-level keys and comes last, so extra replaces a key set above as a
    // whole. It has to be a JSON object; malformed text makes the parse throw and the row fail.
    j.update(Json::parse(extra));
    return NotificationItem::fromJson(j);
}

// The summary is one string joined by newlines. Splitting an empty string would give a list
// holding one empty string, so the empty case is answered separately and rows expecting no lines
// can compare against an empty list.
QStringList lines(const NotificationItem &n) {
    const QString summary = n.detailSummary();
    return summary.isEmpty() ? QStringList() : summary.split(QLatin1Char('\n'));
}

// "a" repeated to `n` code points, with `emoji` standing at the given positions.
QString text(int n, std::initializer_list<int> emojiAt = {}) {
    // Positions count from 1. An emoji is one code point but two UTF-16 units, so text(30, {1, 2,
    // 30}) has a size() of 33.
    QString t;
    for (int i = 1; i <= n; ++i)
        t += std::find(emojiAt.begin(), emojiAt.end(), i) != emojiAt.end() ? QStringLiteral("🌾") : QStringLiteral("a");
    return t;
}
} // namespace

// Qt Test runs a slot once for every row its _data twin adds, and QFETCH reads the columns by
// name, so column names and types must match in both. Q_OBJECT inside a .cpp file also needs the
// .moc include at the end.
class TstNotificationTexts : public QObject {
    Q_OBJECT
private slots:
    // Now is 2024-05-03 15:00 local time; days are calendar days.
    void formattedTime_data() {
        QTest::addColumn<QString>("operationTime");
        QTest::addColumn<QString>("shown");
        QTest::newRow("today") << "2024-05-03 09:30:00" << "09:30";
        // An hour after the fixed now but on the same calendar day, so the time alone is shown.
        QTest::newRow("later today") << "2024-05-03 16:00:00" << "16:00";
        // Only 15 hours and a minute before now, yet the date differs by one: the day count
        // decides, not the hours elapsed.
        QTest::newRow("yesterday, late") << "2024-05-02 23:59:00" << "昨天 23:59";
        QTest::newRow("three days back") << "2024-04-30 08:00:00" << "3天前";
        // The last day still counted in days: 27 April is 6 days before 3 May. The next row, 7
        // days back, switches to month and day.
        QTest::newRow("six days back") << "2024-04-27 08:00:00" << "6天前";
        QTest::newRow("seven days back") << "2024-04-26 08:00:00" << "04-26";
        QTest::newRow("long ago") << "2024-04-20 08:00:00" << "04-20";
        // A day difference of -1 must not fall into the "days ago" form; future days get month and
        // day without a time.
        QTest::newRow("tomorrow") << "2024-05-04 08:00:00" << "05-04";
        QTest::newRow("two days ahead") << "2024-05-05 08:00:00" << "05-05";
        QTest::newRow("blanks around") << "  2024-05-03 09:30:00 " << "09:30";
        QTest::newRow("T separator") << "2024-05-03T09:30:00" << "2024-05-03T09:30:00";
        // Text the formatter can't take apart is shown as it came instead of a guessed time. This
        // stamp has 15 characters, with a one-digit hour.
        QTest::newRow("short") << "2024-05-03 9:30" << "2024-05-03 9:30";
        // Here the blanks are gone from the result: a stamp that is too short comes back trimmed,
        // while the next row, long enough but not numeric, comes back with its leading blank
        // intact.
        QTest::newRow("short after trimming") << " 2024-05-03 9:3 " << "2024-05-03 9:3";
        QTest::newRow("year not a number") << " abcd-05-03 09:30:00" << " abcd-05-03 09:30:00";
        // Numeric and well formed, but 2024 has only 29 February, so the date is checked for
        // existence and not just for its digits.
        QTest::newRow("no such day") << "2024-02-30 09:30:00" << "2024-02-30 09:30:00";
        QTest::newRow("two date parts") << "2024-0503 09:30:00" << "2024-0503 09:30:00";
    }
    void formattedTime() {
        QFETCH(QString, operationTime);
        QFETCH(QString, shown);
        // Built as local time and then turned into epoch milliseconds, so the clock reads 15:00 on
        // 3 May in whatever time zone the test runs.
        const qint64 nowMs = QDateTime(QDate(2024, 5, 3), QTime(15, 0)).toMSecsSinceEpoch();
        const Clock clock = [nowMs] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(nowMs)); };
        NotificationItem n = item("CREATE", "product");
        // Set on the field directly, so the text reaches formattedTime() with its blanks and
        // faults, without passing through fromJson().
        n.operationTime = operationTime;
        QCOMPARE(n.formattedTime(clock), shown);
    }

    void entityTypeDisplay_data() {
        QTest::addColumn<QString>("entityType");
        QTest::addColumn<QString>("shown");
        // The last pair is a type without a display name, which falls back to its raw key.
        const char *const table[][2] = {{"product", "产品"},        {"customer", "客户"},       {"supplier", "供应商"},
                                        {"employee", "员工"},       {"purchase", "采购记录"},   {"sale", "销售记录"},
                                        {"return", "退货记录"},     {"income", "进账记录"},     {"remittance", "汇款记录"},
                                        {"workspace_data", "全域数据"}, {"warehouse", "warehouse"}};
        for (const auto &row : table)
            QTest::newRow(row[0]) << QString::fromUtf8(row[0]) << QString::fromUtf8(row[1]);
    }
    void entityTypeDisplay() {
        QFETCH(QString, entityType);
        QFETCH(QString, shown);
        QCOMPARE(item("CREATE", entityType.toUtf8().constData()).entityTypeDisplay(), shown);
    }

    // The lines of every operation on every kind of record.
    void details_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("entityType");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QStringList>("expected");
        // The JSON stays a QByteArray so its UTF-8 reaches the parser unchanged. Latin-1 is enough
        // for the operation and type because they are plain ASCII.
        const auto row = [](const char *name, const char *op, const char *type, const char *extra, QStringList expected) {
            QTest::newRow(name) << QString::fromLatin1(op) << QString::fromLatin1(type) << QByteArray(extra) << expected;
        };
        // Shows what is left out: id, created_at and the empty note give no line, and customerId
        // gives none beside customerName. A whole amount such as 120.0 loses its decimals.
        row("created sale", "CREATE", "sale",
            R"({"newData":{"id":7,"productName":"尿素","customerId":3,"customerName":"张三","quantity":10,"totalSalePrice":120.0,"saleDate":"2024-05-03","note":"","created_at":"x"}})",
            {"产品: 尿素", "客户: 张三", "数量: 10", "总售价: 120", "销售日期: 2024-05-03"});
        // Zero and null differ: supplierId 0 is a stated "none" and gets a line, while null in the
        // next row gives no line at all.
        row("created product, supplier 0", "CREATE", "product", R"({"newData":{"name":"尿素","supplierId":0}})",
            {"名称: 尿素", "供应商: 无"});
        row("created product, supplier null", "CREATE", "product", R"({"newData":{"name":"尿素","supplierId":null}})", {"名称: 尿素"});
        row("created product, supplier without name", "CREATE", "product", R"({"newData":{"supplierId":4}})", {"供应商: 4"});
        // supplierId is shown through supplierName, and supplierName has a line of its own, so the
        // same text is expected twice. In the purchase row below the two stand apart, second and
        // fourth.
        row("created product, supplier named", "CREATE", "product", R"({"newData":{"supplierId":4,"supplierName":"A"}})",
            {"供应商: A", "供应商: A"});
        row("created purchase", "CREATE", "purchase",
            R"({"newData":{"productName":"尿素","quantity":2.5,"totalPurchasePrice":99.5,"purchaseDate":"2024-05-01","supplierId":2,"supplierName":"丰收"}})",
            {"产品: 尿素", "供应商: 丰收", "数量: 2.50", "供应商: 丰收", "总进价: 99.50", "采购日期: 2024-05-01"});
        // Without a customerName the id itself is shown, and its line comes after the return date
        // instead of near the top.
        row("created return", "CREATE", "return",
            R"({"newData":{"productName":"尿素","quantity":1,"totalReturnPrice":12.0,"returnDate":"2024-05-02","customerId":3}})",
            {"产品: 尿素", "数量: 1", "退货金额: 12", "退货日期: 2024-05-02", "客户: 3"});
        row("created income", "CREATE", "income",
            R"({"newData":{"customerName":"张三","amount":50,"discount":0.5,"incomeDate":"2024-05-02","paymentMethod":"现金","employeeId":4,"employeeName":"小李"}})",
            {"客户: 张三", "经办人: 小李", "金额: 50", "优惠: 0.50", "进账日期: 2024-05-02", "支付方式: 现金"});
        // A key without a label is shown under its own name after the known ones, and a boolean
        // prints as true.
        row("created remittance", "CREATE", "remittance",
            R"({"newData":{"supplierName":"丰收","amount":300.25,"remittanceDate":"2024-05-02","employeeId":4,"extra":true}})",
            {"供应商: 丰收", "金额: 300.25", "汇款日期: 2024-05-02", "经办人: 4", "extra: true"});
        row("created customer", "CREATE", "customer", R"({"newData":{"name":"张三","note":"老客户","version":1}})",
            {"名称: 张三", "备注: 老客户"});
        // With no newData the note stands in for the field lines, without a label.
        row("created, no data", "CREATE", "employee", R"({"note":"新员工"})", {"新员工"});
        row("created, empty data, empty note", "CREATE", "employee", R"({"newData":{},"note":""})", {});
        // Lines follow the display order, not the JSON: name comes before stock although stock is
        // written first. updated_at is skipped, and delta is shown in brackets after the new
        // value.
        row("update, ordered", "UPDATE", "product",
            R"({"changes":{"stock":{"old":10,"new":7,"delta":-3},"name":{"old":"A","new":"B"},"updated_at":{"old":"x","new":"y"}}})",
            {"名称: A → B", "库存: 10 → 7 (-3)"});
        row("update, rising", "UPDATE", "product", R"({"changes":{"stock":{"old":10,"new":13,"delta":3}}})", {"库存: 10 → 13 (+3)"});
        // A zero delta is still printed but carries no sign, unlike the +3 above.
        row("update, unchanged delta", "UPDATE", "product", R"({"changes":{"stock":{"old":10,"new":10,"delta":0}}})",
            {"库存: 10 → 10 (0)"});
        // Old, new and delta are each formatted on their own: 1.5 becomes 1.50, 2.0 becomes 2, and
        // 0.5 becomes +0.50 with its sign kept.
        row("update, real delta", "UPDATE", "sale", R"({"changes":{"quantity":{"old":1.5,"new":2.0,"delta":0.5}}})",
            {"数量: 1.50 → 2 (+0.50)"});
        // changes holds only the ids; the names come from the matching side, 甲 from oldData and 乙
        // from newData. Without them the ids are shown, as in the rows below.
        row("update, supplier names", "UPDATE", "product",
            R"({"changes":{"supplierId":{"old":1,"new":2}},"oldData":{"supplierName":"甲"},"newData":{"supplierName":"乙"}})",
            {"供应商: 甲 → 乙"});
        row("update, supplier from none", "UPDATE", "product", R"({"changes":{"supplierId":{"old":0,"new":2}}})", {"供应商: 无 → 2"});
        row("update, ids without names", "UPDATE", "sale", R"({"changes":{"customerId":{"old":1,"new":2}}})", {"客户: 1 → 2"});
        // "bad" is a bare number instead of an old/new pair and is skipped without disturbing the
        // others. A null old value reads 空, and the unlabelled phone goes last.
        row("update, unknown keys last", "UPDATE", "customer",
            R"({"changes":{"phone":{"old":"1","new":"2"},"note":{"old":null,"new":"好"},"name":{"old":"A","new":"B"},"bad":3}})",
            {"名称: A → B", "备注: 空 → 好", "phone: 1 → 2"});
        row("update, no changes", "UPDATE", "customer", R"({"changes":{},"note":"批量修改"})", {"批量修改"});
        // A deletion describes what was removed, so oldData is listed and the foo in newData must
        // not appear.
        row("deleted supplier", "DELETE", "supplier",
            R"({"oldData":{"name":"丰收","description":"化肥","id":3},"newData":{"foo":1}})", {"名称: 丰收", "描述: 化肥"});
        row("deleted, empty data", "DELETE", "sale", R"({"oldData":{},"note":"删除销售"})", {"删除销售"});
        // A cover shows its note alone; total_count in newData gives no line, even when the note
        // is missing as in the next row.
        row("cover", "COVER", "workspace_data", R"({"note":"导入数据（覆盖）","newData":{"total_count":3}})", {"导入数据（覆盖）"});
        row("cover, no note", "COVER", "workspace_data", R"({"newData":{"total_count":3}})", {});
    }
    void details() {
        QFETCH(QString, operation);
        QFETCH(QString, entityType);
        QFETCH(QByteArray, extra);
        QFETCH(QStringList, expected);
        QCOMPARE(lines(item(operation.toLatin1().constData(), entityType.toLatin1().constData(), extra.constData())), expected);
    }

    // Texts are cut by code points: 30 stand whole, 31 give 27 and "...", emoji never split.
    void valueTexts_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("30") << text(30) << text(30);
        // 27 kept code points and three dots make 30, so a cut text is as long as the longest
        // uncut one.
        QTest::newRow("31") << text(31) << text(27) + "...";
        QTest::newRow("30 with emoji, over 30 units") << text(30, {1, 2, 30}) << text(30, {1, 2, 30});
        // The emoji takes UTF-16 units 27 and 28. A cut at 27 units would leave half of it;
        // counting code points keeps it whole, and in the next row drops it whole.
        QTest::newRow("31, emoji 27th") << text(31, {27}) << text(27, {27}) + "...";
        QTest::newRow("31, emoji 28th") << text(31, {28}) << text(27) + "...";
    }
    void valueTexts() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        Json data = Json::object();
        data["name"] = JsonUtils::toStd(value);
        // Building the JSON through the library leaves quoting and encoding to dump(), so the
        // value arrives exactly as made.
        Json extra = Json::object();
        extra["newData"] = data;
        // The label is added outside the shortened text: the limit of 30 applies to the value, not
        // to the whole line.
        QCOMPARE(lines(item("CREATE", "customer", extra.dump().c_str())), QStringList{QStringLiteral("名称: ") + shown});
    }

    void cascades_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char *name, const char *extra, QStringList expected) {
            QTest::newRow(name) << QByteArray(extra) << expected;
        };
        row("cascade delete", R"({"oldData":{"cascade_info":{"operation":"product_cascade_delete","total_deleted":5,"deleted_sales":2,"deleted_returns":3}}})",
            {"⚠ 级联删除: 销售2条、退货3条"});
        // The total decides: with total_deleted 0 no line appears, although deleted_sales says 2.
        row("cascade delete, nothing", R"({"oldData":{"cascade_info":{"operation":"product_cascade_delete","total_deleted":0,"deleted_sales":2}}})", {});
        row("name sync", R"({"newData":{"cascade_info":{"operation":"product_name_sync","affected_purchases":1,"affected_returns":4}}})",
            {"⚠ 同步更新产品名: 采购1条、退货4条"});
        row("supplier sync", R"({"newData":{"cascade_info":{"operation":"product_supplier_sync","updated_purchases":3}}})",
            {"⚠ 同步更新 3 条采购记录的供应商"});
        row("supplier not synced", R"({"newData":{"cascade_info":{"operation":"product_supplier_no_sync","note":"未同步历史采购"}}})",
            {"⚠ 未同步历史采购"});
        row("employee unbound", R"({"oldData":{"cascade_info":{"operation":"employee_delete_update_relations","total_affected":3,"affected_income":1,"affected_remittance":2}}})",
            {"⚠ 关联记录已解除绑定: 进账1条、汇款2条"});
        row("customer unbound", R"({"oldData":{"cascade_info":{"operation":"customer_delete_update_relations","total_affected":2,"affected_sales":1,"affected_income":1}}})",
            {"⚠ 关联记录已解除绑定: 销售1条、进账1条"});
        // Products are counted with 个, the record kinds with 条, and kinds without a count are left
        // out.
        row("supplier unbound", R"({"oldData":{"cascade_info":{"operation":"supplier_delete_update_relations","total_affected":6,"affected_purchases":2,"affected_products":3,"affected_remittance":1}}})",
            {"⚠ 关联记录已解除绑定: 采购2条、产品3个、汇款1条"});
        // A supplier sync may also be nested under its own key, and it is found there even when
        // cascade_info has no operation.
        row("nested supplier sync", R"({"newData":{"cascade_info":{"supplier_sync":{"updated_purchases":3}}}})",
            {"⚠ 同步更新 3 条采购记录的供应商"});
        // The outer operation's line comes first and the nested one follows as a second line.
        row("nested no sync", R"({"newData":{"cascade_info":{"operation":"product_name_sync","affected_sales":2,"supplier_no_sync":{"note":"供应商未同步"}}}})",
            {"⚠ 同步更新产品名: 销售2条", "⚠ 供应商未同步"});
        // When both sides carry cascade_info, oldData's is used and newData's count of 9 is not
        // shown. A null in oldData, as in the next row, does not block newData.
        row("old data first", R"({"oldData":{"cascade_info":{"operation":"product_supplier_sync","updated_purchases":1}},"newData":{"cascade_info":{"operation":"product_supplier_sync","updated_purchases":9}}})",
            {"⚠ 同步更新 1 条采购记录的供应商"});
        row("null in old data", R"({"oldData":{"cascade_info":null},"newData":{"cascade_info":{"operation":"product_supplier_sync","updated_purchases":9}}})",
            {"⚠ 同步更新 9 条采购记录的供应商"});
        row("not an object", R"({"newData":{"cascade_info":"product_cascade_delete"}})", {});
        // The count is a string, not a number, so the line is dropped instead of showing a
        // converted value.
        row("counts of another type", R"({"newData":{"cascade_info":{"operation":"product_supplier_sync","updated_purchases":"3"}}})", {});
    }
    void cascades() {
        QFETCH(QByteArray, extra);
        QFETCH(QStringList, expected);
        // COVER without a note adds no lines of its own, so what is compared is the cascade text
        // alone. It also shows that cascade_info is read whatever the operation type.
        QCOMPARE(lines(item("COVER", "product", extra.constData())), expected);
    }

    // Cascade lines follow the operation's own lines; a cover shows its note first.
    void cascadeAfterOwnLines() {
        // Stock 0 is a real value and keeps its line, unlike an empty note. cascade_info itself
        // must not appear among the listed fields.
        const NotificationItem deleted = item(
            "DELETE", "product",
            R"({"oldData":{"name":"尿素","stock":0,"cascade_info":{"operation":"product_cascade_delete","total_deleted":2,"deleted_purchases":2}}})");
        // Compared as one string, so the newline between lines and the absence of a trailing one
        // are checked as well.
        QCOMPARE(deleted.detailSummary(), QStringLiteral("名称: 尿素\n库存: 0\n⚠ 级联删除: 采购2条"));
        const NotificationItem covered = item(
            "COVER", "workspace_data",
            R"({"note":"恢复备份","newData":{"cascade_info":{"operation":"product_supplier_sync","updated_purchases":1}}})");
        QCOMPARE(covered.detailSummary(), QStringLiteral("恢复备份\n⚠ 同步更新 1 条采购记录的供应商"));
    }
};

// Only a QCoreApplication is created, so the test needs no display.
QTEST_GUILESS_MAIN(TstNotificationTexts)
#include "tst_notification_texts.moc"
