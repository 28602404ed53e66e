#pragma once

#include "models/workspace.h"

#include <QAbstractListModel>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStyledItemDelegate>

#include <optional>

// The workspace cards of the dashboard and of the workspace list, in the order shown. The
// display text is the workspace's name; the roles below give what a card shows.
class WorkspaceCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StorageTypeRole,
        StorageTextRole, // "云端" or "本地"
        CurrentRole,     // id and storage type both those of the current workspace
        RoleNameRole,    // the role badge's text ("拥有者"), "" without a badge
        RoleKeyRole,     // the role text as the server gives it
        UnreadCountRole,
        UnreadTextRole, // the badge's text ("999+"), "" without a badge
        SharedRole,     // the "共享" pill shows (a cloud workspace with is_shared)
        DescriptionRole,
        // Where a local workspace was made ("服务器 192.168.1.5:8080"), shown when another local
        // workspace of the list has its name: the two would look the same. "" otherwise.
        ServerTextRole,
    };

    explicit WorkspaceCardModel(QObject *parent = nullptr);

    void setWorkspaces(const QList<Workspace> &workspaces);
    // The current workspace; a card is current only when both match.
    void setCurrent(std::optional<qint64> id, std::optional<QString> storageType);
    // Role texts of cloud workspaces by id; local workspaces never show one.
    void setRoles(const QMap<qint64, QString> &roles);
    // Unread counts of cloud workspaces by id; absent or 0 shows no badge.
    void setUnreadCounts(const QMap<qint64, int> &counts);

    const Workspace &workspaceAt(int row) const { return _workspaces.at(row); }
    const QList<Workspace> &workspaces() const { return _workspaces; }
    // The row of the card showing `name` first, or -1.
    int rowOfName(const QString &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void _changedAll(const QList<int> &roles);

    QList<Workspace> _workspaces;
    QSet<QString> _sharedLocalNames;
    std::optional<qint64> _currentId;
    std::optional<QString> _currentStorageType;
    QMap<qint64, QString> _roles;
    QMap<qint64, int> _unread;
};

// Makes `workspace` the current one (the three preferences) and moves the card marking to it,
// with the success snack bar `successPrefix` + name; a failure shows "切换 Workspace 失败: " and
// the error's text form. Nothing is shown on a page no longer shown.
void switchToWorkspace(QWidget *page, WorkspaceCardModel *model, const Workspace &workspace, const QString &successPrefix);

// Paints one workspace card. The dashboard's card has the unread badge on its icon, the role
// and storage badges, the "共享" pill, two lines of description and a bottom row with "当前" and
// the buttons "详情" and "进入"; the list's card has "当前" beside the name, one line of
// description and an info button at its right. A current card has a frame in the primary
// colour. A release of the left button over a card says which part it hit.
class QKeyEvent;
class QListView;

class WorkspaceCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Layout { Dashboard, List };
    enum class Part { Card, Details, Enter, Info };

    explicit WorkspaceCardDelegate(Layout layout, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a button of the card drawn in `item` is; an empty rect for a part the layout has not.
    QRect partRect(const QRect &item, Part part) const;

    // The card's buttons from the keyboard, on `list` (the list this delegate draws): Right and
    // Left move a ring over the current card's buttons ("详情", "进入"; the list's info button),
    // Enter or Space presses the ringed one; with no button ringed Enter acts on the card as a
    // click on it does. Moving to another card takes the ring off.
    void attachKeyboard(QListView *list);
    // The button ringed on the current card (Part::Card: none).
    Part keyboardPart() const { return _keyboardPart; }
    // The list's info button says "查看详情".
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void partClicked(int row, WorkspaceCardDelegate::Part part);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // The buttons the keyboard visits, in their order on the card.
    QList<Part> _keyboardParts() const;
    bool _keyPressed(QListView *list, QKeyEvent *event);
    void _paintKeyboardRing(QPainter *p, const QStyleOptionViewItem &option, const QColor &primary) const;

    Layout _layout;
    Part _keyboardPart = Part::Card;
};
