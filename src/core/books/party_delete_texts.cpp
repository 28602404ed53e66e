/*
 * Words a party's deletion, first as a question with a warning and later as a success message,
 * taking the nouns from PartyDeleteTexts and the numbers from the caller.
 */
#include "books/party_delete_texts.h"

QString partyDeleteMessage(const PartyDeleteTexts &texts, const QString &name, const RelatedRecordCounts &counts) {
    QString message = QStringLiteral("您确定要删除%1 \"%2\" 吗？").arg(texts.noun, name);
    if (counts.total() <= 0)
        return message;
    message += QStringLiteral("\n\n⚠️ 警告：该%1有以下关联记录：").arg(texts.noun);
    // The lines follow the order of texts.lines, and a count of zero adds none.
    for (const PartyDeleteLine &line : texts.lines)
        if (const qint64 n = counts.value(line.key); n > 0)
            message += QStringLiteral("\n• %1: %2 %3").arg(line.label, QString::number(n), line.unit);
    const QString shownAs =
        texts.shownAs.isEmpty() ? QStringLiteral("\"%1\"").arg(texts.unknownName) : texts.shownAs;
    message += QStringLiteral("\n\n删除后，这些记录的%1将显示为%2。").arg(texts.role, shownAs);
    return message;
}

QString partyDeletedText(const PartyDeleteTexts &texts, const QString &name, qint64 total) {
    if (total <= 0)
        return texts.noun + QStringLiteral("删除成功");
    // Passing all five values to one arg call fills them in a single pass, so a name containing
    // "%3" stays as typed.
    return QStringLiteral("已删除%1\"%2\"，%3 条关联记录的%4已设为\"%5\"")
        .arg(texts.noun, name, QString::number(total), texts.role, texts.unknownName);
}
