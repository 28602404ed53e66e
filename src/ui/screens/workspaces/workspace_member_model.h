#pragma once

#include "models/workspace_member.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

// The members of a workspace in the order shown. The display text is the user name; the roles
// below give what a row shows.
class WorkspaceMemberModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        UserIdRole = Qt::UserRole + 1,
        RoleKeyRole,
        RoleNameRole,      // "管理员", or the role text itself
        IsCurrentUserRole, // the row shows "(当前用户)"
        InviterTextRole,   // "由 bob 邀请", or ""
        JoinedTextRole,    // "加入时间: 2024-03-01 10:00:00", or ""
        OnlineTextRole,    // "在线" or "离线"
        HasMenuRole,       // any role but "owner" has the role and remove menu
    };

    explicit WorkspaceMemberModel(QObject *parent = nullptr);

    void setMembers(const QList<WorkspaceMember> &members);
    void setCurrentUserId(std::optional<qint64> userId);
    // Online flags by user id; a member without an entry is offline.
    void setOnline(const QMap<qint64, bool> &online);

    const WorkspaceMember &memberAt(int row) const { return _members.at(row); }
    int rowOfName(const QString &username) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<WorkspaceMember> _members;
    QStringList _joinedTexts; // read once: an unreadable time is printed once, not at every paint
    std::optional<qint64> _currentUserId;
    QMap<qint64, bool> _online;
};

// Paints a member row. The detail screen's card row: avatar, name with "(当前用户)", role chip
// with the inviter, and the online badge at the right. The members screen's card: avatar, name,
// role pill with "(当前用户)", inviter and joining time, and a menu button at the right for
// every member but the owner.
class WorkspaceMemberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Layout { DetailRow, ManagementCard };

    explicit WorkspaceMemberDelegate(Layout layout, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The menu button of a management card drawn in `item`.
    QRect menuRect(const QRect &item) const;

signals:
    // The menu button of a row was pressed; `globalBelow` is where the menu opens.
    void menuRequested(int row, QPoint globalBelow);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    Layout _layout;
};
