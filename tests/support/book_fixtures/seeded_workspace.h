#pragma once

// The data set that the data-safety tests share: parties, products and records of every kind
// in the fixture's current workspace, in either storage mode, and in a local workspace a second
// user's rows beside the signed-in user's.

#include "dual_mode_workspace.h"

// A JSON object of these fields in this order: {} for none, never null or an array, however
// few the pairs (the seeding helpers' record bodies).
Json fields(std::initializer_list<std::pair<const char *, Json>> items);

struct SeededWorkspace {
    qint64 supplier = 0;      // "丰收农资", with a note
    qint64 otherSupplier = 0; // "绿源"
    qint64 customer = 0;      // "张三"
    qint64 employee = 0;      // "李四"

    // Two suppliers, a customer, an employee, two products ("尿素" with stock 10, untouched by
    // the records; "复合肥" without description and supplier), and one purchase, sale, return
    // (all of "复合肥"), income and remittance.
    // Returns the parties' ids.
    static SeededWorkspace seed(DualModeWorkspace &ws);
    // The number of rows `seed` puts into each table, in file order.
    static QList<int> seededCounts();

    // Local mode only: a second user "bob" with a supplier, a product and a sale in the current
    // workspace. Returns bob's local user id.
    static qint64 addSecondUser(DualModeWorkspace &ws);
};
