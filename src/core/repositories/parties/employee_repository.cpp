/*
 * Supplies the table that makes the shared party code work on employees, including the record
 * tables that name one.
 */
#include "repositories/parties/employee_repository.h"

const PartyKind &EmployeeRepository::kind() {
    // Each reference is counted before a delete; its countKey must match the key in the server's
    // related-records answer, or that count reads as 0.
    static const PartyKind k{
        .collection = "employees",
        .listKey = "employees",
        .noun = QStringLiteral("员工"),
        .entityType = EntityType::employee,
        .references =
            {
                {.table = "income", .column = "employeeId", .clearsToNull = false,
                 .countKey = "income", .cascadeKey = "affected_income"},
                {.table = "remittance", .column = "employeeId", .clearsToNull = false,
                 .countKey = "remittance", .cascadeKey = "affected_remittance"},
            },
        .cascadeOperation = "employee_delete_update_relations",
        .cascadeNote = QStringLiteral("关联记录的员工ID已设为0（未知员工）"),
    };
    return k;
}

EmployeeRepository::EmployeeRepository() : PartyRepository(kind()) {}
