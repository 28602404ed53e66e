/*
 * Fills a workspace with a small, fixed set of linked rows and can add a second user's rows beside
 * them. seed goes through the workspace's insertRecord and so serves both storage modes, while
 * addSecondUser writes SQL straight into the local database. The parties are inserted first
 * because the later records carry their ids. seededCounts repeats by hand what seed inserts, so
 * the two have to be changed together.
 */
#include "seeded_workspace.h"

#include "case_guard.h"

// Starting from Json::object() keeps an empty list {} instead of null, and assigning key by key
// keeps a single pair from being read as an array. If a key is given twice, the later value wins.
Json fields(std::initializer_list<std::pair<const char *, Json>> items) {
    Json object = Json::object();
    for (const auto &[key, value] : items)
        object[key] = value;
    return object;
}

SeededWorkspace SeededWorkspace::seed(DualModeWorkspace &ws) {
    SeededWorkspace s;
    s.supplier = ws.insertRecord(QStringLiteral("suppliers"), fields({{"name", "丰收农资"}, {"note", "老客户"}}));
    s.otherSupplier = ws.insertRecord(QStringLiteral("suppliers"), fields({{"name", "绿源"}}));
    s.customer = ws.insertRecord(QStringLiteral("customers"), fields({{"name", "张三"}}));
    s.employee = ws.insertRecord(QStringLiteral("employees"), fields({{"name", "李四"}}));
    ws.insertRecord(QStringLiteral("products"), fields({{"name", "尿素"},
                                                        {"description", "46%"},
                                                        {"stock", 10.0},
                                                        {"unit", "袋"},
                                                        {"supplierId", s.supplier}}));
    // This product leaves out description and supplierId altogether, so the set also covers a
    // product without these optional fields. The purchase, the sale and the return below refer to
    // it by its name, not by an id, so the spelling must match.
    ws.insertRecord(QStringLiteral("products"), fields({{"name", "复合肥"}, {"stock", 0.0}, {"unit", "公斤"}}));
    ws.insertRecord(QStringLiteral("purchases"), fields({{"productName", "复合肥"},
                                                         {"quantity", 5.0},
                                                         {"purchaseDate", "2024-05-01"},
                                                         {"supplierId", s.supplier},
                                                         {"totalPurchasePrice", 500.0},
                                                         {"note", "首批"}}));
    // 240 for 2 is 120 each, the same unit price as the return of 1 for 120 below; the purchase
    // above cost 500 for 5, or 100 each.
    ws.insertRecord(QStringLiteral("sales"), fields({{"productName", "复合肥"},
                                                     {"quantity", 2.0},
                                                     {"customerId", s.customer},
                                                     {"saleDate", "2024-05-02"},
                                                     {"totalSalePrice", 240.0}}));
    ws.insertRecord(QStringLiteral("returns"), fields({{"productName", "复合肥"},
                                                       {"quantity", 1.0},
                                                       {"customerId", s.customer},
                                                       {"returnDate", "2024-05-03"},
                                                       {"totalReturnPrice", 120.0}}));
    ws.insertRecord(QStringLiteral("income"), fields({{"incomeDate", "2024-05-04"},
                                                      {"customerId", s.customer},
                                                      {"amount", 100.0},
                                                      {"discount", 0.0},
                                                      {"employeeId", s.employee},
                                                      {"paymentMethod", "微信转账"}}));
    // Paid to the other supplier, not to the one of the purchase, so each supplier has one of the
    // two records.
    ws.insertRecord(QStringLiteral("remittance"), fields({{"remittanceDate", "2024-05-05"},
                                                          {"supplierId", s.otherSupplier},
                                                          {"amount", 300.0},
                                                          {"employeeId", s.employee},
                                                          {"paymentMethod", "银行卡"}}));
    return s;
}

// Two suppliers and two products, then one row for each of the other seven tables, 11 in all. The
// rows of addSecondUser are not counted.
QList<int> SeededWorkspace::seededCounts() { return {2, 2, 1, 1, 1, 1, 1, 1, 1}; }

qint64 SeededWorkspace::addSecondUser(DualModeWorkspace &ws) {
    if (!ws.isLocal())
        failCase(QStringLiteral("SeededWorkspace::addSecondUser: local workspaces only"));
    // The job captures the workspace id by value, so it needs nothing of ws while it runs on the
    // database.
    auto job = [workspace = ws.workspaceId()](Db &d) {
        // The user goes in first, since the new id is the userId of the three rows that follow.
        // Those rows carry the current workspace's id, so only userId tells them from the
        // signed-in user's.
        const qint64 bob = d.insert(QStringLiteral("INSERT INTO users (username, password) VALUES ('bob', '')"));
        d.exec(QStringLiteral("INSERT INTO suppliers (userId, workspaceId, name) VALUES (?, ?, '北方种业')"), {bob, workspace});
        d.exec(QStringLiteral("INSERT INTO products (userId, workspaceId, name, stock, unit) VALUES (?, ?, '玉米种', 3, '袋')"),
               {bob, workspace});
        d.exec(QStringLiteral("INSERT INTO sales (userId, workspaceId, productName, quantity) VALUES (?, ?, '玉米种', 1)"),
               {bob, workspace});
        return bob;
    };
    // Waits until the job is done, so the rows are there when the caller gets bob's id.
    return await(DatabaseHelper::instance().run(job));
}
