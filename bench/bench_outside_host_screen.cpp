// What input from a server in another process costs the window, as the user meets it: the time,
// the longest stall of the window's thread and the peak memory (VmHWM) of
//   - a notification pop-up with six 5000 x 5000 PNGs (about 110 KB each), six 100 x 100 ones,
//     and one 5600 x 5600 one,
//   - a picture host that sends one byte every 15 s (two of its pictures, and a third of that
//     host waiting for a turn),
//   - a notification of 5 MiB (and of 1 KiB) fetched as unread and popped up,
//   - 10,000 unread notifications fetched into the pop-up queue, and the first ten closed,
//   - a help page of 10 MiB (and of 1 KiB) arriving at the open help screen, and scrolled,
// beside what the window does alone (idle) and a short pop-up's own cost (and the first drawing
// of its fonts and icons in a process that had drawn none). Each case runs in a process of its
// own (its peak memory is its own), against its own `valdrin_outside_host`, which writes as fast
// as loopback takes it. The machine's load is printed beside each case.
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench_outside_host_screen [case...]
// With BENCH_GAPS=1 every stall past 20 ms is printed as it ends.

#include "fixtures/bench_stall_meter.h"
#include "notifications/system_notification_service.h"
#include "screens/help/help_screen.h"
#include "services/api_service.h"
#include "styling/app_theme_applier.h"
#include "styling/material_icons.h"
#include "test_support.h"
#include "utils/background_work.h"
#include "views/notifications/notification_markdown_content.h"
#include "views/notifications/notification_markdown_image.h"
#include "views/notifications/shell_notification_owners.h"
#include "views/notifications/system_notification_popup.h"
#include "widgets/markdown_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Image = _NotificationMarkdownImage;

QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QStringLiteral("?");
}

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
double statusMb(const char *key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void report(const QString &what, qint64 ms, qint64 stallMs, const QString &note = {}) {
    std::printf("%-40s %8lld ms   longest stall %6lld ms   peak %5.0f MB   now %5.0f MB   load %s   %s\n",
                qPrintable(what), (long long)ms, (long long)stallMs, statusMb("VmHWM:"), statusMb("VmRSS:"),
                qPrintable(loadAverage()), qPrintable(note));
    std::fflush(stdout);
}

// Runs the event loop until `done` holds or `limitMs` has passed; whether it holds.
bool runUntil(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void settle(int ms) {
    runUntil([] { return false; }, ms);
}

// With BENCH_GAPS set, every gap of the event loop past 20 ms is printed as it ends, with the
// time of day and the monotonic clock's milliseconds (which `perf record -k CLOCK_MONOTONIC`
// stamps its samples with), to find which step holds the window.
class GapLog {
public:
    GapLog() {
        if (qEnvironmentVariableIsEmpty("BENCH_GAPS"))
            return;
        _since.start();
        _tick.setInterval(1);
        _tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_tick, &QTimer::timeout, [this] {
            const qint64 gap = _since.restart();
            if (gap > 20)
                std::fprintf(stderr, "GAP %lld ms ending at %d (monotonic %lld ms)\n", (long long)gap,
                             QTime::currentTime().msecsSinceStartOfDay(), (long long)_since.msecsSinceReference());
        });
        _tick.start();
    }

private:
    QTimer _tick;
    QElapsedTimer _since;
};

// The host of this case, started and ready; its base address.
class Host {
public:
    explicit Host(const QStringList &arguments) {
        _process.setProgram(QStringLiteral(VALDRIN_OUTSIDE_HOST));
        _process.setArguments(arguments);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(10000))
            qFatal("the host did not start");
        QByteArray line;
        while (!line.startsWith("PORT ")) {
            if (!_process.waitForReadyRead(120000))
                qFatal("the host never said its port");
            line = _process.readLine().trimmed();
        }
        _baseUrl = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(line.mid(5));
    }
    ~Host() {
        _process.kill();
        _process.waitForFinished(5000);
    }
    QString baseUrl() const { return _baseUrl; }

private:
    QProcess _process;
    QString _baseUrl;
};

// The window the pop-ups open over. As the screen under a pop-up does, it shows Chinese text at
// the sizes and weights the application's screens use, and an icon of the icon font, so their
// fonts are loaded before the case starts; `cold`, one line only, for the pop-up that first
// draws them (loading the icon font empties every font cache of the process). That text is a
// page of a stack, as the application's window holds its pages: a page shown in its place takes
// the window's size and leaves it as it is.
struct Window {
    QWidget widget;
    QStackedWidget *pages;
    explicit Window(bool cold = false) {
        widget.resize(1280, 800);
        auto *frame = new QVBoxLayout(&widget);
        frame->setContentsMargins(0, 0, 0, 0);
        pages = new QStackedWidget(&widget);
        frame->addWidget(pages);
        auto *home = new QWidget(pages);
        pages->addWidget(home);
        auto *layout = new QVBoxLayout(home);
        const QString words = QStringLiteral("工作台：销售、进货、库存与往来对账。系统通知 公告 知道了 前往查看 图片加载中... 帮助文档");
        layout->addWidget(new QLabel(words, home));
        if (!cold) {
            auto *icon = new QLabel(home);
            icon->setPixmap(MaterialIcons::icon("campaign", Qt::darkGreen, 24).pixmap(24, 24));
            layout->addWidget(icon);
        }
        for (int pixels : {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24}) {
            if (cold)
                break;
            for (const char *weight : {"normal", "bold"}) {
                auto *label = new QLabel(words, home);
                label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: %2;").arg(pixels).arg(QLatin1String(weight)));
                layout->addWidget(label);
            }
        }
        widget.show();
        settle(300);
    }
};

QString stateCounts(const QList<Image *> &images) {
    int loaded = 0, failed = 0, loading = 0;
    QStringList words;
    for (Image *image : images) {
        loaded += image->state() == Image::State::loaded;
        failed += image->state() == Image::State::failed;
        loading += image->state() == Image::State::loading;
        if (image->state() == Image::State::failed)
            if (auto *status = image->findChild<QLabel *>(QStringLiteral("imageStatus")))
                words << status->text();
    }
    words.removeDuplicates();
    return QStringLiteral("%1 loaded, %2 failed (%3), %4 loading").arg(loaded).arg(failed).arg(words.join(QLatin1Char('/'))).arg(loading);
}

bool allEnded(const QList<Image *> &images) {
    return std::all_of(images.begin(), images.end(), [](Image *i) { return i->state() != Image::State::loading; });
}

// `n` delivered to the pop-up queue, as the unread fetch delivers it; the pictures of its pop-up
// once it is shown (none after `limitMs`).
QList<Image *> popUp(Window &window, const SystemNotification &n, int limitMs) {
    SystemNotificationPopup::showNotificationQueue(&window.widget, {n});
    _NotificationDialog *dialog = nullptr;
    runUntil([&] {
        for (auto *d : window.widget.findChildren<_NotificationDialog *>())
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }, limitMs);
    return dialog ? dialog->findChildren<Image *>() : QList<Image *>();
}

// The pop-up of a notification holding `paths` as pictures, until every picture has ended.
void picturesCase(const QString &name, const QStringList &paths, int limitMs) {
    Host host({QStringLiteral("--pictures")});
    Window window;
    SystemNotification n;
    n.id = 1;
    n.title = name;
    for (const QString &path : paths)
        n.content += QStringLiteral("![](%1%2)\n\n").arg(host.baseUrl(), path);
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    const QList<Image *> images = popUp(window, n, limitMs);
    runUntil([&] { return allEnded(images); }, limitMs);
    const qint64 ms = timer.elapsed();
    settle(300); // the pictures' paints
    report(name, ms, meter.longestMs(), stateCounts(images));
    SystemNotificationPopup::reset();
}

// Two pictures of a host that sends a byte every 15 s, and a third of that host waiting for
// one of the two turns, then one of a healthy host.
void trickleCase() {
    Host host({QStringLiteral("--pictures")});
    Window window;
    SystemNotification n;
    n.id = 1;
    n.title = QStringLiteral("trickling host");
    n.content = QStringLiteral("![](%1/pictures/trickle/1.png)\n\n![](%1/pictures/trickle/2.png)\n\n![](%1/pictures/small/3.png)")
                    .arg(host.baseUrl());
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    const QList<Image *> images = popUp(window, n, 10000);
    if (images.size() != 3)
        qFatal("the pop-up did not show its three pictures");
    qint64 tricklesEnded = -1;
    const bool ended = runUntil([&] {
        if (tricklesEnded < 0 && images[0]->state() != Image::State::loading && images[1]->state() != Image::State::loading)
            tricklesEnded = timer.elapsed();
        return allEnded(images);
    }, 150000);
    report(QStringLiteral("trickling host, 1 byte / 15 s"), timer.elapsed(), meter.longestMs(),
           (ended ? QString() : QStringLiteral("NOT ENDED: ")) + stateCounts(images) +
               QStringLiteral("; its two loads ended at %1 ms").arg(tricklesEnded));
    SystemNotificationPopup::reset();
}

// The unread notifications fetched from the host and delivered to the pop-up queue, until the
// first pop-up's text is all in; then `closeCount` pop-ups closed one after another.
void unreadCase(const QString &name, const QStringList &hostArguments, int closeCount) {
    Host host(hostArguments);
    ApiService::instance().setBaseUrl(host.baseUrl());
    Window window;
    ShellNotificationOwners::setUp(&window.widget);
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    SystemNotificationService::instance().fetchUnreadNotifications();
    const auto openDialog = [&window] {
        const auto dialogs = window.widget.findChildren<_NotificationDialog *>();
        for (_NotificationDialog *d : dialogs)
            if (d->isVisible())
                return d;
        return static_cast<_NotificationDialog *>(nullptr);
    };
    const auto contentDone = [&] {
        _NotificationDialog *d = openDialog();
        auto *content = d ? d->findChild<NotificationMarkdownContent *>() : nullptr;
        return content && content->isComplete();
    };
    const bool shown = runUntil(contentDone, 60000);
    const qint64 ms = timer.elapsed();
    settle(300);
    report(name + QStringLiteral(", first pop-up"), ms, meter.longestMs(),
           QStringLiteral("%1, %2 queued").arg(shown ? QStringLiteral("shown") : QStringLiteral("NOT SHOWN"))
               .arg(SystemNotificationPopup::pendingQueue().size()));
    if (closeCount == 0)
        return;
    QElapsedTimer closing;
    closing.start();
    StallMeter closeMeter;
    int closed = 0;
    for (; closed < closeCount; ++closed) {
        _NotificationDialog *d = openDialog();
        if (!d)
            break;
        // Closed, it is deleted: the next may take its address.
        const QPointer<_NotificationDialog> old(d);
        d->findChild<QPushButton *>(QStringLiteral("notificationDismissButton"))->click();
        runUntil([&] { return openDialog() && (!old || openDialog() != old) && contentDone(); }, 10000);
    }
    report(name + QStringLiteral(", %1 closed").arg(closed), closing.elapsed(), closeMeter.longestMs(),
           QStringLiteral("%1 queued").arg(SystemNotificationPopup::pendingQueue().size()));
    SystemNotificationPopup::reset();
}

// The help screen opened, and its manual of `bytes` answered a second later: the screen's own
// opening, then what the manual's arrival costs, until it shows; then scrolled to its end.
void helpCase(const QString &name, qint64 bytes) {
    Host host({QStringLiteral("--help-bytes"), QString::number(bytes), QStringLiteral("--help-delay-ms"), QStringLiteral("1000")});
    ApiService::instance().setBaseUrl(host.baseUrl());
    Window window;
    QElapsedTimer timer;
    timer.start();
    auto meter = std::make_unique<StallMeter>();
    // Shown as the navigator shows a page: put on the stack and made the current one.
    auto *help = new HelpScreen(window.pages);
    window.pages->addWidget(help);
    window.pages->setCurrentWidget(help);
    settle(700);
    report(QStringLiteral("help screen opened, loading"), timer.elapsed(), meter->longestMs(),
           QStringLiteral("own CPU in the longest stall %1 ms").arg(meter->longestCpuMs(), 0, 'f', 1));
    meter = std::make_unique<StallMeter>();
    timer.restart();
    const bool shown = runUntil([help] { return help->manualView() != nullptr; }, 60000);
    const qint64 ms = timer.elapsed();
    settle(500);
    report(name + QStringLiteral(", arrives"), ms, meter->longestMs(),
           shown ? QStringLiteral("%1 sections; own CPU in the longest stall %2 ms")
                       .arg(help->tocItems().size())
                       .arg(meter->longestCpuMs(), 0, 'f', 1)
                 : QStringLiteral("NOT SHOWN"));
    if (!shown)
        return;
    QElapsedTimer scroll;
    scroll.start();
    StallMeter scrollMeter;
    QScrollBar *bar = help->manualView()->verticalScrollBar();
    for (int step = 0; step < 40; ++step) {
        bar->setValue(bar->maximum() * (step + 1) / 40);
        settle(20);
    }
    report(name + QStringLiteral(", scrolled to its end"), scroll.elapsed(), scrollMeter.longestMs());
}

// The window doing nothing for 3 s: the stalls that the machine's load alone makes (the
// process waits for a core), to read the other figures against.
void idleCase() {
    Window window;
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    settle(3000);
    report(QStringLiteral("idle window"), timer.elapsed(), meter.longestMs(), QStringLiteral("nothing to do"));
}

// A pop-up of a short notification: the pop-up's own cost, whatever its text; over a window that
// has drawn only one line of text (`cold`), with the first drawing of its fonts and icons.
void coldPopupCase(bool cold = true) {
    Window window(cold);
    SystemNotification n;
    n.id = 1;
    n.title = QStringLiteral("系统维护通知");
    n.content = QStringLiteral("本次更新涉及**进货**、**销售**与**库存**三个模块。\n\n请在使用前阅读以下说明。");
    n.tags = {QStringLiteral("公告")};
    QElapsedTimer timer;
    timer.start();
    StallMeter meter;
    popUp(window, n, 10000);
    const qint64 ms = timer.elapsed();
    settle(300);
    report(cold ? QStringLiteral("short pop-up, fonts first drawn") : QStringLiteral("short pop-up"), ms, meter.longestMs());
    SystemNotificationPopup::reset();
}

const QStringList kCases = {QStringLiteral("idle"), QStringLiteral("popup-cold"), QStringLiteral("popup-warm"), QStringLiteral("pictures-small"), QStringLiteral("pictures-large"), QStringLiteral("picture-huge"),
                            QStringLiteral("trickle"),        QStringLiteral("body-1kib"),      QStringLiteral("body-5mib"),
                            QStringLiteral("unread-10000"),   QStringLiteral("help-1kib"),      QStringLiteral("help-10mib")};

void runCase(const QString &name) {
    const auto pictures = [](const char *kind, int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << QStringLiteral("/pictures/%1/%2.png").arg(QLatin1String(kind)).arg(i);
        return paths;
    };
    if (name == QLatin1String("pictures-small"))
        picturesCase(QStringLiteral("six 100x100 PNGs"), pictures("small", 6), 60000);
    else if (name == QLatin1String("pictures-large"))
        picturesCase(QStringLiteral("six 5000x5000 PNGs"), pictures("large", 6), 120000);
    else if (name == QLatin1String("picture-huge"))
        picturesCase(QStringLiteral("one 5600x5600 PNG"), pictures("huge", 1), 120000);
    else if (name == QLatin1String("trickle"))
        trickleCase();
    else if (name == QLatin1String("body-1kib"))
        unreadCase(QStringLiteral("body of 1 KiB"), {QStringLiteral("--unread"), QStringLiteral("1"), QStringLiteral("--body-bytes"), QStringLiteral("1024")}, 0);
    else if (name == QLatin1String("body-5mib"))
        unreadCase(QStringLiteral("body of 5 MiB"), {QStringLiteral("--unread"), QStringLiteral("1"), QStringLiteral("--body-bytes"), QString::number(5 * 1024 * 1024)}, 0);
    else if (name == QLatin1String("unread-10000"))
        unreadCase(QStringLiteral("10,000 unread"), {QStringLiteral("--unread"), QStringLiteral("10000")}, 10);
    else if (name == QLatin1String("help-1kib"))
        helpCase(QStringLiteral("help page of 1 KiB"), 1024);
    else if (name == QLatin1String("help-10mib"))
        helpCase(QStringLiteral("help page of 10 MiB"), 10 * 1024 * 1024);
    else if (name == QLatin1String("popup-cold"))
        coldPopupCase();
    else if (name == QLatin1String("popup-warm"))
        coldPopupCase(false);
    else if (name == QLatin1String("idle"))
        idleCase();
    else
        std::printf("unknown case %s\n", qPrintable(name));
}

} // namespace

int main(int argc, char **argv) {
    setUpHeap(); // as the application does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--case")) {
        TestEnvironment env(ApiService::Timeouts{});
        // The application's style, as it starts: every widget is drawn through its style sheet.
        AppThemeApplier::install();
        GapLog gaps;
        runCase(arguments.value(1));
        return 0;
    }
    // Each case in a process of its own.
    if (arguments.isEmpty())
        arguments = kCases;
    for (const QString &name : arguments) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(app.applicationFilePath(), {QStringLiteral("--case"), name});
        child.waitForFinished(-1);
    }
    return 0;
}
