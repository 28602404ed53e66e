// How the audit-log detail dialog prints an entry: time values, value text forms, entity names,
// section titles, data rows and change rows.
#include "audit/audit_log_values.h"
#include "books/field_translator.h"

#include <QtTest>

using namespace AuditLogValues;

// Lets the display mode travel as a QTest data column, as the dataRows table needs.
Q_DECLARE_METATYPE(FieldDisplayMode)

namespace {

Json parse(const char *text) { return JsonUtils::parse(QByteArray(text)); }

// Builds the entry through AuditLog::fromJson, as a stored record would be read. Without a name
// the entity_name key is left out altogether, which is a different case from an empty name.
AuditLog entry(const char *type, std::optional<QString> name) {
    Json json = {{"id", 1}, {"user_id", 1}, {"username", "u"}, {"operation_type", type}, {"entity_type", "product"},
                 {"operation_time", "2024-03-05 10:00:00"}};
    if (name)
        json["entity_name"] = JsonUtils::toStd(*name);
    return AuditLog::fromJson(json);
}

// Joins label and value into one string per row, so a single list comparison covers order, labels
// and values.
QStringList rowTexts(const QList<DataRow> &rows) {
    QStringList out;
    for (const DataRow &row : rows)
        out << row.field + QStringLiteral(" = ") + row.value;
    return out;
}

} // namespace

// The display mode is state shared through FieldTranslator's static setter. Slots that depend on
// labels set it themselves before asking for rows.
class TstAuditLogValues : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this after every data row as well as after every plain slot, so a mode set by
    // one row can't leak into the next, even when a check returned early.
    void cleanup() { FieldTranslator::setDisplayMode(FieldDisplayMode::original); }

    void timeValues_data();
    void timeValues();
    void dataRowValues_data();
    void dataRowValues();
    void dataRowsKeepStoredOrderWithoutCascade_data();
    void dataRowsKeepStoredOrderWithoutCascade();
    void entityNames_data();
    void entityNames();
    void sectionTitles_data();
    void sectionTitles();
    void changeRows_data();
    void changeRows();
};

void TstAuditLogValues::timeValues_data() {
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fractions dropped") << Json("2024-05-01T08:30:00.123") << "2024-05-01 08:30:00";
    QTest::newRow("Z in UTC") << Json("2024-05-01T00:30:00Z") << "2024-05-01 00:30:00";
    // 08:30 at +08:00 is 00:30 in UTC; the offset is applied and not shown.
    QTest::newRow("offset shown in UTC") << Json("2024-05-01T08:30:00+08:00") << "2024-05-01 00:30:00";
    // 03:00 minus eight hours falls on the evening before, so the date has to move along with the
    // hour.
    QTest::newRow("offset across midnight") << Json("2024-05-01T03:00:00+08:00") << "2024-04-30 19:00:00";
    // February 2024 has 29 days, so day 30 becomes 1 March instead of being refused.
    QTest::newRow("30 February rolls over") << Json("2024-02-30 10:00:00") << "2024-03-01 10:00:00";
    QTest::newRow("hour 24 rolls over") << Json("2024-12-31 24:00:00") << "2025-01-01 00:00:00";
    QTest::newRow("month 13 rolls over") << Json("2024-13-01 00:00:00") << "2025-01-01 00:00:00";
    QTest::newRow("plain 19 characters") << Json("2024-05-01 08:30:00") << "2024-05-01 08:30:00";
    // Ten characters are too few for a time value, so no midnight is added to the date.
    QTest::newRow("date only, short") << Json("2024-05-01") << "2024-05-01";
    // The text is long enough and contains both "-" and ":", so those marks alone must not turn it
    // into a time; it comes back unchanged.
    QTest::newRow("long text with - and :") << Json("备注-说明: 这不是一个时间文本哦哦哦") << "备注-说明: 这不是一个时间文本哦哦哦";
    // Exactly 19 characters with every separator in its place, so the attempt fails only on the
    // pieces that aren't numbers.
    QTest::newRow("19 characters, pieces not numbers") << Json("abcd-ef-gh ij:kl:mn") << "abcd-ef-gh ij:kl:mn";
    // The second blank keeps the length at 19, so length can't be what rejects it.
    QTest::newRow("two blanks, not a time") << Json("2024-05-01  8:30:00") << "2024-05-01  8:30:00";
    QTest::newRow("no colon") << Json("2024-05-01T083000000") << "2024-05-01T083000000";
    QTest::newRow("missing") << Json() << "null";
    QTest::newRow("number") << Json(20240501) << "20240501";
    // A whole real keeps its ".0" here, so a stored 120.0 can be told from the integer 120.
    QTest::newRow("real") << Json(120.0) << "120.0";
}

void TstAuditLogValues::timeValues() {
    QFETCH(Json, value);
    QFETCH(QString, shown);
    QCOMPARE(formatTimeValue(value), shown);
}

void TstAuditLogValues::dataRowValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("real 120") << "amount" << Json(120.0) << "120.0";
    QTest::newRow("integer 120") << "amount" << Json(120) << "120";
    QTest::newRow("record") << "extra" << parse(R"j({"a":1})j") << "{a: 1}";
    QTest::newRow("list") << "extra" << parse("[1,2]") << "[1, 2]";
    QTest::newRow("true") << "flag" << Json(true) << "true";
    QTest::newRow("missing") << "remark" << Json() << "null";
    QTest::newRow("saleDate short stays") << "saleDate" << Json("2024-05-01") << "2024-05-01";
    // The key decides whether a value is read as a time: created_at, updatedAt, saleDate and
    // operation_time are in this table.
    QTest::newRow("created_at reprinted") << "created_at" << Json("2024-05-01T08:30:00.123") << "2024-05-01 08:30:00";
    QTest::newRow("updatedAt zoned") << "updatedAt" << Json("2024-05-01T08:30:00+08:00") << "2024-05-01 00:30:00";
    QTest::newRow("time field, long non-time text")
        << "operation_time" << Json("备注-说明: 这不是一个时间文本哦哦哦") << "备注-说明: 这不是一个时间文本哦哦哦";
    // The same kind of text under an ordinary key is printed as stored, with its T and Z.
    QTest::newRow("other field, time text as stored") << "remark" << Json("2024-05-01T08:30:00Z") << "2024-05-01T08:30:00Z";
    QTest::newRow("time field, missing") << "saleDate" << Json() << "null";
}

void TstAuditLogValues::dataRowValues() {
    QFETCH(QString, key);
    QFETCH(Json, value);
    QFETCH(QString, shown);
    Json data = Json::object();
    data[JsonUtils::toStd(key)] = value;
    const QList<DataRow> rows = dataRows(data);
    // Guards the first() below, which needs a list that isn't empty.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value, shown);
}

void TstAuditLogValues::dataRowsKeepStoredOrderWithoutCascade_data() {
    QTest::addColumn<FieldDisplayMode>("mode");
    QTest::addColumn<QStringList>("rows");
    // cascade_info is missing from all three lists because it is taken out before the rows are
    // made; import_counts stays and has no label, so its key shows in every mode.
    QTest::newRow("original") << FieldDisplayMode::original
                              << QStringList{"quantity = 3", "productName = 尿素", "import_counts = {sales: 2}", "id = 9"};
    QTest::newRow("chinese only") << FieldDisplayMode::chineseOnly
                                  << QStringList{"数量 = 3", "产品名称 = 尿素", "import_counts = {sales: 2}", "id = 9"};
    QTest::newRow("chinese with english")
        << FieldDisplayMode::chineseWithEnglish
        << QStringList{"数量（quantity） = 3", "产品名称（productName） = 尿素", "import_counts = {sales: 2}", "id = 9"};
}

void TstAuditLogValues::dataRowsKeepStoredOrderWithoutCascade() {
    QFETCH(FieldDisplayMode, mode);
    QFETCH(QStringList, rows);
    FieldTranslator::setDisplayMode(mode);
    const Json data = parse(
        R"j({"quantity":3,"productName":"尿素","cascade_info":{"operation":"x"},"import_counts":{"sales":2},"id":9})j");
    const QStringList shown = rowTexts(dataRows(data));
    // "id" has a label in some modes; the others are checked in full.
    QCOMPARE(shown.mid(0, 3), rows.mid(0, 3));
    // Five stored keys less the cascade record leave four rows.
    QCOMPARE(shown.size(), 4);
    QVERIFY(shown.last().endsWith(QStringLiteral(" = 9")));
    // Only a cascade record is taken out; a cascade_info of another kind is a data row.
    QCOMPARE(rowTexts(dataRows(parse(R"j({"cascade_info":"x"})j"))).size(), 1);
    // With nothing but a cascade record there is no row left, so the result is empty.
    QVERIFY(dataRows(parse(R"j({"cascade_info":{"operation":"x"}})j")).isEmpty());
}

void TstAuditLogValues::entityNames_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // The minus moves in front of the currency sign and the rest of the name stays: "¥-12.5"
    // becomes "-¥12.5".
    QTest::newRow("negative amount") << true << "客户A (金额: ¥-12.5)" << "客户A (金额: -¥12.5)";
    QTest::newRow("two amounts") << true << "¥-3 与 ¥-4.25" << "-¥3 与 -¥4.25";
    // The number may end in a bare point, and the point is kept.
    QTest::newRow("trailing point") << true << "¥-7." << "-¥7.";
    QTest::newRow("positive unchanged") << true << "¥12.5" << "¥12.5";
    // At least one digit must follow the minus directly, so "¥-.5" isn't taken for an amount.
    QTest::newRow("no digit before point") << true << "¥-.5" << "¥-.5";
    // Full-width digits don't count as digits here, so the sign stays where it is.
    QTest::newRow("full-width digits unchanged") << true << "¥-１２" << "¥-１２";
    QTest::newRow("markup as text") << true << "<b>客户</b>" << "<b>客户</b>";
    QTest::newRow("empty") << true << "" << "";
    // A missing name gets the placeholder, while the empty name in the row above stays empty.
    QTest::newRow("missing") << false << "" << "未知";
}

void TstAuditLogValues::entityNames() {
    QFETCH(bool, present);
    QFETCH(QString, name);
    QFETCH(QString, shown);
    // The flag stands beside the name because a QString column can't hold "no value" apart from
    // "empty".
    QCOMPARE(formatEntityName(present ? std::optional<QString>(name) : std::nullopt), shown);
}

void TstAuditLogValues::sectionTitles_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("named");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("oldTitle");
    QTest::addColumn<QString>("newTitle");
    // The name 备份恢复 changes the titles for COVER entries alone; an UPDATE carrying it keeps the 修改
    // wording.
    QTest::newRow("update") << "UPDATE" << true << "备份恢复" << "修改前数据" << "修改后数据";
    QTest::newRow("create") << "CREATE" << false << "" << "修改前数据" << "修改后数据";
    QTest::newRow("cover restore") << "COVER" << true << "备份恢复" << "恢复前数据" << "恢复后数据";
    QTest::newRow("cover import") << "COVER" << true << "数据导入" << "导入前数据" << "导入后数据";
    QTest::newRow("cover unnamed") << "COVER" << false << "" << "导入前数据" << "导入后数据";
    // The trailing blank breaks the exact match, so the entry falls back to the import wording, as
    // an unnamed COVER does.
    QTest::newRow("cover near name") << "COVER" << true << "备份恢复 " << "导入前数据" << "导入后数据";
}

void TstAuditLogValues::sectionTitles() {
    QFETCH(QString, type);
    QFETCH(bool, named);
    QFETCH(QString, name);
    QFETCH(QString, oldTitle);
    QFETCH(QString, newTitle);
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // throughout entry().
    const AuditLog log = entry(type.toLatin1().constData(), named ? std::optional<QString>(name) : std::nullopt);
    QCOMPARE(oldDataTitle(log), oldTitle);
    QCOMPARE(newDataTitle(log), newTitle);
}

void TstAuditLogValues::changeRows_data() {
    QTest::addColumn<Json>("change");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("trend");
    // A positive delta gets an explicit plus sign, and its sign also picks the trend.
    QTest::newRow("delta 5") << parse(R"j({"old":10,"new":15,"delta":5})j") << "10" << "15" << "+5" << int(Trend::up);
    QTest::newRow("delta -3") << parse(R"j({"old":10,"new":7,"delta":-3})j") << "10" << "7" << "-3" << int(Trend::down);
    // Zero has no sign and counts as flat, which is distinct from none, the trend of a change
    // without a delta.
    QTest::newRow("delta 0") << parse(R"j({"old":1,"new":1,"delta":0})j") << "1" << "1" << "0" << int(Trend::flat);
    QTest::newRow("delta 2.5") << parse(R"j({"old":1.0,"new":3.5,"delta":2.5})j") << "1.0" << "3.5" << "+2.5" << int(Trend::up);
    QTest::newRow("no delta") << parse(R"j({"old":"a","new":"b"})j") << "a" << "b" << "-" << int(Trend::none);
    // Unlike data rows, change rows reprint times whatever the key: the test stores this change
    // under quantity.
    QTest::newRow("times in any field") << parse(R"j({"old":"2024-02-30 10:00:00","new":"2024-05-01T00:30:00Z"})j")
                                        << "2024-03-01 10:00:00" << "2024-05-01 00:30:00" << "-" << int(Trend::none);
    QTest::newRow("long non-time text") << parse(R"j({"old":"备注-说明: 这不是一个时间文本哦哦哦","new":null})j")
                                        << "备注-说明: 这不是一个时间文本哦哦哦" << "null" << "-" << int(Trend::none);
    // A change that isn't a map still gives a row, with "null" on both sides and "-" for the
    // delta.
    QTest::newRow("not a record") << Json(7) << "null" << "null" << "-" << int(Trend::none);
}

void TstAuditLogValues::changeRows() {
    QFETCH(Json, change);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, shown);
    QFETCH(int, trend);
    FieldTranslator::setDisplayMode(FieldDisplayMode::chineseOnly);
    // The second entry has no label and lacks "new", which shows that an unknown key appears as
    // itself and that an incomplete change still gets its row.
    const QList<ChangeRow> rows = AuditLogValues::changeRows(Json{{"quantity", change}, {"zeta", {{"old", 1}}}});
    QCOMPARE(rows.size(), 2);
    // The parentheses around the braces keep their commas from splitting the macro's arguments.
    QCOMPARE(rows.at(0), (ChangeRow{QStringLiteral("数量"), oldText, newText, shown, Trend(trend)}));
    QCOMPARE(rows.at(1).field, QStringLiteral("zeta"));
    QVERIFY(AuditLogValues::changeRows(std::nullopt).isEmpty());
    QVERIFY(AuditLogValues::changeRows(Json::object()).isEmpty());
}

QTEST_MAIN(TstAuditLogValues)
#include "tst_audit_log_values.moc"
