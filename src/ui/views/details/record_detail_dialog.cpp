/*
 * Supplies the wording for a transaction record and answers the base dialog's questions about its
 * fields: which have a lookup, what its tooltip says and what it asks. A lookup picks the source
 * by field key: a repository for customers, suppliers, employees and products, and creatorName for
 * the user id. It runs as a coroutine that may outlast the dialog, so it takes what it needs from
 * the dialog first and checks that the dialog still exists before showing the answer.
 */
#include "views/details/record_detail_dialog.h"

#include "app/page_guard.h"
#include "audit/audit_detail_text.h"
#include "repositories/parties/customer_repository.h"
#include "repositories/parties/employee_repository.h"
#include "repositories/parties/supplier_repository.h"
#include "repositories/products/product_repository.h"
#include "views/details/name_lookup_dialog.h"

namespace Text = AuditDetailText;

RecordDetailDialog::RecordDetailDialog(const QString &entityType, const QString &typeLabel, qint64 recordId,
                                       const QString &title, Json recordData, const MaterialSwatch &color,
                                       QWidget *context, DetailRead readNow)
    : DetailDialogBase(entityType, recordId, title, std::move(recordData), color,
                       Texts{typeLabel + QStringLiteral("记录详情"), QStringLiteral("记录ID"),
                             QStringLiteral("数据导入/备份恢复会重新分配记录ID，因此仅显示最近一次数据导入/备份恢复后的操作历史；\n"
                                            "由产品/客户/供应商/员工变更引发的级联修改不在此处显示，请查看对应基础信息的操作日志。")},
                       context) {
    setObjectName(QStringLiteral("recordDetailDialog"));
    // The reader is handed over before startDetail, which begins the work. Both calls stand in
    // this constructor's body, where virtual calls already reach the overrides of this class; from
    // the base constructor they would not.
    readAfresh(std::move(readNow));
    startDetail();
}

RecordDetailDialog *RecordDetailDialog::open(const QString &entityType, const QString &typeLabel, qint64 recordId,
                                             const QString &title, Json recordData, const MaterialSwatch &color,
                                             QWidget *context, DetailRead readNow) {
    auto *dialog = new RecordDetailDialog(entityType, typeLabel, recordId, title, std::move(recordData), color, context,
                                          std::move(readNow));
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->showOverWindow();
    return dialog;
}

bool RecordDetailDialog::hasLookup(const QString &key, const Json &value) const {
    return Text::qualifiesForLookup(key, value);
}

// With the label "客户" this reads "查询客户名称".
QString RecordDetailDialog::lookupToolTip(const QString &key) const {
    return QStringLiteral("查询") + Text::lookupLabel(key) + QStringLiteral("名称");
}

QString RecordDetailDialog::changeSummary(const Json &changes) const { return Text::changeSummary(changes); }

// The key is taken by value because the coroutine can be suspended after its caller has returned,
// when a reference might dangle.
QCoro::Task<> RecordDetailDialog::lookup(QString key, qint64 id) {
    // The guard and the copies below are made before the first co_await. After it the dialog may
    // be gone, so the code up to the guard's test works with these locals and not with members.
    const PageGuard self(this);
    const MaterialSwatch colour = this->colour();
    const auto auditRepo = auditRepository();
    const std::optional<qint64> workspaceId = lookupWorkspaceId();

    // The name stays empty for a key that no branch matches, and the dialog then reads
    // "(未找到或已删除)".
    std::optional<QString> name;
    try {
        // No record has an id below 1 (a value that is no number reads as 0): nothing to ask.
        if (id < 1)
            name.reset();
        else if (key == QStringLiteral("customerId")) {
            // The repository is a local of the coroutine, so it lives on in the coroutine's frame
            // until the awaited call has answered.
            CustomerRepository repo;
            name = (co_await repo.getCustomer(id)).name;
        } else if (key == QStringLiteral("supplierId")) {
            SupplierRepository repo;
            name = (co_await repo.getSupplier(id)).name;
        } else if (key == QStringLiteral("employeeId")) {
            EmployeeRepository repo;
            name = (co_await repo.getEmployee(id)).name;
        } else if (key == QStringLiteral("productId")) {
            ProductRepository repo;
            name = (co_await repo.getProduct(id)).name;
        } else if (key == QStringLiteral("userId")) {
            name = co_await creatorName(auditRepo, workspaceId, id);
        }
    } catch (const std::exception &e) {
        // Gone or refused reads "(未找到或已删除)"; unreachable or unreadable says it failed, and why.
        name = NameLookupDialog::failedLookupText(e);
    } catch (...) {
        // Something thrown that is not a std::exception carries no message to show, so it reads as
        // not found.
        name.reset();
    }
    // If the dialog was destroyed during the wait, `this` must not be used any more, not even as
    // the context of the result.
    if (!self)
        co_return;
    NameLookupDialog::open(Text::lookupLabel(key), id, name, colour, this);
}
