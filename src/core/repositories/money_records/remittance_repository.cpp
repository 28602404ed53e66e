/*
 * Binds the shared money-record code to remittances. Each call turns the typed record or body into
 * the common field shape, lets the base class do the work, and turns the answer back with
 * Remittance::fromFields; a delete has nothing to convert back. The table, the party and the texts
 * come from the one static kind.
 */
#include "repositories/money_records/remittance_repository.h"

QCoro::Task<PaginatedResponse<Remittance>> RemittanceRepository::getRemittances(int page, int pageSize) {
    const MoneyRecordFilter noFilter;
    return _list(page, pageSize, noFilter, &Remittance::fromFields);
}

QCoro::Task<Remittance> RemittanceRepository::createRemittance(RemittanceCreate body) {
    return _converted(_create(body.toBody()), &Remittance::fromFields);
}

QCoro::Task<Remittance> RemittanceRepository::updateRemittance(const Remittance &opened, RemittanceUpdate body,
                                                               std::optional<qint64> listIndex) {
    return _converted(_update(opened.toFields(), body.toBody(), listIndex), &Remittance::fromFields);
}

QCoro::Task<> RemittanceRepository::deleteRemittance(const Remittance &shown, std::optional<qint64> listIndex) {
    return _delete(shown.toFields(), listIndex);
}

const MoneyRecordKind &RemittanceRepository::kind() {
    // A function-local static, since the base class keeps a reference and not a copy. filtersByDay
    // is left at its default, false.
    static const MoneyRecordKind k{
        .table = QStringLiteral("remittance"),
        .keys = &Remittance::keys(),
        .partyTable = QStringLiteral("suppliers"),
        .partyNoun = QStringLiteral("供应商"),
        .unknownParty = QStringLiteral("未知供应商"),
        .noun = QStringLiteral("汇款记录"),
        .logNoun = QStringLiteral("汇款"),
        .entityType = EntityType::remittance,
        .partyZeroIsNone = true,
    };
    return k;
}
