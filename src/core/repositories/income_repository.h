#pragma once

#include "models/income.h"
#include "repositories/money_record_repository.h"

// The filters of the income list; each applies only when given.
struct IncomeFilter {
    // 0: the records without a customer and those of deleted customers.
    std::optional<qint64> customerId;
    std::optional<QString> startDate; // "yyyy-MM-dd", inclusive
    std::optional<QString> endDate;   // "yyyy-MM-dd", inclusive
};

// Money received from customers, in the local database or on the business server.
class IncomeRepository : public MoneyRecordRepository {
public:
    IncomeRepository();

    // Newest date first, equal dates newest id first.
    QCoro::Task<PaginatedResponse<Income>> getIncomes(int page, int pageSize, IncomeFilter filter = {});
    QCoro::Task<Income> createIncome(IncomeCreate body);
    QCoro::Task<Income> updateIncome(qint64 id, IncomeUpdate body);
    QCoro::Task<> deleteIncome(qint64 id);

private:
    QCoro::Task<PaginatedResponse<Income>> _getIncomesLocal(int page, int pageSize, IncomeFilter filter);
    QCoro::Task<PaginatedResponse<Income>> _getIncomesServer(int page, int pageSize, IncomeFilter filter);
    QCoro::Task<Income> _createIncomeLocal(IncomeCreate body);
    QCoro::Task<Income> _createIncomeServer(IncomeCreate body);
    QCoro::Task<Income> _updateIncomeLocal(qint64 id, IncomeUpdate body);
    QCoro::Task<Income> _updateIncomeServer(qint64 id, IncomeUpdate body);
    QCoro::Task<> _deleteIncomeLocal(qint64 id);
    QCoro::Task<> _deleteIncomeServer(qint64 id);
};
