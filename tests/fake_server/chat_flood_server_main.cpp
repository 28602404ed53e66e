// A chat-completions server in a process of its own, for the chat benchmarks: it answers every
// request with one flood shape (chat_flood.h), writing as fast as loopback takes it, never held
// up by the reader's process. Prints "<port>\n" once it listens; serves until it is ended.
//   chat_flood_server endlessAnswer
#include "chat_flood.h"
#include "raw_http_server.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const std::optional<ChatFlood::Shape> shape = ChatFlood::shapeNamed(args.value(1));
    if (!shape) {
        std::fprintf(stderr, "usage: chat_flood_server <endlessAnswer|endlessReasoning|doneThenBytes|doneThenLines|"
                             "doneThenGarbage|drip|manyPieces>\n");
        return 2;
    }
    RawHttpServer server([shape](QTcpSocket *socket, int, int) { ChatFlood::answer(socket, *shape); });
    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    return app.exec();
}
