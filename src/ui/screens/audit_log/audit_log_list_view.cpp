/*
 * Emits laidOut() once the base class has finished placing the rows.
 */
#include "screens/audit_log/audit_log_list_view.h"

void AuditLogListView::doItemsLayout() {
    QListView::doItemsLayout();
    emit laidOut();
}
