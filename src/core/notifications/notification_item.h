#pragma once

#include "utils/json_utils.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One workspace-activity notification: an operation another member performed on the
// workspace's data, as the business server reports it to the signed-in user. Keys are
// lowerCamelCase and strictly typed: a value of another type (an id sent as text) or a missing
// required key makes the item unreadable (JsonTypeError).
//
// The display texts (time, type name, detail lines) are computed on demand from the fields;
// they never throw for data of the server's shapes.
struct NotificationItem {
    qint64 id = 0;
    qint64 userId = 0;
    qint64 workspaceId = 0;
    QString operatorUsername = QStringLiteral("未知用户");
    QString operationType; // "CREATE", "UPDATE", "DELETE", "COVER" or another text, as sent
    QString entityType;    // "product", "sale", ..., "workspace_data" or another text, as sent
    std::optional<qint64> entityId;
    std::optional<QString> entityName;
    QString operationTime; // "yyyy-MM-dd HH:mm:ss", local wall-clock time of the server's zone
    std::optional<QString> note;
    bool isNew = false;
    // JSON objects: the change map of an update, the record after and before the operation.
    std::optional<Json> changes;
    std::optional<Json> newData;
    std::optional<Json> oldData;

    static NotificationItem fromJson(const Json &json);

    // The operation time relative to today's calendar day (local time): the clock today,
    // "昨天 HH:mm" yesterday, "N天前" up to six days back, "MM-dd" before that and on later
    // days. A text of another shape is shown as it came.
    QString formattedTime(const Clock &clock = systemClock()) const;
    // The entity type's Chinese name, or the text itself for an unknown type.
    QString entityTypeDisplay() const;
    // The detail lines joined by "\n": the fields of a created or deleted record, the changed
    // fields of an update, then warnings of cascading effects; "" when there are none.
    QString detailSummary() const;

private:
    QStringList _getCreateDetails() const;
    QStringList _getUpdateDetails() const;
    QStringList _getDeleteDetails() const;
    QStringList _getCascadeInfo() const;
    // The note as the only line, when it is present and not empty.
    QStringList _noteLines() const;
    // The lines of the ordered fields that `data` holds, in field order.
    QStringList _orderedFieldLines(const Json &data) const;
    QString _formatChange(const QString &key, const Json &change) const;
    static QString _formatValue(const Json &value);
    static std::optional<QString> _resolveIdToName(const QString &key, const Json &value, const std::optional<Json> &data);
    static QString _fieldLabel(const QString &key);

    static const QStringList _fieldOrder;
    static const QStringList _hiddenKeys;
    static const QHash<QString, QString> _fieldLabels;
};
