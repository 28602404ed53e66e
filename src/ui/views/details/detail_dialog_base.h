#pragma once

#include "models/audit_log.h"
#include "styling/material_colors.h"
#include "utils/json_utils.h"
#include "views/details/detail_read.h"
#include "views/details/log_detail_sub_dialog.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class AuditLogRepository;
class LoadFailureBar;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame both detail dialogs share, the record detail dialog of a transaction and the
// entity detail dialog of a master-data record: 90 % of the window wide up to 500 and at most
// 85 % high, a fixed header in the kind's colour, and a scrolling body with the record's
// fields (the system fields on request, lookup buttons where the dialog has a lookup) and its
// operation history loaded once from the audit log, whose entries open a LogDetailSubDialog.
//
// A subclass says what differs (the texts, which fields have a lookup and what it finds, the
// change summary, a cascade chip) and calls `startDetail()` last in its constructor, which
// lays the rows and starts the history load. The dialog may be closed before an answer comes;
// then nothing more happens.
//
// The fields it opens with are a list's copy, which may be older than the history beside them.
// Given a read of the record as stored now (`readAfresh`), the dialog reads it when it opens
// and shows its fields and subtitle in place of the copy's; until then, and when the record is
// gone or the read failed, a line above the fields says that they are the list's copy, and
// why (a failed read with "重试").
class DetailDialogBase : public OverlayDialog {
    Q_OBJECT
public:
    struct Texts {
        QString headerTitle; // "销售记录详情", "客户详情"
        QString idLabel;     // the label of "id"
        QString historyNote; // the amber notice under the history
    };

    ~DetailDialogBase() override;

protected:
    DetailDialogBase(const QString &entityType, qint64 recordId, const QString &subtitle, Json data,
                     const MaterialSwatch &color, Texts texts, QWidget *context);

    // Lays the field rows and the history section and starts the history load, and the read of
    // the record as stored now when one is given.
    void startDetail();
    // The read of the record as stored now; set before startDetail().
    void readAfresh(DetailRead read) { _read = std::move(read); }

    // Whether the field `key` holding `value` ends with a lookup button, and its tooltip.
    virtual bool hasLookup(const QString &key, const Json &value) const = 0;
    virtual QString lookupToolTip(const QString &key) const = 0;
    // Runs on a press of the lookup button of `key`.
    virtual QCoro::Task<> lookup(QString key, qint64 id) = 0;
    // The summary line of an UPDATE entry with changes; none when empty.
    virtual QString changeSummary(const Json &changes) const = 0;
    // The chip of an entry whose old data holds a cascade map; none when empty.
    virtual QString cascadeChip(const Json &cascadeInfo) const;
    // How the entry `log` reads when it is opened.
    virtual LogDetailOptions logDetailOptions(const AuditLog &log) const;

    // The label of a field row.
    QString fieldLabel(const QString &key) const;
    // The body's column: record info and history; a subclass may put a row above them.
    QVBoxLayout *bodyColumn() const;
    const Json &data() const { return _data; }
    const MaterialSwatch &colour() const { return _color; }
    std::shared_ptr<AuditLogRepository> auditRepository() const { return _auditRepo; }
    // The workspace a creator is looked up in: the data's own "workspaceId", else the current one.
    std::optional<qint64> lookupWorkspaceId() const;
    // The creator's name in `workspaceId`: the local log's name for the user in a local
    // workspace, the member's name on the server otherwise; none when not found.
    static QCoro::Task<std::optional<QString>> creatorName(std::shared_ptr<AuditLogRepository> auditRepo,
                                                           std::optional<qint64> workspaceId, qint64 userId);

    QSize maximumSizeFor(const QSize &windowSize) const override;
    int contentHeightFor(int width) const override;
    // Fits the dialog to its contents again after a rebuild.
    void refit();

private:
    QWidget *_buildHeader(const QString &title);
    QWidget *_buildRecordInfo();
    void _buildFieldRows();
    void _buildOperationHistory();
    QWidget *_buildLogItem(const AuditLog &log);
    QCoro::Task<> _loadOperationHistory();
    QCoro::Task<> _readRecordNow();
    void _showFreshness();
    void _showSubtitle();
    void _showLogDetail(const AuditLog &log);

    const QString _entityType;
    const qint64 _recordId;
    QString _subtitle;
    Json _data;
    const MaterialSwatch _color;
    const Texts _texts;

    // Shared with the tasks that use it, which may outlive the dialog.
    std::shared_ptr<AuditLogRepository> _auditRepo;
    QList<AuditLog> _history;
    bool _loading = true;
    // Why the history did not come: said in its place, never as a record without history.
    std::optional<QString> _historyFailure;
    bool _showAllFields = false;

    // Where the fields shown stand against the record as stored now.
    enum class Freshness { listCopy, reading, current, gone, unread };
    DetailRead _read;
    Freshness _freshness = Freshness::listCopy;
    QString _readFailure; // why the read failed (unread)

    QWidget *_header = nullptr;
    QLabel *_subtitleLabel = nullptr;
    QLabel *_freshnessNote = nullptr;
    LoadFailureBar *_readFailureBar = nullptr;
    QWidget *_body = nullptr;
    QPushButton *_toggleButton = nullptr;
    QFrame *_fieldBox = nullptr;
    QWidget *_historySection = nullptr;
};
