#pragma once

#include "models/workspace_member.h"
#include "net/periodic_request.h"
#include "repositories/workspace_repository.h"
#include "utils/load_generation.h"
#include "views/workspaces/workspace_look.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QList>
#include <QStyledItemDelegate>

#include <QCoroTask>

#include <chrono>
#include <optional>

class QLabel;
class QStandardItemModel;
class QStackedWidget;
class QTimer;
class QTreeView;

// The members of a workspace that are online now, each an expandable row with role and device
// count that opens onto the signed-in devices. It refreshes the list on its own timer while
// open; a refresh that answers after a later one has started is dropped. A press outside
// closes it, as does "关闭".
class OnlineMembersDialog : public OverlayDialog {
    Q_OBJECT
public:
    // Data roles of the rows: a member at the top level, its devices below it.
    enum Role {
        KindRole = Qt::UserRole + 1, // "member" or "device"
        NameRole,
        IsCurrentUserRole,
        RoleRole,
        RoleNameRole,
        DeviceCountTextRole,
        PlatformTextRole, // "平台: " + platform
        ActionTextRole,   // "操作: " + action, or ""
        PlatformRole,
    };

    OnlineMembersDialog(QWidget *context, QList<WorkspaceMemberOnlineDetail> members, int onlineCount,
                        WorkspaceRepository workspaceRepository, qint64 workspaceId,
                        std::optional<qint64> currentUserId,
                        std::chrono::milliseconds refreshInterval = std::chrono::milliseconds(5000));

    int currentCount() const { return _currentCount; }

protected:
    QSize maximumSizeFor(const QSize &windowSize) const override;

private:
    QCoro::Task<> _refresh();
    void _show();

    QList<WorkspaceMemberOnlineDetail> _currentMembers;
    int _currentCount;
    // A copy: the repository keeps no state, and the dialog may outlive the indicator.
    WorkspaceRepository _workspaceRepository;
    qint64 _workspaceId;
    std::optional<qint64> _currentUserId;
    QTimer *_refreshTimer;
    PeriodicRequest _refreshTicks;
    LoadGeneration _refreshes;

    QLabel *_title;
    QStackedWidget *_body;
    QStandardItemModel *_model;
    QTreeView *_tree;
};

// Paints a member row (avatar, name, role tag, device count, dot) or a device row (platform
// icon, name, platform and action).
class OnlineMemberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
