/*
 * Describes remittances to the shared money-record code: their table, keys and supplier side, the
 * nouns for its texts, and that party 0 counts as none.
 */
#include "repositories/remittance_repository.h"

const MoneyRecordKind &RemittanceRepository::kind() {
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
