// Serves the fake business server for a local trial: fake_business_server --port 9000
// With --log-requests it prints "METHOD path" for every request it receives, so a run of the
// suite against it shows which programs reached it.
#include "fake_business_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringList{"p", "port"}, "Port to listen on (127.0.0.1).", "port", "9000");
    parser.addOption(portOption);
    QCommandLineOption logOption(QStringList{"log-requests"}, "Print every request's method and path.");
    parser.addOption(logOption);
    parser.process(app);

    FakeBusinessServer server;
    server.state().helpTexts = sampleHelpTexts();
    if (parser.isSet(logOption))
        server.setRequestObserver([](const FakeRequest &r) {
            std::printf("%s %s\n", r.method.constData(), qPrintable(r.path));
            std::fflush(stdout);
        });
    const quint16 port = server.start(quint16(parser.value(portOption).toUShort()));
    if (port == 0) {
        std::fprintf(stderr, "无法监听端口 %s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("fake business server listening on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
