/*
 * Describes suppliers as a PartyKind and hands it to the PartyRepository constructor.
 */
#include "repositories/supplier_repository.h"

const PartyKind &SupplierRepository::kind() {
    // Built once, on the first call, and shared by reference afterwards. The flag is true for
    // products alone, the relation whose text speaks of NULL, not 0.
    static const PartyKind k{
        "suppliers",
        "suppliers",
        QStringLiteral("供应商"),
        EntityType::supplier,
        {
            {"purchases", "supplierId", false, "purchases", "affected_purchases"},
            {"products", "supplierId", true, "products", "affected_products"},
            {"remittance", "supplierId", false, "remittance", "affected_remittance"},
        },
        "supplier_delete_update_relations",
        QStringLiteral("采购和汇款记录的供应商ID已设为0（未知供应商），产品的供应商ID已设为NULL（未分配）"),
    };
    return k;
}

SupplierRepository::SupplierRepository() : PartyRepository(kind()) {}
