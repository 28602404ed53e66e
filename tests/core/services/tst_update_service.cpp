// The update check against two fake release sources (the maker's manifest and the repository's
// latest-release endpoint): version comparison, which source's record wins, what makes a
// source fail, the installer asset, and the headers sent.
#include "constants/release_addresses.h"
#include "fake_business_server.h"
#include "services/update_service.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Each path is used twice, once to script the fake server's answer and once, joined to that
// server's base URL, as the address the check is given. Both uses must stay the same string, or
// the request meets no scripted answer and requestsTo counts nothing.
const QString manifestPath = QStringLiteral("/api/valdrin/latest.json");
const QString listingPath = QStringLiteral("/repos/valdrin/valdrin/releases/latest");

// Builds a release record with one installer asset whose name begins as the asset search expects.
// The tag goes in unchanged, so a test can tell by its exact spelling ("v2.5.0" or "2.5.0") which
// source a record came from. sourceSelection compares the download address and the notes set here,
// so change them in both places.
FakeJson release(const QString &tag) {
    FakeJson asset = FakeJson::object();
    asset["name"] = "Valdrin-windows-x64-setup.exe";
    asset["browser_download_url"] = "https://dl/x.exe";
    FakeJson r = FakeJson::object();
    r["tag_name"] = tag.toStdString();
    r["body"] = "## 新功能";
    r["assets"] = FakeJson::array({asset});
    return r;
}

FakeReply releaseReply(const FakeJson &body) { return FakeReply::json(200, body); }

// A scripted answer by kind: a tag, "timeout", "404" or "500".
FakeReply answer(const QString &what) {
    // The server takes the request and never replies, so only the caller's own time limit ends the
    // wait.
    if (what == QLatin1String("timeout"))
        return FakeReply::silence();
    if (what == QLatin1String("404"))
        return FakeReply::raw(404, "Not Found");
    if (what == QLatin1String("500"))
        return FakeReply::raw(500, "boom");
    // Status 200 and well-formed JSON, but no tag_name: the source was reached, yet its answer
    // gives no version. The fallback record words this case differently from plain failures.
    if (what == QLatin1String("unusable"))
        return FakeReply::raw(200, R"({"name":"x"})", "application/json");
    // Whatever is not one of the words above is taken as a tag, so a misspelt kind in a data row
    // would be served as a release of that name.
    return releaseReply(release(what));
}
} // namespace

// Every test function, and each data row of it, runs between init and cleanup with three fresh
// fake servers, so request counts start from zero. The release addresses and the application
// version are process-wide. The addresses are put back after each run, while the version is set
// once for all.
class TstUpdateService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> _env;
    // Plays the signed-in business server. The update check has no reason to contact it, so tests
    // assert that its request list stays empty.
    std::unique_ptr<FakeBusinessServer> _business;
    std::unique_ptr<FakeBusinessServer> _manifest;
    std::unique_ptr<FakeBusinessServer> _listing;

    // Puts the fake servers' addresses in place of the build's own. It reads their base URLs, so
    // it may run only after init has started them. A flag that is false leaves that source without
    // an address.
    void pointSources(bool manifest = true, bool listing = true) {
        ReleaseAddresses a;
        a.manifestUrl = manifest ? _manifest->baseUrl() + manifestPath : QString();
        a.releaseApiUrl = listing ? _listing->baseUrl() + listingPath : QString();
        a.releasePageUrl = QStringLiteral("https://example.invalid/releases/latest");
        a.mirrorName = QStringLiteral("网盘");
        // A source with only a page address is never asked: it points at the business server,
        // which must see nothing.
        a.mirrorPageUrl = _business->baseUrl() + QStringLiteral("/mirror");
        ReleaseAddresses::setForTests(a);
    }
    // The manifest as a source with an API address and no page address, for handing straight to
    // checkFromSource. Tests that use it do not need pointSources.
    DownloadSource manifestSource() { return {QStringLiteral("Valdrin官网"), _manifest->baseUrl() + manifestPath, std::nullopt}; }

private slots:
    // The version that checkForUpdate measures tags against, which makes 2.4.0 the border between
    // newer and not newer in the rows below. The User-Agent expected in headers ends with it too.
    void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("2.4.0")); }
    void init() {
        _env = std::make_unique<TestEnvironment>();
        _business = startSignedInFakeServer();
        _manifest = std::make_unique<FakeBusinessServer>();
        _manifest->start();
        _listing = std::make_unique<FakeBusinessServer>();
        _listing->start();
    }
    // The address override goes first, so it does not outlive the servers it points to. The rest
    // is torn down in the reverse order of init, with the environment last.
    void cleanup() {
        ReleaseAddresses::setForTests(std::nullopt);
        _listing.reset();
        _manifest.reset();
        _business.reset();
        _env.reset();
    }

    // The result is the sign of a compared with b: 1 for newer, 0 for equal, -1 for older. Up to
    // three parts count, and a missing part is 0.
    void compareVersions_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("2.4 = 2.4.0") << "2.4" << "2.4.0" << 0;
        QTest::newRow("fourth part ignored") << "2.4.0.9" << "2.4.0" << 0;
        QTest::newRow("2.10.0 > 2.9.9") << "2.10.0" << "2.9.9" << 1;
        QTest::newRow("2.9.9 < 2.10.0") << "2.9.9" << "2.10.0" << -1;
        // The third part is "1-rc1", which is not a whole number and so counts as 0. The tag reads
        // as 2.4.0, and a release candidate is therefore not offered to someone on 2.4.0.
        QTest::newRow("rc part is 0") << "2.4.1-rc1" << "2.4.0" << 0;
        QTest::newRow("2.4.0.1 not newer") << "2.4.0.1" << "2.4.0" << 0;
        // A capital V is not stripped, so the first part "V2" counts as 0 and the tag reads as
        // 0.9.0. A small v is accepted, as "v2.6.0" in sourceSelection shows.
        QTest::newRow("V2.9.0 reads 0.9.0") << "V2.9.0" << "2.4.0" << -1;
        QTest::newRow("release-2.9.0 reads 0.9.0") << "release-2.9.0" << "2.4.0" << -1;
        // The empty middle part counts as 0 and keeps its place, so "2..1" is 2.0.1 and not 2.1.
        QTest::newRow("empty parts") << "2..1" << "2.0.1" << 0;
    }
    void compareVersions() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QTEST(UpdateService::compareVersions(a, b), "result");
    }

    // Which record the check returns, by what each source answers ("v2.5.0" against "2.5.0":
    // the manifest's record, as the earlier source).
    void sourceSelection_data() {
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("version"); // "" = none
        // The manifest's 2.5.0 is already newer than 2.4.0, yet the listing's 2.6.0 wins: the
        // check weighs both answers and does not stop at the first newer one.
        QTest::newRow("listing newer") << "2.5.0" << "v2.6.0" << "v2.6.0";
        QTest::newRow("same version: the manifest's") << "v2.5.0" << "2.5.0" << "v2.5.0";
        QTest::newRow("manifest times out, listing newer") << "timeout" << "2.6.0" << "2.6.0";
        // One source that answers is enough for a verdict. The listing says nothing is newer, so
        // the result is none and the manifest's timeout is not reported.
        QTest::newRow("manifest times out, listing not newer") << "timeout" << "2.4.0" << "";
        QTest::newRow("neither newer") << "2.4.0" << "v2.3.9" << "";
        QTest::newRow("V tag never newer") << "V2.9.0" << "release-2.9.0" << "";
        // When no source gives a usable answer, the check still returns a record, with 未知 as its
        // version, rather than none. Callers can thus tell "could not find out" from "up to date".
        QTest::newRow("both fail") << "404" << "500" << "未知";
        QTest::newRow("one unusable, one fails") << "unusable" << "500" << "未知";
    }
    void sourceSelection() {
        QFETCH(QString, manifest);
        QFETCH(QString, listing);
        QFETCH(QString, version);
        _manifest->script("GET", manifestPath, answer(manifest));
        _listing->script("GET", listingPath, answer(listing));
        pointSources();
        // Both sources are asked at once: a source that answers must be able to on a loaded
        // machine, and a silent one is waited out under the short limit.
        const QList<std::chrono::milliseconds> timeouts{
            manifest == QLatin1String("timeout") ? kUnansweredRequestLimit : kAnsweredRequestLimit,
            listing == QLatin1String("timeout") ? kUnansweredRequestLimit : kAnsweredRequestLimit};
        // The limits are matched to the sources by position, the manifest's first and the
        // listing's second.
        const std::optional<UpdateInfo> info = await(UpdateService::checkForUpdate(timeouts));
        // No record is compared as an empty version, which is how the rows write "none".
        QCOMPARE(info ? info->version : QString(), version);
        if (version == QStringLiteral("未知")) {
            // If a source did answer but unusably, the notes quote that error, even though the
            // other source failed outright. With 404 and 500 they only say that the update server
            // could not be reached.
            QCOMPARE(info->releaseNotes, manifest == QLatin1String("unusable")
                                             ? QStringLiteral("更新服务器的回答无法使用（未知错误: 无效的API响应格式），请手动访问 GitHub Releases 下载更新。")
                                             : QStringLiteral("无法连接到更新服务器，请手动访问 GitHub Releases 下载更新。"));
            QVERIFY(!info->downloadUrl);
            QCOMPARE(info->releaseUrl, QStringLiteral("https://example.invalid/releases/latest"));
        } else if (info) {
            QCOMPARE(info->downloadUrl, std::optional<QString>(QStringLiteral("https://dl/x.exe")));
            QCOMPARE(info->releaseNotes, QStringLiteral("## 新功能"));
        }
        // Exactly one request each: a timeout, 404 or 500 is not retried, and a newer version at
        // one source does not spare the other.
        QCOMPARE(_manifest->requestsTo("GET", manifestPath).size(), qsizetype(1));
        QCOMPARE(_listing->requestsTo("GET", listingPath).size(), qsizetype(1));
        // The business server and the mirror's page are never asked.
        QVERIFY(_business->requests().isEmpty());
    }

    // With the build's empty addresses nothing leaves the machine: the fallback record.
    void emptyAddressesAskNothing() {
        ReleaseAddresses::setForTests(ReleaseAddresses{});
        const std::optional<UpdateInfo> info = await(UpdateService::checkForUpdate(300ms));
        QVERIFY(info);
        QCOMPARE(info->version, QStringLiteral("未知"));
        QVERIFY(_business->requests().isEmpty());
        // The list keeps its three entries even without addresses. The first then has no apiUrl at
        // all, and so there is nothing to ask.
        QCOMPARE(UpdateService::DOWNLOAD_SOURCES().size(), qsizetype(3));
        QVERIFY(!UpdateService::DOWNLOAD_SOURCES().first().apiUrl);
    }

    // What one source's answer gives: a record, none, or the failure's text.
    void answerTable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "none", "record", "record without url", or the error's start
        // The body is 313 characters long, more than the 200 that the error quotes. The expected
        // text is therefore "<html>", 194 times x, and then "...".
        const QByteArray html = "<html>" + QByteArray(300, 'x') + "</html>";
        QTest::newRow("text/html") << 200 << QByteArray("text/html") << html
                                   << QStringLiteral("未知错误: 服务器返回了非JSON内容: ") + QString::fromLatin1(html.left(200)) + "...";
        QTest::newRow("404") << 404 << QByteArray("text/plain") << QByteArray("no") << QStringLiteral("未知错误: HTTP 404: ");
        // A newer tag without an assets field is a failure, while an empty assets list, two rows
        // below, is a valid record without a download address.
        QTest::newRow("newer without assets") << 200 << QByteArray("application/json") << QByteArray("{\"tag_name\":\"2.6.0\"}")
                                              << QStringLiteral("未知错误: ");
        // The version is judged before the other fields: with a tag that is not newer, the missing
        // assets and a body that is a number do no harm.
        QTest::newRow("not newer without assets") << 200 << QByteArray("application/json")
                                                  << QByteArray("{\"tag_name\":\"2.4.0\",\"body\":5}") << "none";
        QTest::newRow("empty assets") << 200 << QByteArray("application/json; charset=utf-8")
                                      << QByteArray("{\"tag_name\":\"2.6.0\",\"assets\":[],\"body\":null}") << "record without url";
        QTest::newRow("text/json") << 200 << QByteArray("text/json") << QByteArray("{\"tag_name\":\"2.6.0\",\"assets\":[]}")
                                   << "record without url";
        QTest::newRow("no tag_name") << 200 << QByteArray("application/json") << QByteArray("{\"name\":\"2.6.0\"}")
                                     << QStringLiteral("未知错误: 无效的API响应格式");
        // The body is a single character, so position 2 is just past its end, where the parser
        // found the text cut short.
        QTest::newRow("broken JSON") << 200 << QByteArray("application/json") << QByteArray("{")
                                     << QStringLiteral("响应格式错误: JSON 解析失败，位置 2");
        // Read through the one guarded reader: its nesting limit and its own texts, never a crash
        // or the parser's English.
        QTest::newRow("assets nested 100,000 deep")
            << 200 << QByteArray("application/json")
            << QByteArray(R"({"tag_name":"v99.0.0","assets":)") + QByteArray(100000, '[') + QByteArray(100000, ']') +
                   R"(,"body":"x"})"
            << QStringLiteral("响应格式错误: 服务器返回的数据嵌套过深（超过 512 层），无法读取");
        // 1e400 is above the largest double, about 1.8e308. The answer is refused as a whole,
        // although the tag and the assets beside it are well formed.
        QTest::newRow("number beyond a double") << 200 << QByteArray("application/json")
                                                << QByteArray(R"({"tag_name":"v99.0.0","assets":[],"size":1e400})")
                                                << QStringLiteral("响应格式错误: JSON 数值超出范围");
    }
    // Checks one source alone, with the current version passed in. A row fails whichever way it
    // goes wrong: a record where an error was expected does not match the "record" prefix, and an
    // error where a record was expected does not start with the row's outcome.
    void answerTable() {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        _manifest->script("GET", manifestPath, FakeReply::raw(status, body, contentType));
        try {
            const std::optional<UpdateInfo> info = await(UpdateService::checkFromSource(manifestSource(), QStringLiteral("2.4.0")));
            if (outcome == QLatin1String("none")) {
                QVERIFY(!info);
            } else {
                QVERIFY2(outcome.startsWith(QLatin1String("record")), qPrintable(outcome));
                QVERIFY(info);
                QCOMPARE(info->version, QStringLiteral("2.6.0"));
                QCOMPARE(info->releaseNotes, QString());
                QVERIFY(!info->downloadUrl);
            }
        } catch (const ApiError &e) {
            // Only the start is compared, because some rows leave the rest of the text open. The
            // next check makes sure that the JSON library's own exception text, which carries
            // "json.exception", does not reach the user.
            QVERIFY2(e.message.startsWith(outcome), qPrintable(e.message));
            QVERIFY2(!e.message.contains(QLatin1String("json.exception")), qPrintable(e.message));
            // The text after the status is the HTTP reason phrase, not the body, which in this row
            // is "no".
            if (status == 404)
                QCOMPARE(e.message, QStringLiteral("未知错误: HTTP 404: Not Found"));
        }
    }

    // Three ways for a source to fail, each with its own message: no answer in time, no
    // connection, and no API address to ask. QFAIL returns from the function, so a case that does
    // not throw also ends the ones after it.
    void timeoutAndUnreachable() {
        _manifest->script("GET", manifestPath, FakeReply::silence());
        try {
            await(UpdateService::checkFromSource(manifestSource(), QStringLiteral("2.4.0"), kUnansweredRequestLimit));
            QFAIL("no failure");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, QStringLiteral("连接超时（20秒）"));
        }
        try {
            await(UpdateService::checkFromSource({QStringLiteral("x"), closedPortUrl() + manifestPath, std::nullopt},
                                                 QStringLiteral("2.4.0"), kAnsweredRequestLimit));
            QFAIL("no failure");
        } catch (const ApiError &e) {
            // Only the prefix is fixed; what follows it describes the particular connection error.
            QVERIFY2(e.message.startsWith(QStringLiteral("网络连接失败: ")), qPrintable(e.message));
        }
        try {
            // A source with just a page address is refused with a message that sends the user
            // elsewhere for the version.
            await(UpdateService::checkFromSource({QStringLiteral("网盘"), std::nullopt, QStringLiteral("https://x")},
                                                 QStringLiteral("2.4.0")));
            QFAIL("no failure");
        } catch (const ApiError &e) {
            QCOMPARE(e.message, QStringLiteral("此下载源不支持 API 检查，请使用其他方式获取版本信息"));
        }
    }

    void assets_data() {
        QTest::addColumn<QByteArray>("assets");
        QTest::addColumn<QString>("url"); // "" = none
        // The name is matched by case, so "valdrin-windows-x" is not taken for the installer.
        QTest::newRow("other case") << QByteArray("[{\"name\":\"valdrin-windows-x\",\"browser_download_url\":\"https://a\"}]") << "";
        // The mac asset comes first but does not match, so it is skipped. Of the two Windows
        // assets the earlier one in the list is taken.
        QTest::newRow("first match wins")
            << QByteArray("[{\"name\":\"Valdrin-mac\",\"browser_download_url\":\"https://m\"},"
                          "{\"name\":\"Valdrin-windows-1\",\"browser_download_url\":\"https://one\"},"
                          "{\"name\":\"Valdrin-windows-2\",\"browser_download_url\":\"https://two\"}]")
            << "https://one";
        // Spaces are removed inside the address as well as at its ends, so "b c.exe" becomes
        // "bc.exe".
        QTest::newRow("spaces removed")
            << QByteArray("[{\"name\":\"Valdrin-windows-x\",\"browser_download_url\":\" https://a/b c.exe \"}]") << "https://a/bc.exe";
    }
    void assets() {
        QFETCH(QByteArray, assets);
        QFETCH(QString, url);
        const std::optional<QString> found = UpdateService::getDownloadUrl(FakeJson::parse(assets.toStdString()));
        QCOMPARE(found.value_or(QString()), url);
    }

    // Each request carries the checker's User-Agent and asks for JSON.
    void headers() {
        // Both sources offer the running version itself, so the check must end with no record
        // while still having asked each of them.
        _manifest->script("GET", manifestPath, answer(QStringLiteral("2.4.0")));
        _listing->script("GET", listingPath, answer(QStringLiteral("2.4.0")));
        pointSources();
        QVERIFY(!await(UpdateService::checkForUpdate(kAnsweredRequestLimit)));
        for (FakeBusinessServer *source : {_manifest.get(), _listing.get()}) {
            const QList<FakeRequest> sent = source->requests();
            // This also guards the calls to first() below, which need a list that is not empty.
            QCOMPARE(sent.size(), qsizetype(1));
            QCOMPARE(sent.first().header("User-Agent"), QByteArray("Valdrin-Update-Checker/2.4.0"));
            QCOMPARE(sent.first().header("Accept"), QByteArray("application/json"));
            // init signed a user in, so this shows that the session's credentials are not sent
            // along to the release sources.
            QVERIFY(!sent.first().hasHeader("Authorization"));
        }
    }
};

// Runs the tests under a QCoreApplication, which gives the awaited requests an event loop without
// needing a display. The moc file is included below because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TstUpdateService)
#include "tst_update_service.moc"
