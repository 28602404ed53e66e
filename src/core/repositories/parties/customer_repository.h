#pragma once

// Customers: the parties that sales, returns and income records name by `customerId`.
// Built on the shared party repository: see party_repository.h.

#include "repositories/parties/party_repository.h"

class CustomerRepository : public PartyRepository {
public:
    CustomerRepository();

    // All of the workspace's customers, not paged (locally by name).
    QCoro::Task<QList<Customer>> getAllCustomers() { return _getAll(); }
    // A page of the list screen's read: see PartyRepository::_listPage.
    QCoro::Task<PaginatedResponse<Customer>> getCustomerListPage(int page, int pageSize) { return _listPage(page, pageSize); }
    QCoro::Task<Customer> getCustomer(qint64 id) { return _get(id); }
    QCoro::Task<Customer> createCustomer(CustomerCreate body) { return _create(std::move(body)); }
    // `opened` is the customer as its form was opened: see PartyRepository::_update.
    QCoro::Task<Customer> updateCustomer(const Customer &opened, CustomerUpdate body) { return _update(opened, std::move(body)); }
    // `shown` as the list showed it, `counted` what the delete question counted (none when it
    // could not count): see PartyRepository::_delete.
    QCoro::Task<> deleteCustomer(const Customer &shown, std::optional<RelatedRecordCounts> counted) {
        return _delete(shown, std::move(counted));
    }
    // {"sales", "returns", "income"}: how many records name the customer.
    QCoro::Task<RelatedRecordCounts> getCustomerRelatedRecords(qint64 id) { return _relatedRecords(id); }

    static const PartyKind &kind();
};
