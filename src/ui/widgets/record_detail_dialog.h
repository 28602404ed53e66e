#pragma once

#include "models/audit_log.h"
#include "utils/json_utils.h"
#include "widgets/material_colors.h"
#include "widgets/overlay_dialog.h"

#include <QCoroTask>

#include <memory>

class AuditLogRepository;
class QFrame;
class QPushButton;
class QVBoxLayout;

// One transaction record in full, opened by the list screens when a record card is tapped:
// a header in the record kind's colour, every field with its Chinese label (the system fields
// on request), name lookups for the fields that refer to a party, product or the creator, and
// the record's operation history, whose entries open in a LogDetailSubDialog. It only reads:
// it changes no data and returns no result.
//
// The history is loaded once, started by the constructor; the dialog may be closed before it
// (or a lookup) answers, and then nothing more happens.
class RecordDetailDialog : public OverlayDialog {
    Q_OBJECT
public:
    // `recordData` is the record's toJson map in its key order; `entityType` its audit-log
    // entity type ("sale"), `typeLabel` its kind ("销售").
    RecordDetailDialog(const QString &entityType, const QString &typeLabel, qint64 recordId, const QString &title,
                       Json recordData, const MaterialSwatch &color, QWidget *context);
    ~RecordDetailDialog() override;

    // Shows a new dialog over `context`; it deletes itself once closed.
    static RecordDetailDialog *open(const QString &entityType, const QString &typeLabel, qint64 recordId,
                                    const QString &title, Json recordData, const MaterialSwatch &color, QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    QWidget *_buildHeader();
    QWidget *_buildRecordInfo();
    void _buildFieldRows();
    QString _formatValue(const QString &key, const Json &value) const;
    void _buildOperationHistory();
    QWidget *_buildLogItem(const AuditLog &log, bool isLast);
    QString _getChangeSummary(const Json &changes) const;
    QCoro::Task<> _loadOperationHistory();
    QCoro::Task<> _lookupName(QString key, qint64 id);
    void _showLogDetail(const AuditLog &log);
    // Fits the dialog to its contents again after a rebuild.
    void _refit();

    const QString _entityType;
    const QString _typeLabel;
    const qint64 _recordId;
    const QString _title;
    const Json _recordData;
    const MaterialSwatch _color;

    // Shared with the tasks that use it, which may outlive the dialog.
    std::shared_ptr<AuditLogRepository> _auditRepo;
    QList<AuditLog> _history;
    bool _loading = true;
    bool _showAllFields = false;

    QWidget *_header = nullptr;
    QWidget *_body = nullptr;
    QPushButton *_toggleButton = nullptr;
    QFrame *_fieldBox = nullptr;
    QWidget *_historySection = nullptr;
};
