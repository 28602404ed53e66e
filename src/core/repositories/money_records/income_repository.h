#pragma once

// Money received from customers, in the local database or on the business server. Built on
// the shared money-record repository: see money_record_repository.h.

#include "models/records/income.h"
#include "repositories/money_records/money_record_repository.h"

// The filters of the income list; each applies only when given. There is no date filter here: a
// server or SQL compares date texts code unit by code unit, which puts "2024-03-31 18:00" after
// "2024-03-31". Callers read the party's records and keep a range with DayRange, the one day
// rule of the books.
struct IncomeFilter {
    // 0: the records without a customer and those of deleted customers.
    std::optional<qint64> customerId;
};

class IncomeRepository : public MoneyRecordRepository {
public:
    IncomeRepository() : MoneyRecordRepository(kind()) {}

    // Newest date first, equal dates newest id first.
    QCoro::Task<PaginatedResponse<Income>> getIncomes(int page, int pageSize, IncomeFilter filter = {});
    QCoro::Task<Income> createIncome(IncomeCreate body);
    // `opened` is the record as its form was opened: see MoneyRecordRepository::_update.
    QCoro::Task<Income> updateIncome(const Income &opened, IncomeUpdate body, std::optional<qint64> listIndex = std::nullopt);
    // `shown` is the record as the list showed it: see MoneyRecordRepository::_delete.
    QCoro::Task<> deleteIncome(const Income &shown, std::optional<qint64> listIndex = std::nullopt);

    static const MoneyRecordKind &kind();
};
