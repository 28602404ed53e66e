#pragma once

// Audit-log entries made from fixture JSON, and the texts of labels found by name, for the
// tests of the dialogs that show one entry.

#include "models/audit_log.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

inline Json parseJson(const char *text) { return JsonUtils::parse(QByteArray(text)); }

// An UPDATE by "<b>alice</b>" of an `entityType` record at `operationTime`, each of `fields`
// put over those.
inline AuditLog auditEntry(const char *entityType, const char *operationTime, const Json &fields) {
    Json json = {{"id", 1},
                 {"user_id", 1},
                 {"username", "<b>alice</b>"},
                 {"operation_type", "UPDATE"},
                 {"entity_type", entityType},
                 {"operation_time", operationTime}};
    for (const auto &[key, value] : fields.items())
        json[key] = value;
    return AuditLog::fromJson(json);
}

// The texts of the labels named `name` below `root`, in their order.
inline QStringList labelTexts(QWidget *root, const char *name) {
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(QString::fromLatin1(name)))
        out << label->text();
    return out;
}
