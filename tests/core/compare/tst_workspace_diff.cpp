// The difference engine read through its report: equality by business content, the readers,
// identity and display keys, multisets and the entry cap, malformed input, the report's shape,
// and the canonical text that equality rests on.

#include "models/api_error.h"
#include "utils/failure.h"
#include "workspace_diff_fixtures.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace diff_fixtures;

namespace {

// A data set with every table, referring to parties by the ids given.
Json books(qint64 supplierId, qint64 customerId, qint64 employeeId, qint64 firstRowId) {
    // Row ids are counted up from `firstRowId` over the rows that need one. With 10, the products
    // get 10 and 11, the purchase 12, the sales 13 and 14, the return 15, the income 16 and the
    // remittance 17; the next call starts again from its own argument.
    qint64 id = firstRowId;
    // Records get ids of their own; parties keep the ids they were made with.
    auto stamp = [&](Json row) {
        // A row with a `name` and no `stock` is a party, whose id must survive because other rows
        // refer to it. Products have a name too, so `stock` is what tells them apart; records
        // carry `productName` or no name at all.
        if (!row.contains("name") || row.contains("stock"))
            row["id"] = id++;
        row["userId"] = firstRowId;
        // The remainder plus one stays between 1 and 9, so one digit after the "0" always makes a
        // two-digit day. 10 gives day 02 and 500 gives day 06, which makes the timestamps of the
        // two sides differ in `equalBooksGiveOnlyUnchangedCounts`.
        row["created_at"] = "2024-05-0" + std::to_string(firstRowId % 9 + 1) + "T08:00:00.000";
        row["updated_at"] = "2024-06-0" + std::to_string(firstRowId % 9 + 1) + "T08:00:00.000";
        return row;
    };
    Json data = Json::object();
    // Two objects in braces become a JSON array. The tables with a single row spell out
    // `Json::array`, because a one-element brace list may be taken as a copy of that element
    // instead of a list around it.
    data["products"] = {stamp(product("种子", 5.0, "袋", supplierId)), stamp(product("化肥", 12, "公斤", supplierId))};
    // Only the first product carries a version, and it differs between two calls with different
    // `firstRowId`, so a comparison that looked at it would report a change.
    data["products"][0]["version"] = firstRowId;
    data["suppliers"] = Json::array({stamp(party(supplierId, "甲供应", "老客户"))});
    data["customers"] = Json::array({stamp(party(customerId, "李四"))});
    data["employees"] = Json::array({stamp(party(employeeId, "王五"))});
    data["purchases"] = Json::array({stamp(purchase("种子", supplierId, "2024-05-01", 10, 100))});
    data["sales"] = {stamp(sale("种子", customerId, "2024-05-02", 2, 30, "现结")),
                     stamp(sale("化肥", customerId, "2024-05-02", 1, 15))};
    data["returns"] = Json::array({stamp({{"productName", "种子"}, {"quantity", 1}, {"customerId", customerId},
                              {"returnDate", "2024-05-03"}, {"totalReturnPrice", 15.0}})});
    data["income"] = Json::array({stamp({{"incomeDate", "2024-05-04"}, {"customerId", customerId}, {"amount", 45},
                             {"discount", 0}, {"employeeId", employeeId}, {"paymentMethod", "现金"}})});
    data["remittance"] = Json::array({stamp({{"remittanceDate", "2024-05-05"}, {"supplierId", supplierId}, {"amount", 100.0},
                                 {"employeeId", employeeId}, {"paymentMethod", "银行卡"}})});
    return data;
}

// The fields that one row of `table` is compared by, read from the entry of a report in which
// only the right side has it. `extra` adds tables to the right side (its parties).
Json fieldsOf(const char *table, const Json &row, Json extra = Json::object()) {
    // The row is put in after the parties, so it replaces a table of the same name in `extra`. For
    // that reason `table` must not be the one that the row's references resolve against.
    extra[table] = Json::array({row});
    // With an empty left side nothing can pair, so a usable row must come out as one added entry
    // whose `right` holds all of its compared fields. A row that was dropped gives no entry, and
    // the helper then returns null, which fails the caller's comparison.
    const Json report = diff(Json::object(), extra);
    const Json entries = tableOf(report, table)["entries"];
    return entries.size() == 1 ? entries[0]["right"] : Json();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix `_data` first fills
// the rows that its partner fetches with QFETCH. Most expectations use the short text from
// `counts`, read as added/removed/modified/unchanged: "0/1/0/2" means one row removed and two
// unchanged. The tests share no fields, so each one builds both sides itself and can run alone or
// in any order.
class TstWorkspaceDiff : public QObject {
    Q_OBJECT

private slots:
    void equalBooksGiveOnlyUnchangedCounts() {
        // The right side: the same records under other ids, owners, times and versions, with the
        // references pointing at the other ids.
        const Json left = books(1, 2, 3, 10);
        const Json right = books(71, 72, 73, 500);
        // The left side sits under `data` beside an `exportInfo` block, while the right side has
        // its tables at the root. Both shapes must read alike, or every row would show up as added
        // or removed.
        const Json report = diff({{"exportInfo", {{"workspaceId", 1}}}, {"data", left}}, right);
        // The 11 are two products, three parties, one purchase, two sales, one return, one income
        // and one remittance. A row added to `books` changes this number and the one at the end of
        // `nonFiniteNumberFailsTheRun`.
        QCOMPARE(dumped(report["summary"]), QStringLiteral(R"({"added":0,"removed":0,"modified":0,"unchanged":11})"));
        for (const Json &t : report["tables"]) {
            QVERIFY2(t["entries"].empty(), t["table"].get<std::string>().c_str());
            QCOMPARE(t["leftCount"], t["rightCount"]);
            QCOMPARE(t["unchanged"], t["leftCount"]);
        }
        // A reference is compared by the name it resolves to: renaming the customer on one side
        // changes both sales, the return and the income record.
        Json renamed = right;
        // Only the name changes; the id 73 and all references to it stay as they were. The
        // purchase refers to a supplier, so its table must still count one unchanged row.
        renamed["customers"][0]["name"] = "张三";
        const Json changed = diff(left, renamed);
        QCOMPARE(counts(tableOf(changed, "sales")), QStringLiteral("0/0/2/0"));
        QCOMPARE(counts(tableOf(changed, "returns")), QStringLiteral("0/0/1/0"));
        QCOMPARE(counts(tableOf(changed, "income")), QStringLiteral("0/0/1/0"));
        QCOMPARE(counts(tableOf(changed, "purchases")), QStringLiteral("0/0/0/1"));
    }

    // Each pair becomes the stock of otherwise equal products. Values that agree after rounding to
    // six decimals are equal: 1.0000001 and 1.0000004 both give 1, while 1.2 and 1.200001 still
    // differ in the sixth place.
    void numbersCompareRoundedToSixDecimals_data() {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("right");
        QTest::addColumn<bool>("equal");
        QTest::newRow("5 and 5.0") << 5.0 << 5.0 << true;
        QTest::newRow("1.0000001 and 1.0000004") << 1.0000001 << 1.0000004 << true;
        QTest::newRow("1.2 and 1.200001") << 1.2 << 1.200001 << false;
        QTest::newRow("0.1 + 0.2 and 0.3") << 0.1 + 0.2 << 0.3 << true;
        QTest::newRow("tiny and zero") << 4e-7 << 0.0 << true;
        // Rounding -0.0000004 can leave a negative zero, which must not be told apart from 0.
        QTest::newRow("negative tiny and zero") << -4e-7 << 0.0 << true;
    }
    void numbersCompareRoundedToSixDecimals() {
        QFETCH(double, left);
        QFETCH(double, right);
        QFETCH(bool, equal);
        const Json report = diff({{"products", Json::array({product("种子", left)})}}, {{"products", Json::array({product("种子", right)})}});
        // Both products share a name, so they pair either way. A differing stock therefore has to
        // show as one modified row, not as one removed and one added.
        QCOMPARE(counts(tableOf(report, "products")), equal ? QStringLiteral("0/0/0/1") : QStringLiteral("0/0/1/0"));
    }

    // Each row gives a JSON text and the one canonical form it must turn into. Equality rests on
    // this form, so a changed expectation here also changes which rows count as unchanged.
    void canonicalText_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("integer-valued real") << "2.0" << "2";
        QTest::newRow("rounded to six decimals") << "12.3456789" << "12.345679";
        QTest::newRow("negative") << "-12.3456789" << "-12.345679";
        // Twelve digits have to come out in full, without an exponent.
        QTest::newRow("large integer") << "123456789012" << "123456789012";
        QTest::newRow("text 5 is not the number 5") << R"("5")" << R"("5")";
        QTest::newRow("null is not the empty text") << "null" << "null";
        QTest::newRow("empty text") << R"("")" << R"("")";
        QTest::newRow("booleans") << "[true,false]" << "[true,false]";
        // UTF-16 order: the character beyond U+FFFF (a surrogate pair, D834) sorts before U+FF01,
        // where UTF-8 byte order would put it last.
        QTest::newRow("keys by UTF-16 code units")
            << QStringLiteral(R"({"！":5,"中":1,"a":2,"𝄞":4,"B":3})")
            << QStringLiteral(R"({"B":3,"a":2,"中":1,"𝄞":4,"！":5})");
        // Keys are sorted at every depth, as `c` before `d` in the inner object shows, but the
        // elements of an array keep their places. The number 1.50 loses its trailing zero.
        QTest::newRow("nested, without blanks") << R"({ "b" : [ 1.50 , { "d" : 1, "c" : null } ], "a" : {} })"
                                                << R"({"a":{},"b":[1.5,{"c":null,"d":1}]})";
        // (Plain literals: moc misreads a backslash before a quote inside a raw string.)
        QTest::newRow("escapes for quote, backslash and controls only")
            << QStringLiteral("\"q\\\"b\\\\c/\\n\\t\\u0001é中\"")
            << QStringLiteral("\"q\\\"b\\\\c/\\n\\t\\u0001é中\"");
    }
    void canonicalText() {
        QFETCH(QString, json);
        QFETCH(QString, canonical);
        QCOMPARE(workspaceDiffCanonicalText(JsonUtils::parse(json)), canonical);
    }

    void numbersAreCanonicalBeforeComparing() {
        // The sum is 0.30000000000000004 as a double, so without rounding the text would not be
        // "0.3".
        QCOMPARE(workspaceDiffCanonicalText(0.1 + 0.2), QStringLiteral("0.3"));
        QVERIFY(workspaceDiffCanonicalText(5) != workspaceDiffCanonicalText("5"));
        QVERIFY(workspaceDiffCanonicalText(nullptr) != workspaceDiffCanonicalText(""));
        QCOMPARE(workspaceDiffCanonicalText(5), workspaceDiffCanonicalText(5.0));
        // The report carries the rounded values: a stock of 2.0 as the integer 2.
        const Json fields = fieldsOf("products", product("种子", 2.0));
        // The product is built with a real 2.0, so this checks the type that the report stores and
        // not only the value.
        QVERIFY(fields["库存"].is_number_integer());
        QCOMPARE(dumped(fieldsOf("products", product("种子", 12.3456789))["库存"]), QStringLiteral("12.345679"));
    }

    // Each row holds a table, one raw record and the exact fields expected from it. The test adds
    // a supplier 7 named " 甲 ", so a supplier id that was read correctly shows as 甲 and one that
    // was not shows as 未知供应商.
    void fieldsAreReadTolerantly_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("fields");
        QTest::newRow("first usable supplier id: null, then a text")
            << "products" << R"({"name":"种子","supplierId":null,"supplier_id":" 7 "})"
            << R"({"名称":"种子","描述":"","库存":null,"单位":"","供应商":"甲"})";
        QTest::newRow("unreadable id text passed over")
            << "products" << R"({"name":"种子","supplierId":"x","supplier_id":7})"
            << R"({"名称":"种子","描述":"","库存":null,"单位":"","供应商":"甲"})";
        // A JSON number with a fraction is cut, so 7.9 finds supplier 7 and is not rounded to 8.
        // The next row shows that text is stricter: "7.0" gives no id at all.
        QTest::newRow("real id truncated")
            << "products" << R"({"name":"种子","supplierId":7.9})"
            << R"({"名称":"种子","描述":"","库存":null,"单位":"","供应商":"甲"})";
        QTest::newRow("id text with a fraction is no id")
            << "products" << R"({"name":"种子","supplierId":"7.0"})"
            << R"({"名称":"种子","描述":"","库存":null,"单位":"","供应商":"未知供应商"})";
        QTest::newRow("stock from a trimmed text; unit and description as text forms")
            << "products" << R"({"name":"种子","stock":" 1e3 ","unit":5,"description":true})"
            << R"({"名称":"种子","描述":"true","库存":1000,"单位":"5","供应商":"未知供应商"})";
        // A stock that cannot be read becomes null and not 0, so that bad data is not mistaken for
        // an empty store.
        QTest::newRow("unreadable stock is null")
            << "products" << R"({"name":"种子","stock":"五"})"
            << R"({"名称":"种子","描述":"","库存":null,"单位":"","供应商":"未知供应商"})";
        QTest::newRow("snake_case twin when the first key is null")
            << "sales" << R"({"saleDate":null,"sale_date":"2024-05-01","product_name":"种子","total_sale_price":"12.5"})"
            << R"({"日期":"2024-05-01","产品":"种子","客户":"未知客户","数量":null,"总价":12.5,"备注":""})";
        // Only null or a missing key hands over to the other spelling. An empty text counts as a
        // value, so the date stays empty although `sale_date` has one.
        QTest::newRow("an empty first key wins over its twin")
            << "sales" << R"({"saleDate":"","sale_date":"2024-05-01","productName":"种子"})"
            << R"({"日期":"","产品":"种子","客户":"未知客户","数量":null,"总价":null,"备注":""})";
        QTest::newRow("Unicode blanks trimmed")
            << "customers" << QStringLiteral(R"({"name":"\u3000李四\uFEFF","note":" 老客户\t"})")
            << R"({"名称":"李四","备注":"老客户"})";
        // The type is not in the record but is derived from the sign of the quantity. -2 gives
        // 采购退货 and the quantity keeps its minus sign; the next row has no quantity and falls to
        // 采购进货.
        QTest::newRow("purchase with a negative quantity is a return")
            << "purchases" << R"({"productName":"种子","quantity":-2,"supplierId":7})"
            << R"({"类型":"采购退货","日期":"","产品":"种子","供应商":"甲","数量":-2,"总价":null,"备注":""})";
        QTest::newRow("purchase without a quantity is a purchase")
            << "purchases" << R"({"productName":"种子"})"
            << R"({"类型":"采购进货","日期":"","产品":"种子","供应商":"未知供应商","数量":null,"总价":null,"备注":""})";
        QTest::newRow("income") << "income"
                                << R"({"income_date":"2024-05-01","amount":"45","discount":0.5,"payment_method":"现金"})"
                                << R"({"日期":"2024-05-01","客户":"未知客户","员工":"未知员工","收款方式":"现金","金额":45,"优惠":0.5,"备注":""})";
        QTest::newRow("remittance") << "remittance" << R"({"remittanceDate":"2024-05-01","supplier_id":7,"amount":1})"
                                    << R"({"日期":"2024-05-01","供应商":"甲","员工":"未知员工","付款方式":"","金额":1,"备注":""})";
    }
    void fieldsAreReadTolerantly() {
        QFETCH(QString, table);
        QFETCH(QString, row);
        QFETCH(QString, fields);
        const Json extra = JsonUtils::parse(QStringLiteral(R"({"suppliers":[{"id":7,"name":" 甲 "}]})"));
        // The whole object is compared as text, so the order of the fields is checked along with
        // their values. The temporary byte array lives until the end of this statement, which
        // covers the call that uses its pointer.
        QCOMPARE(dumped(fieldsOf(table.toLatin1().constData(), JsonUtils::parse(row), extra)), fields);
    }

    void identityAndDisplayKeys() {
        // The two names differ only in case and a trailing blank, so the sales below can refer to
        // different customer ids and still belong together.
        const Json customers = {party(1, "Li"), party(2, "li ")};
        // Same identity (case and blanks aside): paired within the identity although every
        // field but the date differs; the key is the right row's.
        const Json report = diff({{"customers", customers}, {"sales", Json::array({sale("Seed", 1, "2024-05-01", 1, 10, "a")})}},
                                 {{"customers", customers}, {"sales", Json::array({sale(" SEED", 2, "2024-05-01", 2, 20, "b")})}});
        const Json entries = tableOf(report, "sales")["entries"];
        QCOMPARE(entries.size(), size_t(1));
        // The product comes from " SEED" and the customer from "li ", so the key is trimmed but
        // keeps the case of the right row.
        QCOMPARE(entries[0]["key"], Json("SEED / 2024-05-01 / li"));
        // With a row on one side only, the key is taken from that row, here with its own spelling.
        QCOMPARE(dumped(tableOf(diff({}, {{"sales", Json::array({sale("Seed", 1, "2024-05-01", 1, 10)})},
                                          {"customers", Json::array({party(1, "Li")})}}),
                                "sales")["entries"][0]["key"]),
                 QStringLiteral(R"("Seed / 2024-05-01 / Li")"));

        // The blanks tried are a trailing space, a leading ideographic space and a trailing byte
        // order mark. Each must leave the product paired with "seed".
        for (const QString &name : {QStringLiteral("Seed "), QStringLiteral("\u3000Seed"), QStringLiteral("Seed\uFEFF")}) {
            const Json products = diff({{"products", Json::array({product(name, 5)})}}, {{"products", Json::array({product("seed", 5)})}});
            const Json &t = tableOf(products, "products");
            QCOMPARE(counts(t), QStringLiteral("0/0/1/0"));
            QCOMPARE(t["entries"][0]["key"], Json("seed"));
            // Case is ignored for pairing but not for equality, so the row is modified and not
            // unchanged. The left value is shown without its blank, since values are trimmed
            // before they are compared.
            QCOMPARE(dumped(t["entries"][0]["fieldChanges"]), QStringLiteral(R"([{"field":"名称","left":"Seed","right":"seed"}])"));
        }
        // A party without a name is shown as "(空名称)".
        QCOMPARE(tableOf(diff({}, {{"suppliers", Json::array({party(1, " ")})}}), "suppliers")["entries"][0]["key"], Json("(空名称)"));
    }

    // Equal rows are matched one to one. Of three equal sales against two, two pairs are unchanged
    // and the third is left over as removed; comparing as plain sets would lose it.
    void equalRowsCountAsAMultiset() {
        const Json three = {sale("种子", 1, "2024-05-01", 1, 10), sale("种子", 1, "2024-05-01", 1, 10),
                            sale("种子", 1, "2024-05-01", 1, 10)};
        const Json two = {three[0], three[1]};
        const Json report = diff({{"sales", three}}, {{"sales", two}});
        QCOMPARE(counts(tableOf(report, "sales")), QStringLiteral("0/1/0/2"));
        QCOMPARE(tableOf(report, "sales")["entries"][0]["type"], Json("removed"));
    }

    void entriesAreCappedAtThreeHundred() {
        Json rows = Json::array();
        // The product name differs in every row, so no two rows are alike. The day runs from 1 to
        // 28 without a leading zero, which is fine because the date is only a text here.
        for (int i = 0; i < 350; ++i)
            rows.push_back(sale(QStringLiteral("产品%1").arg(i), 1, QStringLiteral("2024-05-%1").arg(i % 28 + 1), i + 1, i * 3.0,
                                QString::number(i)));
        const Json report = diff({}, {{"sales", rows}});
        const Json &t = tableOf(report, "sales");
        QCOMPARE(counts(t), QStringLiteral("350/0/0/0"));
        QCOMPARE(t["entries"].size(), size_t(300));
        // The cap shortens the list and nothing else: 350 added rows give 300 entries and 50
        // omitted, while the counts of the table and of the summary stay at 350.
        QCOMPARE(t["omittedEntries"], Json(50));
        QCOMPARE(report["summary"]["added"], Json(350));
    }

    // The rows are given out of order on both sides, so the expected sequence cannot come from
    // input order. Z and W share neither product, date, customer, amounts nor note, and so they
    // must stay a removed and an added row instead of being paired.
    void entriesComeInTheirOrder() {
        const Json customers = {party(1, "李四"), party(2, "张三")};
        const Json left = {{"customers", customers},
                           {"sales",
                            {sale("Z", 2, "2024-03-03", 3, 30, "z"),                 // removed
                             sale("Y", 1, "2024-01-01", 1, 10, "y"),                 // date corrected
                             sale("b", 1, "2024-05-01", 1, 10, "旧"),                // note changed
                             sale("A", 1, "2024-05-01", 1, 10, "旧")}}};             // note changed
        const Json right = {{"customers", customers},
                            {"sales",
                             {sale("W", 1, "2024-04-04", 4, 40, "w"),                // added
                              sale("Y", 1, "2024-01-02", 1, 10, "y"),
                              sale("A", 1, "2024-05-01", 1, 10, "新"),
                              sale("b", 1, "2024-05-01", 1, 10, "新")}}};
        const Json &t = tableOf(diff(left, right), "sales");
        QStringList order;
        for (const Json &e : t["entries"])
            order << QString::fromStdString(e["type"].get<std::string>() + " " + e["key"].get<std::string>());
        // Modified entries come first, then removed, then added. Among the modified ones, sorting
        // the keys by plain character codes would put "Y" before "b", so a change to such a sort
        // breaks this test.
        QCOMPARE(order, QStringList({"modified A / 2024-05-01 / 李四", "modified b / 2024-05-01 / 李四",
                                     "modified Y / 2024-01-02 / 李四", "removed Z / 2024-03-03 / 张三",
                                     "added W / 2024-04-04 / 李四"}));
        // The third entry is Y. Its date is part of the key, yet the row is still paired across
        // the two dates because everything else agrees, and the date is its only change.
        QCOMPARE(dumped(t["entries"][2]["fieldChanges"]),
                 QStringLiteral(R"([{"field":"日期","left":"2024-01-01","right":"2024-01-02"}])"));
    }

    // Each left side is compared with the same two sales on the right. A side or table that cannot
    // be read counts as empty, which gives "2/0/0/0"; where one sale can still be read, it matches
    // the first right row and gives "1/0/0/1".
    void malformedInputIsTolerated_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("counts"); // of "sales" against two right-side sales
        QTest::addColumn<int>("leftCount");
        QTest::newRow("side not an object") << R"("text")" << "2/0/0/0" << 0;
        QTest::newRow("side a list") << "[1,2]" << "2/0/0/0" << 0;
        QTest::newRow("table not a list") << R"({"sales":{"0":{"productName":"种子"}}})" << "2/0/0/0" << 0;
        QTest::newRow("data not an object: the root holds the tables")
            << R"({"data":[1],"sales":[{"productName":"种子","saleDate":"2024-05-01"}]})" << "1/0/0/1" << 1;
        // Six of the seven elements are dropped before counting, so `leftCount` is 1 and not 7.
        QTest::newRow("rows that are not objects, and empty rows, dropped")
            << R"({"data":{"sales":[1,"x",null,{},[],true,{"productName":"种子","saleDate":"2024-05-01"}]}})"
            << "1/0/0/1" << 1;
        QTest::newRow("root without data") << R"({"sales":[{"productName":"种子","saleDate":"2024-05-01"}]})"
                                           << "1/0/0/1" << 1;
    }
    void malformedInputIsTolerated() {
        QFETCH(QString, left);
        QFETCH(QString, counts);
        QFETCH(int, leftCount);
        const Json right = JsonUtils::parse(QStringLiteral(
            R"({"data":{"sales":[{"productName":"种子","saleDate":"2024-05-01"},{"productName":"化肥","saleDate":"2024-05-01"}]}})"));
        const Json report = diff(JsonUtils::parse(left), right);
        // The fetched variable `counts` hides the helper of the same name, so the helper has to be
        // called with its namespace.
        QCOMPARE(diff_fixtures::counts(tableOf(report, "sales")), counts);
        QCOMPARE(tableOf(report, "sales")["leftCount"], Json(leftCount));
        QCOMPARE(tableOf(report, "sales")["rightCount"], Json(2));
        // Swapped, the same rows are removed instead of added.
        const Json swapped = diff(right, JsonUtils::parse(left));
        QCOMPARE(tableOf(swapped, "sales")["removed"], tableOf(report, "sales")["added"]);
    }

    void inputThatIsNotAnObjectGivesAnEmptyReport() {
        // The builder is called directly because here the whole input is malformed, not just one
        // side. It must still give default labels and all nine tables, so that a reader of the
        // report needs no special case.
        const Json report = buildWorkspaceDiffReport(Json::array({1, 2}), fixedClock());
        QCOMPARE(report["leftLabel"], Json("左侧数据"));
        QCOMPARE(dumped(report["summary"]), QStringLiteral(R"({"added":0,"removed":0,"modified":0,"unchanged":0})"));
        QCOMPARE(report["tables"].size(), size_t(9));
    }

    void referencesResolveOnTheirOwnSide() {
        // The left side has no supplier 7; the right side knows it.
        const Json left = {{"products", Json::array({product("种子", 5, "袋", 7)})}, {"suppliers", Json::array({party(8, "乙")})}};
        const Json right = {{"products", Json::array({product("种子", 5, "袋", 7)})}, {"suppliers", Json::array({party(7, "甲")})}};
        const Json &t = tableOf(diff(left, right), "products");
        // Both products hold the same supplier id 7, so comparing raw ids would find them equal.
        // They differ because the id resolves to nothing on the left; borrowing the name from the
        // right side would hide that.
        QCOMPARE(dumped(t["entries"][0]["fieldChanges"]),
                 QStringLiteral(R"([{"field":"供应商","left":"未知供应商","right":"甲"}])"));
        // A later row with the same id replaces an earlier one; a row without a name adds none.
        const Json renamed = {{"products", Json::array({product("种子", 5, "袋", 7)})},
                              {"suppliers", {party(7, "旧"), party(7, "甲"), party(7, "")}}};
        // The left side lists supplier 7 as 旧, then 甲, then without a name. 甲 must remain for the
        // product to be unchanged: 旧 would mean that the first row won, and an unknown supplier
        // that the nameless row had erased it.
        QCOMPARE(counts(tableOf(diff(renamed, right), "products")), QStringLiteral("0/0/0/1"));
    }

    // The default applies to null and to a missing label, while an empty text is kept as the
    // caller's choice. A number is turned into its text form, so 5 gives "5".
    void labels_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("null and absent") << R"({"leftLabel":null})" << "左侧数据" << "右侧数据";
        QTest::newRow("trimmed") << R"({"leftLabel":" A ","rightLabel":"\u3000B"})" << "A" << "B";
        QTest::newRow("empty stays empty") << R"({"leftLabel":"","rightLabel":5})" << "" << "5";
    }
    void labels() {
        QFETCH(QString, input);
        QFETCH(QString, left);
        QFETCH(QString, right);
        const Json report = buildWorkspaceDiffReport(JsonUtils::parse(input), fixedClock());
        QCOMPARE(JsonUtils::toQString(report["leftLabel"].get<std::string>()), left);
        QCOMPARE(JsonUtils::toQString(report["rightLabel"].get<std::string>()), right);
    }

    void reportKeysComeInTheirOrder() {
        // Each party table shows one kind of entry: the customer is on both sides with other case
        // and note, the supplier only on the left, the employee only on the right.
        const Json report = diff({{"customers", Json::array({party(1, "A", "x")})}, {"suppliers", Json::array({party(1, "S")})}},
                                 {{"customers", Json::array({party(1, "a", "y")})}, {"employees", Json::array({party(1, "E")})}});
        QStringList keys;
        for (const auto &[key, value] : report.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, QStringList({"leftLabel", "rightLabel", "generatedAt", "summary", "tables"}));
        // The time comes from the fixed clock of the fixtures, so the expected text does not
        // depend on when the test runs.
        QCOMPARE(report["generatedAt"], Json(JsonUtils::toStd(TimeText::localIso(fixedNow()))));
        QStringList tables;
        for (const Json &t : report["tables"])
            tables << QString::fromStdString(t["table"].get<std::string>() + ":" + t["tableLabel"].get<std::string>());
        QCOMPARE(tables, QStringList({"purchases:采购", "sales:销售", "returns:退货", "income:进账", "remittance:汇款",
                                      "products:产品", "customers:客户", "suppliers:供应商", "employees:员工"}));
        keys.clear();
        // `items()` only refers to its object, so the table is held in a named value that outlives
        // the loop.
        const Json customers = tableOf(report, "customers");
        for (const auto &[key, value] : customers.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, QStringList({"table", "tableLabel", "leftCount", "rightCount", "added", "removed", "modified",
                                    "unchanged", "omittedEntries", "entries"}));
        // A modified entry has both sides and its field changes. The removed and added entries
        // checked below have one side only, and no key for the other, not even a null one.
        QCOMPARE(dumped(tableOf(report, "customers")["entries"][0]),
                 QStringLiteral(R"({"type":"modified","key":"a","left":{"名称":"A","备注":"x"},"right":{"名称":"a","备注":"y"},)"
                                R"("fieldChanges":[{"field":"名称","left":"A","right":"a"},{"field":"备注","left":"x","right":"y"}]})"));
        QCOMPARE(dumped(tableOf(report, "suppliers")["entries"][0]),
                 QStringLiteral(R"({"type":"removed","key":"S","left":{"名称":"S","备注":""}})"));
        QCOMPARE(dumped(tableOf(report, "employees")["entries"][0]),
                 QStringLiteral(R"({"type":"added","key":"E","right":{"名称":"E","备注":""}})"));
    }

    // Rows whose identity parts differ only in case: every other field changed, so the field
    // changes list every label, in ascending order.
    void fieldChangesComeInLabelOrder_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("order");
        // The dates are texts such as "May-1" so that they too can differ in case alone. The same
        // goes for the payment method and, in other tables, the product name: the value changes,
        // yet the two rows still pair.
        QTest::newRow("income")
            << "income" << R"({"incomeDate":"May-1","customerId":1,"employeeId":1,"paymentMethod":"Cash","amount":1,"discount":0,"note":"x"})"
            << R"({"incomeDate":"may-1","customerId":2,"employeeId":2,"paymentMethod":"cash","amount":2,"discount":1,"note":"y"})"
            << "优惠,员工,备注,客户,收款方式,日期,金额";
        QTest::newRow("remittance")
            << "remittance" << R"({"remittanceDate":"May-1","supplierId":1,"employeeId":1,"paymentMethod":"Card","amount":1,"note":"x"})"
            << R"({"remittanceDate":"may-1","supplierId":2,"employeeId":2,"paymentMethod":"card","amount":2,"note":"y"})"
            << "付款方式,供应商,员工,备注,日期,金额";
        QTest::newRow("sales") << "sales"
                               << R"({"saleDate":"May-1","productName":"Seed","customerId":1,"quantity":1,"totalSalePrice":1,"note":"x"})"
                               << R"({"saleDate":"may-1","productName":"seed","customerId":2,"quantity":2,"totalSalePrice":2,"note":"y"})"
                               << "产品,备注,客户,总价,数量,日期";
        QTest::newRow("returns") << "returns"
                                 << R"({"returnDate":"May-1","productName":"Seed","customerId":1,"quantity":1,"totalReturnPrice":1,"note":"x"})"
                                 << R"({"returnDate":"may-1","productName":"seed","customerId":2,"quantity":2,"totalReturnPrice":2,"note":"y"})"
                                 << "产品,备注,客户,总价,数量,日期";
        // Both quantities are positive, so the derived type is the same on both sides and does not
        // appear among the changes.
        QTest::newRow("purchases, the type aside")
            << "purchases" << R"({"purchaseDate":"May-1","productName":"Seed","supplierId":1,"quantity":1,"totalPurchasePrice":1,"note":"x"})"
            << R"({"purchaseDate":"may-1","productName":"seed","supplierId":2,"quantity":2,"totalPurchasePrice":2,"note":"y"})"
            << "产品,供应商,备注,总价,数量,日期";
        QTest::newRow("products") << "products"
                                  << R"({"name":"Seed","description":"a","stock":1,"unit":"袋","supplierId":1})"
                                  << R"({"name":"seed","description":"b","stock":2,"unit":"件","supplierId":2})"
                                  << "供应商,单位,名称,库存,描述";
        QTest::newRow("employees") << "employees" << R"({"id":9,"name":"Zhao","note":"x"})"
                                   << R"({"id":9,"name":"zhao","note":"y"})" << "名称,备注";
    }
    void fieldChangesComeInLabelOrder() {
        QFETCH(QString, table);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(QString, order);
        const QByteArray t = table.toLatin1();
        // Builds one side with two parties of each kind whose names differ only in case. Moving a
        // reference from id 1 to id 2 thus changes the resolved name, for example from "Li" to
        // "li", without changing who is meant when case is ignored.
        auto side = [&](const QString &row) {
            Json data = JsonUtils::parse(QStringLiteral(
                R"({"customers":[{"id":1,"name":"Li"},{"id":2,"name":"li"}],)"
                R"("suppliers":[{"id":1,"name":"Jia"},{"id":2,"name":"jia"}],)"
                R"("employees":[{"id":1,"name":"Wang"},{"id":2,"name":"wang"}]})"));
            // The employee under test joins the two reference employees, which are equal on both
            // sides and so give no entries. Any other table is not in the base data yet and is
            // simply set.
            if (t == "employees")
                data["employees"].push_back(JsonUtils::parse(row));
            else
                data[t.constData()] = Json::array({JsonUtils::parse(row)});
            return data;
        };
        const Json &result = tableOf(diff(side(left), side(right)), t.constData());
        // Exactly one modified row makes sure that entry 0 below is the pair under test. Had the
        // rows not paired, there would be a removed and an added entry without field changes.
        QCOMPARE(result["modified"], Json(1));
        QStringList labels;
        for (const Json &change : result["entries"][0]["fieldChanges"])
            labels << JsonUtils::toQString(change["field"].get<std::string>());
        QCOMPARE(labels.join(','), order);
    }

    // All three values are texts in number fields. " -Infinity " also shows that blanks are
    // trimmed before the check, and "1e400" is too large for a double and would become infinite.
    void nonFiniteNumberFailsTheRun_data() {
        QTest::addColumn<QString>("sales");
        QTest::newRow("quantity NaN") << R"([{"productName":"种子","quantity":"NaN"}])";
        QTest::newRow("total Infinity") << R"([{"productName":"种子","totalSalePrice":" -Infinity "}])";
        QTest::newRow("beyond a double") << R"([{"productName":"种子","quantity":"1e400"}])";
    }
    void nonFiniteNumberFailsTheRun() {
        QFETCH(QString, sales);
        Json left = books(1, 2, 3, 10);
        left["sales"] = JsonUtils::parse(sales);
        try {
            diff(left, books(1, 2, 3, 10));
            // Reached only if `diff` returns normally. QFAIL leaves the test function, so the
            // checks after the catch block do not run in that case.
            QFAIL("a report was produced");
        } catch (const ApiError &e) {
            QVERIFY(e.isRaisedByApplication());
            QCOMPARE(QStringLiteral("对比失败：") + failureTextForm(e),
                     QStringLiteral("对比失败：数据中含有非有限数值（NaN 或无穷大），无法对比"));
        }
        // A number built in code (not read from a file) fails the same way.
        Json direct = books(1, 2, 3, 10);
        // JSON text has no literal for NaN, so this value can only be set in code. The right side
        // is empty, which shows that a bad number fails the run even when its row has nothing to
        // be compared with.
        direct["products"][0]["stock"] = std::numeric_limits<double>::quiet_NaN();
        QVERIFY_THROWS_EXCEPTION(ApiError, diff(direct, Json::object()));
        QVERIFY_THROWS_EXCEPTION(ApiError, workspaceDiffCanonicalText(std::numeric_limits<double>::infinity()));
        // "NaN" in a text field is only a text; a tiny number beyond a double is zero.
        Json texts = books(1, 2, 3, 10);
        texts["sales"][0]["note"] = "NaN";
        texts["sales"][1]["quantity"] = "1e-400";
        // All 11 rows being removed proves that a full report was built: neither the note "NaN"
        // nor the quantity "1e-400" may stop the run.
        QCOMPARE(diff(texts, Json::object())["summary"]["removed"], Json(11));
    }
};

// Supplies a `main` that needs no display, since it creates a core application only. The class is
// declared in a .cpp file, so its generated meta-object code has to be included below, after the
// class is complete.
QTEST_GUILESS_MAIN(TstWorkspaceDiff)
#include "tst_workspace_diff.moc"
