#include "shop_seed.h"

#include "assistant/chat_history_store.h"
#include "audit/local_audit_log_service.h"
#include "book_fixtures/seeded_workspace.h"
#include "database_test_support.h"
#include "services/preferences.h"

#include <QDate>

#include <array>

namespace {

std::string text(const QString &s) { return s.toStdString(); }

// Returns serialized text, not Json, because conversation() joins the messages by hand; the dump
// escapes the line breaks and quotes of the Markdown content.
QString message(const char *role, const QString &content) {
    Json m = fields({{"role", role}, {"content", text(content)}});
    return JsonUtils::dump(m);
}

QString conversation() {
    const QString longAnswer = QStringLiteral(
        "## 上个月的销售情况\n\n"
        "上个月共有 **42 笔**销售，销售额合计 **¥18,560.00**，比前一个月增长了 12%。\n\n"
        "### 卖得最好的产品\n\n"
        "1. 复合肥 50kg/袋：共 86 袋，¥9,460.00\n"
        "2. 尿素：共 40 袋，¥4,800.00\n"
        "3. 玉米种子 先玉335：共 25 包，¥2,250.00\n\n"
        "### 建议\n\n"
        "- 复合肥的库存只剩 12 袋，按上个月的速度大约还能卖一周，建议尽快向丰收农资补货。\n"
        "- 张三还有 ¥1,200.00 的欠款没有结清，可以在月底前联系他。\n"
        "- 春耕前种子的需求会明显上升，可以提前备货。");
    const QStringList messages = {
        message("assistant", ChatHistoryStore::welcomeText()),
        message("user", QStringLiteral("上个月哪个产品卖得最好？")),
        message("assistant", longAnswer),
        message("user", QStringLiteral("帮我看看本周的进货")),
        message("assistant", QStringLiteral("请先在设置中配置您的DeepSeek API Key。")),
    };
    // Each element is already a complete JSON object, so commas and brackets are enough to make a
    // valid array, oldest message first.
    return QLatin1Char('[') + messages.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// Needs no ShopSeed and reads no state, so a test can build the very same notification again to
// compare with what is shown.
Json ShopSeed::systemNotificationJson() {
    return fields({{"id", 901},
                   {"title", "系统升级通知"},
                   {"content", "## 升级内容\n\n本次升级**优化了库存统计**，并修复了若干问题。\n\n"
                               "- 新增财务统计图表\n- 修复导出时的排序问题\n- 提升同步速度\n\n"
                               "### 注意事项\n\n1. 升级期间请勿修改数据\n2. 升级完成后请重新登录\n"},
                   {"priority", "high"},
                   {"created_at", "2024-12-01T09:30:00"}});
}

// The count sets the loop's steps, and not each step makes every kind: 12 gives 12 purchases, 12
// sales and 12 incomes, but 4 returns (i = 0, 3, 6, 9) and 6 remittances (even i). With 0 the
// parties, products and server content are still made.
ShopSeed::ShopSeed(DualModeWorkspace &ws, int recordsPerKind) : _ws(ws), _account(std::make_unique<AccountServer>(ws)) {
    // SQLite then no longer waits for the disk after each write, which makes many single inserts
    // quick. The price is durability at a power cut, which a test's database does not need.
    if (ws.isLocal())
        execNow(QStringLiteral("PRAGMA synchronous = OFF"));
    const qint64 harvest = ws.insertRecord("suppliers", fields({{"name", "丰收农资"}, {"note", "化肥主要供应商，联系人刘经理 13800138000"}}));
    const qint64 green = ws.insertRecord("suppliers", fields({{"name", "绿源种业有限公司"}}));
    QList<qint64> customers;
    // The order of these names matters: the audit log below repeats them and pairs them with the
    // ids by position.
    for (const char *name : {"张三", "李四家庭农场", "王五", "赵六合作社", "孙七"})
        customers << ws.insertRecord("customers", fields({{"name", name}}));
    QList<qint64> employees;
    for (const char *name : {"小王", "小李", "老陈"})
        employees << ws.insertRecord("employees", fields({{"name", name}}));
    // The price is not stored with the product; it only feeds the totals of the records below. The
    // supplier is kept so that purchases and remittances name the one the product belongs to.
    struct Product {
        const char *name;
        const char *unit;
        double price;
        qint64 supplier;
    };
    const QList<Product> products = {{"复合肥 50kg/袋", "袋", 110.0, harvest},
                                     {"尿素", "袋", 120.0, harvest},
                                     {"磷酸二铵 50kg/袋", "袋", 165.0, harvest},
                                     {"玉米种子 先玉335", "袋", 90.0, green},
                                     {"草甘膦除草剂", "瓶", 35.5, green}};
    // The stock is a plain figure, the same for each product, and is not worked out from the
    // purchases and sales that follow.
    for (const Product &p : products)
        ws.insertRecord("products", fields({{"name", p.name},
                                            {"description", "常用农资"},
                                            {"stock", 120.0},
                                            {"unit", p.unit},
                                            {"supplierId", p.supplier}}));

    const QDate first(2024, 1, 3);
    const QStringList payments = {QStringLiteral("现金"), QStringLiteral("微信转账"), QStringLiteral("银行卡")};
    // One counter serves all the trade kinds, so no two of these records share an id even across
    // tables. The first step gives purchase 10001, sale 10002, return 10003, income 10004 and
    // remittance 10005; the second, without return or remittance, takes 10006 to 10008.
    qint64 id = 10000;
    for (int i = 0; i < recordsPerKind; ++i) {
        const Product &p = products.at(i % products.size());
        // Spreads the records evenly over 360 days by integer division. With 120 records they lie
        // three days apart and the last, i = 119, falls 357 days after the first, on 2024-12-25;
        // with 720, two records share each day.
        const QString day = first.addDays(i * 360 / qMax(1, recordsPerKind)).toString(Qt::ISODate);
        const std::string date = text(day);
        // Customers and products are both five, so they turn in step and a customer always gets
        // the same product. A sixth entry in either list would mix the pairs.
        const qint64 customer = customers.at(i % customers.size());
        const qint64 employee = employees.at(i % employees.size());
        // Runs from 1 to 7. Purchases take three times as much at 80% of the price, so at i = 6
        // (尿素, 120.0) 21 bags are bought for 2016 and 7 are sold for 840.
        const double quantity = 1 + i % 7;
        ws.insertRecord("purchases", fields({{"id", ++id},
                                             {"productName", p.name},
                                             {"quantity", quantity * 3},
                                             {"purchaseDate", date},
                                             {"supplierId", p.supplier},
                                             {"totalPurchasePrice", quantity * 3 * p.price * 0.8},
                                             {"note", i % 4 == 0 ? "春耕备货，分两批送到" : ""}}));
        ws.insertRecord("sales", fields({{"id", ++id},
                                         {"productName", p.name},
                                         {"quantity", quantity},
                                         {"customerId", customer},
                                         {"saleDate", date},
                                         {"totalSalePrice", quantity * p.price},
                                         {"note", i % 5 == 0 ? "送货上门" : ""}}));
        // Gives back one unit of this step's own sale, same customer, product and day, so a return
        // never exceeds what was sold.
        if (i % 3 == 0)
            ws.insertRecord("returns", fields({{"id", ++id},
                                               {"productName", p.name},
                                               {"quantity", 1.0},
                                               {"customerId", customer},
                                               {"returnDate", date},
                                               {"totalReturnPrice", p.price}}));
        // The amount is the sale's full total; the discount of 5 on every fourth record stands
        // beside it and is not taken off.
        ws.insertRecord("income", fields({{"id", ++id},
                                          {"incomeDate", date},
                                          {"customerId", customer},
                                          {"amount", quantity * p.price},
                                          {"discount", i % 4 == 0 ? 5.0 : 0.0},
                                          {"employeeId", employee},
                                          {"paymentMethod", text(payments.at(i % payments.size()))}}));
        // Pays this step's purchase in full. Purchases at odd i get no remittance, so suppliers
        // are still owed money.
        if (i % 2 == 0)
            ws.insertRecord("remittance", fields({{"id", ++id},
                                                  {"remittanceDate", date},
                                                  {"supplierId", p.supplier},
                                                  {"amount", quantity * 3 * p.price * 0.8},
                                                  {"employeeId", employee},
                                                  {"paymentMethod", "银行卡"}}));
    }

    // The local book's audit log: the customers' creations, as the application writes them (the
    // server's log is the fake's own).
    if (ws.isLocal())
        for (int i = 0; i < customers.size(); ++i) {
            // Must list the names in the order the customers were inserted; a customer more than
            // this array holds would make at() throw.
            const QString name = QString::fromUtf8(std::array{"张三", "李四家庭农场", "王五", "赵六合作社", "孙七"}.at(i));
            // Waits for each entry before starting the next, so the entries are written in the
            // customers' order.
            await(LocalAuditLogService::instance().logCreate(customers.at(i), name, EntityType::customer,
                                                             Json{{"name", JsonUtils::toStd(name)}}));
        }

    FakeState &state = server().state();
    state.addSystemNotification(systemNotificationJson());
    state.helpTexts[QStringLiteral("/api/help")] = sampleHelpTexts().value(QStringLiteral("/api/help"));
    // The server keeps conversations by workspace and user. A local workspace keeps its own in the
    // preferences, under a key made with the account server's user id, not the workspace's.
    if (ws.isServer())
        state.chatHistories[ws.workspaceId()][ws.userId()] = conversation();
    else
        Preferences::instance().setString(ChatHistoryStore::historyKey(_account->userId(), ws.workspaceKey()), conversation());
}

// A null localModeServer() means the workspace's own server is the one in use. The reference
// belongs to _account or to the workspace, so it must not be kept longer than either.
FakeBusinessServer &ShopSeed::server() const { return _account->localModeServer() ? *_account->localModeServer() : _ws.server(); }
