#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QList>
#include <QString>

// What each of the four roles of a cloud workspace may do, as a table that only informs: no
// decision of the client reads it. The workspace detail and members screens show the same
// dialog ("成员权限说明"), opened by `showRolePermissionsHelp`.
namespace RolePermissions {

struct Entry {
    QString name; // "查看数据"
    QString key;  // "read"
};
// The permissions in row order and the roles in column order.
const QList<Entry> &permissions();
const QList<Entry> &roles();
// Whether `roleKey` has `permissionKey`; a key the table does not hold is not allowed.
bool allowed(const QString &roleKey, const QString &permissionKey);

} // namespace RolePermissions

// The dialog: the title with an information icon, the line "云端 Workspace 支持以下四种角色：",
// the table, and "知道了". A press outside closes it. Cells are named "cell_<row>_<column>",
// row 0 the header; a mark cell shows "✅" or "❌" painted, its accessible name the mark.
class RolePermissionsDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit RolePermissionsDialog(QWidget *context);

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;
};

// Shows the dialog over the window of `context`; it deletes itself once closed.
RolePermissionsDialog *showRolePermissionsHelp(QWidget *context);
