#pragma once

#include "models/audit_log.h"

#include <QAbstractListModel>
#include <QList>

// The entries of the audit-log screen, one row each in the order the repository returned
// them, and while further pages exist one trailing row more: the loading row, which stands
// for the next page (it has no entry and only answers IsLoadingRowRole).
class AuditLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TimeRole,          // AuditLog::formattedTime
        UsernameRole,
        OperationRole,     // "创建", "修改", "删除", "覆盖"
        OperationColourRole,
        EntityTypeRole,    // the entity type's display text
        EntityNameRole,    // the name as the card shows it ("未知" for none, "-¥5" for "¥-5")
        SummaryRole,       // AuditLog::changesSummary, field names as stored
        NoteRole,          // "" without a note
        IsLoadingRowRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Replaces the entries (a first page).
    void setLogs(QList<AuditLog> logs);
    // Appends a further page.
    void appendLogs(const QList<AuditLog> &logs);
    // Shows or removes the trailing loading row.
    void setHasMore(bool hasMore);

    const QList<AuditLog> &logs() const { return _logs; }
    bool hasLoadingRow() const { return _hasMore; }
    // The index of the loading row; invalid without one.
    QModelIndex loadingRowIndex() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<AuditLog> _logs;
    bool _hasMore = false;
};
