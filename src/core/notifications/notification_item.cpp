/*
 * Reads one notification strictly from JSON and derives its short display texts. `fromJson` fills
 * the fields once; the display methods only read them and compute their text anew on each call, so
 * "昨天" follows the clock passed in rather than the moment of loading.
 */
#include "notifications/notification_item.h"

#include "utils/dates/day_range.h"

#include <QDate>
#include <QHash>

using namespace JsonUtils;

NotificationItem NotificationItem::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("通知不是 JSON 对象");
    NotificationItem n;
    n.id = reqInt(json, {"id"});
    n.userId = reqInt(json, {"userId"});
    n.workspaceId = reqInt(json, {"workspaceId"});
    // Without a name the member's default "未知用户" stays in place.
    if (auto name = optString(json, {"operatorUsername"}))
        n.operatorUsername = *name;
    n.operationType = reqString(json, {"operationType"});
    n.entityType = reqString(json, {"entityType"});
    n.entityId = optInt(json, {"entityId"});
    n.entityName = optString(json, {"entityName"});
    n.operationTime = reqString(json, {"operationTime"});
    n.note = optString(json, {"note"});
    n.isNew = optBool(json, {"isNew"}).value_or(false);
    n.changes = optObject(json, {"changes"});
    n.newData = optObject(json, {"newData"});
    n.oldData = optObject(json, {"oldData"});
    return n;
}

QString NotificationItem::formattedTime(const Clock &clock) const {
    const QString trimmed = operationTime.trimmed();
    // 16 characters is the length of "yyyy-MM-dd HH:mm", the least that can be cut into a date and
    // a clock.
    if (trimmed.size() < 16)
        return trimmed;
    const QStringList parts = trimmed.split(QLatin1Char(' '));
    if (parts.size() < 2)
        return trimmed;
    const QStringList dateParts = parts[0].split(QLatin1Char('-'));
    const QStringList timeParts = parts[1].split(QLatin1Char(':'));
    if (dateParts.size() < 3 || timeParts.size() < 2)
        return trimmed;
    // An out-of-range date such as month 13 parses as numbers, so the flags alone are not enough
    // and `isValid` is asked too.
    bool okYear = false, okMonth = false, okDay = false;
    const QDate day(dateParts[0].toInt(&okYear, 10), dateParts[1].toInt(&okMonth, 10), dateParts[2].toInt(&okDay, 10));
    if (!okYear || !okMonth || !okDay || !day.isValid())
        return operationTime;
    // Calendar days in local time, not elapsed 24-hour periods: yesterday evening is "昨天"
    // however few hours ago it was.
    const QDate today = DayRange::today(clock);
    const qint64 days = day.daysTo(today);
    // Cut from the text, which drops the seconds: "2024-03-09 18:05:33" gives "18:05", shown on
    // 2024-03-10 as "昨天 18:05".
    const QString clockText = timeParts[0] + QLatin1Char(':') + timeParts[1];
    if (days == 0)
        return clockText;
    if (days == 1)
        return QStringLiteral("昨天 ") + clockText;
    // A later day (a server clock ahead of this one) shows its date: "-1天前" would read as
    // nonsense and a bare clock as today.
    if (days > 1 && days < 7)
        return QString::number(days) + QStringLiteral("天前");
    // Reuses the text's own parts, so leading zeros stay: "03-09".
    return dateParts[1] + QLatin1Char('-') + dateParts[2];
}

QString NotificationItem::entityTypeDisplay() const {
    static const QHash<QString, QString> names{
        {QStringLiteral("product"), QStringLiteral("产品")},
        {QStringLiteral("customer"), QStringLiteral("客户")},
        {QStringLiteral("supplier"), QStringLiteral("供应商")},
        {QStringLiteral("employee"), QStringLiteral("员工")},
        {QStringLiteral("purchase"), QStringLiteral("采购记录")},
        {QStringLiteral("sale"), QStringLiteral("销售记录")},
        {QStringLiteral("return"), QStringLiteral("退货记录")},
        {QStringLiteral("income"), QStringLiteral("进账记录")},
        {QStringLiteral("remittance"), QStringLiteral("汇款记录")},
        {QStringLiteral("workspace_data"), QStringLiteral("全域数据")},
    };
    return names.value(entityType, entityType);
}
