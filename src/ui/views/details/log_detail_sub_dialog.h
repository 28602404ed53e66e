#pragma once

#include "models/audit_log.h"
#include "widgets/dialogs/overlay_dialog.h"

class QScrollArea;
class QVBoxLayout;

// The texts that differ between the dialogs that open a LogDetailSubDialog.
struct LogDetailOptions {
    QString createdText = QStringLiteral("创建了新的记录");
    QString deletedText = QStringLiteral("删除了该记录");

    // The texts of the entity detail dialog, which name the kind: "创建了新的客户记录",
    // "删除了该客户记录".
    static LogDetailOptions namingEntity(const EntityType &type) {
        return {QStringLiteral("创建了新的") + type.displayName() + QStringLiteral("记录"),
                QStringLiteral("删除了该") + type.displayName() + QStringLiteral("记录")};
    }
};

// One audit-log entry in full, opened over a detail dialog: who did what and when, the changed
// fields with their old and new values, a line on a creation, deletion or overwrite, and the
// cascade the operation caused. It reads nothing from storage and returns nothing; "关闭" or a
// press outside closes it.
class LogDetailSubDialog : public OverlayDialog {
    Q_OBJECT
public:
    using Options = LogDetailOptions;

    LogDetailSubDialog(const AuditLog &log, QWidget *context, Options options);
    LogDetailSubDialog(const AuditLog &log, QWidget *context) : LogDetailSubDialog(log, context, Options()) {}

    // Shows a new sub-dialog over `context`; it deletes itself once closed.
    static LogDetailSubDialog *open(const AuditLog &log, QWidget *context, Options options = Options());

    static constexpr int maxContentHeight = 400;

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;

private:
    void _buildInfoRow(QVBoxLayout *column, const char *name, const QString &label, const QString &value);
    void _buildContent(QVBoxLayout *column, const AuditLog &log, const Options &options);
    void _buildChangesRows(QVBoxLayout *column, const Json &changes);
    void _buildCascadeInfo(QVBoxLayout *column, const Json &cascadeInfo);
    void _buildCascadeContent(QVBoxLayout *column, const Json &cascadeInfo, QWidget *box);

    QWidget *_title = nullptr;
    QWidget *_body = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_actions = nullptr;
};
