// The help manual against the fake server: one view and its outline, in-page links, the section
// being read, the outline drawer's centring, and a failed load with "重试"; the manual the
// suite's server serves.
#include "screens/help/help_screen.h"
#include "screens/help/toc_list_view.h"
#include "system_notification_fixture.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/markdown_view.h"

#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolButton>
#include <QPushButton>
#include <QtTest>

namespace {
const QString kHelp = QStringLiteral("/api/help");

// `count` sections, each long enough to fill part of the view.
QByteArray manual(int count, const QString &extra = {}) {
    QString text = QStringLiteral("欢迎使用 Valdrin。\n\n本手册说明日常记账的做法。\n\n请按章节阅读。\n\n遇到问题请联系支持。\n\n");
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("## 第%1节\n\n").arg(i);
        for (int line = 0; line < 8; ++line)
            text += QStringLiteral("说明文字 %1-%2。\n\n").arg(i).arg(line);
    }
    return (text + extra).toUtf8();
}
} // namespace

class TstHelpScreen : public QObject {
    Q_OBJECT
    SystemNotificationFixture _fixture;

    HelpScreen *open(const QByteArray &text) {
        _fixture.server->state().helpTexts[kHelp] = text;
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        auto *screen = new HelpScreen();
        _fixture.shell->navigator->push(screen);
        return screen;
    }
    static int viewportTop(HelpScreen *s, int index) { return *s->sectionTop(index) - s->manualView()->verticalScrollBar()->value(); }
    static int windowTop(HelpScreen *s, int index) {
        return s->manualView()->viewport()->mapTo(s->window(), QPoint(0, viewportTop(s, index))).y();
    }
    // The 400 ms scroll of a jump.
    static QPropertyAnimation *scrolling(HelpScreen *s) { return s->findChild<QPropertyAnimation *>("sectionScroll"); }
    static QToolButton *tocButton(HelpScreen *s) { return s->findChild<QToolButton *>("tocButton"); }

private slots:
    void init() { _fixture.start(); }
    void cleanup() { _fixture.stop(); }

    // The manual as the server serves it: shown in one view, each heading of its outline with a
    // section to go to. This case follows the suite's server (a fake of its own serves the
    // sample manual).
    void manualOfTheServer() {
        _fixture.followSuiteServer();
        if (_fixture.account->hasFakeServer())
            _fixture.account->state().helpTexts = sampleHelpTexts();
        _fixture.shell = std::make_unique<StubShell>(stubRoutes(), QStringLiteral("/home"));
        auto *s = new HelpScreen();
        _fixture.shell->navigator->push(s);
        QTRY_VERIFY(s->manualView());
        QVERIFY(!s->manualView()->toPlainText().isEmpty());
        std::optional<int> previous;
        for (int i = 0; i < s->tocItems().size(); ++i) {
            const std::optional<int> top = s->sectionTop(i);
            QVERIFY2(top && (!previous || *top > *previous), qPrintable(QString::number(i)));
            previous = top;
        }
    }

    void manualWithoutHeadings() {
        HelpScreen *s = open("只有一段文字。\n\n# \n##### 不是标题");
        QTRY_VERIFY(s->manualView());
        QVERIFY(s->tocItems().isEmpty());
        QVERIFY(!tocButton(s)->isVisibleTo(s));
        QCOMPARE(s->findChildren<MarkdownView *>().size(), qsizetype(1));
        QVERIFY(s->manualView()->toPlainText().startsWith(QStringLiteral("只有一段文字。")));
        QVERIFY(!s->sectionTop(0));
    }

    // In-page links: "#安装-1" brings the second 安装 to the top; others do nothing.
    void links() {
        HelpScreen *s = open(manual(12, QStringLiteral("## 安装\n\n甲\n\n## 安装\n\n乙\n\n[跳](#安装-1)\n")));
        QTRY_VERIFY(s->sectionTop(13));
        QCOMPARE(s->currentSectionIndex(), -1);
        QScrollBar *bar = s->manualView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        emit s->manualView()->anchorClicked(QUrl(QStringLiteral("#安装-1")));
        QCOMPARE(s->currentSectionIndex(), 13);
        QCOMPARE(scrolling(s)->duration(), 400);
        QTRY_COMPARE(scrolling(s)->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->value(), std::min(*s->sectionTop(13), bar->maximum()));
        QVERIFY(viewportTop(s, 13) <= 0 || bar->value() == bar->maximum());

        bar->setValue(0);
        const int section = s->currentSectionIndex();
        for (const char *href : {"#%zz", "https://x", "#不存在"}) {
            s->followLink(QString::fromUtf8(href));
            QCOMPARE(scrolling(s)->state(), QAbstractAnimation::Stopped); // no jump under way
            QCOMPARE(s->currentSectionIndex(), section);
            QCOMPARE(bar->value(), 0);
        }
        s->followLink(QStringLiteral("#%E7%AC%AC3%E8%8A%82")); // 第3节
        QTRY_COMPARE(bar->value(), *s->sectionTop(3));
        QCOMPARE(viewportTop(s, 3), 0);
    }

    // The current section is the last whose top is at most 100 pixels below the window's top.
    void currentSection() {
        HelpScreen *s = open(manual(20));
        QTRY_VERIFY(s->sectionTop(19));
        QScrollBar *bar = s->manualView()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(1);
        QCOMPARE(s->currentSectionIndex(), 0); // the first heading still below the line
        QVERIFY(windowTop(s, 0) > 100);
        bar->setValue(bar->value() + windowTop(s, 5) - 90);
        QCOMPARE(windowTop(s, 5), 90);
        QCOMPARE(s->currentSectionIndex(), 5);
        bar->setValue(bar->value() + 11);
        QCOMPARE(s->currentSectionIndex(), windowTop(s, 6) <= 100 ? 6 : 5);
    }

    // The drawer lists the outline and centres the current entry.
    void drawerCentresTheCurrentEntry() {
        HelpScreen *s = open(manual(30));
        QTRY_VERIFY(tocButton(s)->isVisibleTo(s));
        s->followLink(QStringLiteral("#第20节"));
        QScrollBar *bar = s->manualView()->verticalScrollBar();
        QTRY_COMPARE(scrolling(s)->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->value(), std::min(*s->sectionTop(20), bar->maximum()));
        QTest::mouseClick(tocButton(s), Qt::LeftButton);
        QVERIFY(s->tocDrawer());
        auto *list = s->tocDrawer()->findChild<TocListView *>();
        QCOMPARE(list->count(), 30);
        QCOMPARE(list->currentEntry(), 20);
        QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), 48);
        const int expected = HelpToc::centredOffset(20, 48, list->viewport()->height(), list->verticalScrollBar()->maximum());
        QTRY_COMPARE(list->verticalScrollBar()->value(), expected);
        QVERIFY(expected > 0);
        // A tap closes the drawer and jumps to the entry.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(expected / 48 + 1, 0)).center());
        QTRY_VERIFY(!s->tocDrawer());
        QTRY_COMPARE(s->currentSectionIndex(), expected / 48 + 1);
    }

    // A failed load shows its status and "重试"; a retry that succeeds shows the manual and the
    // outline button. Only "Accept: text/plain" is sent, no token.
    void failedLoadAndRetry() {
        _fixture.server->script("GET", kHelp, FakeReply::raw(500, "oops"));
        HelpScreen *s = open(manual(3));
        auto *view = s->findChild<LoadStateView *>("helpState");
        QCOMPARE(view->loadingLabel()->text(), QStringLiteral("正在加载帮助文档..."));
        QTRY_COMPARE(view->errorLabel()->text(), QStringLiteral("加载帮助文档失败（状态码：500）"));
        QVERIFY(!tocButton(s)->isVisibleTo(s));
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(s->manualView());
        QTRY_VERIFY(tocButton(s)->isVisibleTo(s));
        QCOMPARE(s->tocItems().size(), qsizetype(3));
        const FakeRequest sent = _fixture.server->requestsTo("GET", kHelp).last();
        QCOMPARE(sent.header("Accept"), QByteArray("text/plain"));
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(!sent.hasHeader("X-Client-Version"));
    }

    // A 200 answer that is no manual (a gateway's HTML page, an envelope with null data) says so
    // with "重试", never shown as the manual.
    void answerThatIsNoManual_data() {
        QTest::addColumn<FakeReply>("reply");
        QTest::newRow("HTML page")
            << FakeReply::raw(200, "<!DOCTYPE html><html><body><h1>维护中</h1></body></html>", "text/html");
        QTest::newRow("HTML labelled as text") << FakeReply::raw(200, "<html><body>登录</body></html>", "text/plain");
        QTest::newRow("null data") << FakeReply::ok(nullptr);
    }
    void answerThatIsNoManual() {
        QFETCH(FakeReply, reply);
        _fixture.server->script("GET", kHelp, reply);
        HelpScreen *s = open(manual(3));
        auto *view = s->findChild<LoadStateView *>("helpState");
        QTRY_COMPARE(view->errorLabel()->text(), QStringLiteral("加载帮助文档失败：服务器的回答格式不对"));
        QVERIFY(view->retryButton()->isVisibleTo(s));
        QVERIFY(!s->manualView());
    }

    // The manual is bounded for the whole page, not per section: past the most sections, lines
    // or characters, what is shown ends with "…" and the outline lists what is shown, so that the
    // page is laid out without freezing however large the manual (2,000 headings once made
    // 12,000 widgets and froze the window for seconds). It is one view, whatever its sections.
    void manualIsBoundedPerPage_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("sections");
        QString headings;
        for (int i = 0; i < 2000; ++i)
            headings += QStringLiteral("## 第%1节\n").arg(i);
        QTest::newRow("2,000 headings within the characters") << headings.toUtf8() << HelpToc::maxSections;
        QString lines = QStringLiteral("# 目录\n");
        for (int i = 0; i < 3000; ++i)
            lines += QStringLiteral("- 条目%1\n").arg(i);
        QTest::newRow("3,000 lines in one section") << lines.toUtf8() << 1;
        QString long_;
        for (int i = 0; i < 10; ++i)
            long_ += QStringLiteral("# 第%1章\n\n").arg(i) + QString(12000, QChar(0x5B57)) + QStringLiteral("\n\n");
        QTest::newRow("120,000 characters in 10 sections") << long_.toUtf8() << 5;
    }
    void manualIsBoundedPerPage() {
        QFETCH(QByteArray, text);
        QFETCH(int, sections);
        HelpScreen *s = open(text);
        QTRY_VERIFY(s->manualView());
        QCOMPARE(s->tocItems().size(), qsizetype(sections));
        QCOMPARE(s->findChildren<MarkdownView *>().size(), qsizetype(1));
        const qsizetype characters = s->manualView()->toPlainText().size();
        const int blocks = s->manualView()->document()->blockCount();
        QVERIFY2(characters <= MarkdownView::maxShownChars + sections, qPrintable(QString::number(characters)));
        QVERIFY2(blocks <= MarkdownView::maxShownLines + 1, qPrintable(QString::number(blocks)));
        QVERIFY(s->manualView()->toPlainText().endsWith(QStringLiteral("…")));
        // Each section begins with its heading.
        for (int i = 0; i < sections; ++i) {
            QCOMPARE(s->manualView()->partBlock(i).text(), s->tocItems()[i].title);
            QCOMPARE(s->manualView()->partBlock(i).blockFormat().headingLevel(), s->tocItems()[i].level);
        }
        QVERIFY(s->sectionTop(sections - 1));
        QVERIFY(!s->sectionTop(sections));
        // A jump to the last section as soon as the page shows lands on it, though the page below
        // what was in view had not been laid out.
        s->followLink(QLatin1Char('#') + s->tocItems().last().anchor);
        QCOMPARE(s->currentSectionIndex(), sections - 1);
        QTRY_COMPARE(scrolling(s)->state(), QAbstractAnimation::Stopped);
        QScrollBar *bar = s->manualView()->verticalScrollBar();
        QCOMPARE(bar->value(), std::min(*s->sectionTop(sections - 1), bar->maximum()));
        QVERIFY(bar->value() == bar->maximum() || viewportTop(s, sections - 1) == 0);
    }
};

QTEST_MAIN(TstHelpScreen)
#include "tst_help_screen.moc"
