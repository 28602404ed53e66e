/*
 * Supplies the table that makes the shared party code work on customers: the collection, the
 * texts, and the record tables that name a customer.
 */
#include "repositories/parties/customer_repository.h"

const PartyKind &CustomerRepository::kind() {
    // With clearsToNull false, a local delete sets customerId to 0 in these tables. Deleting a
    // customer with 3 sales logs affected_sales 3 and 0 for the other two.
    static const PartyKind k{
        .collection = "customers",
        .listKey = "customers",
        .noun = QStringLiteral("客户"),
        .entityType = EntityType::customer,
        .references =
            {
                {.table = "sales", .column = "customerId", .clearsToNull = false,
                 .countKey = "sales", .cascadeKey = "affected_sales"},
                {.table = "returns", .column = "customerId", .clearsToNull = false,
                 .countKey = "returns", .cascadeKey = "affected_returns"},
                {.table = "income", .column = "customerId", .clearsToNull = false,
                 .countKey = "income", .cascadeKey = "affected_income"},
            },
        .cascadeOperation = "customer_delete_update_relations",
        .cascadeNote = QStringLiteral("关联记录的客户ID已设为0（未知客户）"),
    };
    return k;
}

CustomerRepository::CustomerRepository() : PartyRepository(kind()) {}
