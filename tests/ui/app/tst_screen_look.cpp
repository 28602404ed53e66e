// What every screen shows, checked as a user would look at it: every route and the dialogs,
// pop-ups and drop-down lists they open, in a server workspace with a small shop, at the
// offscreen platform's 800x600. No text cut, nothing outside its parent, no English from Qt.
// (scripts/gallery.sh walks the same screens at three sizes and writes their pictures.)
#include "look_check.h"
#include "screen_tour.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtTest>

class TstScreenLook : public QObject {
    Q_OBJECT
private slots:
    // The check itself: each kind of fault on a small window of its own, and what is not one.
    void checkFindsWhatAUserSees();
    void everyScreenLooksRight();
};

void TstScreenLook::checkFindsWhatAUserSees() {
    QWidget window;
    window.resize(300, 270);
    auto *cut = new QLabel(QStringLiteral("请先在设置中配置您的DeepSeek API Key。"), &window);
    cut->setGeometry(0, 0, 60, 30);
    auto *elided = new QLabel(QStringLiteral("请先在…"), &window);
    elided->setToolTip(QStringLiteral("请先在设置中配置您的DeepSeek API Key。"));
    elided->setGeometry(0, 40, 60, 30);
    auto *outside = new QPushButton(QStringLiteral("知道了"), &window);
    outside->setGeometry(260, 150, 100, 40);
    auto *english = new QPushButton(QStringLiteral("&Cancel"), &window);
    english->setGeometry(0, 80, 120, 40);
    auto *view = new QTextBrowser(&window);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMarkdown(QStringLiteral("## 升级内容\n\n- 一\n- 二\n- 三\n"));
    view->setGeometry(150, 0, 140, 30);
    auto *editor = new QPlainTextEdit(QStringLiteral("一\n二\n三\n四\n五\n六\n七\n八"), &window);
    editor->setGeometry(0, 200, 140, 60);
    auto *counter = new QLabel(QStringLiteral("15/200"), editor);
    counter->setAttribute(Qt::WA_TransparentForMouseEvents);
    counter->setGeometry(90, 30, 50, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QString faults = LookCheck::faults(&window).join(QLatin1Char('\n'));
    QVERIFY2(faults.contains(QStringLiteral("text cut")) && faults.contains(QStringLiteral("DeepSeek")), qPrintable(faults));
    QVERIFY2(!faults.contains(QStringLiteral("请先在…")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("drawn outside its parent")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("English: \"&Cancel\"")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("text view cut")), qPrintable(faults));
    QVERIFY2(faults.contains(QStringLiteral("covered by the scroll bar")), qPrintable(faults));

    // The same widgets with room enough: nothing to report.
    cut->setGeometry(0, 0, 290, 30);
    outside->setGeometry(180, 150, 100, 40);
    english->setText(QStringLiteral("取消"));
    view->setGeometry(150, 0, 140, 200);
    counter->move(10, 30);
    view->setFixedHeight(qCeil(view->document()->size().height()) + 2 * view->frameWidth());
    window.resize(300, qMax(270, view->height()));
    QTRY_VERIFY2(LookCheck::faults(&window).isEmpty(), qPrintable(LookCheck::faults(&window).join(QLatin1Char('\n'))));
}

void TstScreenLook::everyScreenLooksRight() {
    QStringList faults;
    QStringList visited;
    TourOptions options;
    options.serverWorkspace = true;
    options.recordsPerKind = 6;
    ScreenTour::run(options, [&](const QString &name, QWidget *) {
        visited << name;
        for (const QString &fault : LookCheck::faultsOfAllWindows()) {
            faults << name + QStringLiteral(": ") + fault;
            qWarning().noquote() << faults.last(); // the failure text below is cut after a screenful
        }
    });
    QCOMPARE(visited, ScreenTour::screenNames());
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstScreenLook)
#include "tst_screen_look.moc"
