/*
 * Describes customers to the shared party repository: sales, returns and income rows refer to one
 * through customerId. The description is a function-local static, built on the first call and
 * handed to the base constructor.
 */
#include "repositories/customer_repository.h"

const PartyKind &CustomerRepository::kind() {
    static const PartyKind k{
        "customers",
        "customers",
        QStringLiteral("客户"),
        EntityType::customer,
        {
            {"sales", "customerId", false, "sales", "affected_sales"},
            {"returns", "customerId", false, "returns", "affected_returns"},
            {"income", "customerId", false, "income", "affected_income"},
        },
        "customer_delete_update_relations",
        QStringLiteral("关联记录的客户ID已设为0（未知客户）"),
    };
    return k;
}

CustomerRepository::CustomerRepository() : PartyRepository(kind()) {}
