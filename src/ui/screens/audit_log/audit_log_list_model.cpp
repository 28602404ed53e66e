/*
 * Serves the audit-log entries to a view from one list plus a flag, where the flag adds a last row
 * that has no entry of its own. Every change runs between the model's begin and end calls, so
 * attached views learn of it, and data() works each value out from the entry when asked.
 */
#include "screens/audit_log/audit_log_list_model.h"

#include "audit/audit_log_values.h"
#include "views/details/detail_parts.h"

void AuditLogListModel::setLogs(QList<AuditLog> logs) {
    beginResetModel();
    _logs = std::move(logs);
    endResetModel();
}

void AuditLogListModel::appendLogs(const QList<AuditLog> &logs) {
    if (logs.isEmpty())
        return;
    const int first = int(_logs.size());
    // With 20 entries and 20 more, rows 20 to 39 are inserted; a loading row at 20 moves down to
    // 40 and so stays last.
    beginInsertRows({}, first, first + int(logs.size()) - 1);
    _logs.append(logs);
    endInsertRows();
}

void AuditLogListModel::setHasMore(bool hasMore) {
    // Removing a row that is not there, or adding a second one, would announce a change that
    // rowCount() does not show.
    if (hasMore == _hasMore)
        return;
    const int row = int(_logs.size());
    if (hasMore) {
        beginInsertRows({}, row, row);
        _hasMore = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        _hasMore = false;
        endRemoveRows();
    }
}

QModelIndex AuditLogListModel::loadingRowIndex() const { return _hasMore ? index(int(_logs.size()), 0) : QModelIndex(); }

int AuditLogListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_logs.size()) + (_hasMore ? 1 : 0);
}

QVariant AuditLogListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The loading row must be answered before the lookup, since its number is out of range for
    // at().
    if (index.row() >= _logs.size())
        return role == IsLoadingRowRole ? QVariant(true) : QVariant();
    const AuditLog &log = _logs.at(index.row());
    switch (role) {
    case IsLoadingRowRole:
        return false;
    case IdRole:
        return log.id;
    case TimeRole:
        return log.formattedTime();
    case UsernameRole:
        return log.username;
    case OperationRole:
        return DetailParts::operationLook(log.operation_type).word;
    case OperationColourRole:
        return DetailParts::operationLook(log.operation_type).colour.primary();
    case EntityTypeRole:
        return log.entity_type.displayName();
    case Qt::DisplayRole:
    case EntityNameRole:
        return AuditLogValues::formatEntityName(log.entity_name);
    case SummaryRole:
        return log.changesSummary();
    case NoteRole:
        return log.note.value_or(QString());
    default:
        return {};
    }
}
