/*
 * Describes employees to the shared party repository, which the constructor hands this one static
 * value. Rows of income and remittance refer to an employee through employeeId.
 */
#include "repositories/employee_repository.h"

const PartyKind &EmployeeRepository::kind() {
    static const PartyKind k{
        "employees",
        "employees",
        QStringLiteral("员工"),
        EntityType::employee,
        {
            {"income", "employeeId", false, "income", "affected_income"},
            {"remittance", "employeeId", false, "remittance", "affected_remittance"},
        },
        "employee_delete_update_relations",
        QStringLiteral("关联记录的员工ID已设为0（未知员工）"),
    };
    return k;
}

EmployeeRepository::EmployeeRepository() : PartyRepository(kind()) {}
