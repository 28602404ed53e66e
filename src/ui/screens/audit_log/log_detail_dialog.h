#pragma once

#include "models/audit_log.h"
#include "widgets/dialogs/overlay_dialog.h"

class QScrollArea;
class QVBoxLayout;

// One audit-log entry in full, opened from the audit-log screen: a header in the operation's
// colour with its tag and the entity type, the information rows, the cascade the operation
// caused, the changes of an update and the record's data before and after. It is built from
// the entry alone, fetches and changes nothing and returns no result; its close button or a
// press outside closes it.
class LogDetailDialog : public OverlayDialog {
    Q_OBJECT
public:
    LogDetailDialog(const AuditLog &log, QWidget *context);

    // Shows a new dialog over `context`; it deletes itself once closed.
    static LogDetailDialog *open(const AuditLog &log, QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    QWidget *_buildHeader();
    void _buildInfoRow(const char *name, const QString &label, const QString &value);
    void _buildDataTable(const std::optional<Json> &data, const QString &title, const char *name);
    void _buildChangesTable();
    void _addTitle(const QString &title, const char *name);

    const AuditLog _log;
    QWidget *_header = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_column = nullptr;
};
