// Writes one PNG per screen of the application (every route, then the dialogs, pop-ups and
// drop-down lists the screens open) at one screen size, in a server workspace or a local one,
// in the default style or the one named:
//   valdrin_gallery --size 1280x800 --mode server --out gallery/ [--app-style material|cupertino|fluent]
// A step that cannot open its dialog is a fault (no picture of the screen beneath is saved), and
// any fault ends the program with status 1.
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
    QString style;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        if (key == QLatin1String("--size"))
            size = value;
        else if (key == QLatin1String("--out"))
            out = value;
        else if (key == QLatin1String("--mode"))
            mode = value;
        else if (key == QLatin1String("--app-style"))
            style = value;
        else if (key == QLatin1String("--only"))
            only = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    const QStringList styles{QStringLiteral("material"), QStringLiteral("cupertino"), QStringLiteral("fluent")};
    const QStringList wh = size.split(QLatin1Char('x'));
    if (wh.size() != 2 || wh[0].toInt() <= 0 || wh[1].toInt() <= 0 ||
        (mode != QLatin1String("server") && mode != QLatin1String("local")) ||
        !(style.isEmpty() || styles.contains(style))) {
        std::fprintf(stderr, "usage: valdrin_gallery --size WIDTHxHEIGHT --mode server|local --out FOLDER [--only NAME,...] "
                             "[--app-style material|cupertino|fluent]\n");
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
    if (!style.isEmpty())
        options.style = int(styles.indexOf(style));
    // The style, when named, is part of the file's name: "server-material-sales-800x600.png".
    const QString prefix = style.isEmpty() ? mode : mode + QLatin1Char('-') + style;
    options.notOpened = [&](const QString &name) {
        ++faulty;
        std::printf("%s/%s-%s-%s: the step could not open its screen; nothing saved\n", qPrintable(out), qPrintable(prefix),
                    qPrintable(name), qPrintable(size));
    };
    ScreenTour::run(options, [&](const QString &name, QWidget *window) {
        const QString file = QStringLiteral("%1/%2-%3-%4.png").arg(out, prefix, name, size);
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
    return faulty > 0 ? 1 : 0;
}
