/*
 * Carries typed income calls to the shared money-record operations: bodies and records go in as
 * plain fields, results return through Income::fromFields, and kind() supplies the table, keys and
 * texts that steer them.
 */
#include "repositories/money_records/income_repository.h"

QCoro::Task<PaginatedResponse<Income>> IncomeRepository::getIncomes(int page, int pageSize, IncomeFilter filter) {
    const MoneyRecordFilter records{filter.customerId};
    return _list(page, pageSize, records, &Income::fromFields);
}

QCoro::Task<Income> IncomeRepository::createIncome(IncomeCreate body) {
    return _converted(_create(body.toBody()), &Income::fromFields);
}

QCoro::Task<Income> IncomeRepository::updateIncome(const Income &opened, IncomeUpdate body,
                                                   std::optional<qint64> listIndex) {
    // The employee is written on every update, so a body without one clears the stored employee.
    return _converted(_update(opened.toFields(), body.toBody(), listIndex), &Income::fromFields);
}

QCoro::Task<> IncomeRepository::deleteIncome(const Income &shown, std::optional<qint64> listIndex) {
    return _delete(shown.toFields(), listIndex);
}

const MoneyRecordKind &IncomeRepository::kind() {
    // As partyZeroIsNone is false, a local create with customer 0 looks up id 0 and fails when no
    // such row exists; no customer stores NULL.
    static const MoneyRecordKind k{
        .table = QStringLiteral("income"),
        .keys = &Income::keys(),
        .partyTable = QStringLiteral("customers"),
        .partyNoun = QStringLiteral("客户"),
        .unknownParty = QStringLiteral("未知客户"),
        .noun = QStringLiteral("进账记录"),
        .logNoun = QStringLiteral("进账"),
        .entityType = EntityType::income,
        .partyZeroIsNone = false,
        .filtersByDay = true,
    };
    return k;
}
