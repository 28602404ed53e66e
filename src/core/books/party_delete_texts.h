#pragma once

// The texts of a customer's, supplier's or employee's deletion: the question with the warning
// about the records that name the party, and the success text.

#include "models/records/party.h"

#include <QList>
#include <QString>


// One related-record count the warning names: its key, label and counting word.
struct PartyDeleteLine {
    QString key;   // "sales"
    QString label; // "销售记录"
    QString unit = QStringLiteral("条");
};

struct PartyDeleteTexts {
    QString noun;        // "客户"
    QString role;        // what the records call the party: "客户", "经办人"
    QString unknownName; // "未知客户": what the success text says the records now name
    // The related-record counts warned about, in order.
    QList<PartyDeleteLine> lines;
    // What the warning says the records will show, quotes included; "" for "\"unknownName\"".
    QString shownAs;
};

// "您确定要删除客户 \"X\" 吗？", and, when records name the party, the warning with one line per
// non-zero count and what becomes of them.
QString partyDeleteMessage(const PartyDeleteTexts &texts, const QString &name, const RelatedRecordCounts &counts);
// "客户删除成功" without related records, else "已删除客户\"X\"，N 条关联记录的客户已设为\"未知客户\"".
QString partyDeletedText(const PartyDeleteTexts &texts, const QString &name, qint64 total);
