// The manual and the policy texts: plain Markdown bodies, no envelope, no token needed. A path
// without a stored text answers 404.
#include "fake_business_server.h"
#include "fake_state.h"

// All the paths share one handler body. Each lambda keeps its own copy of the path, which serves
// both as the route and as the key of the stored text.
void registerHelpRoutes(FakeBusinessServer &server) {
    for (const char *path : {"/api/help", "/api/help/user-agreement", "/api/help/privacy-policy"}) {
        const QString name = QString::fromLatin1(path);
        server.routeWithoutVersionCheck("GET", name,
                                        [&server, name](const FakeRequest &, const FakeBusinessServer::Match &,
                                                        const FakeBusinessServer::Caller &) {
                                            // Looked up at each request, not at registration, so a
                                            // text added, changed or removed later shows in the
                                            // next answer.
                                            const auto text = server.state().helpTexts.find(name);
                                            if (text == server.state().helpTexts.end())
                                                return FakeReply::raw(404, "Not Found");
                                            return FakeReply::raw(200, *text, "text/markdown; charset=utf-8");
                                        });
    }
}

// The keys must equal the registered paths exactly, or the route finds no text and answers 404.
// The texts are stored as UTF-8 bytes, in line with the charset the route declares.
QMap<QString, QByteArray> sampleHelpTexts() {
    QMap<QString, QByteArray> texts;
    texts.insert(QStringLiteral("/api/help"),
                 QStringLiteral("# Valdrin 使用手册\n\n欢迎使用 Valdrin。本手册说明日常记账的做法。\n\n"
                                "## 第一章 开始使用\n\n登录后先创建一个 Workspace，再添加产品、客户和供应商。\n\n"
                                "## 第二章 进货与销售\n\n进货会增加库存，销售和退货会改变库存。\n\n- 进货：记录供应商和进货价\n"
                                "- 销售：记录客户和售价\n- 退货：记录退回的数量\n\n"
                                "## 第三章 进账与汇款\n\n进账记录客户付给您的钱，汇款记录您付给供应商的钱。\n\n"
                                "## 第四章 报表\n\n报表按日期汇总销售、进货和库存。\n")
                     .toUtf8());
    // The samples differ in shape: the manual has four chapters and a list, this one a single
    // section, and the policy below a title and one paragraph.
    texts.insert(QStringLiteral("/api/help/user-agreement"),
                 QStringLiteral("# 用户服务协议\n\n本服务器仅供试用，停止运行后其中的数据不会保留。\n\n"
                                "## 使用规则\n\n请勿在试用服务器中保存真实的经营数据。\n")
                     .toUtf8());
    texts.insert(QStringLiteral("/api/help/privacy-policy"),
                 QStringLiteral("# 隐私保护政策\n\n试用服务器只在内存中保存您的账号和记录，不向任何第三方提供。\n")
                     .toUtf8());
    return texts;
}
