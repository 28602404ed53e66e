#pragma once

// Suppliers: named by purchases and remittances (`supplierId`, 0 once deleted) and by products
// (`supplierId`, NULL once deleted: a product without supplier).
// Built on the shared party repository: see party_repository.h.

#include "repositories/parties/party_repository.h"

class SupplierRepository : public PartyRepository {
public:
    SupplierRepository();

    // All of the workspace's suppliers, not paged (locally by name).
    QCoro::Task<QList<Supplier>> getAllSuppliers() { return _getAll(); }
    // A page of the list screen's read: see PartyRepository::_listPage.
    QCoro::Task<PaginatedResponse<Supplier>> getSupplierListPage(int page, int pageSize) { return _listPage(page, pageSize); }
    QCoro::Task<Supplier> getSupplier(qint64 id) { return _get(id); }
    QCoro::Task<Supplier> createSupplier(SupplierCreate body) { return _create(std::move(body)); }
    // `opened` is the supplier as its form was opened: see PartyRepository::_update.
    QCoro::Task<Supplier> updateSupplier(const Supplier &opened, SupplierUpdate body) { return _update(opened, std::move(body)); }
    // `shown` as the list showed it, `counted` what the delete question counted (none when it
    // could not count): see PartyRepository::_delete.
    QCoro::Task<> deleteSupplier(const Supplier &shown, std::optional<RelatedRecordCounts> counted) {
        return _delete(shown, std::move(counted));
    }
    // {"purchases", "products", "remittance"}: how many records name the supplier.
    QCoro::Task<RelatedRecordCounts> getSupplierRelatedRecords(qint64 id) { return _relatedRecords(id); }

    static const PartyKind &kind();
};
