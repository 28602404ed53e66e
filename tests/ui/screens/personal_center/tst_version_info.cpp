// The about page: the update check against fake release sources (dialogs, the red failure line,
// a check running or outliving the page), the policy pages (also as the suite's server serves
// them), and the mail and project links.
#include "constants/release_addresses.h"
#include "screen_dialogs.h"
#include "screens/personal_center/policy_screen.h"
#include "screens/personal_center/version_info_screen.h"
#include "services/api_service.h"
#include "system_notification_fixture.h"
#include "url_catcher.h"
#include "widget_events.h"
#include "widgets/action_row.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/markdown_view.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Both paths are joined to the base URL of _releases in init() and used again as script keys, so a
// case scripts exactly the address the check will ask.
const QString manifestPath = QStringLiteral("/api/valdrin/latest.json");
const QString listingPath = QStringLiteral("/releases/latest");

// Builds the 200 answer that either source can give, so one helper serves manifest and listing
// alike. Cases pass tags both with and without the leading "v". The asset points at the loopback
// address, so a download started by mistake would not leave the machine.
FakeReply release(const QString &tag, const QString &notes = QStringLiteral("## 更新内容\n- 修复问题")) {
    FakeJson r = FakeJson::object();
    r["tag_name"] = tag.toStdString();
    r["body"] = notes.toStdString();
    r["assets"] = FakeJson::array({{{"name", "Valdrin-windows-setup.exe"}, {"browser_download_url", "http://127.0.0.1:1/download"}}});
    return FakeReply::json(200, r);
}
} // namespace

// Qt Test runs init() and cleanup() around each case and each data row. A case scripts the answers
// first, then opens the page and presses its tiles, and polls for the result because the answers
// come back through the event loop.
class TstVersionInfo : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;
    // A server apart from the fixture's own, which serves the policy pages. It is made anew in
    // init(), so request counts start at 0 and hold nothing but release lookups.
    std::unique_ptr<FakeBusinessServer> _releases;

    // Replaces the shell, so an earlier window does not carry over. The page is handed to the
    // navigator: callers keep a plain pointer that is dead once the page is popped and its
    // deferred delete has run.
    VersionInfoScreen *open() {
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        auto *screen = new VersionInfoScreen();
        _fixture.shell->navigator->push(screen);
        return screen;
    }
    QWidget *window() { return _fixture.shell->window.get(); }
    // Presses the tile as a user would and returns without waiting for the check to end, so
    // callers must poll for the outcome.
    void check(VersionInfoScreen *s) { QTest::mouseClick(s->findChild<ActionRow *>("checkUpdateTile"), Qt::LeftButton); }
    QString checkSubtitle(VersionInfoScreen *s) { return s->findChild<ActionRow *>("checkUpdateTile")->subtitleLabel()->text(); }
    // Counts both sources together: one complete check adds 2, one for the manifest and one for
    // the listing.
    int releaseRequests() { return int(_releases->requests().size()); }

private slots:
    void init() {
        _fixture.start();
        // The version is a process-wide setting and one case empties it, so it is set again before
        // each case.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.4.0"));
        qApp->setProperty("buildNumber", QStringLiteral("17"));
        _releases = std::make_unique<FakeBusinessServer>();
        // The server is started before its base URL is read, as the addresses below are built from
        // that URL.
        _releases->start();
        ReleaseAddresses a;
        a.manifestUrl = _releases->baseUrl() + manifestPath;
        a.releaseApiUrl = _releases->baseUrl() + listingPath;
        // Names under ".invalid" are reserved and never resolve, so a link that is really opened
        // leads nowhere.
        a.releasePageUrl = QStringLiteral("https://example.invalid/releases/latest");
        a.productPageUrl = QStringLiteral("https://example.invalid/");
        a.projectPageUrl = QStringLiteral("https://example.invalid/project");
        a.supportMail = QStringLiteral("support@example.invalid");
        ReleaseAddresses::setForTests(a);
    }
    // The order matters: dialogs and shell go first, then the wait lets running requests end, and
    // the server they talk to is destroyed only after that. Clearing the override last keeps these
    // addresses from reaching later code.
    void cleanup() {
        deleteOpenDialogs();
        _fixture.stop();
        QVERIFY(waitForNoWorkInFlight());
        _releases.reset();
        ReleaseAddresses::setForTests(std::nullopt);
    }

    void versionTile() {
        VersionInfoScreen *s = open();
        auto *tile = s->findChild<ActionRow *>("versionTile");
        // The tile joins version and build number as "v2.4.0 (17)", while the dialog below shows
        // the two apart and without the "v".
        QCOMPARE(tile->subtitleLabel()->text(), QStringLiteral("v2.4.0 (17)"));
        QTest::mouseClick(tile, Qt::LeftButton);
        QDialog *details = nullptr;
        // openDialog() is asked again until it returns a dialog. The second pair of parentheses
        // marks the assignment inside the condition as intended.
        QTRY_VERIFY((details = openDialog(QStringLiteral("versionDetailsDialog"))));
        QCOMPARE(details->findChild<QLabel *>("versionValue")->text(), QStringLiteral("2.4.0"));
        QCOMPARE(details->findChild<QLabel *>("buildValue")->text(), QStringLiteral("17"));
    }

    void noNewerRelease() {
        // The newest offer, 2.4.0, equals the installed version and the listing's v2.3.0 is older,
        // so neither counts as an update. Equality must not open the dialog.
        _releases->script("GET", manifestPath, release(QStringLiteral("2.4.0")));
        _releases->script("GET", listingPath, release(QStringLiteral("v2.3.0")));
        VersionInfoScreen *s = open();
        check(s);
        QTRY_COMPARE(snackText(window()), QStringLiteral("当前已是最新版本"));
        QVERIFY(!s->isCheckingUpdate());
        QVERIFY(!openDialog(QStringLiteral("updateInfoDialog")));
    }

    // A newer release: its dialog with the notes (none: title and buttons only); "立即更新"
    // leads to the not-supported dialog and nothing is downloaded.
    void newerRelease_data() {
        QTest::addColumn<QString>("notes");
        QTest::newRow("with notes") << QStringLiteral("## 更新内容\n- 修复问题");
        // A null string makes the release body empty, and the dialog must then hold no notes view
        // at all rather than an empty one.
        QTest::newRow("without notes") << QString();
    }
    void newerRelease() {
        QFETCH(QString, notes);
        // The two sources disagree on purpose: 2.5.0 in the manifest, v2.6.0 in the listing. The
        // dialog must name v2.6.0, so the higher version wins and not the source that happens to
        // answer first.
        _releases->script("GET", manifestPath, release(QStringLiteral("2.5.0"), notes));
        _releases->script("GET", listingPath, release(QStringLiteral("v2.6.0"), notes));
        VersionInfoScreen *s = open();
        check(s);
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("updateInfoDialog"))));
        QCOMPARE(dialog->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("发现新版本 v2.6.0"));
        auto *shownNotes = dialog->findChild<MarkdownView *>("releaseNotes");
        QCOMPARE(bool(shownNotes), !notes.isEmpty());
        if (shownNotes) {
            QVERIFY(shownNotes->toPlainText().contains(QStringLiteral("修复问题")));
            // As tall as its two lines, measured on the text itself once shown (not on the empty
            // stand-in a view holds before it is shown).
            QTRY_VERIFY(shownNotes->minimumHeight() > 24 + 2 * shownNotes->fontMetrics().height());
            // The upper bound catches a view that took its height from something other than these
            // two short lines.
            QVERIFY(shownNotes->minimumHeight() < 300);
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>("updateNowButton"), Qt::LeftButton);
        QDialog *notSupported = nullptr;
        QTRY_VERIFY((notSupported = openDialog(QStringLiteral("notSupportedDialog"))));
        QCOMPARE(notSupported->findChild<QLabel *>("dialogTitle")->text(), QStringLiteral("暂不支持自动更新"));
        // The two requests are the check's own, one for each source; pressing the button sent this
        // server nothing more.
        QCOMPARE(releaseRequests(), 2);
        // Its links open only when the system can; otherwise nothing is said.
        auto *text = notSupported->findChild<QLabel *>("notSupportedText");
        // Emitting the signal stands for a click on the link in the label, with "release" and
        // "product" as the link targets. No catcher exists yet, so this first link has no handler
        // and must stay silent.
        emit text->linkActivated(QStringLiteral("release"));
        QCOMPARE(snackText(window()), QString());
        {
            // The catcher takes https links for the length of this block. Its list holds the
            // product page alone, as the release link was activated before it existed.
            UrlCatcher catcher({QStringLiteral("https")});
            emit text->linkActivated(QStringLiteral("product"));
            QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("https://example.invalid/"))}));
        }
    }

    // No source reachable: the failure under the tile in red, no dialog.
    void noSourceReachable() {
        // The sources fail in two different ways, one with an error status and one with a broken
        // connection. The failure line appears when neither gives a usable release.
        _releases->script("GET", manifestPath, FakeReply::raw(404, "Not Found"));
        _releases->script("GET", listingPath, FakeReply::dropped());
        VersionInfoScreen *s = open();
        check(s);
        QTRY_COMPARE(s->updateError().value_or(QString()), QStringLiteral("无法连接到更新服务器，请手动访问 GitHub Releases 下载更新。"));
        // Reading through the optional depends on the line above, which leaves the case if no
        // error ever arrives.
        QCOMPARE(checkSubtitle(s), *s->updateError());
        QVERIFY(s->findChild<ActionRow *>("checkUpdateTile")->subtitleLabel()->styleSheet().contains("#F44336"));
        QVERIFY(waitForNoWorkInFlight());
        // Gives anything still queued a chance to run, so that a dialog opened late would be found
        // by the next line.
        QCoreApplication::processEvents();
        QVERIFY(!openDialog(QStringLiteral("updateInfoDialog")));
    }

    // A tap while a check runs sends nothing; the red failure goes as the next check starts; a
    // check that ends after the page closed changes nothing.
    void checkWhileRunningAndAfterClose() {
        // Without a version there is nothing to compare with, so this check fails before it asks a
        // source: the later count of 2 comes wholly from the second check. The version is read at
        // each check, as setting it below is enough without reopening the page.
        QCoreApplication::setApplicationVersion(QString());
        VersionInfoScreen *s = open();
        check(s);
        QTRY_COMPARE(checkSubtitle(s), QStringLiteral("检查更新失败: 无法读取当前应用版本"));
        QCoreApplication::setApplicationVersion(QStringLiteral("2.4.0"));
        // Held back past the second press, which must find the check still running.
        _releases->script("GET", manifestPath, release(QStringLiteral("2.4.0")), 2);
        _releases->script("GET", listingPath, release(QStringLiteral("2.4.0")), 2);
        // Armed before each of the two checks that must still be running when the test acts on
        // them.
        const auto holdBothSources = [this] {
            _releases->fault("GET", manifestPath, FakeFault::heldBack());
            _releases->fault("GET", listingPath, FakeFault::heldBack());
        };
        holdBothSources();
        check(s);
        // Compared straight after the press without polling: the running state, the cleared
        // failure and the new title must be in place before the click returns.
        QVERIFY(s->isCheckingUpdate());
        QCOMPARE(checkSubtitle(s), QStringLiteral("检查是否有新版本可用"));
        QCOMPARE(s->findChild<ActionRow *>("checkUpdateTile")->titleLabel()->text(), QStringLiteral("正在检查更新..."));
        // Waits until both requests have reached the server. The next press then surely falls into
        // a running check, and releaseHeld() finds both answers waiting.
        QTRY_COMPARE(releaseRequests(), 2);
        check(s);
        QVERIFY(s->isCheckingUpdate());
        _releases->releaseHeld();
        QVERIFY(waitForNoWorkInFlight());
        // Still 2 after all work has ended, so the press in between started no second check and
        // queued none for later.
        QCOMPARE(releaseRequests(), 2);
        QTRY_COMPARE(snackText(window()), QStringLiteral("当前已是最新版本"));

        holdBothSources();
        check(s);
        QTRY_COMPARE(releaseRequests(), 4);
        // The guard turns null when the page is destroyed, which proves that the page has gone
        // before the held answers are let through.
        QPointer<VersionInfoScreen> guard(s);
        // The message of the finished check may still be showing, so the bar itself is remembered
        // and compared by identity at the end, not by its text.
        const QPointer<SnackBar> earlier = SnackBar::current(window());
        _fixture.shell->navigator->pop();
        // Deferred deletes wait for the event loop, and processEvents() alone may leave them
        // pending, so they are sent explicitly here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        _releases->releaseHeld();
        QVERIFY(waitForNoWorkInFlight()); // the check ends after the page has gone
        QCoreApplication::processEvents();
        // No new message: at most the one of the first check is still on view.
        QVERIFY(!SnackBar::current(window()) || SnackBar::current(window()) == earlier.data());
    }

    // Policy pages: a status failure and "重试", an empty text, a time-out; no sign-in headers.
    void policyPages() {
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        // The scripted 404 answers the first request. The retry is answered from helpTexts, which
        // is set to an empty text before the press.
        _fixture.server->script("GET", QStringLiteral("/api/help/user-agreement"), FakeReply::raw(404, "Not Found"));
        auto *page = new PolicyScreen(QStringLiteral("用户服务协议"), QStringLiteral("/api/help/user-agreement"));
        _fixture.shell->navigator->push(page);
        auto *view = page->findChild<LoadStateView *>("policyState");
        QCOMPARE(view->loadingLabel()->text(), QStringLiteral("正在加载用户服务协议..."));
        QTRY_COMPARE(view->errorLabel()->text(), QStringLiteral("加载失败（状态码：404）"));
        // isVisibleTo() asks whether the label would show if the page did, so the result does not
        // hang on the window being on screen.
        QVERIFY(view->errorLabel()->isVisibleTo(page));
        _fixture.server->state().helpTexts[QStringLiteral("/api/help/user-agreement")] = QByteArray();
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QVERIFY(view->loadingLabel()->isVisibleTo(page));
        QTRY_VERIFY(page->findChild<MarkdownView *>("policyText"));
        // An empty text counts as a successful load: the view exists and is blank, and no error is
        // shown.
        QCOMPARE(page->findChild<MarkdownView *>("policyText")->toPlainText(), QString());
        const QList<FakeRequest> sent = _fixture.server->requestsTo("GET", QStringLiteral("/api/help/user-agreement"));
        QCOMPARE(sent.size(), qsizetype(2));
        // Looks at the request sent by the retry, and the name of a header that should not be
        // there becomes the failure message.
        for (const char *header : {"Authorization", "X-Client-Version", "X-Workspace-ID"})
            QVERIFY2(!sent.last().hasHeader(header), header);
        QCOMPARE(sent.last().header("Accept"), QByteArray("text/plain"));

        _fixture.server->script("GET", QStringLiteral("/api/help/privacy-policy"), FakeReply::silence());
        // The 200 ms limit keeps the case short. The expected message still says 10秒, so that
        // figure does not follow the limit passed in.
        auto *slow = new PolicyScreen(QStringLiteral("隐私保护政策"), QStringLiteral("/api/help/privacy-policy"), 200ms);
        _fixture.shell->navigator->push(slow);
        auto *slowView = slow->findChild<LoadStateView *>("policyState");
        QTRY_COMPARE(slowView->errorLabel()->text(), QStringLiteral("加载失败：连接超时（10秒）"));
    }

    // The two policy texts as the server serves them, each shown whole. This case follows the
    // suite's server (a fake of its own serves the sample texts).
    void policyTextsOfTheServer() {
        _fixture.followSuiteServer();
        // With a fake behind the account the sample texts are put in. Any other server shows its
        // own texts, which is why the loop asks only that a text is not blank.
        if (_fixture.account->hasFakeServer())
            _fixture.account->state().helpTexts = sampleHelpTexts();
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        for (const auto &[title, path] : {std::pair{"用户服务协议", "/api/help/user-agreement"}, {"隐私保护政策", "/api/help/privacy-policy"}}) {
            auto *page = new PolicyScreen(QString::fromUtf8(title), QString::fromLatin1(path));
            _fixture.shell->navigator->push(page);
            MarkdownView *text = nullptr;
            // The search starts at this page, not at the window, because the first policy page
            // stays on the navigator below the second.
            QTRY_VERIFY((text = page->findChild<MarkdownView *>("policyText")));
            QVERIFY2(!text->toPlainText().trimmed().isEmpty(), path);
        }
    }

    // The mail and project tiles: the system's handler when there is one, else the address to
    // use by hand.
    void supportLinks() {
        VersionInfoScreen *s = open();
        auto *mail = s->findChild<ActionRow *>("mailTile");
        auto *project = s->findChild<ActionRow *>("projectTile");
        {
            // While the catcher lives it stands in for the system's mail and web handlers; after
            // the block there is none, and the same presses must give the fallback messages.
            UrlCatcher catcher({QStringLiteral("mailto"), QStringLiteral("https")});
            QTest::mouseClick(mail, Qt::LeftButton);
            QTest::mouseClick(project, Qt::LeftButton);
            QCOMPARE(catcher.urls.size(), qsizetype(2));
            QCOMPARE(catcher.urls[0].path(), QStringLiteral("support@example.invalid"));
            // Decoded in full, so the Chinese part of the subject is compared as plain characters
            // and not as percent codes.
            QCOMPARE(catcher.urls[0].query(QUrl::FullyDecoded), QStringLiteral("subject=Valdrin支持请求"));
            QCOMPARE(catcher.urls[1], QUrl(QStringLiteral("https://example.invalid/project")));
        }
        QTest::mouseClick(mail, Qt::LeftButton);
        QCOMPARE(snackText(window()), QStringLiteral("无法打开邮件应用，请手动发送邮件至: support@example.invalid"));
        QTest::mouseClick(project, Qt::LeftButton);
        // The second message must take the place of the first at once, as it is read straight
        // after the press.
        QCOMPARE(snackText(window()), QStringLiteral("无法打开链接，请手动访问: https://example.invalid/project"));
    }

    // An empty address setting: its tile opens nothing and offers no address.
    void emptyAddressesDoNothing() {
        // Starts from the addresses init() set and empties two of them. They are put in place
        // before the page is opened; cleanup() removes the override.
        ReleaseAddresses a = ReleaseAddresses::current();
        a.supportMail.clear();
        a.projectPageUrl.clear();
        ReleaseAddresses::setForTests(a);
        VersionInfoScreen *s = open();
        // Handlers are present here, so a link opened with an empty address would be recorded. An
        // empty list together with no message shows that neither path was taken.
        UrlCatcher catcher({QStringLiteral("mailto"), QStringLiteral("https")});
        QTest::mouseClick(s->findChild<ActionRow *>("mailTile"), Qt::LeftButton);
        QTest::mouseClick(s->findChild<ActionRow *>("projectTile"), Qt::LeftButton);
        QCOMPARE(catcher.urls, QList<QUrl>());
        QCOMPARE(snackText(window()), QString());
    }
};

// Supplies main() and the application object that widgets need. The .moc include has to follow
// because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstVersionInfo)
#include "tst_version_info.moc"
