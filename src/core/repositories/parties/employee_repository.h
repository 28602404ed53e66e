#pragma once

// Employees: the staff that income and remittance records name by `employeeId`.
// Built on the shared party repository: see party_repository.h.

#include "repositories/parties/party_repository.h"

class EmployeeRepository : public PartyRepository {
public:
    EmployeeRepository();

    // Always page 1 of page size 10000, newest first.
    QCoro::Task<PaginatedResponse<Employee>> getEmployees() { return _firstPage(); }
    // All of the workspace's employees, not paged (locally by name).
    QCoro::Task<QList<Employee>> getAllEmployees() { return _getAll(); }
    // A page of the list screen's read: see PartyRepository::_listPage.
    QCoro::Task<PaginatedResponse<Employee>> getEmployeeListPage(int page, int pageSize) { return _listPage(page, pageSize); }
    QCoro::Task<Employee> getEmployee(qint64 id) { return _get(id); }
    QCoro::Task<Employee> createEmployee(EmployeeCreate body) { return _create(std::move(body)); }
    // `opened` is the employee as its form was opened: see PartyRepository::_update.
    QCoro::Task<Employee> updateEmployee(const Employee &opened, EmployeeUpdate body) { return _update(opened, std::move(body)); }
    // `shown` as the list showed it, `counted` what the delete question counted (none when it
    // could not count): see PartyRepository::_delete.
    QCoro::Task<> deleteEmployee(const Employee &shown, std::optional<RelatedRecordCounts> counted) {
        return _delete(shown, std::move(counted));
    }
    // {"income", "remittance"}: how many records name the employee.
    QCoro::Task<RelatedRecordCounts> getEmployeeRelatedRecords(qint64 id) { return _relatedRecords(id); }

    static const PartyKind &kind();
};
