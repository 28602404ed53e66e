#pragma once

// Money paid to suppliers, in the local database or on the business server. Built on the
// shared money-record repository: see money_record_repository.h.

#include "models/records/remittance.h"
#include "repositories/money_records/money_record_repository.h"

class RemittanceRepository : public MoneyRecordRepository {
public:
    RemittanceRepository() : MoneyRecordRepository(kind()) {}

    // Newest date first, equal dates newest id first; no filters.
    QCoro::Task<PaginatedResponse<Remittance>> getRemittances(int page, int pageSize);
    // Supplier 0 means none: not looked up, stored as none.
    QCoro::Task<Remittance> createRemittance(RemittanceCreate body);
    // `opened` is the record as its form was opened: see MoneyRecordRepository::_update.
    QCoro::Task<Remittance> updateRemittance(const Remittance &opened, RemittanceUpdate body,
                                             std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the record as the list showed it: see MoneyRecordRepository::_delete.
    QCoro::Task<> deleteRemittance(const Remittance &shown, std::optional<qint64> listIndex = std::nullopt);

    static const MoneyRecordKind &kind();
};
