// The one JSON reader: the same values, key order, repeated-key rule and failures as nlohmann's
// own parser, objects of any size, and no other parser anywhere in the application's code.
#include "source_files.h"
#include "utils/json_utils.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// What nlohmann's own parser makes of `text`: the compact text of the value, or the reader's
// failure text for the same fault.
QString reference(const QByteArray &text) {
    try {
        return JsonUtils::dump(Json::parse(text.constData(), text.constData() + text.size()));
    } catch (const Json::parse_error &e) {
        return QStringLiteral("JSON 解析失败，位置 %1").arg(e.byte);
    } catch (const Json::out_of_range &) {
        return QStringLiteral("JSON 数值超出范围");
    }
}

QString read(const QByteArray &text) {
    try {
        return JsonUtils::dump(JsonUtils::parse(text));
    } catch (const JsonParseError &e) {
        return QString::fromUtf8(e.what());
    }
}

// An object of `count` members "k0".."k<count-1>" whose keys at `repeats` are written again,
// each with a new value, at the end.
QByteArray objectWithRepeats(int count, const QList<int> &repeats) {
    QByteArray text = "{";
    for (int i = 0; i < count; ++i)
        text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    for (const int r : repeats)
        text += "\"k" + QByteArray::number(r) + "\":{\"again\":[" + QByteArray::number(r) + "]},";
    text.chop(1);
    return text + '}';
}

} // namespace

class TstJsonReader : public QObject {
    Q_OBJECT
private slots:
    // Every text reads as nlohmann's own parser reads it, failures included.
    void readsAsNlohmannDoes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("scalars") << QByteArray(R"([null,true,false,-5,18446744073709551615,-9223372036854775808,2.5e3,"a\u4e2d"])");
        QTest::newRow("key order") << QByteArray(R"({"z":1,"a":{"y":[],"b":{}},"m":[{"q":1,"p":2}]})");
        QTest::newRow("empty containers") << QByteArray(R"({"":{},"x":[[],[{}]]})");
        QTest::newRow("root scalar") << QByteArray(" \"text\" ");
        QTest::newRow("repeated key, few members") << QByteArray(R"({"a":1,"b":2,"a":{"c":3},"b":[4],"a":null})");
        QTest::newRow("repeated key, nested") << QByteArray(R"({"o":{"x":1,"x":2},"o":{"y":3,"y":[4]}})");
        QTest::newRow("repeated key, many members") << objectWithRepeats(300, {0, 31, 32, 33, 299, 0});
        QTest::newRow("repeated key at the scan limit") << objectWithRepeats(33, {32, 1});
        QTest::newRow("many objects") << ("[" + QByteArray(R"({"a":1,"b":[2,{"c":3}],"a":4},)").repeated(200) + "{}]");
        QTest::newRow("number beyond a double") << QByteArray(R"({"tag":"v1","n":1e400})");
        QTest::newRow("negative beyond a double") << QByteArray("[-1e400]");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("cut short in a member") << QByteArray(R"({"a":[1,{"b":)");
        QTest::newRow("missing colon") << QByteArray(R"({"a" 1})");
        QTest::newRow("text after the value") << QByteArray("{} x");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("bad bytes in a key") << QByteArray("{\"\xff\":1}");
        QTest::newRow("control byte in a text") << QByteArray("[\"a\x01\"]");
        // Counted as many items, never built.
        QTest::newRow("commas without items") << "[" + QByteArray(1000000, ',') + "]";
        QTest::newRow("object of commas") << "{\"a\":{" + QByteArray(1000000, ',') + "}}";
    }
    void readsAsNlohmannDoes() {
        QFETCH(QByteArray, text);
        QCOMPARE(read(text), reference(text));
    }

    // A member repeated in a large object: the hash and the scan agree on where it stays.
    void repeatedKeyKeepsItsFirstPlace() {
        const Json value = JsonUtils::parse(objectWithRepeats(1000, {500, 2}));
        QCOMPARE(value.size(), size_t(1000));
        QCOMPARE(value.begin().key(), std::string("k0"));
        QCOMPARE(std::next(value.begin(), 500).key(), std::string("k500"));
        QCOMPARE(JsonUtils::dump(value["k500"]), QStringLiteral(R"({"again":[500]})"));
        QCOMPARE(JsonUtils::dump(value["k2"]), QStringLiteral(R"({"again":[2]})"));
        QCOMPARE((std::prev(value.end())).key(), std::string("k999"));
    }

    // A root object of many members, only a few of them kept: the kept ones whole and in order,
    // a repeated kept key as `parse` reads it, none of the others.
    void filteredReadKeepsNamedMembersOnly() {
        QByteArray text = "{";
        for (int i = 0; i < 5000; ++i)
            text += "\"m" + QByteArray::number(i) + "\":{\"rows\":[1,{\"x\":[2]}],\"n\":\"t\"},";
        text += R"("exportInfo":{"b":2,"a":[1,{"c":null}]},"backupInfo":7,"exportInfo":{"z":1,"y":2},"tail":[[]]})";
        const Json kept = JsonUtils::parseKeepingMembers(text, {"backupInfo", "exportInfo"});
        QCOMPARE(JsonUtils::dump(kept), QStringLiteral(R"({"exportInfo":{"z":1,"y":2},"backupInfo":7})"));
        QCOMPARE(JsonUtils::dump(JsonUtils::parseKeepingMembers(QByteArray(R"([{"backupInfo":1},2])"), {"backupInfo"})),
                 QStringLiteral("[]"));
        QCOMPARE(JsonUtils::dump(JsonUtils::parseKeepingMembers(QByteArray("5"), {"backupInfo"})), QStringLiteral("5"));
        // A fault inside a member that is passed over still fails the read.
        QCOMPARE(QString::fromUtf8([] {
                     try {
                         JsonUtils::parseKeepingMembers(QByteArray(R"({"skip":[1e400],"backupInfo":1})"), {"backupInfo"});
                     } catch (const JsonParseError &e) {
                         return std::string(e.what());
                     }
                     return std::string();
                 }()),
                 QStringLiteral("JSON 数值超出范围"));
    }

    // The nesting limit applies to members passed over too, with its own reason.
    void depthLimitHoldsForBothReaders() {
        const QByteArray deep = R"({"skip":)" + QByteArray(JsonUtils::maxDepth, '[') + QByteArray(JsonUtils::maxDepth, ']') + "}";
        for (const bool filtered : {false, true}) {
            try {
                filtered ? JsonUtils::parseKeepingMembers(deep, {"a"}) : JsonUtils::parse(deep);
                QFAIL("nesting past the limit was read");
            } catch (const JsonParseError &e) {
                QCOMPARE(e.reason(), JsonParseError::Reason::tooDeep);
                QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("JSON 嵌套超过 512 层"));
            }
        }
    }

    // Nothing in the application parses JSON around the guarded reader: its depth limit, its
    // linear object building and its failure texts hold for every answer and file.
    void noOtherParserInTheSources() {
        const QStringList planted = otherParsers({{QStringLiteral("src/planted.cpp"),
                                                   QStringLiteral("const Json a = Json::parse(text);\n"
                                                                  "auto b = QJsonDocument::fromJson(bytes);\n"
                                                                  "auto c = nlohmann::ordered_json :: from_cbor(bytes);\n")}});
        QCOMPARE(planted, QStringList({QStringLiteral("src/planted.cpp:1: Json::parse"),
                                       QStringLiteral("src/planted.cpp:2: QJsonDocument::fromJson"),
                                       QStringLiteral("src/planted.cpp:3: ordered_json :: from_cbor")}));

        const QList<SourceFile> tree = sourceFiles({QStringLiteral("src")}, {QStringLiteral(".cpp"), QStringLiteral(".h")});
        QVERIFY2(tree.size() > 100, qPrintable(sourceRoot())); // the tree was found
        const QStringList found = otherParsers(tree);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

private:
    // Each JSON parse outside the guarded reader, as "path:line: call".
    static QStringList otherParsers(const QList<SourceFile> &files) {
        const QRegularExpression otherParser(
            QStringLiteral(R"((\b(json|Json|ordered_json|basic_json)\s*::\s*(parse|sax_parse|from_\w+)\b)|QJsonDocument\s*::\s*fromJson)"));
        QStringList found;
        for (const SourceFile &file : files) {
            if (file.path.endsWith(QLatin1String("/utils/json_utils.cpp")))
                continue;
            for (auto matches = otherParser.globalMatch(file.text); matches.hasNext();) {
                const QRegularExpressionMatch m = matches.next();
                found << file.where(m.capturedStart()) + QStringLiteral(": ") + m.captured(0);
            }
        }
        return found;
    }
};

QTEST_GUILESS_MAIN(TstJsonReader)
#include "tst_json_reader.moc"
