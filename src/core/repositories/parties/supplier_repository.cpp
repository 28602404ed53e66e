/*
 * Describes suppliers to the shared party repository: the constructor hands over one static
 * description, and the inherited operations do the work from it.
 */
#include "repositories/parties/supplier_repository.h"

const PartyKind &SupplierRepository::kind() {
    // Built on the first call and kept until the program ends, which PartyRepository relies on
    // because it stores only a reference to it.
    static const PartyKind k{
        .collection = "suppliers",
        .listKey = "suppliers",
        .noun = QStringLiteral("供应商"),
        .entityType = EntityType::supplier,
        .references =
            {
                {.table = "purchases", .column = "supplierId", .clearsToNull = false,
                 .countKey = "purchases", .cascadeKey = "affected_purchases"},
                {.table = "products", .column = "supplierId", .clearsToNull = true,
                 .countKey = "products", .cascadeKey = "affected_products"},
                {.table = "remittance", .column = "supplierId", .clearsToNull = false,
                 .countKey = "remittance", .cascadeKey = "affected_remittance"},
            },
        .cascadeOperation = "supplier_delete_update_relations",
        .cascadeNote = QStringLiteral("采购和汇款记录的供应商ID已设为0（未知供应商），产品的供应商ID已设为NULL（未分配）"),
    };
    return k;
}

SupplierRepository::SupplierRepository() : PartyRepository(kind()) {}
