#pragma once

#include "utils/json_utils.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The kind of a system notification, with the chip text the pop-up, the history cards and the
// detail page show. Any text that names no kind reads as `announcement`.
struct NotificationCategory {
    enum Value { announcement, update, maintenance, tip, promotion };
    Value value = announcement;

    static NotificationCategory fromString(const QString &text);
    QString name() const;  // the stored text, equal to the constant's name
    QString label() const; // "系统公告", ...
    QColor colour() const;
    bool operator==(const NotificationCategory &) const = default;
};

struct NotificationPriority {
    enum Value { normal, important, urgent };
    Value value = normal;

    static NotificationPriority fromString(const QString &text);
    QString name() const;
    QString label() const; // "普通", "重要", "紧急"
    // The chip colour: none for `normal` (no chip is shown), orange, red.
    std::optional<QColor> chipColour() const;
    // Place in the pop-up order: urgent 0, important 1, normal 2.
    int popupRank() const;
    bool operator==(const NotificationPriority &) const = default;
};

struct NotificationActionType {
    enum Value { none, navigate, link };
    Value value = none;

    static NotificationActionType fromString(const QString &text);
    QString name() const;
    bool operator==(const NotificationActionType &) const = default;
};

// An announcement the operators of the business server publish to every user. Read from the
// server's snake_case object; a record is never changed in place (the history screen swaps a
// read copy in).
//
// Reading is strict: "id" must be an integer, and the text keys a text or null; any other type
// makes the object unreadable (JsonTypeError), which the caller handles like any failure.
struct SystemNotification {
    qint64 id = 0;
    QString title;
    QString content; // Markdown
    NotificationCategory category;
    NotificationPriority priority;
    QStringList tags;
    NotificationActionType actionType;
    std::optional<QString> actionValue;
    std::optional<QString> actionLabel;
    QString createdAt;
    std::optional<QString> publishedAt;
    std::optional<QString> expiresAt; // carried, never evaluated
    bool isRead = false;
    bool isDismissed = false;
    std::optional<QString> readAt;
    std::optional<QString> dismissedAt;

    static SystemNotification fromJson(const Json &json);
    Json toJson() const;

    // The time a list shows and sorts by: the publish time, else the creation time.
    QString displayTime() const { return publishedAt.value_or(createdAt); }
    // The action button's caption: the label trimmed when it has any text, else "前往查看"
    // (navigate) or "打开链接" (link).
    QString actionCaption() const;
    // An action button is shown: an action other than none with a non-empty value.
    bool hasAction() const;
    // The same notification marked read (`readAt` left as it was).
    SystemNotification asRead() const;
};

// The order in which queued notifications pop up: the higher priority first, and within one
// priority the later publish time text first (a missing one counts as the empty text). Stable,
// so equal notifications keep the order in which they arrived.
void sortForPopup(QList<SystemNotification> &notifications);
