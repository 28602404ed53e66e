// Writes one PNG per screen of the application (every route, then the dialogs, pop-ups and
// drop-down lists the screens open) at one screen size, in a server workspace or a local one:
//   valdrin_gallery --size 1280x800 --mode server --out gallery/
// The screen size is that of Qt's offscreen platform, set before the application starts.
// Faults that the look check finds on a screen are printed after its name.

#include "look_check.h"
#include "screen_tour.h"

#include "app/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
    QString size = QStringLiteral("1280x800");
    QString out = QStringLiteral("gallery");
    QStringList only;
    QString mode = QStringLiteral("server");
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == QLatin1String("--size"))
            size = value;
        else if (key == QLatin1String("--out"))
            out = value;
        else if (key == QLatin1String("--mode"))
            mode = value;
        else if (key == QLatin1String("--only"))
            only = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    const QStringList wh = size.split(QLatin1Char('x'));
    if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0 ||
        (mode != QLatin1String("server") && mode != QLatin1String("local"))) {
        std::fprintf(stderr, "usage: valdrin_gallery --size WIDTHxHEIGHT --mode server|local --out FOLDER [--only NAME,...]\n");
        return 2;
    }

    // The offscreen platform's one screen, of the asked size.
    QTemporaryDir config;
    const QString configFile = config.filePath(QStringLiteral("screen.json"));
    {
        QFile file(configFile);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QTextStream(&file) << QStringLiteral(R"({"screens": [{"name": "gallery", "x": 0, "y": 0, "width": %1, "height": %2, "logicalDpi": 96}]})")
                                  .arg(wh[0], wh[1]);
    }
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(configFile).toLocal8Bit());
    Startup::useChineseSystemLocale();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Valdrin"));

    QDir().mkpath(out);
    int written = 0;
    int faulty = 0;
    // One workspace a process: the services of a walk are the process's own.
    TourOptions options;
    options.serverWorkspace = mode == QLatin1String("server");
    options.recordsPerKind = 120;
    options.only = only;
    ScreenTour::run(options, [&](const QString &name, QWidget *window) {
        const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(out, mode, name, size);
        if (ScreenTour::grabScreen(window).save(file))
            ++written;
        const QStringList faults = LookCheck::faultsOfAllWindows();
        if (!faults.isEmpty()) {
            ++faulty;
            std::printf("%s\n", qPrintable(file));
            for (const QString &fault : faults)
                std::printf("  %s\n", qPrintable(fault));
        }
    });
    std::printf("%d PNGs written to %s, %d with faults\n", written, qPrintable(out), faulty);
    return 0;
}
