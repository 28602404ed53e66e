#pragma once

#include "models/remittance.h"
#include "repositories/money_record_repository.h"

// Money paid to suppliers, in the local database or on the business server.
class RemittanceRepository : public MoneyRecordRepository {
public:
    RemittanceRepository();

    // Newest date first, equal dates newest id first; no filters.
    QCoro::Task<PaginatedResponse<Remittance>> getRemittances(int page, int pageSize);
    // Supplier 0 means none: not looked up, stored as none.
    QCoro::Task<Remittance> createRemittance(RemittanceCreate body);
    QCoro::Task<Remittance> updateRemittance(qint64 id, RemittanceUpdate body);
    QCoro::Task<> deleteRemittance(qint64 id);

private:
    QCoro::Task<PaginatedResponse<Remittance>> _getRemittancesLocal(int page, int pageSize);
    QCoro::Task<PaginatedResponse<Remittance>> _getRemittancesServer(int page, int pageSize);
    QCoro::Task<Remittance> _createRemittanceLocal(RemittanceCreate body);
    QCoro::Task<Remittance> _createRemittanceServer(RemittanceCreate body);
    QCoro::Task<Remittance> _updateRemittanceLocal(qint64 id, RemittanceUpdate body);
    QCoro::Task<Remittance> _updateRemittanceServer(qint64 id, RemittanceUpdate body);
    QCoro::Task<> _deleteRemittanceLocal(qint64 id);
    QCoro::Task<> _deleteRemittanceServer(qint64 id);
};
