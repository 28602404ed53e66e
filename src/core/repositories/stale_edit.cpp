/*
 * Builds the refusals of stale edits and recognises them later. The builders put a code, a status
 * and, except for relatedChanged, a details object into an ApiError. The predicates and userText
 * read these back, so both sides must keep the same codes and detail keys.
 */
#include "repositories/stale_edit.h"

namespace {

constexpr const char *kSubject = "stale_subject";
constexpr const char *kGone = "record_gone";

Json detailsOf(const QString &subject, bool gone) {
    Json details = Json::object();
    details[kSubject] = JsonUtils::toStd(subject);
    // The mark is left out, not stored as false: isGone reads a missing key as not gone.
    if (gone)
        details[kGone] = true;
    return details;
}

QString subjectOf(const ApiError &e) {
    if (!e.details)
        return {};
    return JsonUtils::optString(*e.details, {kSubject}).value_or(QString());
}

} // namespace

namespace StaleEdit {

QString recordSubject(const QString &noun) { return QStringLiteral("这条") + noun; }

QString partySubject(const QString &noun) { return QStringLiteral("该") + noun; }

ApiError changed(const QString &subject) {
    return ApiError(subject + QStringLiteral("已被其他人修改，已重新加载，请核对后再改"), QString(ErrorCodes::recordChanged),
                    409, detailsOf(subject, false));
}

ApiError changedBeforeDelete(const QString &subject) {
    return ApiError(subject + QStringLiteral("已被其他人修改，已重新加载，请核对后再删除"), QString(ErrorCodes::recordChanged),
                    409, detailsOf(subject, false));
}

ApiError relatedChanged() {
    return ApiError(QStringLiteral("关联记录已被其他人修改，请重新确认"), QString(ErrorCodes::relatedRecordsChanged), 409);
}

bool isRelatedChanged(const ApiError &e) { return e.errorCode == QString(ErrorCodes::relatedRecordsChanged); }

ApiError gone(const QString &noun, const QString &subject) {
    return ApiError(noun + QStringLiteral("不存在或无权限访问"), QString(ErrorCodes::notFound), 404, detailsOf(subject, true));
}

bool isChanged(const ApiError &e) { return e.errorCode == QString(ErrorCodes::recordChanged) && e.details; }

bool isGone(const ApiError &e) {
    if (e.errorCode != QString(ErrorCodes::notFound) || !e.details || !e.details->is_object())
        return false;
    // An ordinary not-found error has the same code, so the mark decides; a value of 1 does not
    // count, only a boolean true.
    const auto mark = e.details->find(kGone);
    return mark != e.details->end() && mark->is_boolean() && mark->get<bool>();
}

QString userText(const ApiError &e) {
    // For gone("客户", "该客户") the message is "客户不存在或无权限访问", but the user reads
    // "该客户已被其他成员删除，列表已重新加载".
    if (isGone(e))
        return subjectOf(e) + QStringLiteral("已被其他成员删除，列表已重新加载");
    return e.message;
}

bool isServerNotFoundOf(const ApiError &e, const QString &noun) {
    // The whole text must match: with noun "客户", an answer "产品不存在或无权限访问" gives false.
    return e.statusCode == 404 && e.message == noun + QStringLiteral("不存在或无权限访问");
}

} // namespace StaleEdit
