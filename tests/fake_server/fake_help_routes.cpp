// The manual and the policy texts: plain Markdown bodies, no envelope, no token needed. A path
// without a stored text answers 404.
#include "fake_business_server.h"
#include "fake_state.h"

void registerHelpRoutes(FakeBusinessServer &server) {
    for (const char *path : {"/api/help", "/api/help/user-agreement", "/api/help/privacy-policy"}) {
        const QString name = QString::fromLatin1(path);
        server.routeWithoutVersionCheck("GET", name,
                                        [&server, name](const FakeRequest &, const FakeBusinessServer::Match &,
                                                        const FakeBusinessServer::Caller &) {
                                            const auto text = server.state().helpTexts.find(name);
                                            if (text == server.state().helpTexts.end())
                                                return FakeReply::raw(404, "Not Found");
                                            return FakeReply::raw(200, *text, "text/markdown; charset=utf-8");
                                        });
    }
}
