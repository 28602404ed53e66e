// What a system notification's content costs the window: the pop-up of a notification at its
// text bound with 437 images (the first few load, the rest are links), and one with 6, from
// its creation until it has settled, with the longest stall of the UI thread meanwhile.
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench_notification_popup_screen

#include "fixtures/bench_stall_meter.h"
#include "test_support.h"
#include "views/notifications/system_notification_popup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

namespace {

// Lets the event loop run for `ms`, so that what is pending (layout, paints, image loads) happens.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void popup(QWidget &window, const QString &what, int images) {
    QString text;
    // Images on a closed port: their loads fail at once and cost the window nothing more.
    for (int i = 0; i < images; ++i)
        text += QStringLiteral("![](%1/i/%2.png)").arg(closedPortUrl()).arg(i);
    SystemNotification n;
    n.id = images;
    n.title = what;
    n.content = text;
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    auto *dialog = new _NotificationDialog(n, &window);
    dialog->showOverWindow();
    settle(1500);
    const qint64 stall = meter.longestMs();
    std::printf("%-44s %6lld chars   longest stall %6lld ms   (settled in 1500 ms, total %lld ms)\n", qPrintable(what),
                (long long)text.size(), (long long)stall, (long long)timer.elapsed());
    std::fflush(stdout);
    dialog->done(0);
    delete dialog;
    settle(100);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestEnvironment env;
    QWidget window;
    window.resize(1000, 800);
    window.show();
    settle(200);
    for (int round = 0; round < 3; ++round) {
        popup(window, QStringLiteral("notification with 6 images"), 6);
        popup(window, QStringLiteral("notification with 437 images"), 437);
    }
    return 0;
}
