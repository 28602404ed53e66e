#pragma once

// Two people on one workspace: an edit is written only over the record its form was opened
// with, and a delete only over the record the list showed. Every edit of a record or a party (sales, purchases, returns, income, remittances,
// customers, suppliers, employees) takes the record as it was opened and compares it with the
// stored one right before the write: locally inside the write's own transaction, on a server
// by reading the record just before the PUT (the server keeps no version for these records).
//
// Two refusals come out of it, and screens handle both in one place (runDialogSave): the list
// reloads, the dialog closes and the user reads `userText`.
// - changed: the stored record differs from the opened one; nothing was written.
// - gone: the record no longer exists (deleted by another member), on an edit or a delete.
// A delete whose question counted the records naming the one deleted (a product's, a party's)
// has a third: relatedChanged, the count is no longer the one the user confirmed. Nothing was
// deleted; the screen counts again and asks again.

#include "models/api_error.h"

#include <QString>

namespace StaleEdit {

// What the texts call the record: "这条销售记录", "该客户".
QString recordSubject(const QString &noun);
QString partySubject(const QString &noun);

// subject + "已被其他人修改，已重新加载，请核对后再改", "RECORD_CHANGED", 409.
ApiError changed(const QString &subject);
// The same refusal of a delete: subject + "已被其他人修改，已重新加载，请核对后再删除".
ApiError changedBeforeDelete(const QString &subject);
// noun + "不存在或无权限访问", "NOT_FOUND", 404: the repository's own not-found text, marked as
// a record that another member deleted.
ApiError gone(const QString &noun, const QString &subject);

// "关联记录已被其他人修改，请重新确认", "RELATED_RECORDS_CHANGED", 409.
ApiError relatedChanged();

bool isChanged(const ApiError &e);
bool isRelatedChanged(const ApiError &e);
bool isGone(const ApiError &e);
// Either refusal: the screen reloads and closes the dialog.
inline bool isStale(const ApiError &e) { return isChanged(e) || isGone(e); }
// What the user reads once the list has reloaded: the changed text, or subject +
// "已被其他成员删除，列表已重新加载".
QString userText(const ApiError &e);

// The not-found answer of a server write (status 404 with `noun` + "不存在或无权限访问") for the
// record itself, and not for a record it names (a customer, a product).
bool isServerNotFoundOf(const ApiError &e, const QString &noun);

// The two refusals of one kind of record, as its repository raises them in both forms.
struct Refusals {
    QString noun;    // "销售记录", "客户": the kind's not-found text starts with it
    QString subject; // "这条销售记录", "该客户"

    static Refusals ofRecord(const QString &noun) { return {noun, recordSubject(noun)}; }
    static Refusals ofParty(const QString &noun) { return {noun, partySubject(noun)}; }

    ApiError changed() const { return StaleEdit::changed(subject); }
    ApiError changedBeforeDelete() const { return StaleEdit::changedBeforeDelete(subject); }
    ApiError gone() const { return StaleEdit::gone(noun, subject); }
    // A server write's not-found answer for the record itself (isServerNotFoundOf).
    bool isNotFound(const ApiError &e) const { return isServerNotFoundOf(e, noun); }
};

} // namespace StaleEdit
