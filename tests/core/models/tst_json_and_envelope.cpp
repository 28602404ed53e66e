// Ordered JSON, number and time texts, ApiError and the response envelope.
#include "models/api_error.h"
#include "models/api_response.h"
#include "utils/json_utils.h"

#include <QtTest>

#include <functional>

using namespace std::chrono;

// Pins the exact texts, defaults and failure kinds of the JSON helpers, the time formats, ApiError
// and the response envelopes. Most cases start from literal JSON, pass it through JsonUtils::parse
// and hand the result to a reader or a fromJson function, so a parser fault can fail tests far
// from the parser. Slots ending in _data feed rows to the slot of the same name, and no state is
// kept between slots. Texts shown to users are compared word for word, so rewording one means
// changing it here too.
class TstJsonAndEnvelope : public QObject {
    Q_OBJECT
private slots:
    void keyOrderIsKept() {
        Json login = Json::object();
        login["username"] = "a";
        login["password"] = "b";
        // Members come out in insertion order, not sorted by key. The second object, with b before
        // a, would expose sorting.
        QCOMPARE(JsonUtils::dump(login), QStringLiteral(R"({"username":"a","password":"b"})"));
        Json ba = Json::object();
        ba["b"] = 1;
        ba["a"] = 2;
        QCOMPARE(JsonUtils::dump(ba), QStringLiteral(R"({"b":1,"a":2})"));
        // Stored text must survive parsing and dumping unchanged, nested objects included.
        const QString stored = QStringLiteral(R"({"z":1,"a":{"old":1,"new":2}})");
        QCOMPARE(JsonUtils::dump(JsonUtils::parse(stored)), stored);
    }

    // Text that cannot be read fails with the one parse error, whatever the reason.
    void unreadableTextFailsWithTheParseError_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");
        // The largest double is about 1.8e308, so this must be an error and not infinity.
        QTest::newRow("number beyond double") << QByteArray("[1e400]") << false;
        QTest::newRow("cut short") << QByteArray(R"({"a":[1,)") << false;
        // The byte 0xFF never occurs in valid UTF-8.
        QTest::newRow("bad bytes") << QByteArray("\"\xff\"") << false;
        QTest::newRow("one level too deep") << QByteArray(JsonUtils::maxDepth + 1, '[') + QByteArray(JsonUtils::maxDepth + 1, ']') << true;
        // A second brace directly after the first is already a syntax error, yet the expected
        // reason is the depth: excessive nesting takes precedence over malformed text.
        QTest::newRow("deep and unclosed") << QByteArray(100000, '{') << true;
    }
    void unreadableTextFailsWithTheParseError() {
        QFETCH(QByteArray, text);
        QFETCH(bool, tooDeep);
        // Also when only some members are kept: the whole text is read.
        const std::function<Json()> readers[] = {[&text] { return JsonUtils::parse(text); },
                                                 [&text] { return JsonUtils::parseKeepingMembers(text, {"a"}); }};
        for (const auto &read : readers) {
            try {
                read();
                // Reached only if nothing was thrown. Without it, a reader that accepts the text
                // would pass unnoticed.
                QFAIL("parsing should fail");
            } catch (const JsonParseError &e) {
                // Compares two truths, so the rows marked false also require that the reason is
                // not tooDeep.
                QCOMPARE(e.reason() == JsonParseError::Reason::tooDeep, tooDeep);
            }
        }
    }

    // Only the named members of the root are built, whole and in order; a fault anywhere fails.
    void someMembersOnlyAreKept() {
        const QByteArray text = R"({"data":{"rows":[{"x":1},[2,3]]},"backupInfo":{"b":[1,{"c":null}],"a":"x"},"n":5,"exportInfo":7})";
        const Json kept = JsonUtils::parseKeepingMembers(text, {"backupInfo", "exportInfo"});
        QCOMPARE(kept.value("backupInfo", Json()), JsonUtils::parse(QByteArray(R"({"b":[1,{"c":null}],"a":"x"})")));
        // The dump pins the order inside a kept member as well: b stays before a.
        QCOMPARE(JsonUtils::dump(kept["backupInfo"]), QStringLiteral(R"({"b":[1,{"c":null}],"a":"x"})"));
        QCOMPARE(kept.value("exportInfo", Json()), Json(7));
        // A skipped member may be missing or may remain as a discarded value. Both are accepted,
        // so callers must not take contains alone as proof of a usable value.
        QVERIFY(!kept.contains("data") || kept["data"].is_discarded());
        // The stray character comes after the complete root object, so reading cannot stop once
        // the wanted members are found.
        QVERIFY_THROWS_EXCEPTION(JsonParseError, JsonUtils::parseKeepingMembers(text + "x", {"backupInfo"}));
        // A root that is not an object has no members to choose from; it comes back as an array
        // and is no error.
        QVERIFY(JsonUtils::parseKeepingMembers(QByteArray("[1,2]"), {"backupInfo"}).is_array());
    }

    void nestingUpToTheLimitIsRead() {
        // Exactly maxDepth levels must pass; the failing row above uses one more, so together they
        // fix the limit as inclusive.
        const QByteArray deepest = QByteArray(JsonUtils::maxDepth, '[') + QByteArray(JsonUtils::maxDepth, ']');
        const Json copy = JsonUtils::parse(deepest);
        QCOMPARE(JsonUtils::dump(copy).toUtf8(), deepest);
        // Brackets inside texts, escaped quotes included, are not nesting.
        const QByteArray inText = "[\"\\\"" + QByteArray(1000, '[') + "\"]";
        // The escaped quote counts as one character, plus 1000 brackets. If it were taken for the
        // end of the text, the brackets would be counted as nesting.
        QCOMPARE(JsonUtils::parse(inText).at(0).get<std::string>().size(), size_t(1001));
    }

    void realText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // A whole real keeps its .0, which tells it apart from an integer.
        QTest::newRow("whole") << 3.0 << "3.0";
        QTest::newRow("half") << 5.5 << "5.5";
        QTest::newRow("million, no exponent") << 1000000.0 << "1000000.0";
        // The binary sum is not exactly 0.3, and 17 significant digits are the fewest that read
        // back to the same double.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -2.25 << "-2.25";
        QTest::newRow("tiny, no exponent") << 0.0001 << "0.0001";
    }
    void realText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(JsonUtils::realText(value), text);
    }

    void textForm_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        // The number's kind survives parsing: 120 stays bare, while 120.0 in the next row keeps
        // its fraction.
        QTest::newRow("integer") << QByteArray("120") << "120";
        QTest::newRow("whole real") << QByteArray("120.0") << "120.0";
        QTest::newRow("shortest real") << QByteArray("0.30000000000000004") << "0.30000000000000004";
        QTest::newRow("truth") << QByteArray("true") << "true";
        QTest::newRow("text") << QByteArray("\"门市\"") << "门市";
        // Texts lose their quotes even inside lists and records, so this form is for reading and
        // cannot be parsed back.
        QTest::newRow("list") << QByteArray("[1,\"a\"]") << "[1, a]";
        QTest::newRow("record") << QByteArray("{\"k\":null,\"b\":[2.5]}") << "{k: null, b: [2.5]}";
        QTest::newRow("null") << QByteArray("null") << "null";
    }
    void textForm() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QCOMPARE(JsonUtils::textForm(JsonUtils::parse(json)), text);
        // Uses a value built in code, not parsed, to show that the shortest form does not depend
        // on the source text.
        QCOMPARE(JsonUtils::textForm(Json(0.1 + 0.2)), QStringLiteral("0.30000000000000004"));
    }

    void timeTexts() {
        // 2024-03-05 14:07:09 local time.
        const QDateTime local(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
        // Going through local time keeps the expected texts the same whatever time zone the
        // machine is set to.
        const auto base = system_clock::time_point(milliseconds(local.toMSecsSinceEpoch()));
        // Whole milliseconds print three digits, and anything finer prints six: 120000
        // microseconds give .120, and 120457 give .120457.
        QCOMPARE(TimeText::localIso(base + microseconds(120000)), QStringLiteral("2024-03-05T14:07:09.120"));
        QCOMPARE(TimeText::localIso(base + microseconds(120457)), QStringLiteral("2024-03-05T14:07:09.120457"));
        // The audit form drops the fraction and puts a space in place of the T.
        QCOMPARE(TimeText::audit(base + microseconds(120457)), QStringLiteral("2024-03-05 14:07:09"));
        QCOMPARE(TimeText::date(base), QStringLiteral("2024-03-05"));
        const QRegularExpression iso(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)"));
        // The current time may fall on either form, so the pattern makes the last three digits
        // optional.
        QVERIFY(iso.match(TimeText::localIso(system_clock::now())).hasMatch());
    }

    void readersCheckTypes() {
        // A number written as text is refused, not converted.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, JsonUtils::optInt(JsonUtils::parse(QByteArray(R"({"userId":"7"})")), {"userId", "user_id"}));
        // The names are alternatives for one field: userId is missing here, so user_id supplies
        // the 7.
        QCOMPARE(JsonUtils::optInt(JsonUtils::parse(QByteArray(R"({"user_id":7})")), {"userId", "user_id"}), qint64(7));
        // An explicit null reads as no value and does not throw.
        QCOMPARE(JsonUtils::optInt(JsonUtils::parse(QByteArray(R"({"userId":null})")), {"userId"}), std::nullopt);
    }

    // A real without a fraction is the integer it names, within the type's range; 7.5 is none,
    // and the reader says which field holds it.
    void integersWrittenAsReals() {
        const auto value = [](const char *text) { return JsonUtils::parse(QByteArray(text)); };
        QCOMPARE(JsonUtils::integerValue<qint64>(value("7.0")), std::optional<qint64>(7));
        QCOMPARE(JsonUtils::integerValue<qint64>(value("-3e2")), std::optional<qint64>(-300));
        QCOMPARE(JsonUtils::integerValue<qint64>(value("7.5")), std::nullopt);
        // The upper limit of qint64 is about 9.22e18, so this whole number does not fit and yields
        // nothing instead of wrapping round.
        QCOMPARE(JsonUtils::integerValue<qint64>(value("9.3e18")), std::nullopt);
        // The lowest qint64 is -2^63, which a double holds exactly, so the bound itself must be
        // accepted.
        QCOMPARE(JsonUtils::integerValue<qint64>(value("-9223372036854775808.0")), std::optional<qint64>(std::numeric_limits<qint64>::min()));
        // One above the largest int. The next line takes the largest itself, which fixes the limit
        // on both sides.
        QCOMPARE(JsonUtils::integerValue<int>(value("2147483648.0")), std::nullopt);
        QCOMPARE(JsonUtils::integerValue<int>(value("2147483647.0")), std::optional<int>(2147483647));
        QCOMPARE(JsonUtils::optInt(value(R"({"supplierId": 9.0})"), {"supplierId"}), std::optional<qint64>(9));
        try {
            JsonUtils::optInt(value(R"({"supplierId": 9.5})"), {"supplierId"});
            QFAIL("a fractional id was read");
        } catch (const JsonTypeError &e) {
            // The message gives both the field and the offending value, so the faulty record can
            // be found from the text alone.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("字段 supplierId 的值 9.5 不是整数"));
        }
        // 1e10 is whole but exceeds 32 bits. The field reader throws here, where integerValue
        // would return nothing, because an empty result already means an absent field.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, JsonUtils::optInt32(value(R"({"page": 1e10})"), {"page"}));
    }

    void errorFactoriesAndProperties() {
        const ApiError net = ApiError::network();
        QCOMPARE(net.message, QStringLiteral("无法连接到服务器，请检查：\n1. 是否与服务器在同一网络\n2. 服务器地址是否正确\n3. 防火墙是否阻止连接"));
        QVERIFY(net.isNetworkError());
        QCOMPARE(ApiError::timeout().message, QStringLiteral("连接超时，请检查网络连接和服务器地址"));
        QVERIFY(ApiError::timeout().isTimeoutError());
        QCOMPARE(ApiError::unauthorized().statusCode, 401);
        QVERIFY(ApiError::unauthorized().isUnauthorized());

        const ApiError bare = ApiError::versionTooOld(QStringLiteral("m"), std::nullopt, std::nullopt);
        // With no versions given, details is still present but empty, so minVersion has to cope
        // with a missing key.
        QVERIFY(bare.details && bare.details->empty());
        QCOMPARE(bare.minVersion(), std::nullopt);
        const ApiError both = ApiError::versionTooOld(QStringLiteral("m"), QStringLiteral("2.5.0"), QStringLiteral("2.4.0"));
        // Pins the key spelling and the order, minimum version first.
        QCOMPARE(JsonUtils::dump(*both.details), QStringLiteral(R"({"min_version":"2.5.0","current_version":"2.4.0"})"));
        QCOMPARE(both.minVersion(), QStringLiteral("2.5.0"));

        // The user's text is the message alone; the console form names the code.
        QCOMPARE(ApiError::unknown(QStringLiteral("x")).toString(), QStringLiteral("x"));
        // An error built without a code leaves out the parentheses altogether.
        QCOMPARE(ApiError(QStringLiteral("x")).diagnostic(), QStringLiteral("ApiError: x"));
        QCOMPARE(ApiError::unknown(QStringLiteral("x")).diagnostic(), QStringLiteral("ApiError(UNKNOWN_ERROR): x"));
    }

    void fromHttpResponse_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // Without the server's words, the status and what it means.
        QTest::newRow("no body") << QByteArray() << "服务器答复了状态码 400（请求无效）" << "";
        // An object without any known field is treated like a missing body.
        QTest::newRow("empty object") << QByteArray("{}") << "服务器答复了状态码 400（请求无效）" << "";
        QTest::newRow("message and code") << QByteArray(R"({"success":false,"message":"m","error_code":"X"})") << "m" << "X";
        // A null message does not count as the server's words, so detail is tried next.
        QTest::newRow("null message, text detail") << QByteArray(R"({"message":null,"detail":"d"})") << "d" << "";
        // A detail that is not text is shown in the unquoted reading form, not as JSON.
        QTest::newRow("list detail") << QByteArray(R"({"message":null,"detail":["a","b"]})") << "[a, b]" << "";
        QTest::newRow("number message") << QByteArray(R"({"message":5})") << "5" << "";
    }
    void fromHttpResponse() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        // An empty body is not valid JSON and parsing it would throw, so it is passed on as no
        // body.
        const std::optional<Json> parsed = body.isEmpty() ? std::nullopt : std::optional<Json>(JsonUtils::parse(body));
        const ApiError e = ApiError::fromHttpResponse(400, parsed);
        QCOMPARE(e.message, message);
        // An absent code is compared as an empty text, which is what the rows without a code
        // expect.
        QCOMPARE(e.errorCode.value_or(QString()), code);
        QCOMPARE(e.statusCode, 400);
    }

    void versionRequiredCountsAsTooOld() {
        // The verdict comes from the error code in the body; the status is the same 400 as in the
        // rows above.
        const ApiError e = ApiError::fromHttpResponse(400, JsonUtils::parse(QByteArray(R"({"error_code":"VERSION_REQUIRED"})")));
        QVERIFY(e.isVersionTooOld());
        QVERIFY(!e.isUnauthorized());
        // details must be an object. A list raises a type error while the ApiError is being built.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ApiError::fromHttpResponse(400, JsonUtils::parse(QByteArray(R"({"details":[1]})"))));
    }

    void envelope() {
        const auto empty = ApiResponse<Json>::fromJson(Json::object());
        // A missing success flag reads as failure.
        QVERIFY(!empty.success);
        QCOMPARE(empty.message, QString());
        QVERIFY(!empty.data && !empty.errorCode && !empty.details);

        bool called = false;
        // The flag records whether the converter ran. With null data it must not, because get<int>
        // on a null would throw.
        const FromJson<int> conv = [&](const Json &j) { called = true; return j.get<int>(); };
        const auto nullData = ApiResponse<int>::fromJson(JsonUtils::parse(QByteArray(R"({"success":true,"data":null})")), conv);
        QVERIFY(!called);
        QVERIFY(!nullData.data);
        const auto withData = ApiResponse<int>::fromJson(JsonUtils::parse(QByteArray(R"({"success":true,"data":4})")), conv);
        QCOMPARE(withData.data, 4);

        // The flag must be a real boolean; a text is not interpreted.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, ApiResponse<Json>::fromJson(JsonUtils::parse(QByteArray(R"({"success":"yes"})"))));
        // Data is written even when empty, as null, while the absent error code and details are
        // left out.
        QCOMPARE(JsonUtils::dump(ApiResponse<Json>{}.toJson()), QStringLiteral(R"({"success":false,"message":"","data":null})"));
    }

    void page() {
        // Only items is given, so the checks below pin the defaults: page numbers start at 1 and a
        // page holds 20.
        const auto p = PaginatedResponse<int>::fromJson(JsonUtils::parse(QByteArray(R"({"items":[]})")), [](const Json &) { return 0; });
        QCOMPARE(p.items.size(), 0);
        QCOMPARE(p.total, 0);
        QCOMPARE(p.page, 1);
        QCOMPARE(p.pageSize, 20);
        QCOMPARE(p.totalPages, 0);
        // The converter accepts any element, so the error must come from fromJson itself: each
        // item has to be an object before it is converted.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, PaginatedResponse<int>::fromJson(JsonUtils::parse(QByteArray(R"({"items":[1]})")), [](const Json &) { return 0; }));
    }
};

QTEST_GUILESS_MAIN(TstJsonAndEnvelope)
#include "tst_json_and_envelope.moc"
