// Counts and ids a server sends that do not fit the reader's integer type are unreadable like a
// value of the wrong type, never converted blindly; the values at the very edge still read.
#include "models/audit_log.h"
#include "models/audit_log_list_response.h"
#include "models/online_user.h"
#include "models/records/income.h"
#include "models/records/party.h"
#include "models/records/product.h"
#include "models/records/sale.h"
#include "models/workspace.h"

#include <QtTest>

#include <functional>

namespace {

// A reader and the least object it reads, the field under test left out.
struct Reader {
    // Carries the members the reader needs apart from the tested one, so a failure comes from the
    // number under test and not from a gap in the object.
    Json base;
    // Widening each result to qint64 lets int fields and ids share one way of comparing. An absent
    // optional comes back as -1.
    std::function<qint64(const Json &)> read;
};

Json object(const char *text) { return JsonUtils::parse(QByteArray(text)); }

// Data rows name their entry by key. Looking up an unknown key in a const QMap gives a default
// Reader, whose empty function throws std::bad_function_call, so a misspelt row fails rather than
// passing as an unreadable number.
const QMap<QString, Reader> &readers() {
    // The page lambdas capture this by copy because the static map outlives the local variable.
    const auto identity = [](const Json &j) { return j; };
    static const QMap<QString, Reader> all{
        {QStringLiteral("overview"), {Json::object(), [](const Json &j) { return WorkspaceOverview::fromJson(j).count(QStringLiteral("sales")); }}},
        {QStringLiteral("page"), {object(R"({"items":[]})"), [identity](const Json &j) { return qint64(PaginatedResponse<Json>::fromJson(j, identity).total); }}},
        {QStringLiteral("page size"), {object(R"({"items":[]})"), [identity](const Json &j) { return qint64(PaginatedResponse<Json>::fromJson(j, identity).pageSize); }}},
        {QStringLiteral("audit log list"), {object(R"({"logs":[]})"), [](const Json &j) { return qint64(AuditLogListResponse::fromJson(j).total); }}},
        {QStringLiteral("online users"), {object(R"({"online_users":[]})"), [](const Json &j) { return qint64(OnlineUsersResponse::fromJson(j).count); }}},
        {QStringLiteral("product id"), {object(R"({"userId":1,"name":"尿素"})"), [](const Json &j) { return Product::fromJson(j).id; }}},
        {QStringLiteral("product supplier"),
         {object(R"({"id":1,"userId":1,"name":"尿素"})"), [](const Json &j) { return Product::fromJson(j).supplierId.value_or(-1); }}},
        {QStringLiteral("party id"), {object(R"({"userId":1,"name":"张三"})"), [](const Json &j) { return Party::fromJson(j).id; }}},
        {QStringLiteral("audit entity"),
         {object(R"({"id":1,"userId":1,"username":"a","operation_type":"CREATE","entity_type":"product","operation_time":"t"})"),
          [](const Json &j) { return AuditLog::fromJson(j).entity_id.value_or(-1); }}},
    };
    return all;
}

// Readers of the figures of the books: the value read, as a double.
struct FigureReader {
    Json base;
    std::function<double(const Json &)> read;
};

// The key is also the JSON member that the test overwrites, so it must be spelled exactly as the
// record reader expects. A new entry gets the whole set of number rows without further changes.
const QMap<QString, FigureReader> &figureReaders() {
    static const QMap<QString, FigureReader> all{
        {QStringLiteral("stock"), {object(R"({"id":1,"userId":1,"name":"尿素"})"), [](const Json &j) { return Product::fromJson(j).stock; }}},
        {QStringLiteral("quantity"),
         {object(R"({"id":1,"userId":1,"productName":"尿素"})"), [](const Json &j) { return Sale::fromJson(j).quantity; }}},
        {QStringLiteral("totalSalePrice"),
         {object(R"({"id":1,"userId":1,"productName":"尿素"})"), [](const Json &j) { return Sale::fromJson(j).totalSalePrice.value_or(-1); }}},
        {QStringLiteral("amount"),
         {object(R"({"id":1,"userId":1,"incomeDate":"2024-03-05"})"),
          [](const Json &j) { return Income::fromJson(j).amount; }}},
        {QStringLiteral("discount"),
         {object(R"({"id":1,"userId":1,"incomeDate":"2024-03-05"})"),
          [](const Json &j) { return Income::fromJson(j).discount; }}},
    };
    return all;
}

} // namespace

class TstReaderRanges : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the test of the same name without _data, then calls that test once
    // for each row.
    void outOfRangeNumbersAreUnreadable_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("number"); // JSON text
        QTest::addColumn<QString>("expected"); // the value read, or "" when the reader fails

        // A count may be a real, cut to its integer part, but it must fit a qint64.
        QTest::newRow("overview: far beyond") << "overview" << "sales" << "8e81" << "";
        QTest::newRow("overview: 1e19") << "overview" << "sales" << "1e19" << "";
        QTest::newRow("overview: -1e19") << "overview" << "sales" << "-1e19" << "";
        // One above the largest qint64, yet it still fits an unsigned 64-bit integer. A plain cast
        // would turn it into -9223372036854775808.
        QTest::newRow("overview: 2^63 as integer") << "overview" << "sales" << "9223372036854775808" << "";
        QTest::newRow("overview: largest integer") << "overview" << "sales" << "9223372036854775807" << "9223372036854775807";
        QTest::newRow("overview: smallest integer") << "overview" << "sales" << "-9223372036854775808" << "-9223372036854775808";
        // 2^63 is exact as a double, while the largest qint64 is not and rounds up to it. A check
        // that allowed equality with the rounded limit would let this value through to an
        // overflowing conversion.
        QTest::newRow("overview: 2^63 as real") << "overview" << "sales" << "9223372036854775808.0" << "";
        // Doubles just below 2^63 are 1024 apart, so the nearest one is 9223372036854775808 - 1024
        // = 9223372036854774784, which must still be read.
        QTest::newRow("overview: largest real below 2^63") << "overview" << "sales" << "9223372036854774784.0" << "9223372036854774784";
        QTest::newRow("overview: real cut") << "overview" << "sales" << "12.9" << "12";

        // Page fields are held in an int.
        QTest::newRow("page total: 2^31") << "page" << "total" << "2147483648" << "";
        QTest::newRow("page total: 2^31 - 1") << "page" << "total" << "2147483647" << "2147483647";
        // One below the smallest int. Narrowing it without a check would typically give
        // 2147483647, a plausible positive size.
        QTest::newRow("page size: below int") << "page size" << "page_size" << "-2147483649" << "";
        QTest::newRow("audit log list total: 1e10") << "audit log list" << "total" << "10000000000" << "";
        // The low 32 bits of 2^32 are all zero, so an unchecked narrowing would report 0 users and
        // look like a valid answer.
        QTest::newRow("online users count: 2^32") << "online users" << "count" << "4294967296" << "";

        // Ids are qint64: an unsigned beyond it once wrapped to a negative id.
        QTest::newRow("product id: 2^64 - 1") << "product id" << "id" << "18446744073709551615" << "";
        QTest::newRow("product id: largest") << "product id" << "id" << "9223372036854775807" << "9223372036854775807";
        // The field is optional, but a number that does not fit must raise an error, not be
        // treated as an absent supplier.
        QTest::newRow("product supplier: 2^63") << "product supplier" << "supplierId" << "9223372036854775808" << "";
        QTest::newRow("party id: 2^63") << "party id" << "id" << "9223372036854775808" << "";
        QTest::newRow("audit entity: 2^63") << "audit entity" << "entity_id" << "9223372036854775808" << "";
    }
    // A figure of the books a server sends is read whenever any arithmetic of typed figures can
    // make it: a server's binary residue, a sum past the typed bound, 17 digits. Only what is not
    // finite in any sum, or beyond the held bound (10^15), is unreadable.
    void figuresOutsideTheBooksAreUnreadable_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("number"); // JSON text
        QTest::addColumn<bool>("readable");
        // Every figure reader gets the same numbers, with its name put in front of the row's title
        // to keep the titles distinct.
        for (const QString &reader : figureReaders().keys()) {
            const QByteArray r = reader.toUtf8();
            // Finite by itself, but adding it to itself gives 3.4e308, past the largest double of
            // about 1.8e308, so a total would become infinite.
            QTest::newRow(r + ": 1.7e308") << reader << "1.7e308" << false;
            QTest::newRow(r + ": -1e300") << reader << "-1e300" << false;
            // Whole numbers of this size are exact in a double, so this row and the 10^15 row
            // below pin the bound to the unit: 10^15 is accepted and 10^15 + 1 is refused.
            QTest::newRow(r + ": past 10^15") << reader << "1000000000000001" << false;
            QTest::newRow(r + ": -past 10^15") << reader << "-1000000000000001" << false;
            QTest::newRow(r + ": 10^15") << reader << "1000000000000000" << true;
            QTest::newRow(r + ": a server's sum past 10^12") << reader << "2000000000000" << true;
            QTest::newRow(r + ": just past 10^12") << reader << "1000000000000.01" << true;
            // A tiny remainder must come through as it is. QCOMPARE's tolerance is relative, so a
            // reader that flattened this to 0 would fail the comparison.
            QTest::newRow(r + ": a server's residue") << reader << "5.551115123125783e-17" << true;
            QTest::newRow(r + ": 5e-324") << reader << "5e-324" << true;
            QTest::newRow(r + ": 17 digits") << reader << "0.30000000000000004" << true;
            QTest::newRow(r + ": 10^12") << reader << "1000000000000" << true;
            QTest::newRow(r + ": -10^12") << reader << "-1000000000000" << true;
            QTest::newRow(r + ": 0.001") << reader << "0.001" << true;
            QTest::newRow(r + ": -0") << reader << "-0.0" << true;
        }
    }
    void figuresOutsideTheBooksAreUnreadable() {
        QFETCH(QString, reader);
        QFETCH(QString, number);
        QFETCH(bool, readable);
        const FigureReader &r = figureReaders()[reader];
        Json json = r.base;
        // The reader's name serves as the member name here, unlike the integer test, which has a
        // separate key column.
        json[JsonUtils::toStd(reader)] = JsonUtils::parse(number);
        if (!readable) {
            // Figures out of bounds raise JsonRangeError, while the integer readers in this class
            // are expected to raise JsonTypeError.
            QVERIFY_THROWS_EXCEPTION(JsonRangeError, r.read(json));
            return;
        }
        // The expected value goes through the same parser, so the comparison is about what the
        // record reader does to the number, not about how its text is parsed.
        QCOMPARE(r.read(json), JsonUtils::parse(number).get<double>());
    }

    // A list member that is missing or null is no empty list.
    void missingListMembersAreUnreadable() {
        const auto identity = [](const Json &j) { return j; };
        // Three ways to have no list: the member is absent, it is null, or it is an object where
        // an array belongs.
        for (const char *text : {R"({})", R"({"items":null,"total":0})", R"({"items":{}})"})
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, PaginatedResponse<Json>::fromJson(object(text), identity));
        for (const char *text : {R"({})", R"({"logs":null})"})
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, AuditLogListResponse::fromJson(object(text)));
        // A count of 0 does not stand in for the list, which must be present even when nobody is
        // online.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, OnlineUsersResponse::fromJson(object(R"({"count":0})")));
        // The counterpart: an empty array is valid, and the page reads even though total and
        // page_size are absent.
        QCOMPARE(PaginatedResponse<Json>::fromJson(object(R"({"items":[]})"), identity).items.size(), 0);
    }

    void outOfRangeNumbersAreUnreadable() {
        QFETCH(QString, reader);
        QFETCH(QString, key);
        QFETCH(QString, number);
        QFETCH(QString, expected);
        const Reader &r = readers()[reader];
        Json json = r.base;
        // The base is copied first, so adding the number leaves the shared static map unchanged
        // for later rows.
        json[JsonUtils::toStd(key)] = JsonUtils::parse(number);
        // An empty text is free to mean failure, since a number that was read never prints as
        // nothing.
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, r.read(json));
            return;
        }
        // Comparing decimal texts keeps all 64 bits in play. Through a double, 9223372036854775807
        // and 9223372036854775808 would look the same.
        QCOMPARE(QString::number(r.read(json)), expected);
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the
// slots to be found.
QTEST_MAIN(TstReaderRanges)
#include "tst_reader_ranges.moc"
