/*
 * Describes income records in one constant table: where they and their customers are stored, their
 * Chinese wording, and two switches.
 */
#include "repositories/income_repository.h"

const MoneyRecordKind &IncomeRepository::kind() {
    // Built on the first call, once even if threads race; the returned reference stays valid until
    // statics are destroyed at exit.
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
