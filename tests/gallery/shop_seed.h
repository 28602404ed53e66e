#pragma once

// A shop as its owner has it after a year: suppliers, customers and employees with Chinese
// names, products ("复合肥 50kg/袋" among them), a year of purchases, sales, returns, income and
// remittances, a system notification with a Markdown body, the help document and a data
// assistant conversation with a long answer. Stored straight into the workspace's store.

#include "dual_mode_workspace.h"
#include "servers/account_server.h"

#include <memory>

class ShopSeed {
public:
    // `recordsPerKind` purchases, sales, returns, income and remittances each.
    ShopSeed(DualModeWorkspace &ws, int recordsPerKind);

    // The server the client talks to: the workspace's own, or the account server of a local one.
    FakeBusinessServer &server() const;
    static Json systemNotificationJson();

private:
    DualModeWorkspace &_ws;
    std::unique_ptr<AccountServer> _account;
};
