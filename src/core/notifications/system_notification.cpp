/*
 * Converts system notifications between JSON and typed values and orders them for the popup.
 * Category, priority and action type each rest on a table of names: byName turns a text into an
 * enumerator by its position, and name() indexes the same table to get the text back for toJson.
 * Labels, colours and ranks are derived from the enumerators, and sortForPopup relies on the
 * priority's rank.
 */
#include "notifications/system_notification.h"

#include <algorithm>

using JsonUtils::optString;

namespace {
// Returns the position of the first equal name as the enumerator: "urgent" is at index 2 of the
// priorities, so it gives E(2). The comparison is case-sensitive, so "Urgent" gives the fallback.
template <typename E, size_t N>
E byName(const QString &text, const char *const (&names)[N], E fallback) {
    for (size_t i = 0; i < N; ++i)
        if (text == QLatin1String(names[i]))
            return E(i);
    return fallback;
}

// The order in these three tables has to be that of the enumerators, counted from 0. An enumerator
// added without its name would make name() read past the end.
const char *const kCategoryNames[] = {"announcement", "update", "maintenance", "tip", "promotion"};
const char *const kPriorityNames[] = {"normal", "important", "urgent"};
const char *const kActionNames[] = {"none", "navigate", "link"};

const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kRed(0xF4, 0x43, 0x36);
} // namespace

// An unknown text becomes an announcement and is then written back as "announcement": the original
// word does not survive a round trip through toJson.
NotificationCategory NotificationCategory::fromString(const QString &text) {
    return {byName(text, kCategoryNames, announcement)};
}
QString NotificationCategory::name() const { return QString::fromLatin1(kCategoryNames[value]); }
QString NotificationCategory::label() const {
    switch (value) {
    case update: return QStringLiteral("版本更新");
    case maintenance: return QStringLiteral("维护通知");
    case tip: return QStringLiteral("功能提示");
    case promotion: return QStringLiteral("活动通知");
    case announcement: break;
    }
    // Reached by announcement and also by a value outside the enumeration, so there is a label in
    // either case.
    return QStringLiteral("系统公告");
}
QColor NotificationCategory::colour() const {
    switch (value) {
    case update: return QColor(0x4C, 0xAF, 0x50);
    case maintenance: return kOrange;
    case tip: return QColor(0x9C, 0x27, 0xB0);
    case promotion: return QColor(0xE9, 0x1E, 0x63);
    case announcement: break;
    }
    return QColor(0x21, 0x96, 0xF3);
}

NotificationPriority NotificationPriority::fromString(const QString &text) {
    return {byName(text, kPriorityNames, normal)};
}
QString NotificationPriority::name() const { return QString::fromLatin1(kPriorityNames[value]); }
QString NotificationPriority::label() const {
    switch (value) {
    case important: return QStringLiteral("重要");
    case urgent: return QStringLiteral("紧急");
    case normal: break;
    }
    return QStringLiteral("普通");
}
// No colour for normal: a caller has to handle the empty result before it paints a chip.
std::optional<QColor> NotificationPriority::chipColour() const {
    switch (value) {
    case important: return kOrange;
    case urgent: return kRed;
    case normal: break;
    }
    return std::nullopt;
}
// Lower ranks come first, the reverse of the order in the priority table.
int NotificationPriority::popupRank() const {
    switch (value) {
    case urgent: return 0;
    case important: return 1;
    case normal: break;
    }
    return 2;
}

NotificationActionType NotificationActionType::fromString(const QString &text) {
    return {byName(text, kActionNames, none)};
}
QString NotificationActionType::name() const { return QString::fromLatin1(kActionNames[value]); }

SystemNotification SystemNotification::fromJson(const Json &json) {
    if (!json.is_object())
        throw JsonTypeError("系统通知不是 JSON 对象");
    SystemNotification n;
    // The one field read as required; the others have a default or stay empty when absent.
    n.id = JsonUtils::reqInt(json, {"id"});
    n.title = optString(json, {"title"}).value_or(QString());
    n.content = optString(json, {"content"}).value_or(QString());
    n.category = NotificationCategory::fromString(optString(json, {"category"}).value_or(QStringLiteral("announcement")));
    n.priority = NotificationPriority::fromString(optString(json, {"priority"}).value_or(QStringLiteral("normal")));
    // Tags that are missing or not an array leave the list empty instead of failing the
    // notification, and an element that is not a string is kept in its text form.
    if (const auto it = json.find("tags"); it != json.end() && it->is_array())
        for (const Json &tag : *it)
            n.tags.append(JsonUtils::textForm(tag));
    n.actionType = NotificationActionType::fromString(optString(json, {"action_type"}).value_or(QStringLiteral("none")));
    n.actionValue = optString(json, {"action_value"});
    n.actionLabel = optString(json, {"action_label"});
    n.createdAt = optString(json, {"created_at"}).value_or(QString());
    n.publishedAt = optString(json, {"published_at"});
    n.expiresAt = optString(json, {"expires_at"});
    // Only a JSON true counts: 1, "true", null or a missing key all read as false. The type is
    // tested before get<bool>, which would throw on another kind.
    const auto literalTrue = [&json](const char *key) {
        const auto it = json.find(key);
        return it != json.end() && it->is_boolean() && it->get<bool>();
    };
    n.isRead = literalTrue("is_read");
    n.isDismissed = literalTrue("is_dismissed");
    n.readAt = optString(json, {"read_at"});
    n.dismissedAt = optString(json, {"dismissed_at"});
    return n;
}

Json SystemNotification::toJson() const {
    // An empty optional is written as null, so its key is present in the output either way.
    const auto text = [](const std::optional<QString> &v) -> Json {
        return v ? Json(JsonUtils::toStd(*v)) : Json(nullptr);
    };
    Json out = Json::object();
    out["id"] = id;
    out["title"] = JsonUtils::toStd(title);
    out["content"] = JsonUtils::toStd(content);
    out["category"] = JsonUtils::toStd(category.name());
    out["priority"] = JsonUtils::toStd(priority.name());
    // Set before the loop so that a notification without tags gives an empty array; push_back
    // alone would leave the key out.
    out["tags"] = Json::array();
    for (const QString &t : tags)
        out["tags"].push_back(JsonUtils::toStd(t));
    out["action_type"] = JsonUtils::toStd(actionType.name());
    out["action_value"] = text(actionValue);
    out["action_label"] = text(actionLabel);
    out["created_at"] = JsonUtils::toStd(createdAt);
    out["published_at"] = text(publishedAt);
    out["expires_at"] = text(expiresAt);
    out["is_read"] = isRead;
    out["is_dismissed"] = isDismissed;
    out["read_at"] = text(readAt);
    out["dismissed_at"] = text(dismissedAt);
    return out;
}

// A label of nothing but spaces counts as missing. The link caption also comes back for an action
// type of none, so hasAction is the test for whether there is anything to caption.
QString SystemNotification::actionCaption() const {
    const QString label = actionLabel.value_or(QString()).trimmed();
    if (!label.isEmpty())
        return label;
    return actionType.value == NotificationActionType::navigate ? QStringLiteral("前往查看") : QStringLiteral("打开链接");
}

bool SystemNotification::hasAction() const {
    return actionType.value != NotificationActionType::none && !actionValue.value_or(QString()).isEmpty();
}

// Changes the flag on a copy and leaves readAt as it was; this object stays untouched.
SystemNotification SystemNotification::asRead() const {
    SystemNotification copy = *this;
    copy.isRead = true;
    return copy;
}

// Puts urgent before important before normal and, within a rank, the greater publish text first;
// full ties keep their incoming order. Normal "a", urgent without a time and normal "b" come out
// as urgent, "b", "a". The times are compared as plain text, so newest first holds only while they
// share a format that sorts by time.
void sortForPopup(QList<SystemNotification> &notifications) {
    // A strict weak ordering on (rank, publish text): the comparison of the original treats a
    // missing time differently on its two sides, which no sort may be given.
    // Compared in place, without a copy of either text: a queue of thousands takes a hundred
    // thousand comparisons.
    static const QString none;
    // The explicit reference return type is what avoids the copy, and the static empty text gives
    // a missing time something lasting to refer to. Being empty, it sorts last within its rank.
    const auto published = [](const SystemNotification &n) -> const QString & { return n.publishedAt ? *n.publishedAt : none; };
    std::stable_sort(notifications.begin(), notifications.end(), [&published](const SystemNotification &a, const SystemNotification &b) {
        const int ra = a.priority.popupRank(), rb = b.priority.popupRank();
        if (ra != rb)
            return ra < rb;
        return published(a) > published(b);
    });
}
